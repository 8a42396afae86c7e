// The table of the POSIX calls of the stand-in: each entry's name, the
// function in use and the system's own, and the replacement of entries by
// name.
#include "platform/unix/Syscalls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "platform/unix/TestHooks.h"

namespace {

using platform_unix::SyscallTable;

// In the C library open, openat and fcntl take a variable argument list, so their addresses do not
// fit a pointer with a fixed signature. These three wrappers give them one. The mode is passed on
// even when the flags create nothing, and is then ignored.
int OpenCall(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int OpenAtCall(int dir, const char* path, int flags, mode_t mode) { return ::openat(dir, path, flags, mode); }
int FcntlCall(int fd, int command, int argument) { return ::fcntl(fd, command, argument); }

// Filled by position, so the order must be that of the members of SyscallTable. The compiler
// catches a slip only where the signatures differ: stat and lstat swapped would still build.
const SyscallTable kSystemCalls = {
    OpenCall,    OpenAtCall,  ::close,        ::read,         ::write,    ::fsync,  ::ftruncate, ::fstat,
    ::fstatat,   ::stat,      ::lstat,        FcntlCall,      ::poll,     ::flock,  ::unlink,    ::unlinkat,
    ::rename,    ::renameat2, ::linkat,       ::chmod,        ::fchmod,   ::fchown, ::lgetxattr, ::fgetxattr,
    ::lsetxattr, ::fsetxattr, ::lremovexattr, ::fremovexattr, ::realpath, ::getcwd,
};

// The table in use, a copy that starts out equal to kSystemCalls. The functions in sys read it at
// the moment of the call, so a replaced entry counts from the next call on.
SyscallTable current = kSystemCalls;

// An offset rather than a pointer, so that one entry finds its slot both in current and in
// kSystemCalls.
struct Entry {
  const char* name;
  size_t offset;
};

// Name and offset come from the same word and cannot disagree: ENTRY(open) gives "open" and the
// offset of the member open.
#define ENTRY(call) \
  { #call, offsetof(SyscallTable, call) }
// The order here need not follow the table, since each offset is taken by member name; it only
// sets the order in which NextSyscall walks.
const Entry kEntries[] = {
    ENTRY(open),      ENTRY(openat),       ENTRY(close),        ENTRY(read),      ENTRY(write),
    ENTRY(fsync),     ENTRY(ftruncate),    ENTRY(fstat),        ENTRY(fstatat),   ENTRY(stat),
    ENTRY(lstat),     ENTRY(fcntl),        ENTRY(poll),         ENTRY(flock),     ENTRY(unlink),
    ENTRY(unlinkat),  ENTRY(rename),       ENTRY(renameat2),    ENTRY(linkat),    ENTRY(chmod),
    ENTRY(fchmod),    ENTRY(fchown),       ENTRY(lgetxattr),    ENTRY(fgetxattr), ENTRY(lsetxattr),
    ENTRY(fsetxattr), ENTRY(lremovexattr), ENTRY(fremovexattr), ENTRY(realpath),  ENTRY(getcwd),
};
#undef ENTRY
// Compares sizes only: 30 names at 8 bytes a pointer must make a table of 240 bytes. A member
// added without its name stops the build, but a name listed twice in place of another would pass.
static_assert(sizeof kEntries / sizeof kEntries[0] * sizeof(void (*)()) == sizeof(SyscallTable),
              "every entry of the table has a name");

// Null and unknown names both give null, so callers need one check. The result points into
// kEntries itself, which NextSyscall needs to step to the neighbour.
const Entry* Find(const char* name) {
  if (!name) return nullptr;
  for (const Entry& entry : kEntries)
    if (strcmp(entry.name, name) == 0) return &entry;
  return nullptr;
}

// Makes `call` again while it is interrupted, up to kInterruptRetries times.
template <typename R, typename Call>
R Retrying(Call call) {
  // The first call is attempt 0, so a limit of 3 would allow four calls in all; the last one's
  // failure goes to the caller with errno still EINTR.
  for (int attempt = 0;; ++attempt) {
    R rc = call();
    // The result is tested before errno, because a call that succeeds may leave an old EINTR
    // there.
    if (rc != platform_unix::FailValue<R>() || errno != EINTR || attempt >= platform_unix::kInterruptRetries)
      return rc;
  }
}

}  // namespace

namespace sys {

int open(const char* path, int flags, mode_t mode) {
  return Retrying<int>([&] { return current.open(path, flags, mode); });
}

int openat(int dir, const char* path, int flags, mode_t mode) {
  return Retrying<int>([&] { return current.openat(dir, path, flags, mode); });
}

int close(int fd) {
  // Linux has released the descriptor even when close was interrupted: an
  // interrupted close is done, and is never made again.
  int rc = current.close(fd);
  // Any other failure, such as EBADF, is passed on. A second close could hit a descriptor that
  // another thread has just been given under the same number.
  return rc != 0 && errno == EINTR ? 0 : rc;
}

ssize_t read(int fd, void* buffer, size_t count) {
  return Retrying<ssize_t>([&] { return current.read(fd, buffer, count); });
}

// A write interrupted after some bytes returns their count, not EINTR, so trying again does not
// write them twice. A short count goes back to the caller as it is.
ssize_t write(int fd, const void* buffer, size_t count) {
  return Retrying<ssize_t>([&] { return current.write(fd, buffer, count); });
}

int fsync(int fd) {
  return Retrying<int>([&] { return current.fsync(fd); });
}

int ftruncate(int fd, off_t length) {
  return Retrying<int>([&] { return current.ftruncate(fd, length); });
}

int fstat(int fd, struct stat* st) {
  return Retrying<int>([&] { return current.fstat(fd, st); });
}

int fstatat(int dir, const char* path, struct stat* st, int flags) {
  return Retrying<int>([&] { return current.fstatat(dir, path, st, flags); });
}

int stat(const char* path, struct stat* st) {
  return Retrying<int>([&] { return current.stat(path, st); });
}

int lstat(const char* path, struct stat* st) {
  return Retrying<int>([&] { return current.lstat(path, st); });
}

int fcntl(int fd, int command, int argument) {
  return Retrying<int>([&] { return current.fcntl(fd, command, argument); });
}

// Each attempt waits the full timeoutMs anew: the limit holds for one attempt, not for the whole
// call.
int poll(struct pollfd* fds, nfds_t count, int timeoutMs) {
  return Retrying<int>([&] { return current.poll(fds, count, timeoutMs); });
}

int flock(int fd, int operation) {
  return Retrying<int>([&] { return current.flock(fd, operation); });
}

int unlink(const char* path) {
  return Retrying<int>([&] { return current.unlink(path); });
}

int unlinkat(int dir, const char* path, int flags) {
  return Retrying<int>([&] { return current.unlinkat(dir, path, flags); });
}

int rename(const char* from, const char* to) {
  return Retrying<int>([&] { return current.rename(from, to); });
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
  return Retrying<int>([&] { return current.renameat2(fromDir, from, toDir, to, flags); });
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
  return Retrying<int>([&] { return current.linkat(fromDir, from, toDir, to, flags); });
}

int chmod(const char* path, mode_t mode) {
  return Retrying<int>([&] { return current.chmod(path, mode); });
}

int fchmod(int fd, mode_t mode) {
  return Retrying<int>([&] { return current.fchmod(fd, mode); });
}

int fchown(int fd, uid_t owner, gid_t group) {
  return Retrying<int>([&] { return current.fchown(fd, owner, group); });
}

ssize_t lgetxattr(const char* path, const char* name, void* value, size_t size) {
  return Retrying<ssize_t>([&] { return current.lgetxattr(path, name, value, size); });
}

ssize_t fgetxattr(int fd, const char* name, void* value, size_t size) {
  return Retrying<ssize_t>([&] { return current.fgetxattr(fd, name, value, size); });
}

int lsetxattr(const char* path, const char* name, const void* value, size_t size, int flags) {
  return Retrying<int>([&] { return current.lsetxattr(path, name, value, size, flags); });
}

int fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) {
  return Retrying<int>([&] { return current.fsetxattr(fd, name, value, size, flags); });
}

int lremovexattr(const char* path, const char* name) {
  return Retrying<int>([&] { return current.lremovexattr(path, name); });
}

int fremovexattr(int fd, const char* name) {
  return Retrying<int>([&] { return current.fremovexattr(fd, name); });
}

// With a null `resolved` the result is allocated by the C library, and the caller must free it.
char* realpath(const char* path, char* resolved) {
  return Retrying<char*>([&] { return current.realpath(path, resolved); });
}

// Only EINTR is tried again; ERANGE reaches the caller, which can then come back with a larger
// buffer.
char* getcwd(char* buffer, size_t size) {
  return Retrying<char*>([&] { return current.getcwd(buffer, size); });
}

}  // namespace sys

namespace platform_hooks {

// A null replacement puts the system's own function back; an unknown name changes nothing and
// gives false.
bool SetSyscall(const char* name, SyscallPointer replacement) {
  const Entry* entry = Find(name);
  if (!entry) return false;
  char* slot = reinterpret_cast<char*>(&current) + entry->offset;
  const char* source = replacement ? reinterpret_cast<const char*>(&replacement)
                                   : reinterpret_cast<const char*>(&kSystemCalls) + entry->offset;
  // Copied as bytes because the slots have different function types. The replacement must really
  // have the signature of the named entry, since it is called through that type.
  memcpy(slot, source, sizeof replacement);
  return true;
}

SyscallPointer GetSyscall(const char* name) {
  const Entry* entry = Find(name);
  if (!entry) return nullptr;
  SyscallPointer pointer;
  memcpy(&pointer, reinterpret_cast<const char*>(&current) + entry->offset, sizeof pointer);
  return pointer;
}

// Reads the untouched table, so a replacement can hand its call on to the system; going through
// sys would lead back to the replacement.
SyscallPointer SystemSyscall(const char* name) {
  const Entry* entry = Find(name);
  if (!entry) return nullptr;
  SyscallPointer pointer;
  memcpy(&pointer, reinterpret_cast<const char*>(&kSystemCalls) + entry->offset, sizeof pointer);
  return pointer;
}

// Null starts the walk and null ends it: "open" gives "openat", and "getcwd", the last, gives
// null, as does an unknown name.
const char* NextSyscall(const char* name) {
  if (!name) return kEntries[0].name;
  const Entry* entry = Find(name);
  if (!entry || entry + 1 == std::end(kEntries)) return nullptr;
  return entry[1].name;
}

void RestoreSyscalls() { current = kSystemCalls; }

}  // namespace platform_hooks
