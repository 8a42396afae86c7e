// The handles of the stand-in: which addresses are open files, and
// CloseHandle.
#include <pthread.h>
#include <mutex>
#include <set>

#include "platform/unix/Internal.h"

namespace platform_unix {
namespace {

struct Registry {
  std::mutex lock;
  std::set<void*> handles;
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

void AddHandle(void* object) {
  Registry& registry = Handles();
  std::lock_guard<std::mutex> guard(registry.lock);
  registry.handles.insert(object);
}

bool IsHandle(HANDLE handle) {
  Registry& registry = Handles();
  std::lock_guard<std::mutex> guard(registry.lock);
  if (registry.handles.count(handle)) return true;
  SetLastError(ERROR_INVALID_HANDLE);
  return false;
}

bool RemoveHandle(HANDLE handle) {
  Registry& registry = Handles();
  std::lock_guard<std::mutex> guard(registry.lock);
  if (registry.handles.erase(handle)) return true;
  SetLastError(ERROR_INVALID_HANDLE);
  return false;
}

}  // namespace platform_unix

BOOL CloseHandle(HANDLE handle) {
  // A failed close still releases the handle, as close(2) does.
  if (!platform_unix::RemoveHandle(handle)) return FALSE;
  return platform_unix::CloseFileObject(handle) ? TRUE : FALSE;
}
