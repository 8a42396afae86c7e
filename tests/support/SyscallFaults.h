// Faults struck at the system calls underneath the platform stand-in, in the
// manner of SQLite's test_syscall.c: while a fault is armed, every entry of
// the stand-in's system-call table is replaced by a wrapper that counts the
// call and strikes the chosen one (fail it with an errno, let it move only
// part of its bytes, or interrupt it) before handing over to the entry that
// was in place. Disarming puts the entries back.
#pragma once

#include <cerrno>
#include <string>

namespace test_faults {

enum class SyscallFaultKind {
  Error,            // the call does nothing and fails with `error` (close
                    // releases its descriptor all the same, as Linux does)
  PartialTransfer,  // a read or write moves half its bytes (at least one)
  Interrupt,        // the call does nothing and fails with EINTR (close is
                    // done, then reports EINTR); the stand-in makes it again
  Crash,            // the process ends at once (_exit with kCrashExitCode)
                    // before the call is made, as if the power went
};

// The exit code of a process that a Crash fault ended.
constexpr int kCrashExitCode = 86;

struct SyscallFault {
  std::string name;  // the system call counted; empty counts every one
  unsigned nth = 1;  // the first counted call struck, from 1
  int error = EIO;   // the errno of an Error fault
  SyscallFaultKind kind = SyscallFaultKind::Error;
  // How many counted calls in a row are struck from the nth on; 0 strikes
  // every one after it (so that an interrupted call never gets through).
  unsigned times = 1;
};

// Arms one fault; the counting starts anew. A PartialTransfer fault counts
// only read and write. Arm and disarm while no other thread makes calls;
// calls on other threads are counted safely.
void ArmSyscallFault(const SyscallFault& fault);
void DisarmSyscallFault();
bool SyscallFaultFired();
unsigned SyscallCallsCounted();

// The names of the calls the injector wraps: every entry of the table.
bool InjectorWraps(const char* name);

}  // namespace test_faults
