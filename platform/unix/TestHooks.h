// Test hooks of the Linux stand-in for the platform calls.
//
// Every system call the stand-in makes goes through one table whose entries
// a test can replace by name, as SQLite's os_unix.c lets its xSetSystemCall
// do: to watch a call, to hold it, or to make it fail. The fault injectors
// themselves are test code (tests/support/SyscallFaults.h) that install
// their replacements here. A test can also record the message boxes shown
// instead of printing them, script the answers the boxes give, and look at
// the current cursor. Nothing here exists in the Windows build.
#pragma once

#include <string>
#include <vector>

#include "platform/Platform.h"

namespace platform_hooks {

// ---- The system calls underneath ----
//
// The entries are named as the calls: open, openat, close, read, write,
// fsync, ftruncate, fstat, fstatat, stat, lstat, fcntl, poll, flock,
// unlink, unlinkat, rename, renameat2, linkat, chmod, fchmod, fchown,
// lgetxattr, fgetxattr, lsetxattr, fsetxattr, lremovexattr, fremovexattr,
// realpath, getcwd (NextSyscall lists them).

// An entry of the system-call table, of the type of the call it replaces
// (for instance int (*)(const char* path, int flags, mode_t mode) for open,
// int (*)(int fd, int command, int argument) for fcntl), cast to this type.
using SyscallPointer = void (*)();

// Puts `replacement` in the place of the system call `name`; null puts the
// system's own back. False for a name the table does not have.
bool SetSyscall(const char* name, SyscallPointer replacement);
// The entry in use for `name`, or null for an unknown name.
SyscallPointer GetSyscall(const char* name);
// The system's own call for `name`, or null for an unknown name.
SyscallPointer SystemSyscall(const char* name);
// The name after `name` in the table; the first for null; null after the
// last.
const char* NextSyscall(const char* name);
// Every entry back to the system's own call.
void RestoreSyscalls();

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

// Everything above back to its initial state: the system's own calls in the
// table, no recording, no queued answers, the arrow cursor.
void ResetHooks();

}  // namespace platform_hooks
