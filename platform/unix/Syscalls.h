// The POSIX calls that the Linux stand-in makes, each through one entry of
// one table of function pointers (in the manner of SQLite's os_unix.c), so
// that a test can replace any of them by name, and so that a fault armed for
// a system call (platform_hooks::ArmSyscallFault) strikes it there.
//
// The functions of namespace sys are what the stand-in calls: each counts
// the call for an armed fault, then calls the table's entry. A call that is
// interrupted (EINTR) is made again, up to kInterruptRetries times in a
// row; close is the exception, since Linux has released the descriptor even
// when close reports EINTR, so that an interrupted close counts as done.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace platform_unix {

// How often in a row a call interrupted by a signal is made again before the
// stand-in gives up with EINTR.
constexpr int kInterruptRetries = 16;

struct SyscallTable {
  int (*open)(const char* path, int flags, mode_t mode);
  int (*close)(int fd);
  ssize_t (*read)(int fd, void* buffer, size_t count);
  ssize_t (*write)(int fd, const void* buffer, size_t count);
  int (*fsync)(int fd);
  int (*ftruncate)(int fd, off_t length);
  int (*fstat)(int fd, struct stat* st);
  int (*stat)(const char* path, struct stat* st);
  int (*lstat)(const char* path, struct stat* st);
  int (*fcntl)(int fd, int command, int argument);
  int (*poll)(struct pollfd* fds, nfds_t count, int timeoutMs);
  int (*unlink)(const char* path);
  int (*rename)(const char* from, const char* to);
  int (*renameat2)(int fromDir, const char* from, int toDir, const char* to, unsigned flags);
  int (*chmod)(const char* path, mode_t mode);
  int (*fchmod)(int fd, mode_t mode);
  ssize_t (*getxattr)(const char* path, const char* name, void* value, size_t size);
  ssize_t (*lgetxattr)(const char* path, const char* name, void* value, size_t size);
  ssize_t (*fgetxattr)(int fd, const char* name, void* value, size_t size);
  int (*setxattr)(const char* path, const char* name, const void* value, size_t size, int flags);
  int (*lsetxattr)(const char* path, const char* name, const void* value, size_t size, int flags);
  int (*fsetxattr)(int fd, const char* name, const void* value, size_t size, int flags);
  int (*removexattr)(const char* path, const char* name);
  int (*lremovexattr)(const char* path, const char* name);
  int (*fremovexattr)(int fd, const char* name);
  char* (*realpath)(const char* path, char* resolved);
  char* (*getcwd)(char* buffer, size_t size);
  int (*socket)(int domain, int type, int protocol);
  int (*bind)(int fd, const struct sockaddr* address, socklen_t length);
};

}  // namespace platform_unix

namespace sys {

int open(const char* path, int flags, mode_t mode = 0);
int close(int fd);
ssize_t read(int fd, void* buffer, size_t count);
ssize_t write(int fd, const void* buffer, size_t count);
int fsync(int fd);
int ftruncate(int fd, off_t length);
int fstat(int fd, struct stat* st);
int stat(const char* path, struct stat* st);
int lstat(const char* path, struct stat* st);
int fcntl(int fd, int command, int argument = 0);
int poll(struct pollfd* fds, nfds_t count, int timeoutMs);
int unlink(const char* path);
int rename(const char* from, const char* to);
int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags);
int chmod(const char* path, mode_t mode);
int fchmod(int fd, mode_t mode);
ssize_t getxattr(const char* path, const char* name, void* value, size_t size);
ssize_t lgetxattr(const char* path, const char* name, void* value, size_t size);
ssize_t fgetxattr(int fd, const char* name, void* value, size_t size);
int setxattr(const char* path, const char* name, const void* value, size_t size, int flags);
int lsetxattr(const char* path, const char* name, const void* value, size_t size, int flags);
int fsetxattr(int fd, const char* name, const void* value, size_t size, int flags);
int removexattr(const char* path, const char* name);
int lremovexattr(const char* path, const char* name);
int fremovexattr(int fd, const char* name);
char* realpath(const char* path, char* resolved);
char* getcwd(char* buffer, size_t size);
int socket(int domain, int type, int protocol);
int bind(int fd, const struct sockaddr* address, socklen_t length);

}  // namespace sys
