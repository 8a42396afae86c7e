// The file calls over POSIX.
//
// Where the program depends on how Windows treats files, the stand-in does
// the same, also for root, whom POSIX permissions do not stop: a file whose
// attributes say read-only is not opened for writing, re-created or deleted;
// MoveFileA does not replace an existing file; the attributes travel with a
// renamed file. Read-only is the owner's write bit; hidden, system, archive
// and temporary live in an extended attribute of the file.
//
// Names are Windows-1251 and meet the file system as UTF-8. The calls on
// names (attributes, delete, move) act on the name itself, never on the file
// a symbolic link points to; CreateFileA follows links, as Windows does.
// Every file is opened without blocking, so that a FIFO or a device named as
// a file cannot hold the program: a regular file then blocks as usual, and a
// read or write on anything else waits for it at most kSpecialFileWaitMs.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <new>
#include <string>

#include "platform/unix/Internal.h"

namespace {

const char kAttributeName[] = "user.win32.attributes";
const DWORD kStoredAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY;
const int kSpecialFileWaitMs = 200;

struct OpenFile {
  int fd;
  bool canRead;
  bool canWrite;
  bool regular;               // a regular file, not a FIFO, socket or device
  std::string deleteOnClose;  // the path to remove when closed, or empty
};

OpenFile* Lookup(HANDLE handle) {
  if (!platform_unix::IsHandle(handle)) return nullptr;
  return static_cast<OpenFile*>(handle);
}

bool Fail(DWORD error) {
  SetLastError(error);
  return false;
}

bool FailErrno(const char* path = nullptr) { return Fail(platform_unix::ErrorFromErrno(errno, path)); }

HANDLE FailOpen(int fd, DWORD error) {
  if (fd >= 0) sys::close(fd);
  SetLastError(error);
  return INVALID_HANDLE_VALUE;
}

bool IsReadOnly(const struct stat& st) { return S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR); }

// The attributes kept in the extended attribute of the open file `fd`, or,
// when it is -1, of the name `path` itself (of a link, not of its file).
DWORD StoredAttributes(const char* path, int fd) {
  uint32_t bits = 0;
  ssize_t n = fd >= 0 ? sys::fgetxattr(fd, kAttributeName, &bits, sizeof bits)
                      : sys::lgetxattr(path, kAttributeName, &bits, sizeof bits);
  return n == sizeof bits ? bits & kStoredAttributes : 0;
}

DWORD Attributes(DWORD stored, const struct stat& st) {
  DWORD attributes = stored;
  if (S_ISDIR(st.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
  if (IsReadOnly(st)) attributes |= FILE_ATTRIBUTE_READONLY;
  return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

// Gives the file at `path` (open as `fd`, or -1) the attributes `attributes`.
// `path` is not a link: Linux has no mode of a link to change.
bool ApplyAttributes(const char* path, int fd, const struct stat& st, DWORD attributes) {
  mode_t mode = st.st_mode & 07777;
  if (S_ISREG(st.st_mode)) {
    if (attributes & FILE_ATTRIBUTE_READONLY)
      mode &= ~(S_IWUSR | S_IWGRP | S_IWOTH);
    else
      mode |= S_IWUSR;
  }
  if (mode != (st.st_mode & 07777) && (fd >= 0 ? sys::fchmod(fd, mode) : sys::chmod(path, mode)) != 0)
    return FailErrno(path);
  uint32_t bits = attributes & kStoredAttributes;
  int rc = bits ? (fd >= 0 ? sys::fsetxattr(fd, kAttributeName, &bits, sizeof bits, 0)
                           : sys::lsetxattr(path, kAttributeName, &bits, sizeof bits, 0))
                : (fd >= 0 ? sys::fremovexattr(fd, kAttributeName) : sys::lremovexattr(path, kAttributeName));
  if (rc != 0 && errno != ENODATA && errno != ENOTSUP) return FailErrno(path);
  return true;
}

// Whether an existing file may be replaced by CREATE_ALWAYS with these
// attributes: not when it is read-only, nor when it is hidden or system and
// the new attributes do not say so too.
bool MayRecreate(int fd, const struct stat& st, DWORD attributes) {
  if (IsReadOnly(st)) return false;
  DWORD kept = StoredAttributes(nullptr, fd) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  return (kept & ~attributes) == 0;
}

// Waits until `fd` is ready for `events`; false when it is not ready within
// the wait for a special file (errno EAGAIN) or the wait failed.
bool AwaitSpecialFile(int fd, short events) {
  struct pollfd p = {fd, events, 0};
  int rc = sys::poll(&p, 1, kSpecialFileWaitMs);
  if (rc == 0) errno = EAGAIN;
  return rc > 0;
}

// FILETIME: 100-nanosecond intervals since 1601-01-01.
FILETIME FileTime(const struct timespec& t) {
  const uint64_t kUnixEpoch = 116444736000000000ULL;
  uint64_t ticks =
      kUnixEpoch + static_cast<uint64_t>(t.tv_sec) * 10000000ULL + static_cast<uint64_t>(t.tv_nsec) / 100;
  return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

}  // namespace

HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD /*share*/, LPSECURITY_ATTRIBUTES /*security*/,
                   DWORD disposition, DWORD flagsAndAttributes, HANDLE /*templateFile*/) {
  if (!name || !*name) return FailOpen(-1, ERROR_PATH_NOT_FOUND);
  std::string path;
  if (!platform_unix::FileSystemName(name, &path)) return INVALID_HANDLE_VALUE;
  const char* p = path.c_str();
  bool wantRead = access & GENERIC_READ, wantWrite = access & GENERIC_WRITE;
  DWORD attributes = flagsAndAttributes & 0xFFFF;
  const int base = O_CLOEXEC | O_NONBLOCK;

  int fd = -1;
  bool created = false, existed = false;
  switch (disposition) {
    case OPEN_EXISTING: fd = sys::open(p, (wantWrite ? O_RDWR : O_RDONLY) | base); break;
    case CREATE_NEW:
      fd = sys::open(p, O_RDWR | O_CREAT | O_EXCL | base, 0666);
      if (fd < 0 && errno == EEXIST) return FailOpen(-1, ERROR_FILE_EXISTS);
      created = true;
      break;
    case CREATE_ALWAYS:
      // A new file, made atomically; failing that, the existing one, which
      // is emptied below once the rules allow it.
      fd = sys::open(p, O_RDWR | O_CREAT | O_EXCL | base, 0666);
      created = fd >= 0;
      if (fd < 0 && errno == EEXIST) {
        existed = true;
        fd = sys::open(p, O_RDWR | O_CREAT | base, 0666);
      }
      break;
    default: return FailOpen(-1, ERROR_INVALID_PARAMETER);
  }
  if (fd < 0)
    return FailOpen(-1, errno == EISDIR ? ERROR_ACCESS_DENIED : platform_unix::ErrorFromErrno(errno, p));

  // From here on a file this call made is removed again if the call fails.
  auto fail = [&](DWORD error) {
    if (created) sys::unlink(p);
    return FailOpen(fd, error);
  };
  struct stat st;
  if (sys::fstat(fd, &st) != 0) return fail(platform_unix::ErrorFromErrno(errno));
  if (S_ISDIR(st.st_mode)) return fail(ERROR_ACCESS_DENIED);
  if (disposition == OPEN_EXISTING && wantWrite && IsReadOnly(st)) return fail(ERROR_ACCESS_DENIED);
  bool regular = S_ISREG(st.st_mode);
  if (existed && !MayRecreate(fd, st, attributes)) return fail(ERROR_ACCESS_DENIED);
  if ((created || existed) && regular && !ApplyAttributes(p, fd, st, attributes | FILE_ATTRIBUTE_ARCHIVE))
    return fail(GetLastError());

  HANDLE file = platform_unix::AdoptDescriptor(
      fd, &st, wantRead, wantWrite, (flagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) ? path : std::string());
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (created) sys::unlink(p);
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  // Emptied last, so that a create that fails keeps the previous contents.
  if (existed && regular && sys::ftruncate(fd, 0) != 0) {
    const DWORD error = platform_unix::ErrorFromErrno(errno);
    CloseHandle(file);
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return file;
}

BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED /*overlapped*/) {
  if (read) *read = 0;
  OpenFile* file = Lookup(handle);
  if (!file) return FALSE;
  if (!file->canRead) return Fail(ERROR_ACCESS_DENIED);
  DWORD done = 0;
  while (done < toRead) {
    ssize_t n = sys::read(file->fd, static_cast<char*>(buffer) + done, toRead - done);
    if (n < 0 && errno == EAGAIN && !file->regular) {
      // Nothing to read yet from a pipe or a device: wait a little, then
      // give what there is, as at the end of a file.
      if (AwaitSpecialFile(file->fd, POLLIN)) continue;
      if (errno == EAGAIN) break;
    }
    if (n < 0) {
      if (read) *read = done;
      return FailErrno();
    }
    if (n == 0) break;
    done += static_cast<DWORD>(n);
    if (!file->regular) break;  // a pipe or a device gives what it has
  }
  if (read) *read = done;
  return TRUE;
}

BOOL WriteFile(HANDLE handle, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED /*overlapped*/) {
  if (written) *written = 0;
  OpenFile* file = Lookup(handle);
  if (!file) return FALSE;
  if (!file->canWrite) return Fail(ERROR_ACCESS_DENIED);
  DWORD done = 0;
  while (done < toWrite) {
    ssize_t n = sys::write(file->fd, static_cast<const char*>(buffer) + done, toWrite - done);
    if (n < 0 && errno == EAGAIN && !file->regular) {
      if (AwaitSpecialFile(file->fd, POLLOUT)) continue;
      if (errno == EAGAIN) {
        if (written) *written = done;
        return Fail(ERROR_WRITE_FAULT);  // a pipe or device that takes nothing
      }
    }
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
  if (!file->canWrite) return Fail(ERROR_ACCESS_DENIED);
  if (!file->regular) return TRUE;
  return sys::fsync(file->fd) == 0 ? TRUE : FailErrno();
}

namespace platform_unix {

HANDLE AdoptDescriptor(int fd, const struct stat* status, bool canRead, bool canWrite,
                       const std::string& deleteOnClose) {
  struct stat st;
  if (status)
    st = *status;
  else if (sys::fstat(fd, &st) != 0)
    return FailOpen(fd, ErrorFromErrno(errno));
  if (S_ISDIR(st.st_mode)) return FailOpen(fd, ERROR_ACCESS_DENIED);
  const bool regular = S_ISREG(st.st_mode);
  if (regular) {
    int flags = sys::fcntl(fd, F_GETFL);
    if (flags < 0 || sys::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
      return FailOpen(fd, ErrorFromErrno(errno));
  }
  // The system's calls throw nothing: memory that runs out here fails the
  // call like any other reason, the descriptor closed.
  OpenFile* file = nullptr;
  try {
    file = new OpenFile{fd, canRead, canWrite, regular, deleteOnClose};
    AddHandle(file);
  } catch (const std::bad_alloc&) {
    delete file;
    return FailOpen(fd, ERROR_NOT_ENOUGH_MEMORY);
  }
  SetLastError(ERROR_SUCCESS);
  return file;
}

bool MarkCreated(int fd) {
  struct stat st;
  if (sys::fstat(fd, &st) != 0) return FailErrno();
  return ApplyAttributes(nullptr, fd, st, FILE_ATTRIBUTE_ARCHIVE);
}

bool CloseFileObject(HANDLE handle) {
  auto* file = static_cast<OpenFile*>(handle);
  int rc = sys::close(file->fd);
  int closeErrno = errno;
  if (!file->deleteOnClose.empty()) sys::unlink(file->deleteOnClose.c_str());
  delete file;
  errno = closeErrno;
  return rc == 0 ? true : FailErrno();
}

}  // namespace platform_unix

DWORD GetFileSize(HANDLE handle, LPDWORD sizeHigh) {
  OpenFile* file = Lookup(handle);
  if (!file) return INVALID_FILE_SIZE;
  struct stat st;
  if (sys::fstat(file->fd, &st) != 0) {
    FailErrno();
    return INVALID_FILE_SIZE;
  }
  uint64_t size = static_cast<uint64_t>(st.st_size);
  if (sizeHigh) *sizeHigh = static_cast<DWORD>(size >> 32);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(size);
}

DWORD GetFileType(HANDLE handle) {
  OpenFile* file = Lookup(handle);
  if (!file) return FILE_TYPE_UNKNOWN;
  struct stat st;
  if (sys::fstat(file->fd, &st) != 0) {
    FailErrno();
    return FILE_TYPE_UNKNOWN;
  }
  SetLastError(ERROR_SUCCESS);
  if (S_ISREG(st.st_mode)) return FILE_TYPE_DISK;
  if (S_ISCHR(st.st_mode)) return FILE_TYPE_CHAR;
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return FILE_TYPE_PIPE;
  return FILE_TYPE_UNKNOWN;
}

void platform_unix::FileNumbers(const struct stat& st, DWORD* volume, DWORD* indexHigh, DWORD* indexLow) {
  const uint64_t device = static_cast<uint64_t>(st.st_dev), inode = static_cast<uint64_t>(st.st_ino);
  *volume = static_cast<DWORD>(device ^ (device >> 32));
  *indexHigh = static_cast<DWORD>(inode >> 32);
  *indexLow = static_cast<DWORD>(inode);
}

BOOL GetFileInformationByHandle(HANDLE handle, LPBY_HANDLE_FILE_INFORMATION information) {
  OpenFile* file = Lookup(handle);
  if (!file) return FALSE;
  if (!information) return Fail(ERROR_INVALID_PARAMETER);
  struct stat st;
  if (sys::fstat(file->fd, &st) != 0) return FailErrno();
  BY_HANDLE_FILE_INFORMATION info = {};
  info.dwFileAttributes = Attributes(StoredAttributes(nullptr, file->fd), st);
  // Linux keeps no creation time that every file system gives; the time of
  // the last change of the file's status stands in for it.
  info.ftCreationTime = FileTime(st.st_ctim);
  info.ftLastAccessTime = FileTime(st.st_atim);
  info.ftLastWriteTime = FileTime(st.st_mtim);
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  platform_unix::FileNumbers(st, &info.dwVolumeSerialNumber, &info.nFileIndexHigh, &info.nFileIndexLow);
  info.nFileSizeHigh = static_cast<DWORD>(size >> 32);
  info.nFileSizeLow = static_cast<DWORD>(size);
  info.nNumberOfLinks = static_cast<DWORD>(st.st_nlink);
  *information = info;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

DWORD GetFileAttributesA(LPCSTR name) {
  std::string path;
  if (!name) {
    Fail(ERROR_PATH_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  }
  if (!platform_unix::FileSystemName(name, &path)) return INVALID_FILE_ATTRIBUTES;
  struct stat st;
  if (sys::lstat(path.c_str(), &st) != 0) {
    FailErrno(path.c_str());
    return INVALID_FILE_ATTRIBUTES;
  }
  if (!S_ISLNK(st.st_mode)) return Attributes(StoredAttributes(path.c_str(), -1), st);
  // A symbolic link is never read-only itself; it is a folder when it
  // points to one, as Windows tells a folder link from a file link.
  DWORD attributes = StoredAttributes(path.c_str(), -1) | FILE_ATTRIBUTE_REPARSE_POINT;
  struct stat target;
  if (sys::stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode))
    attributes |= FILE_ATTRIBUTE_DIRECTORY;
  return attributes;
}

BOOL SetFileAttributesA(LPCSTR name, DWORD attributes) {
  if (!name) return Fail(ERROR_PATH_NOT_FOUND);
  std::string path;
  if (!platform_unix::FileSystemName(name, &path)) return FALSE;
  struct stat st;
  if (sys::lstat(path.c_str(), &st) != 0) return FailErrno(path.c_str());
  // The attributes of a link are its own; what it points to keeps its own.
  if (S_ISLNK(st.st_mode)) return TRUE;
  return ApplyAttributes(path.c_str(), -1, st, attributes) ? TRUE : FALSE;
}

BOOL DeleteFileA(LPCSTR name) {
  if (!name) return Fail(ERROR_PATH_NOT_FOUND);
  std::string path;
  if (!platform_unix::FileSystemName(name, &path)) return FALSE;
  struct stat st;
  if (sys::lstat(path.c_str(), &st) != 0) return FailErrno(path.c_str());
  if (S_ISDIR(st.st_mode) || IsReadOnly(st)) return Fail(ERROR_ACCESS_DENIED);
  return sys::unlink(path.c_str()) == 0 ? TRUE : FailErrno(path.c_str());
}

BOOL MoveFileA(LPCSTR existingName, LPCSTR newName) {
  if (!existingName || !newName) return Fail(ERROR_INVALID_PARAMETER);
  std::string from, to;
  if (!platform_unix::FileSystemName(existingName, &from) || !platform_unix::FileSystemName(newName, &to))
    return FALSE;
  struct stat st;
  if (sys::lstat(from.c_str(), &st) != 0) return FailErrno(from.c_str());
  if (sys::lstat(to.c_str(), &st) == 0) return Fail(ERROR_ALREADY_EXISTS);
  if (sys::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return TRUE;
  if (errno != EINVAL && errno != ENOSYS) return FailErrno(to.c_str());
  // A file system without the no-replace rename; the name was free above.
  return sys::rename(from.c_str(), to.c_str()) == 0 ? TRUE : FailErrno(to.c_str());
}
