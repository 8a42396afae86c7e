// The table of the POSIX calls of the stand-in, the replacement of its
// entries by name, and the faults armed at this level.
#include "platform/unix/Syscalls.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "platform/unix/TestHooks.h"

namespace {

using platform_unix::SyscallTable;

int OpenCall(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int FcntlCall(int fd, int command, int argument) { return ::fcntl(fd, command, argument); }

const SyscallTable kOriginal = {
    OpenCall,       ::close,     ::read,      ::write,     ::fsync,       ::ftruncate,
    ::fstat,        ::stat,      ::lstat,     FcntlCall,   ::poll,        ::unlink,
    ::rename,       ::renameat2, ::chmod,     ::fchmod,    ::getxattr,    ::lgetxattr,
    ::fgetxattr,    ::setxattr,  ::lsetxattr, ::fsetxattr, ::removexattr, ::lremovexattr,
    ::fremovexattr, ::realpath,  ::getcwd,    ::socket,    ::bind,
};

SyscallTable current = kOriginal;

struct Entry {
  const char* name;
  size_t offset;
};

#define ENTRY(call) \
  { #call, offsetof(SyscallTable, call) }
const Entry kEntries[] = {
    ENTRY(open),      ENTRY(close),     ENTRY(read),        ENTRY(write),        ENTRY(fsync),
    ENTRY(ftruncate), ENTRY(fstat),     ENTRY(stat),        ENTRY(lstat),        ENTRY(fcntl),
    ENTRY(poll),      ENTRY(unlink),    ENTRY(rename),      ENTRY(renameat2),    ENTRY(chmod),
    ENTRY(fchmod),    ENTRY(getxattr),  ENTRY(lgetxattr),   ENTRY(fgetxattr),    ENTRY(setxattr),
    ENTRY(lsetxattr), ENTRY(fsetxattr), ENTRY(removexattr), ENTRY(lremovexattr), ENTRY(fremovexattr),
    ENTRY(realpath),  ENTRY(getcwd),    ENTRY(socket),      ENTRY(bind),
};
#undef ENTRY
static_assert(sizeof kEntries / sizeof kEntries[0] * sizeof(void (*)()) == sizeof(SyscallTable),
              "every entry of the table has a name");

const Entry* Find(const char* name) {
  if (!name) return nullptr;
  for (const Entry& entry : kEntries)
    if (strcmp(entry.name, name) == 0) return &entry;
  return nullptr;
}

// The armed fault. Arming and disarming happen while no other thread makes
// calls; the counting may happen on any thread.
struct FaultState {
  std::atomic<bool> armed{false};
  platform_hooks::SyscallFault fault;
  std::atomic<unsigned> counted{0};
  std::atomic<bool> fired{false};
};

FaultState& Faults() {
  static FaultState state;
  return state;
}

enum class Outcome { Call, Fail, Partial, Interrupt };

struct Strike {
  Outcome outcome;
  int error;
};

Strike Take(const char* name, bool transfers) {
  FaultState& state = Faults();
  if (!state.armed.load()) return {Outcome::Call, 0};
  const platform_hooks::SyscallFault& fault = state.fault;
  if (fault.kind == platform_hooks::SyscallFaultKind::PartialTransfer && !transfers)
    return {Outcome::Call, 0};
  if (!fault.name.empty() && fault.name != name) return {Outcome::Call, 0};
  unsigned n = ++state.counted;
  if (n < fault.nth || (fault.times != 0 && n - fault.nth >= fault.times)) return {Outcome::Call, 0};
  state.fired = true;
  switch (fault.kind) {
    case platform_hooks::SyscallFaultKind::Error: return {Outcome::Fail, fault.error};
    case platform_hooks::SyscallFaultKind::PartialTransfer: return {Outcome::Partial, 0};
    case platform_hooks::SyscallFaultKind::Interrupt: return {Outcome::Interrupt, EINTR};
  }
  return {Outcome::Call, 0};
}

template <typename R>
R FailValue() {
  return static_cast<R>(-1);
}
template <>
char* FailValue<char*>() {
  return nullptr;
}

// Makes the call `name` through `call`, which is given whether to move only
// part of the bytes; an armed fault may strike it first. Interrupted calls
// are made again.
template <typename R, typename Call>
R Make(const char* name, bool transfers, Call call) {
  for (int attempt = 0;; ++attempt) {
    Strike strike = Take(name, transfers);
    R rc;
    if (strike.outcome == Outcome::Fail || strike.outcome == Outcome::Interrupt) {
      errno = strike.error;
      rc = FailValue<R>();
    } else {
      rc = call(strike.outcome == Outcome::Partial);
    }
    if (rc != FailValue<R>() || errno != EINTR || attempt >= platform_unix::kInterruptRetries) return rc;
  }
}

size_t Part(size_t count, bool partial) { return partial && count > 1 ? count / 2 : count; }

}  // namespace

namespace sys {

int open(const char* path, int flags, mode_t mode) {
  return Make<int>("open", false, [&](bool) { return current.open(path, flags, mode); });
}

int close(int fd) {
  // Linux has released the descriptor even when close was interrupted: an
  // interrupted close is done, and is never made again.
  Strike strike = Take("close", false);
  if (strike.outcome == Outcome::Fail) {
    current.close(fd);  // a failing close releases the descriptor all the same
    errno = strike.error;
    return -1;
  }
  int rc = current.close(fd);
  if (strike.outcome == Outcome::Interrupt) rc = -1, errno = EINTR;
  return rc != 0 && errno == EINTR ? 0 : rc;
}

ssize_t read(int fd, void* buffer, size_t count) {
  return Make<ssize_t>("read", true,
                       [&](bool partial) { return current.read(fd, buffer, Part(count, partial)); });
}

ssize_t write(int fd, const void* buffer, size_t count) {
  return Make<ssize_t>("write", true,
                       [&](bool partial) { return current.write(fd, buffer, Part(count, partial)); });
}

int fsync(int fd) {
  return Make<int>("fsync", false, [&](bool) { return current.fsync(fd); });
}

int ftruncate(int fd, off_t length) {
  return Make<int>("ftruncate", false, [&](bool) { return current.ftruncate(fd, length); });
}

int fstat(int fd, struct stat* st) {
  return Make<int>("fstat", false, [&](bool) { return current.fstat(fd, st); });
}

int stat(const char* path, struct stat* st) {
  return Make<int>("stat", false, [&](bool) { return current.stat(path, st); });
}

int lstat(const char* path, struct stat* st) {
  return Make<int>("lstat", false, [&](bool) { return current.lstat(path, st); });
}

int fcntl(int fd, int command, int argument) {
  return Make<int>("fcntl", false, [&](bool) { return current.fcntl(fd, command, argument); });
}

int poll(struct pollfd* fds, nfds_t count, int timeoutMs) {
  return Make<int>("poll", false, [&](bool) { return current.poll(fds, count, timeoutMs); });
}

int unlink(const char* path) {
  return Make<int>("unlink", false, [&](bool) { return current.unlink(path); });
}

int rename(const char* from, const char* to) {
  return Make<int>("rename", false, [&](bool) { return current.rename(from, to); });
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
  return Make<int>("renameat2", false,
                   [&](bool) { return current.renameat2(fromDir, from, toDir, to, flags); });
}

int chmod(const char* path, mode_t mode) {
  return Make<int>("chmod", false, [&](bool) { return current.chmod(path, mode); });
}

int fchmod(int fd, mode_t mode) {
  return Make<int>("fchmod", false, [&](bool) { return current.fchmod(fd, mode); });
}

ssize_t getxattr(const char* path, const char* name, void* value, size_t size) {
  return Make<ssize_t>("getxattr", false, [&](bool) { return current.getxattr(path, name, value, size); });
}

ssize_t lgetxattr(const char* path, const char* name, void* value, size_t size) {
  return Make<ssize_t>("lgetxattr", false, [&](bool) { return current.lgetxattr(path, name, value, size); });
}

ssize_t fgetxattr(int fd, const char* name, void* value, size_t size) {
  return Make<ssize_t>("fgetxattr", false, [&](bool) { return current.fgetxattr(fd, name, value, size); });
}

int setxattr(const char* path, const char* name, const void* value, size_t size, int flags) {
  return Make<int>("setxattr", false, [&](bool) { return current.setxattr(path, name, value, size, flags); });
}

int lsetxattr(const char* path, const char* name, const void* value, size_t size, int flags) {
  return Make<int>("lsetxattr", false,
                   [&](bool) { return current.lsetxattr(path, name, value, size, flags); });
}

int fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) {
  return Make<int>("fsetxattr", false, [&](bool) { return current.fsetxattr(fd, name, value, size, flags); });
}

int removexattr(const char* path, const char* name) {
  return Make<int>("removexattr", false, [&](bool) { return current.removexattr(path, name); });
}

int lremovexattr(const char* path, const char* name) {
  return Make<int>("lremovexattr", false, [&](bool) { return current.lremovexattr(path, name); });
}

int fremovexattr(int fd, const char* name) {
  return Make<int>("fremovexattr", false, [&](bool) { return current.fremovexattr(fd, name); });
}

char* realpath(const char* path, char* resolved) {
  return Make<char*>("realpath", false, [&](bool) { return current.realpath(path, resolved); });
}

char* getcwd(char* buffer, size_t size) {
  return Make<char*>("getcwd", false, [&](bool) { return current.getcwd(buffer, size); });
}

int socket(int domain, int type, int protocol) {
  return Make<int>("socket", false, [&](bool) { return current.socket(domain, type, protocol); });
}

int bind(int fd, const struct sockaddr* address, socklen_t length) {
  return Make<int>("bind", false, [&](bool) { return current.bind(fd, address, length); });
}

}  // namespace sys

namespace platform_hooks {

bool SetSyscall(const char* name, SyscallPointer replacement) {
  const Entry* entry = Find(name);
  if (!entry) return false;
  char* slot = reinterpret_cast<char*>(&current) + entry->offset;
  const char* source = replacement ? reinterpret_cast<const char*>(&replacement)
                                   : reinterpret_cast<const char*>(&kOriginal) + entry->offset;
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

const char* NextSyscall(const char* name) {
  if (!name) return kEntries[0].name;
  const Entry* entry = Find(name);
  if (!entry || entry + 1 == std::end(kEntries)) return nullptr;
  return entry[1].name;
}

void RestoreSyscalls() { current = kOriginal; }

void ArmSyscallFault(const SyscallFault& fault) {
  FaultState& state = Faults();
  state.armed = false;
  state.fault = fault;
  state.counted = 0;
  state.fired = false;
  state.armed = true;
}

void DisarmSyscallFault() {
  FaultState& state = Faults();
  state.armed = false;
  state.fault = SyscallFault{};
  state.counted = 0;
  state.fired = false;
}

bool SyscallFaultFired() { return Faults().fired.load(); }

unsigned SyscallCallsCounted() { return Faults().counted.load(); }

}  // namespace platform_hooks
