/*
 * Strikes a chosen system call by swapping wrappers into the platform's call table.
 * ArmSyscallFault stores the fault and installs the wrappers; each wrapper asks Take what to do
 * with its call, then fails it, shortens it or passes it to the entry saved at installation. All
 * wrappers share one FaultState, so calls are counted together across the table.
 * DisarmSyscallFault puts the saved entries back and clears the counts, so results must be read
 * before it.
 */
#include "support/SyscallFaults.h"

#include <sys/types.h>
#include <unistd.h>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "platform/unix/Syscalls.h"
#include "platform/unix/TestHooks.h"

namespace test_faults {
namespace {

using platform_hooks::SyscallPointer;
using platform_unix::SyscallTable;

// The counters are atomic because calls may come from several threads. The fault itself is a plain
// struct and may be changed only while armed is false and no call is in progress.
struct FaultState {
  std::atomic<bool> armed{false};
  SyscallFault fault;
  std::atomic<unsigned> counted{0};
  std::atomic<bool> fired{false};
};

FaultState& State() {
  static FaultState state;
  return state;
}

enum class Outcome { Call, Fail, Partial, Interrupt };

// Decides the fate of one call. Calls that the kind or the name rules out return before the
// counter moves, so nth refers to matching calls only.
Outcome Take(const char* name, bool transfers) {
  FaultState& state = State();
  if (!state.armed.load()) return Outcome::Call;
  const SyscallFault& fault = state.fault;
  if (fault.kind == SyscallFaultKind::PartialTransfer && !transfers) return Outcome::Call;
  if (!fault.name.empty() && fault.name != name) return Outcome::Call;
  unsigned n = ++state.counted;
  // With nth 3 and times 2, calls 3 and 4 are struck: 4 - 3 is below 2, while 5 - 3 is not.
  // Testing n < nth first keeps the unsigned subtraction from wrapping.
  if (n < fault.nth || (fault.times != 0 && n - fault.nth >= fault.times)) return Outcome::Call;
  state.fired = true;
  switch (fault.kind) {
    case SyscallFaultKind::Error: return Outcome::Fail;
    case SyscallFaultKind::PartialTransfer: return Outcome::Partial;
    case SyscallFaultKind::Interrupt: return Outcome::Interrupt;
    // _exit runs no destructors or atexit handlers and flushes no stdio buffers, so nothing gets
    // tidied up on the way out.
    case SyscallFaultKind::Crash: _exit(kCrashExitCode);
  }
  return Outcome::Call;
}

// The errno of a call that the fault stops.
void SetFaultErrno(Outcome outcome) { errno = outcome == Outcome::Interrupt ? EINTR : State().fault.error; }

// The wrapper of one table entry, of the entry's own type, `Offset` its
// place in the table. `next` is the entry that was in place when the fault
// was armed.
template <size_t Offset, typename F>
struct Wrapper;

// Matching the pointer type splits it into result and arguments, which gives Call the same
// signature as the table entry it replaces.
template <size_t Offset, typename R, typename... A>
struct Wrapper<Offset, R (*)(A...)> {
  static const char* name;
  static R (*next)(A...);

  static R Call(A... args) {
    // Passing false means Partial cannot come back here, so an outcome other than Call is a
    // failure.
    Outcome outcome = Take(name, false);
    if (outcome == Outcome::Call) return next(args...);
    SetFaultErrno(outcome);
    return platform_unix::FailValue<R>();
  }
};
template <size_t Offset, typename R, typename... A>
const char* Wrapper<Offset, R (*)(A...)>::name;
template <size_t Offset, typename R, typename... A>
R (*Wrapper<Offset, R (*)(A...)>::next)
(A...);

// Halves 10 to 5 and 7 to 3, but leaves 1 as it is: a read cut to zero bytes would look like the
// end of the file.
size_t Part(size_t count, Outcome outcome) {
  return outcome == Outcome::Partial && count > 1 ? count / 2 : count;
}

// read and write may also move part of their bytes; close releases its
// descriptor even when it fails.
ssize_t (*nextRead)(int, void*, size_t);
ssize_t (*nextWrite)(int, const void*, size_t);
int (*nextClose)(int);

ssize_t Read(int fd, void* buffer, size_t count) {
  Outcome outcome = Take("read", true);
  if (outcome == Outcome::Fail || outcome == Outcome::Interrupt) {
    SetFaultErrno(outcome);
    return -1;
  }
  return nextRead(fd, buffer, Part(count, outcome));
}

ssize_t Write(int fd, const void* buffer, size_t count) {
  Outcome outcome = Take("write", true);
  if (outcome == Outcome::Fail || outcome == Outcome::Interrupt) {
    SetFaultErrno(outcome);
    return -1;
  }
  return nextWrite(fd, buffer, Part(count, outcome));
}

int Close(int fd) {
  Outcome outcome = Take("close", false);
  // The real close runs first whatever the outcome, and errno is set after it so that the call
  // cannot overwrite the injected value.
  int rc = nextClose(fd);
  if (outcome == Outcome::Call) return rc;
  SetFaultErrno(outcome);
  return -1;
}

// One row for each table entry. keepNext casts the untyped pointer back to the entry's own type
// before storing it, since a function may be called only through its true type.
struct Installed {
  const char* name;
  SyscallPointer wrapper;
  void (*keepNext)(SyscallPointer next);
};

template <typename T>
SyscallPointer Erase(T function) {
  return reinterpret_cast<SyscallPointer>(function);
}

// Each entry's wrapper has statics of its own: it is told apart by the
// entry's place in the table.
#define WRAP(call)                                                                          \
  Installed {                                                                               \
#call, Erase(&Wrapper<offsetof(SyscallTable, call), decltype(SyscallTable::call)>::Call), \
        [](SyscallPointer next) {                                                        \
          using Entry = Wrapper<offsetof(SyscallTable, call), decltype(SyscallTable::call)>; \
          Entry::name = #call;                                                           \
          Entry::next = reinterpret_cast<decltype(SyscallTable::call)>(next);            \
        } \
  }

const Installed kInstalled[] = {
    WRAP(open),
    WRAP(openat),
    {"close", Erase(Close), [](SyscallPointer next) { nextClose = reinterpret_cast<int (*)(int)>(next); }},
    {"read", Erase(Read),
     [](SyscallPointer next) { nextRead = reinterpret_cast<decltype(SyscallTable::read)>(next); }},
    {"write", Erase(Write),
     [](SyscallPointer next) { nextWrite = reinterpret_cast<decltype(SyscallTable::write)>(next); }},
    WRAP(fsync),
    WRAP(ftruncate),
    WRAP(fstat),
    WRAP(fstatat),
    WRAP(stat),
    WRAP(lstat),
    WRAP(fcntl),
    WRAP(poll),
    WRAP(flock),
    WRAP(unlink),
    WRAP(unlinkat),
    WRAP(rename),
    WRAP(renameat2),
    WRAP(linkat),
    WRAP(chmod),
    WRAP(fchmod),
    WRAP(fchown),
    WRAP(lgetxattr),
    WRAP(fgetxattr),
    WRAP(lsetxattr),
    WRAP(fsetxattr),
    WRAP(lremovexattr),
    WRAP(fremovexattr),
    WRAP(realpath),
    WRAP(getcwd),
};
#undef WRAP
// Compares sizes, so an entry added to SyscallTable without a row above stops the build.
static_assert(std::size(kInstalled) * sizeof(SyscallPointer) == sizeof(SyscallTable),
              "the injector wraps every entry of the table");

// The entries as they were before arming, put back when disarmed.
SyscallPointer saved[std::size(kInstalled)];
bool installed = false;

// Installing twice would save the wrappers as the originals, and each would then call itself
// without end; the check on the first entry prevents that.
void Install() {
  // Entries put back behind the injector's back (ResetHooks) count as not
  // installed.
  if (installed && platform_hooks::GetSyscall(kInstalled[0].name) == kInstalled[0].wrapper) return;
  for (size_t i = 0; i < std::size(kInstalled); ++i) {
    saved[i] = platform_hooks::GetSyscall(kInstalled[i].name);
    // The wrapper must know its next entry before it goes into the table, or a call arriving in
    // between would go through a null pointer.
    kInstalled[i].keepNext(saved[i]);
    platform_hooks::SetSyscall(kInstalled[i].name, kInstalled[i].wrapper);
  }
  installed = true;
}

void Uninstall() {
  if (!installed) return;
  installed = false;
  for (size_t i = 0; i < std::size(kInstalled); ++i) {
    // An entry a test replaced meanwhile stays as the test left it.
    if (platform_hooks::GetSyscall(kInstalled[i].name) == kInstalled[i].wrapper)
      platform_hooks::SetSyscall(kInstalled[i].name, saved[i]);
  }
}

}  // namespace

void ArmSyscallFault(const SyscallFault& fault) {
  FaultState& state = State();
  // Disarmed while the fault and counts change, and armed again as the last step, so that calls
  // made during installation are neither counted nor struck.
  state.armed = false;
  state.fault = fault;
  state.counted = 0;
  state.fired = false;
  Install();
  state.armed = true;
}

void DisarmSyscallFault() {
  FaultState& state = State();
  // Cleared before the entries go back, so a wrapper still in the table only passes calls on.
  state.armed = false;
  Uninstall();
  state.fault = SyscallFault{};
  state.counted = 0;
  state.fired = false;
}

bool SyscallFaultFired() { return State().fired.load(); }

// Includes matching calls before nth and after the struck run. With an nth too high to be reached,
// a trial run thus tells how many calls an operation makes.
unsigned SyscallCallsCounted() { return State().counted.load(); }

bool InjectorWraps(const char* name) {
  for (const Installed& entry : kInstalled)
    if (name && strcmp(entry.name, name) == 0) return true;
  return false;
}

}  // namespace test_faults
