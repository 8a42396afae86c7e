// Test hooks of the Linux stand-in for the platform calls.
//
// A test can make any one call fail, at two levels, in the manner of
// SQLite's test VFS ("fail the N-th call"):
// - a Win32 call of the stand-in (ArmFault): the call does nothing and
//   fails with a Win32 error code, or moves half its bytes;
// - a POSIX call that the stand-in makes (ArmSyscallFault): the system call
//   fails with an errno, moves only part of its bytes, or is interrupted,
//   and the stand-in has to turn that into what Windows would do. Every
//   system call also goes through a table whose entries a test can replace
//   by name (SetSyscall), as os_unix.c's xSetSystemCall does.
// A test can also watch every call as it starts (SetCallObserver), record
// the message boxes shown instead of printing them, script the answers the
// boxes give, and look at the current cursor. Nothing here exists in the
// Windows build.
#pragma once

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace platform_hooks {

// The stand-in calls, each counted when a fault is armed and each reported
// to the call observer.
enum class FileCall {
  CreateFile,
  ReadFile,
  WriteFile,
  FlushFileBuffers,
  CloseHandle,
  GetFileSize,
  GetFileAttributes,
  SetFileAttributes,
  DeleteFile,
  MoveFile,
  GetFileType,
  GetFileInformationByHandle,
  GetFullPathName,
  CreateMutex,
  WaitForSingleObject,
  ReleaseMutex,
  Any,
};

const char* FileCallName(FileCall call);

// ---- Faults of the Win32 calls ----

enum class FaultKind {
  Error,          // the call does nothing and fails with `error`
  ShortTransfer,  // a read or write moves half the bytes and reports success
};

struct Fault {
  FileCall call = FileCall::Any;  // which calls are counted; Any counts all
  unsigned nth = 1;               // the counted call that fails, from 1
  FaultKind kind = FaultKind::Error;
  DWORD error = ERROR_ACCESS_DENIED;
};

// Arms one fault; the counting starts anew. A ShortTransfer fault counts
// only ReadFile and WriteFile calls (of the chosen kind, when not Any).
void ArmFault(const Fault& fault);
void DisarmFault();
// Whether the armed fault has been triggered.
bool FaultFired();
// How many calls the armed fault has counted so far.
unsigned CountedCalls();

// ---- Faults of the system calls underneath ----
//
// The system calls are named as in the table: open, close, read, write,
// fsync, ftruncate, fstat, stat, lstat, fcntl, poll, unlink, rename,
// renameat2, chmod, fchmod, getxattr, lgetxattr, fgetxattr, setxattr,
// lsetxattr, fsetxattr, removexattr, lremovexattr, fremovexattr, realpath,
// getcwd, socket, bind (NextSyscall lists them).

enum class SyscallFaultKind {
  Error,            // the call does nothing and fails with `error` (close
                    // releases its descriptor all the same, as Linux does)
  PartialTransfer,  // a read or write moves half its bytes (at least one)
  Interrupt,        // the call does nothing and fails with EINTR (close is
                    // done, then reports EINTR); the stand-in makes it again
};

struct SyscallFault {
  std::string name;  // the system call counted; empty counts every one
  unsigned nth = 1;  // the first counted call struck, from 1
  int error = EIO;   // the errno of an Error fault
  SyscallFaultKind kind = SyscallFaultKind::Error;
  // How many counted calls in a row are struck from the nth on; 0 strikes
  // every one after it (so that an interrupted call never gets through).
  unsigned times = 1;
};

// Arms one system-call fault, beside any Win32-level fault; the counting
// starts anew. A PartialTransfer fault counts only read and write. Arm and
// disarm while no other thread makes calls; calls on other threads are
// counted safely.
void ArmSyscallFault(const SyscallFault& fault);
void DisarmSyscallFault();
bool SyscallFaultFired();
unsigned SyscallCallsCounted();

// An entry of the system-call table, of the type of the call it replaces
// (for instance int (*)(const char* path, int flags, mode_t mode) for open,
// int (*)(int fd, int command, int argument) for fcntl), cast to this type.
using SyscallPointer = void (*)();

// Puts `replacement` in the place of the system call `name`; null puts the
// system's own back. False for a name the table does not have.
bool SetSyscall(const char* name, SyscallPointer replacement);
// The entry in use for `name`, or null for an unknown name.
SyscallPointer GetSyscall(const char* name);
// The name after `name` in the table; the first for null; null after the
// last.
const char* NextSyscall(const char* name);
// Every entry back to the system's own call.
void RestoreSyscalls();

// ---- Watching the calls ----

// Called at the start of every stand-in call with the call and the name it
// is given (Windows-1251, as passed: the file name, the existing name of
// MoveFileA, the mutex name), or null for a call on a handle. The observer
// may block, to hold a run at a chosen call, and may itself make stand-in
// calls, which are not reported again. It takes no lock, so that a child
// process forked at any moment can keep using it. An empty function removes
// it.
using CallObserver = std::function<void(FileCall call, const char* name)>;
void SetCallObserver(CallObserver observer);

// ---- Message boxes and the cursor ----

struct Box {
  HWND owner;
  std::string caption;  // Windows-1251, as passed
  std::string text;     // Windows-1251, as passed
  UINT style;
};

// While recording, boxes are kept for TakeBoxes instead of being printed.
void RecordBoxes(bool on);
std::vector<Box> TakeBoxes();
// The next box answers with `answer` instead of its default (IDOK, or IDNO
// for a Yes/No box). Answers are used in the order queued.
void QueueBoxAnswer(int answer);

HCURSOR CurrentCursor();

// Everything above back to its initial state: no fault at either level, the
// system's own calls in the table, no observer, no recording, no queued
// answers, the arrow cursor.
void ResetHooks();

}  // namespace platform_hooks
