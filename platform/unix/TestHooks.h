// Test hooks of the Linux stand-in for the platform calls.
//
// A test can make any one file call fail, in the manner of SQLite's test VFS
// ("fail the N-th call"), record the message boxes shown instead of printing
// them, script the answers the boxes give, and look at the current cursor.
// Nothing here exists in the Windows build.
#pragma once

#include <string>
#include <vector>

#include "platform/Platform.h"

namespace platform_hooks {

// The stand-in file calls, each counted when a fault is armed.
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
  Any,
};

const char* FileCallName(FileCall call);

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

// Everything above back to its initial state: no fault, no recording, no
// queued answers, the arrow cursor.
void ResetHooks();

}  // namespace platform_hooks
