// Taking the backup of a file before it is written anew.
#include "spectrum/Backup.h"

#include <cstdio>
#include <cstring>

#include "spectrum/FileAccess.h"
#include "spectrum/MessageText.h"

namespace {

const char kDefaultExtension[] = ".BAK";

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Tells the owner, when there is one, that the backup could not be taken.
void WarnBackupFailed(const std::string& backupName, HWND owner) {
  if (!owner) return;
  char message[FILE_MESSAGE_SIZE];
  FormatMessageText(message, sizeof message, "Не могу сохранить файл резервной копии '%s'",
                    {{backupName.c_str(), true}});
  MessageBoxA(owner, message, "Создать файл", MB_ICONWARNING);
}

// Moves the existing file `path` to its backup name; false when its
// previous content is not safe under that name.
bool TakeBackup(const char* path, const char* backupExt, HWND owner) {
  std::string backupName = MakeBackupName(path, *backupExt ? backupExt : kDefaultExtension);
  DWORD error = ERROR_SUCCESS;
  const bool moved = MoveToBackup(path, backupName.c_str(), &error);
  if (!moved) {
    WarnBackupFailed(backupName, owner);
    SetLastError(error);
  }
  return moved;
}

}  // namespace

bool MoveToBackup(const char* path, const char* backupName, DWORD* error) {
  // A file that already has its backup name (BG1.BAK) would be deleted as
  // its own older backup.
  if (lstrcmpiA(backupName, path) == 0) {
    *error = ERROR_FILE_EXISTS;
    return false;
  }
  DWORD deleteError = ERROR_SUCCESS;
  if (!DeleteFileAsk(backupName, true)) deleteError = GetLastError();
  // MoveFileOver tries the delete once more, on purpose: an older backup
  // that was busy a moment ago may be free now.
  if (MoveFileOver(path, backupName)) return true;
  *error = GetLastError();
  // The move finds the name taken; the delete knew why it stayed taken.
  if (*error == ERROR_ALREADY_EXISTS && deleteError != ERROR_SUCCESS) *error = deleteError;
  return false;
}

bool RestoreFromBackup(const char* path, const char* backupName, DWORD* error) {
  if (MoveFileA(backupName, path)) return true;
  *error = GetLastError();
  return false;
}

HANDLE CreateWithBackup(const char* path, const char* backupExt, HWND owner) {
  if (!backupExt) return OpenFileChecked(path, FM_CREATE, owner);
  // A file that cannot be kept is not created over: its content would be lost.
  if (FileExists(path) && !TakeBackup(path, backupExt, owner)) return INVALID_HANDLE_VALUE;
  // Nor is a file that is there after all: one the system did not report
  // (a failed query that read as "no such file"), or one another program
  // made meanwhile.
  return CreateNewFileChecked(path, owner);
}

std::string MakeBackupName(const char* path, const char* extension) {
  if (!path) return std::string();
  return StripExtension(path, nullptr) + (extension ? extension : kDefaultExtension);
}

std::string StripExtension(const char* path, const char* extension) {
  if (!path) return std::string();
  std::string text(path);
  // The last four characters, from the end backwards, but not past the
  // last path separator: a dot there belongs to a folder's name.
  size_t end = text.size();
  size_t lowest = end > 4 ? end - 4 : 0;
  for (size_t i = end; i > lowest; --i) {
    char c = text[i - 1];
    if (IsSeparator(c)) break;
    if (c == '.') {
      if (!extension || lstrcmpiA(text.c_str() + i - 1, extension) == 0) text.resize(i - 1);
      break;
    }
  }
  return text;
}

bool DeleteFileAsk(const char* path, bool quiet) {
  if (!FileExists(path)) return true;
  DWORD attributes = GetFileAttributesA(path);
  // Attributes the system cannot tell count as read-only and system.
  if (attributes == INVALID_FILE_ATTRIBUTES) attributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM;
  if (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM)) {
    if (!quiet) {
      char message[FILE_MESSAGE_SIZE];
      FormatMessageText(message, sizeof message,
                        "Файл %s имеет атрибут 'Только чтение' или 'Системный'\n\n Удалить ?",
                        {{path, true}});
      if (MessageBoxA(GetActiveWindow(), message, "Удаление", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    }
    SetFileAttributesA(path, 0);
  }
  return DeleteFileA(path) != FALSE;
}

bool MoveFileOver(const char* existingPath, const char* newPath) {
  if (FileExists(newPath)) DeleteFileAsk(newPath, true);
  return MoveFileA(existingPath, newPath) != FALSE;
}
