// The POSIX calls that the Linux stand-in makes, each through one entry of
// one table of function pointers (in the manner of SQLite's os_unix.c): the
// table holds each call's name, the function in use and the system's own,
// and a test replaces an entry by name (platform_hooks::SetSyscall) to
// watch the call or make it fail. Nothing else of the tests lives here.
//
// The functions of namespace sys are what the stand-in calls: each calls the
// table's entry. A call that is interrupted (EINTR) is made again, up to
// kInterruptRetries times in a row; close is the exception, since Linux has
// released the descriptor even when close reports EINTR, so that an
// interrupted close counts as done.
#pragma once

#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace platform_unix {

// How often in a row a call interrupted by a signal is made again before the
// stand-in gives up with EINTR.
constexpr int kInterruptRetries = 16;

// What a call of the table returns when it fails (errno tells why).
template <typename R>
inline R FailValue() {
  return static_cast<R>(-1);
}
template <>
inline char* FailValue<char*>() {
  return nullptr;
}

struct SyscallTable {
  int (*open)(const char* path, int flags, mode_t mode);
  int (*openat)(int dir, const char* path, int flags, mode_t mode);
  int (*close)(int fd);
  ssize_t (*read)(int fd, void* buffer, size_t count);
  ssize_t (*write)(int fd, const void* buffer, size_t count);
  int (*fsync)(int fd);
  int (*ftruncate)(int fd, off_t length);
  int (*fstat)(int fd, struct stat* st);
  int (*fstatat)(int dir, const char* path, struct stat* st, int flags);
  int (*stat)(const char* path, struct stat* st);
  int (*lstat)(const char* path, struct stat* st);
  int (*fcntl)(int fd, int command, int argument);
  int (*poll)(struct pollfd* fds, nfds_t count, int timeoutMs);
  int (*flock)(int fd, int operation);
  int (*unlink)(const char* path);
  int (*unlinkat)(int dir, const char* path, int flags);
  int (*rename)(const char* from, const char* to);
  int (*renameat2)(int fromDir, const char* from, int toDir, const char* to, unsigned flags);
  int (*linkat)(int fromDir, const char* from, int toDir, const char* to, int flags);
  int (*chmod)(const char* path, mode_t mode);
  int (*fchmod)(int fd, mode_t mode);
  int (*fchown)(int fd, uid_t owner, gid_t group);
  ssize_t (*lgetxattr)(const char* path, const char* name, void* value, size_t size);
  ssize_t (*fgetxattr)(int fd, const char* name, void* value, size_t size);
  int (*lsetxattr)(const char* path, const char* name, const void* value, size_t size, int flags);
  int (*fsetxattr)(int fd, const char* name, const void* value, size_t size, int flags);
  int (*lremovexattr)(const char* path, const char* name);
  int (*fremovexattr)(int fd, const char* name);
  char* (*realpath)(const char* path, char* resolved);
  char* (*getcwd)(char* buffer, size_t size);
};

}  // namespace platform_unix

namespace sys {

int open(const char* path, int flags, mode_t mode = 0);
int openat(int dir, const char* path, int flags, mode_t mode = 0);
int close(int fd);
ssize_t read(int fd, void* buffer, size_t count);
ssize_t write(int fd, const void* buffer, size_t count);
int fsync(int fd);
int ftruncate(int fd, off_t length);
int fstat(int fd, struct stat* st);
int fstatat(int dir, const char* path, struct stat* st, int flags);
int stat(const char* path, struct stat* st);
int lstat(const char* path, struct stat* st);
int fcntl(int fd, int command, int argument = 0);
int poll(struct pollfd* fds, nfds_t count, int timeoutMs);
int flock(int fd, int operation);
int unlink(const char* path);
int unlinkat(int dir, const char* path, int flags);
int rename(const char* from, const char* to);
int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags);
int linkat(int fromDir, const char* from, int toDir, const char* to, int flags);
int chmod(const char* path, mode_t mode);
int fchmod(int fd, mode_t mode);
int fchown(int fd, uid_t owner, gid_t group);
ssize_t lgetxattr(const char* path, const char* name, void* value, size_t size);
ssize_t fgetxattr(int fd, const char* name, void* value, size_t size);
int lsetxattr(const char* path, const char* name, const void* value, size_t size, int flags);
int fsetxattr(int fd, const char* name, const void* value, size_t size, int flags);
int lremovexattr(const char* path, const char* name);
int fremovexattr(int fd, const char* name);
char* realpath(const char* path, char* resolved);
char* getcwd(char* buffer, size_t size);

}  // namespace sys
