// Shared pieces of the Linux stand-in; not for the program's code.
#pragma once

#include <sys/stat.h>

#include <string>

#include "platform/Platform.h"
#include "platform/unix/Syscalls.h"
#include "platform/unix/TestHooks.h"

namespace platform_unix {

// The Win32 error code that stands for a POSIX errno: the one place where
// the system's reasons are mapped. `path`, when given, tells a missing file
// (ERROR_FILE_NOT_FOUND) from a missing folder (ERROR_PATH_NOT_FOUND).
DWORD ErrorFromErrno(int err, const char* path = nullptr);

// The open file handles handed out.
void AddHandle(void* object);
// Whether `handle` is an open file handle; if not, the last error is
// ERROR_INVALID_HANDLE.
bool IsHandle(HANDLE handle);
// Takes `handle` out of the open handles; false (with ERROR_INVALID_HANDLE)
// when it is none.
bool RemoveHandle(HANDLE handle);
// Releases what a file handle taken out of the open handles held; false
// with the last error set when that failed.
bool CloseFileObject(HANDLE handle);

// A handle for the open descriptor `fd`, with the access it was opened
// with; `status` is its fstat when the caller has it, or null. A folder is
// refused (ERROR_ACCESS_DENIED); a regular file is made to block again
// (files are opened without blocking, so that a pipe or a device cannot
// hold the program). On failure the descriptor is closed,
// INVALID_HANDLE_VALUE returned and the last error set. `deleteOnClose`
// names a file to remove when the handle is closed, or is empty.
HANDLE AdoptDescriptor(int fd, const struct stat* status, bool canRead, bool canWrite,
                       const std::string& deleteOnClose = std::string());

// The volume serial number and the file index that stand for the file of
// `st`: its device folded to 32 bits and its inode in two halves. A file
// and every name of it give the same numbers.
void FileNumbers(const struct stat& st, DWORD* volume, DWORD* indexHigh, DWORD* indexLow);

// Gives a file this process just created the attributes Windows gives a
// new file (archive); false with the last error set when it cannot.
bool MarkCreated(int fd);

// The name on the file system of a Windows-1251 file name: its UTF-8 form.
// False, with ERROR_INVALID_NAME, for a name holding a wildcard ('?' or '*'),
// which is also what a character with no Windows-1251 form has become.
bool FileSystemName(LPCSTR name, std::string* path);

// A UTF-8 text as Windows-1251, '?' for each character that has no form
// there or would not come back as itself, and for bytes that are not UTF-8.
std::string Cp1251FromUtf8(const std::string& text);
// A Windows-1251 text as the Linux terminal shows it: UTF-8, with lines
// ending in LF where Windows ends them with CR LF (as the system's error
// texts do).
std::string TerminalText(const char* text);

}  // namespace platform_unix
