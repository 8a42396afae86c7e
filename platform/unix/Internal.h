// Shared pieces of the Linux stand-in; not for the program's code.
#pragma once

#include <string>

#include "platform/Platform.h"
#include "platform/unix/Terminal.h"
#include "platform/unix/TestHooks.h"

namespace platform_unix {

// True when the armed fault hits this call. `error` then holds the code to
// fail with, and `shortTransfer` whether the call is to move half its bytes
// instead of failing.
bool TakeFault(platform_hooks::FileCall call, DWORD* error, bool* shortTransfer);

// The Win32 error code that stands for a POSIX errno. `path`, when given,
// tells a missing file (ERROR_FILE_NOT_FOUND) from a missing folder
// (ERROR_PATH_NOT_FOUND).
DWORD ErrorFromErrno(int err, const char* path = nullptr);

}  // namespace platform_unix
