// The handles of the stand-in: which addresses are open files and which are
// mutexes, and CloseHandle for both.
#include <pthread.h>
#include <map>
#include <mutex>

#include "platform/unix/Internal.h"

namespace platform_unix {
namespace {

struct Registry {
  std::mutex lock;
  std::map<void*, HandleKind> handles;
};

Registry& Handles() {
  static Registry* registry = [] {
    auto* r = new Registry;
    // A child forked while another thread held the lock gets it free.
    pthread_atfork([] { Handles().lock.lock(); }, [] { Handles().lock.unlock(); },
                   [] { Handles().lock.unlock(); });
    return r;
  }();
  return *registry;
}

}  // namespace

void AddHandle(void* object, HandleKind kind) {
  Registry& registry = Handles();
  std::lock_guard<std::mutex> guard(registry.lock);
  registry.handles[object] = kind;
}

bool IsHandle(HANDLE handle, HandleKind kind) {
  Registry& registry = Handles();
  std::lock_guard<std::mutex> guard(registry.lock);
  auto found = registry.handles.find(handle);
  if (found != registry.handles.end() && found->second == kind) return true;
  SetLastError(ERROR_INVALID_HANDLE);
  return false;
}

bool RemoveHandle(HANDLE handle, HandleKind* kind) {
  Registry& registry = Handles();
  std::lock_guard<std::mutex> guard(registry.lock);
  auto found = registry.handles.find(handle);
  if (found == registry.handles.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  *kind = found->second;
  registry.handles.erase(found);
  return true;
}

}  // namespace platform_unix

BOOL CloseHandle(HANDLE handle) {
  platform_unix::ObserveCall(platform_hooks::FileCall::CloseHandle, nullptr);
  platform_unix::HandleKind kind;
  // A failed close still releases the handle, as close(2) does.
  if (!platform_unix::RemoveHandle(handle, &kind)) return FALSE;
  platform_unix::CallStart start = platform_unix::TakeFault(platform_hooks::FileCall::CloseHandle);
  bool closed = kind == platform_unix::HandleKind::File ? platform_unix::CloseFileObject(handle)
                                                        : platform_unix::CloseMutexObject(handle);
  if (start.fault) {
    SetLastError(start.error);
    return FALSE;
  }
  return closed ? TRUE : FALSE;
}
