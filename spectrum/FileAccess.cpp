#include "spectrum/FileAccess.h"

#include "spectrum/MessageText.h"

#include <cstdio>
#include <cstring>

namespace {

const UINT kWarning = MB_ICONWARNING | MB_OK;
// Room for the longest system text, its NUL included: the largest buffer
// FormatMessageA takes both on Windows and under wine (which refuses
// 32 KiB and more).
const DWORD kLongestSystemText = 32 * 1024 - 1;

}  // namespace

void SystemText(DWORD error, char (&text)[SYSTEM_TEXT_SIZE]) {
  // Read whole, however long, so that a long text is cut rather than lost.
  char whole[kLongestSystemText];
  if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, error, 0, whole, sizeof whole, nullptr) == 0)
    snprintf(whole, sizeof whole, "%s", "Нет сообщения");
  FitText(text, sizeof text, whole);
}

namespace {

// Tells the owner in a message box ("Файловая ошибка") that the file `name`
// cannot be opened or created (`verb`), with the system's reason for
// `error`; the name is cut where the whole would not fit.
void ShowFileError(HWND owner, const char* verb, const char* name, DWORD error) {
  char systemText[SYSTEM_TEXT_SIZE];
  SystemText(error, systemText);
  char message[FILE_MESSAGE_SIZE];
  FormatMessageText(message, sizeof message, "Не могу %s '%s'\n\n Ответ системы:\n%s",
                    {{verb, false}, {name, true}, {systemText, false}});
  MessageBoxA(owner, message, "Файловая ошибка", kWarning);
}

}  // namespace

HANDLE OpenFileChecked(const char* name, uint32_t mode, HWND owner) {
  if (!name) {
    if (owner) MessageBoxA(owner, "Не могу открыть файл: пустое имя", "Открыть файл", kWarning);
    return INVALID_HANDLE_VALUE;
  }
  DWORD attributes = 0;
  if (mode & FM_TEMPORARY) attributes |= FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE;
  if (mode & FM_READ) attributes |= FILE_ATTRIBUTE_READONLY;
  if (mode & FM_HIDDEN) attributes |= FILE_ATTRIBUTE_HIDDEN;
  DWORD access = ((mode & FM_READ) && !(mode & FM_CREATE)) ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  DWORD disposition = (mode & FM_CREATE) ? CREATE_ALWAYS : OPEN_EXISTING;
  HANDLE file = CreateFileA(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                            attributes, nullptr);
  if (file == INVALID_HANDLE_VALUE && owner)
    ShowFileError(owner, (mode & FM_CREATE) ? "создать файл" : "открыть файл", name, GetLastError());
  return file;
}

uint32_t ReadBytes(HANDLE file, void* buffer, uint32_t count) {
  if (file == INVALID_HANDLE_VALUE) return 0;
  DWORD read = 0;
  ReadFile(file, buffer, count, &read, nullptr);
  return read;
}

bool WriteBytes(HANDLE file, const void* buffer, uint32_t count) {
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  BOOL done = WriteFile(file, buffer, count, &written, nullptr);
  if (written == count) return true;
  // A write cut short without a word from the system still needs a reason.
  if (done) SetLastError(ERROR_WRITE_FAULT);
  return false;
}

bool CloseFile(HANDLE file) {
  if (file == INVALID_HANDLE_VALUE) return true;
  return CloseHandle(file) != FALSE;
}

bool FileExists(const char* name) {
  if (!name) return false;
  DWORD attributes = GetFileAttributesA(name);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD error = GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND && error != ERROR_INVALID_NAME &&
           error != ERROR_FILENAME_EXCED_RANGE;
  }
  return !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}
