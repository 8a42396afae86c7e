// Shared pieces of the Linux stand-in; not for the program's code.
#pragma once

#include <string>

#include "platform/Platform.h"
#include "platform/unix/Syscalls.h"
#include "platform/unix/Terminal.h"
#include "platform/unix/TestHooks.h"

namespace platform_unix {

// What the start of a stand-in call found: whether the armed Win32-level
// fault hits it, the code to fail with, and whether the call is to move half
// its bytes instead of failing.
struct CallStart {
  bool fault = false;
  DWORD error = ERROR_SUCCESS;
  bool shortTransfer = false;
};

// The start of every stand-in call: tells the call observer, then counts the
// call for an armed fault. `name` is the name the call is given, or null.
CallStart BeginCall(platform_hooks::FileCall call, const char* name);
// The two halves of BeginCall, for the calls on a handle, which count for a
// fault only once the handle has been found open.
void ObserveCall(platform_hooks::FileCall call, const char* name);
CallStart TakeFault(platform_hooks::FileCall call);

// The Win32 error code that stands for a POSIX errno. `path`, when given,
// tells a missing file (ERROR_FILE_NOT_FOUND) from a missing folder
// (ERROR_PATH_NOT_FOUND).
DWORD ErrorFromErrno(int err, const char* path = nullptr);

// The handles handed out: open files and mutexes.
enum class HandleKind { File, Mutex };
void AddHandle(void* object, HandleKind kind);
// Whether `handle` is an open handle of that kind; if not, the last error is
// ERROR_INVALID_HANDLE.
bool IsHandle(HANDLE handle, HandleKind kind);
// Takes `handle` out of the open handles, telling its kind; false (with
// ERROR_INVALID_HANDLE) when it is none.
bool RemoveHandle(HANDLE handle, HandleKind* kind);
// Releases what a handle taken out of the open handles held; false with the
// last error set when that failed.
bool CloseFileObject(HANDLE handle);
bool CloseMutexObject(HANDLE handle);

// The name on the file system of a Windows-1251 file name: its UTF-8 form.
// False, with ERROR_INVALID_NAME, for a name holding a wildcard ('?' or '*'),
// which is also what a character with no Windows-1251 form has become.
bool FileSystemName(LPCSTR name, std::string* path);

// A UTF-8 text as Windows-1251, '?' for what has no form there.
std::string Utf8ToCp1251(const std::string& text);
// A Windows-1251 text as the Linux terminal shows it: UTF-8, with lines
// ending in LF where Windows ends them with CR LF (as the system's error
// texts do).
std::string TerminalText(const char* text);

}  // namespace platform_unix
