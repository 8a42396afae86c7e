// Fault injection for the stand-in file calls.
#include "platform/unix/Internal.h"

namespace platform_hooks {
namespace {

struct FaultState {
  bool armed = false;
  Fault fault;
  unsigned counted = 0;
  bool fired = false;
};

FaultState& State() {
  static FaultState state;
  return state;
}

bool Counts(const Fault& fault, FileCall call) {
  if (fault.kind == FaultKind::ShortTransfer && call != FileCall::ReadFile && call != FileCall::WriteFile)
    return false;
  return fault.call == FileCall::Any || fault.call == call;
}

}  // namespace

const char* FileCallName(FileCall call) {
  switch (call) {
    case FileCall::CreateFile: return "CreateFileA";
    case FileCall::ReadFile: return "ReadFile";
    case FileCall::WriteFile: return "WriteFile";
    case FileCall::FlushFileBuffers: return "FlushFileBuffers";
    case FileCall::CloseHandle: return "CloseHandle";
    case FileCall::GetFileSize: return "GetFileSize";
    case FileCall::GetFileAttributes: return "GetFileAttributesA";
    case FileCall::SetFileAttributes: return "SetFileAttributesA";
    case FileCall::DeleteFile: return "DeleteFileA";
    case FileCall::MoveFile: return "MoveFileA";
    case FileCall::Any: return "any";
  }
  return "?";
}

void ArmFault(const Fault& fault) { State() = FaultState{true, fault, 0, false}; }

void DisarmFault() { State() = FaultState{}; }

bool FaultFired() { return State().fired; }

unsigned CountedCalls() { return State().counted; }

}  // namespace platform_hooks

namespace platform_unix {

bool TakeFault(platform_hooks::FileCall call, DWORD* error, bool* shortTransfer) {
  auto& state = platform_hooks::State();
  *shortTransfer = false;
  if (!state.armed || state.fired || !platform_hooks::Counts(state.fault, call)) return false;
  if (++state.counted != state.fault.nth) return false;
  state.fired = true;
  *error = state.fault.error;
  *shortTransfer = state.fault.kind == platform_hooks::FaultKind::ShortTransfer;
  return true;
}

}  // namespace platform_unix
