// The file calls over POSIX.
//
// Where the program depends on how Windows treats files, the stand-in does
// the same, also for root, whom POSIX permissions do not stop: a file whose
// attributes say read-only is not opened for writing, re-created or deleted;
// MoveFileA does not replace an existing file; the attributes travel with a
// renamed file. Read-only is the owner's write bit; hidden, system, archive
// and temporary live in an extended attribute of the file.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <set>
#include <string>

#include "platform/unix/Internal.h"

using platform_hooks::FileCall;

namespace {

const char kAttributeName[] = "user.win32.attributes";
const DWORD kStoredAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY;

struct OpenFile {
  int fd;
  bool canRead;
  bool canWrite;
  std::string deleteOnClose;  // the path to remove when closed, or empty
};

std::set<OpenFile*>& OpenFiles() {
  static std::set<OpenFile*> files;
  return files;
}

OpenFile* Lookup(HANDLE handle) {
  auto* file = static_cast<OpenFile*>(handle);
  if (!OpenFiles().count(file)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return file;
}

bool Fail(DWORD error) {
  SetLastError(error);
  return false;
}

bool FailErrno(const char* path = nullptr) { return Fail(platform_unix::ErrorFromErrno(errno, path)); }

bool IsReadOnly(const struct stat& st) { return S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR); }

DWORD StoredAttributes(const char* name) {
  uint32_t bits = 0;
  if (getxattr(name, kAttributeName, &bits, sizeof bits) != sizeof bits) return 0;
  return bits & kStoredAttributes;
}

DWORD Attributes(const char* name, const struct stat& st) {
  DWORD attributes = StoredAttributes(name);
  if (S_ISDIR(st.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
  if (IsReadOnly(st)) attributes |= FILE_ATTRIBUTE_READONLY;
  return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

// Gives the file at `name` (open as `fd`, or -1) the attributes `attributes`.
bool ApplyAttributes(const char* name, int fd, DWORD attributes) {
  struct stat st;
  if ((fd >= 0 ? fstat(fd, &st) : stat(name, &st)) != 0) return FailErrno(name);
  mode_t mode = st.st_mode & 07777;
  if (S_ISREG(st.st_mode)) {
    if (attributes & FILE_ATTRIBUTE_READONLY)
      mode &= ~(S_IWUSR | S_IWGRP | S_IWOTH);
    else
      mode |= S_IWUSR;
  }
  if (mode != (st.st_mode & 07777) && (fd >= 0 ? fchmod(fd, mode) : chmod(name, mode)) != 0)
    return FailErrno(name);
  uint32_t bits = attributes & kStoredAttributes;
  int rc = bits ? (fd >= 0 ? fsetxattr(fd, kAttributeName, &bits, sizeof bits, 0)
                           : setxattr(name, kAttributeName, &bits, sizeof bits, 0))
                : (fd >= 0 ? fremovexattr(fd, kAttributeName) : removexattr(name, kAttributeName));
  if (rc != 0 && errno != ENODATA && errno != ENOTSUP) return FailErrno(name);
  return true;
}

// Whether an existing file may be replaced by CREATE_ALWAYS with these
// attributes: not when it is read-only, nor when it is hidden or system and
// the new attributes do not say so too.
bool MayRecreate(const char* name, const struct stat& st, DWORD attributes) {
  if (IsReadOnly(st)) return false;
  DWORD kept = StoredAttributes(name) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  return (kept & ~attributes) == 0;
}

}  // namespace

HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD /*share*/, LPSECURITY_ATTRIBUTES /*security*/,
                   DWORD disposition, DWORD flagsAndAttributes, HANDLE /*templateFile*/) {
  DWORD error;
  bool shortTransfer;
  if (platform_unix::TakeFault(FileCall::CreateFile, &error, &shortTransfer)) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  if (!name || !*name) {
    Fail(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  bool wantRead = access & GENERIC_READ, wantWrite = access & GENERIC_WRITE;
  DWORD attributes = flagsAndAttributes & 0xFFFF;
  struct stat st;
  bool exists = stat(name, &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    Fail(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }

  int fd = -1;
  bool create = false;
  switch (disposition) {
    case OPEN_EXISTING:
      if (!exists) {
        FailErrno(name);
        return INVALID_HANDLE_VALUE;
      }
      if (wantWrite && IsReadOnly(st)) {
        Fail(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
      }
      fd = open(name, (wantWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC);
      break;
    case CREATE_NEW:
    case CREATE_ALWAYS:
      if (exists && disposition == CREATE_NEW) {
        Fail(ERROR_FILE_EXISTS);
        return INVALID_HANDLE_VALUE;
      }
      if (exists && !MayRecreate(name, st, attributes)) {
        Fail(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
      }
      fd = open(name, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      create = true;
      break;
    default: Fail(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
  }
  if (fd < 0) {
    FailErrno(name);
    return INVALID_HANDLE_VALUE;
  }
  if (create && !ApplyAttributes(name, fd, attributes | FILE_ATTRIBUTE_ARCHIVE)) {
    DWORD code = GetLastError();
    close(fd);
    SetLastError(code);
    return INVALID_HANDLE_VALUE;
  }
  auto* file = new OpenFile{fd, wantRead, wantWrite, ""};
  if (flagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) file->deleteOnClose = name;
  OpenFiles().insert(file);
  SetLastError(create && exists ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return file;
}

BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED /*overlapped*/) {
  if (read) *read = 0;
  OpenFile* file = Lookup(handle);
  if (!file) return FALSE;
  DWORD error;
  bool shortTransfer;
  if (platform_unix::TakeFault(FileCall::ReadFile, &error, &shortTransfer)) {
    if (!shortTransfer) return Fail(error);
    toRead /= 2;
  }
  if (!file->canRead) return Fail(ERROR_ACCESS_DENIED);
  DWORD done = 0;
  while (done < toRead) {
    ssize_t n = ::read(file->fd, static_cast<char*>(buffer) + done, toRead - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (read) *read = done;
      return FailErrno();
    }
    if (n == 0) break;
    done += static_cast<DWORD>(n);
  }
  if (read) *read = done;
  return TRUE;
}

BOOL WriteFile(HANDLE handle, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED /*overlapped*/) {
  if (written) *written = 0;
  OpenFile* file = Lookup(handle);
  if (!file) return FALSE;
  DWORD error;
  bool shortTransfer;
  if (platform_unix::TakeFault(FileCall::WriteFile, &error, &shortTransfer)) {
    if (!shortTransfer) return Fail(error);
    toWrite /= 2;
  }
  if (!file->canWrite) return Fail(ERROR_ACCESS_DENIED);
  DWORD done = 0;
  while (done < toWrite) {
    ssize_t n = ::write(file->fd, static_cast<const char*>(buffer) + done, toWrite - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (written) *written = done;
      return FailErrno();
    }
    done += static_cast<DWORD>(n);
  }
  if (written) *written = done;
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE handle) {
  OpenFile* file = Lookup(handle);
  if (!file) return FALSE;
  DWORD error;
  bool shortTransfer;
  if (platform_unix::TakeFault(FileCall::FlushFileBuffers, &error, &shortTransfer)) return Fail(error);
  if (!file->canWrite) return Fail(ERROR_ACCESS_DENIED);
  return fsync(file->fd) == 0 ? TRUE : FailErrno();
}

BOOL CloseHandle(HANDLE handle) {
  OpenFile* file = Lookup(handle);
  if (!file) return FALSE;
  DWORD error;
  bool shortTransfer;
  bool fault = platform_unix::TakeFault(FileCall::CloseHandle, &error, &shortTransfer);
  // A failed close still releases the handle, as close(2) does.
  OpenFiles().erase(file);
  int rc = close(file->fd);
  int closeErrno = errno;
  if (!file->deleteOnClose.empty()) unlink(file->deleteOnClose.c_str());
  delete file;
  if (fault) return Fail(error);
  errno = closeErrno;
  return rc == 0 ? TRUE : FailErrno();
}

DWORD GetFileSize(HANDLE handle, LPDWORD sizeHigh) {
  OpenFile* file = Lookup(handle);
  if (!file) return INVALID_FILE_SIZE;
  DWORD error;
  bool shortTransfer;
  if (platform_unix::TakeFault(FileCall::GetFileSize, &error, &shortTransfer)) {
    SetLastError(error);
    return INVALID_FILE_SIZE;
  }
  struct stat st;
  if (fstat(file->fd, &st) != 0) {
    FailErrno();
    return INVALID_FILE_SIZE;
  }
  uint64_t size = static_cast<uint64_t>(st.st_size);
  if (sizeHigh) *sizeHigh = static_cast<DWORD>(size >> 32);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(size);
}

DWORD GetFileAttributesA(LPCSTR name) {
  DWORD error;
  bool shortTransfer;
  if (platform_unix::TakeFault(FileCall::GetFileAttributes, &error, &shortTransfer)) {
    SetLastError(error);
    return INVALID_FILE_ATTRIBUTES;
  }
  struct stat st;
  if (!name || stat(name, &st) != 0) {
    if (name)
      FailErrno(name);
    else
      Fail(ERROR_PATH_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  }
  return Attributes(name, st);
}

BOOL SetFileAttributesA(LPCSTR name, DWORD attributes) {
  DWORD error;
  bool shortTransfer;
  if (platform_unix::TakeFault(FileCall::SetFileAttributes, &error, &shortTransfer)) return Fail(error);
  if (!name) return Fail(ERROR_PATH_NOT_FOUND);
  return ApplyAttributes(name, -1, attributes) ? TRUE : FALSE;
}

BOOL DeleteFileA(LPCSTR name) {
  DWORD error;
  bool shortTransfer;
  if (platform_unix::TakeFault(FileCall::DeleteFile, &error, &shortTransfer)) return Fail(error);
  struct stat st;
  if (!name || stat(name, &st) != 0) return name ? FailErrno(name) : Fail(ERROR_PATH_NOT_FOUND);
  if (S_ISDIR(st.st_mode) || IsReadOnly(st)) return Fail(ERROR_ACCESS_DENIED);
  return unlink(name) == 0 ? TRUE : FailErrno(name);
}

BOOL MoveFileA(LPCSTR existingName, LPCSTR newName) {
  DWORD error;
  bool shortTransfer;
  if (platform_unix::TakeFault(FileCall::MoveFile, &error, &shortTransfer)) return Fail(error);
  if (!existingName || !newName) return Fail(ERROR_INVALID_PARAMETER);
  struct stat st;
  if (lstat(existingName, &st) != 0) return FailErrno(existingName);
  if (lstat(newName, &st) == 0) return Fail(ERROR_ALREADY_EXISTS);
  if (renameat2(AT_FDCWD, existingName, AT_FDCWD, newName, RENAME_NOREPLACE) == 0) return TRUE;
  if (errno != EINVAL && errno != ENOSYS) return FailErrno(newName);
  // A file system without the no-replace rename; the name was free above.
  return rename(existingName, newName) == 0 ? TRUE : FailErrno(newName);
}
