// Fault injection for the stand-in's Win32 calls, and the call observer.
#include "platform/unix/Internal.h"

namespace platform_hooks {
namespace {

// Lets a chosen file call fail or fall short on its nth occurrence, and reports calls to an
// observer. ArmFault sets the plan; BeginCall then tells the observer of a call and asks TakeFault
// whether this is the one to spoil. The plan and its counter are shared by the whole process
// without a lock, and a fault fires once per arming.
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
  // Only reads and writes can fall short, so a ShortTransfer fault armed for Any skips the other
  // calls without counting them.
  if (fault.kind == FaultKind::ShortTransfer && call != FileCall::ReadFile && call != FileCall::WriteFile)
    return false;
  return fault.call == FileCall::Any || fault.call == call;
}

// Kept on the heap and never guarded by a lock: a forked child finds it as
// its parent left it.
CallObserver* observer = nullptr;
// Set while this thread runs the observer, so that calls the observer makes are not reported to it
// again, which could recurse without end.
thread_local bool observing = false;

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
    case FileCall::GetFileType: return "GetFileType";
    case FileCall::GetFileInformationByHandle: return "GetFileInformationByHandle";
    case FileCall::GetFullPathName: return "GetFullPathNameA";
    case FileCall::CreateMutex: return "CreateMutexA";
    case FileCall::WaitForSingleObject: return "WaitForSingleObject";
    case FileCall::ReleaseMutex: return "ReleaseMutex";
    case FileCall::Any: return "any";
  }
  return "?";
}

void ArmFault(const Fault& fault) { State() = FaultState{true, fault, 0, false}; }

// Also clears the counter and the fired flag, so read FaultFired and CountedCalls first.
void DisarmFault() { State() = FaultState{}; }

bool FaultFired() { return State().fired; }

unsigned CountedCalls() { return State().counted; }

void SetCallObserver(CallObserver callback) {
  CallObserver* previous = observer;
  observer = callback ? new CallObserver(std::move(callback)) : nullptr;
  delete previous;
}

}  // namespace platform_hooks

namespace platform_unix {

// The observer runs first, so a fault it arms can already hit the call it is being told of.
CallStart BeginCall(platform_hooks::FileCall call, const char* name) {
  ObserveCall(call, name);
  return TakeFault(call);
}

void ObserveCall(platform_hooks::FileCall call, const char* name) {
  if (platform_hooks::observer && !platform_hooks::observing) {
    platform_hooks::observing = true;
    (*platform_hooks::observer)(call, name);
    platform_hooks::observing = false;
  }
}

CallStart TakeFault(platform_hooks::FileCall call) {
  CallStart start;
  auto& state = platform_hooks::State();
  if (!state.armed || state.fired || !platform_hooks::Counts(state.fault, call)) return start;
  // With nth 3, two matching calls pass and the third fires; the counter then stays at 3.
  if (++state.counted != state.fault.nth) return start;
  state.fired = true;
  start.fault = true;
  start.error = state.fault.error;
  start.shortTransfer = state.fault.kind == platform_hooks::FaultKind::ShortTransfer;
  return start;
}

}  // namespace platform_unix
