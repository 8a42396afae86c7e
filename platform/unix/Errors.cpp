// The thread's last error code and the system's texts for error codes.
#include <sys/stat.h>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/unix/Internal.h"

namespace {

// Keeps one error code per thread, turns errno values into Win32 codes and finds the message text
// for such a code. A call that fails passes errno through ErrorFromErrno and stores the result
// with SetLastError; its caller then reads it with GetLastError and can hand it to FormatMessageA.
// ErrorFromErrno stores nothing itself, so whoever calls it must do so. Reading the code does not
// clear it: it stays until the same thread stores another.
thread_local DWORD lastError = ERROR_SUCCESS;

struct SystemText {
  DWORD code;
  const char* text;
};

// The system's texts, in Windows-1251, each ending with CR LF as the
// system's own do.
const SystemText kSystemTexts[] = {
    {ERROR_SUCCESS, "Операция успешно завершена.\r\n"},
    {ERROR_INVALID_FUNCTION, "Неверная функция.\r\n"},
    {ERROR_FILE_NOT_FOUND, "Не удается найти указанный файл.\r\n"},
    {ERROR_PATH_NOT_FOUND, "Системе не удается найти указанный путь.\r\n"},
    {ERROR_TOO_MANY_OPEN_FILES, "Системе не удается открыть файл.\r\n"},
    {ERROR_ACCESS_DENIED, "Отказано в доступе.\r\n"},
    {ERROR_INVALID_HANDLE, "Неверный дескриптор.\r\n"},
    {ERROR_NOT_ENOUGH_MEMORY, "Недостаточно памяти для обработки команды.\r\n"},
    {ERROR_OUTOFMEMORY, "Недостаточно памяти для завершения операции.\r\n"},
    {ERROR_WRITE_PROTECT, "Носитель защищен от записи.\r\n"},
    {ERROR_CRC, "Ошибка в данных (CRC).\r\n"},
    {ERROR_WRITE_FAULT, "Системе не удается произвести запись на указанное устройство.\r\n"},
    {ERROR_READ_FAULT, "Системе не удается произвести чтение с указанного устройства.\r\n"},
    {ERROR_GEN_FAILURE, "Присоединенное к системе устройство не работает.\r\n"},
    {ERROR_SHARING_VIOLATION,
     "Процесс не может получить доступ к файлу, так как этот файл занят другим процессом.\r\n"},
    {ERROR_HANDLE_DISK_FULL, "Диск заполнен.\r\n"},
    {ERROR_FILE_EXISTS, "Файл существует.\r\n"},
    {ERROR_INVALID_PARAMETER, "Параметр задан неверно.\r\n"},
    {ERROR_DISK_FULL, "Недостаточно места на диске.\r\n"},
    {ERROR_INVALID_NAME, "Синтаксическая ошибка в имени файла, имени папки или метке тома.\r\n"},
    {ERROR_DIR_NOT_EMPTY, "Папка не пуста.\r\n"},
    {ERROR_BUSY, "Требуемый ресурс занят.\r\n"},
    {ERROR_ALREADY_EXISTS, "Невозможно создать файл, так как он уже существует.\r\n"},
    {ERROR_FILENAME_EXCED_RANGE, "Имя файла или его расширение имеет слишком большую длину.\r\n"},
    {ERROR_OPERATION_ABORTED,
     "Операция ввода/вывода была прервана из-за завершения потока команд или по запросу приложения.\r\n"},
    {ERROR_FILE_INVALID,
     "Том для открытого файла был изменен извне, поэтому этот файл больше не действителен.\r\n"},
    {ERROR_IO_DEVICE, "Запрос не был выполнен из-за ошибки ввода/вывода на устройстве.\r\n"},
};

// Follows symbolic links, so a link to a folder counts as a folder. A stat that fails for whatever
// reason, not just a missing entry, gives false.
bool FolderExists(const std::string& path) {
  struct stat st;
  return sys::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

DWORD GetLastError() { return lastError; }

void SetLastError(DWORD code) { lastError = code; }

// Returns the length without the terminating zero, or 0 with the reason as the last error. Success
// leaves the last error as it was.
DWORD FormatMessageA(DWORD flags, LPCVOID /*source*/, DWORD messageId, DWORD /*languageId*/, LPSTR buffer,
                     DWORD size, va_list* /*arguments*/) {
  if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || !buffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  for (const SystemText& entry : kSystemTexts) {
    if (entry.code != messageId) continue;
    size_t length = strlen(entry.text);
    // The terminator needs room too: a text of 18 bytes fits a size of 19 but not of 18. A text
    // that does not fit is refused whole, with the buffer untouched.
    if (length >= size) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    memcpy(buffer, entry.text, length + 1);
    return static_cast<DWORD>(length);
  }
  SetLastError(ERROR_MR_MID_NOT_FOUND);
  return 0;
}

namespace platform_unix {

// `path` matters only for ENOENT, where it tells a missing file from a missing folder. `err` is a
// copy, so the stat made on the way cannot disturb the choice even if it changes errno.
DWORD ErrorFromErrno(int err, const char* path) {
  switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: {
      if (!path) return ERROR_FILE_NOT_FOUND;
      std::string folder(path);
      size_t slash = folder.find_last_of('/');
      if (slash == std::string::npos) return ERROR_FILE_NOT_FOUND;
      // "/tmp/a.txt" has its last slash at 4 and leaves "/tmp"; "/a.txt" has it at 0 and keeps one
      // character, "/", since an empty path would never be found.
      folder.resize(slash == 0 ? 1 : slash);
      return FolderExists(folder) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    }
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR: return ERROR_ACCESS_DENIED;
    // CreateFileA with CREATE_NEW and TFolder::CreateNew catch EEXIST themselves and report
    // ERROR_FILE_EXISTS instead.
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ETXTBSY:
    case EBUSY: return ERROR_SHARING_VIOLATION;
    case EIO: return ERROR_IO_DEVICE;
    // A call still interrupted after every retry.
    case EINTR: return ERROR_OPERATION_ABORTED;
    default: return ERROR_GEN_FAILURE;
  }
}

}  // namespace platform_unix
