// The folder calls over POSIX: every call is made relative to the folder's
// descriptor, so that the folder stays the one that was opened whatever
// happens to the path that led to it.
//
// The lock is flock(2) on a lock file in the folder. Only a user who may
// change the folder can create it; it is made readable and writable for
// the classes of users (owner, group, others) who may write the folder, and
// for no one else, so that a user who cannot change the folder cannot open
// it to hold it. The holder removes the file while it still holds it; a
// waiter that got a file that was removed meanwhile tries again. After a
// crash the file stays, unlocked, and the next run takes it.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <new>

#include "platform/Folder.h"
#include "platform/unix/Internal.h"

namespace {

// How long a waiter for a lock sleeps between attempts.
const DWORD kLockRetryMs = 50;

TError ErrnoError(const char* path = nullptr) { return TError{platform_unix::ErrorFromErrno(errno, path)}; }

TFileIdentity IdentityOf(const struct stat& st) {
  TFileIdentity identity;
  identity.exists = true;
  platform_unix::FileNumbers(st, &identity.volume, &identity.indexHigh, &identity.indexLow);
  identity.known = st.st_ino != 0;
  return identity;
}

// The name of an entry on the file system; false (with the reason as the
// last error) for one that is not a single valid name.
bool EntryName(const std::string& name, std::string* fsName) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  return platform_unix::FileSystemName(name.c_str(), fsName);
}

// What the entry `fsName` of the folder `dir` is; errno tells why not.
TFileIdentity EntryIdentity(int dir, const std::string& fsName, bool followLinks) {
  struct stat st;
  if (sys::fstatat(dir, fsName.c_str(), &st, followLinks ? 0 : AT_SYMLINK_NOFOLLOW) == 0)
    return IdentityOf(st);
  TFileIdentity identity;
  // Anything but a missing entry leaves the entry there, nameless.
  identity.exists = errno != ENOENT && errno != ENOTDIR;
  return identity;
}

// The descriptor of the folder, for the calls on its entries.
int Descriptor(intptr_t native) { return static_cast<int>(native); }

}  // namespace

void TFolderLock::Release() {
  if (native_ == kNone) return;
  // Removed while still held: a waiter that opened it meanwhile finds it
  // gone once it gets it, and tries again.
  sys::unlinkat(Descriptor(folder_), name_.c_str(), 0);
  sys::close(Descriptor(native_));
  native_ = kNone;
}

void TFolder::Close(intptr_t native) { sys::close(Descriptor(native)); }

TErrorOr<TFolder> TFolder::Open(const std::string& path) {
  try {
    std::string fsPath;
    if (!platform_unix::FileSystemName(path.empty() ? "." : path.c_str(), &fsPath))
      return TError{GetLastError()};
    // O_PATH: a folder the user may search but not read is enough.
    const int fd = sys::open(fsPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return TError{errno == ENOENT ? ERROR_PATH_NOT_FOUND : platform_unix::ErrorFromErrno(errno)};
    TFolder folder;
    folder.native_ = fd;
    folder.path_ = path;
    return TErrorOr<TFolder>(std::move(folder));
  } catch (const std::bad_alloc&) {
    return TError{ERROR_NOT_ENOUGH_MEMORY};
  }
}

TFileIdentity TFolder::Identity(const std::string& name, bool followLinks) const {
  try {
    std::string fsName;
    if (!EntryName(name, &fsName)) return TFileIdentity();
    return EntryIdentity(Descriptor(native_), fsName, followLinks);
  } catch (const std::bad_alloc&) {
    TFileIdentity unknown;
    unknown.exists = true;
    return unknown;
  }
}

TErrorOr<HANDLE> TFolder::OpenForReading(const std::string& name) const {
  try {
    std::string fsName;
    if (!EntryName(name, &fsName)) return TError{GetLastError()};
    const int fd = sys::openat(Descriptor(native_), fsName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return ErrnoError();
    HANDLE file = platform_unix::AdoptDescriptor(fd, nullptr, true, false);
    if (file == INVALID_HANDLE_VALUE) return TError{GetLastError()};
    return file;
  } catch (const std::bad_alloc&) {
    return TError{ERROR_NOT_ENOUGH_MEMORY};
  }
}

TErrorOr<HANDLE> TFolder::CreateNew(const std::string& name, const std::string& like) const {
  try {
    std::string fsName, fsLike;
    if (!EntryName(name, &fsName)) return TError{GetLastError()};
    const int dir = Descriptor(native_);
    struct stat model;
    const bool hasModel = EntryName(like, &fsLike) && sys::fstatat(dir, fsLike.c_str(), &model, 0) == 0 &&
                          S_ISREG(model.st_mode);
    // Only its owner can open it until it has its permissions.
    const int fd = sys::openat(dir, fsName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                               hasModel ? 0600 : 0666);
    if (fd < 0) return TError{errno == EEXIST ? ERROR_FILE_EXISTS : platform_unix::ErrorFromErrno(errno)};
    auto fail = [&](DWORD error) {
      sys::unlinkat(dir, fsName.c_str(), 0);
      sys::close(fd);
      return TError{error};
    };
    if (hasModel) {
      // The group where the system lets this user give it (a member of
      // it); the owner is always the one who saves.
      if (model.st_gid != static_cast<gid_t>(-1)) sys::fchown(fd, static_cast<uid_t>(-1), model.st_gid);
      if (sys::fchmod(fd, (model.st_mode & 0777) | S_IWUSR) != 0)
        return fail(platform_unix::ErrorFromErrno(errno));
    }
    if (!platform_unix::MarkCreated(fd)) return fail(GetLastError());
    HANDLE file = platform_unix::AdoptDescriptor(fd, nullptr, true, true);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      sys::unlinkat(dir, fsName.c_str(), 0);
      return TError{error};
    }
    return file;
  } catch (const std::bad_alloc&) {
    return TError{ERROR_NOT_ENOUGH_MEMORY};
  }
}

TStatus TFolder::Remove(const std::string& name, const TFileIdentity& expected) const {
  try {
    std::string fsName;
    if (!EntryName(name, &fsName)) return TError{GetLastError()};
    const int dir = Descriptor(native_);
    const TFileIdentity now = EntryIdentity(dir, fsName, false);
    if (!now.exists) return TStatus();
    if (!StillTheSame(expected, now)) return TError{ERROR_FILE_INVALID};
    // Unlinking needs no right on the file itself: its mode stays as it is.
    if (sys::unlinkat(dir, fsName.c_str(), 0) == 0 || errno == ENOENT) return TStatus();
    return ErrnoError();
  } catch (const std::bad_alloc&) {
    return TError{ERROR_NOT_ENOUGH_MEMORY};
  }
}

TStatus TFolder::Move(const std::string& from, const TFileIdentity& expected, const std::string& to,
                      bool replace) const {
  try {
    std::string fsFrom, fsTo;
    if (!EntryName(from, &fsFrom) || !EntryName(to, &fsTo)) return TError{GetLastError()};
    const int dir = Descriptor(native_);
    const TFileIdentity now = EntryIdentity(dir, fsFrom, false);
    if (!now.exists) return ErrnoError();
    if (!StillTheSame(expected, now)) return TError{ERROR_FILE_INVALID};
    if (replace) {
      struct stat st;
      if (sys::fstatat(dir, fsTo.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
        return TError{ERROR_ACCESS_DENIED};
      if (sys::renameat2(dir, fsFrom.c_str(), dir, fsTo.c_str(), 0) == 0) return TStatus();
      return ErrnoError();
    }
    if (sys::renameat2(dir, fsFrom.c_str(), dir, fsTo.c_str(), RENAME_NOREPLACE) == 0) return TStatus();
    if (errno != EINVAL && errno != ENOSYS) return ErrnoError();
    // A file system without the rename that never replaces: a second name
    // (which is never made over an existing one), then the first goes.
    if (sys::linkat(dir, fsFrom.c_str(), dir, fsTo.c_str(), 0) != 0) return ErrnoError();
    if (sys::unlinkat(dir, fsFrom.c_str(), 0) != 0) {
      const TError error = ErrnoError();
      sys::unlinkat(dir, fsTo.c_str(), 0);
      return error;
    }
    return TStatus();
  } catch (const std::bad_alloc&) {
    return TError{ERROR_NOT_ENOUGH_MEMORY};
  }
}

TErrorOr<TFolderLock> TFolder::Lock(const std::string& name, DWORD milliseconds) const {
  try {
    TFolderLock lock;
    if (!EntryName(name, &lock.name_)) return TError{GetLastError()};
    const int dir = Descriptor(native_);
    const char* fsName = lock.name_.c_str();
    struct stat folder;
    if (sys::fstat(dir, &folder) != 0) return ErrnoError();
    mode_t mode = S_IRUSR | S_IWUSR;
    if (folder.st_mode & S_IWGRP) mode |= S_IRGRP | S_IWGRP;
    if (folder.st_mode & S_IWOTH) mode |= S_IROTH | S_IWOTH;
    const DWORD start = GetTickCount();
    auto waitedOut = [&] { return GetTickCount() - start >= milliseconds; };
    for (;;) {
      bool created = true;
      int fd = sys::openat(dir, fsName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
      if (fd < 0 && errno == EEXIST) {
        created = false;
        fd = sys::openat(dir, fsName, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        // Gone meanwhile: its holder has just let it go.
        if (fd < 0 && errno == ENOENT) continue;
      }
      // A lock file this user may not open (made for those who may change
      // the folder) refuses the lock at once.
      if (fd < 0) return ErrnoError();
      // A folder or a pipe in the lock file's place is nothing to lock.
      struct stat held;
      TError error{ERROR_SUCCESS};
      if (sys::fstat(fd, &held) != 0)
        error = ErrnoError();
      else if (!S_ISREG(held.st_mode))
        error = TError{ERROR_ACCESS_DENIED};
      else if (created && sys::fchmod(fd, mode) != 0)
        error = ErrnoError();
      if (error.code != ERROR_SUCCESS) {
        sys::close(fd);
        return error;
      }
      if (sys::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        sys::close(fd);
        if (err != EWOULDBLOCK) {
          errno = err;
          return ErrnoError();
        }
        if (waitedOut()) return TError{ERROR_BUSY};
        Sleep(kLockRetryMs);
        continue;
      }
      // Held: but only the file that still has the name counts.
      struct stat named;
      if (sys::fstatat(dir, fsName, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
          named.st_ino == held.st_ino) {
        lock.folder_ = dir;
        lock.native_ = fd;
        return TErrorOr<TFolderLock>(std::move(lock));
      }
      sys::close(fd);
    }
  } catch (const std::bad_alloc&) {
    return TError{ERROR_NOT_ENOUGH_MEMORY};
  }
}
