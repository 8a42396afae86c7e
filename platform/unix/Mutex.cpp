// Named mutexes, one owner at a time across the threads and the processes
// of the machine, and the clock calls that waiting needs.
//
// A named mutex is owned by holding a Linux abstract unix socket bound to a
// name made from the mutex's name: only one socket can hold a name, and the
// kernel frees it when the process ends, however it ends, so that nothing is
// left behind after a crash. Within a process the mutex also has an owning
// thread and a count of its nested waits, as on Windows. A waiter tries
// again every kPollMs until its time is up. A thread that ends owning a
// mutex leaves it abandoned: the next wait in the process gets it with
// WAIT_ABANDONED. A process that ends owning one leaves it free; the other
// processes cannot tell that from a release.
#include <pthread.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <thread>

#include "platform/unix/Internal.h"

using platform_hooks::FileCall;

namespace {

const DWORD kPollMs = 2;
const size_t kMaxNameLength = 260;

struct Mutex {
  std::string key;  // the socket's name; empty for a mutex without a name
  int handles = 0;  // the open handles of this process
  bool owned = false;
  std::thread::id owner;
  unsigned recursion = 0;
  int fd = -1;             // the bound socket while a named mutex is owned
  bool abandoned = false;  // its owning thread ended without releasing it
};

struct MutexHandle {
  Mutex* mutex;
};

struct State {
  std::mutex lock;
  std::map<std::string, Mutex*> named;
  std::set<Mutex*> all;  // named or not
};

// A forked child owns none of its parent's mutexes: their sockets are
// closed in it, so that the parent's release frees the name.
void ForgetOwnership();

State& Mutexes() {
  static State* state = [] {
    auto* s = new State;
    pthread_atfork([] { Mutexes().lock.lock(); }, [] { Mutexes().lock.unlock(); },
                   [] {
                     ForgetOwnership();
                     Mutexes().lock.unlock();
                   });
    return s;
  }();
  return *state;
}

void ForgetOwnership() {
  for (Mutex* mutex : Mutexes().all) {
    if (mutex->fd >= 0) sys::close(mutex->fd);
    mutex->fd = -1;
    mutex->owned = false;
    mutex->recursion = 0;
  }
}

uint64_t Fnv1a(const std::string& bytes, uint64_t hash) {
  for (unsigned char byte : bytes) hash = (hash ^ byte) * 0x100000001B3ULL;
  return hash;
}

// The socket's name: 128 bits of hash of the mutex's name, which may hold
// any bytes and be longer than a socket's name can be.
std::string KeyOf(const std::string& name) {
  char key[64];
  snprintf(key, sizeof key, "fonsub-mutex-%016llx%016llx",
           static_cast<unsigned long long>(Fnv1a(name, 0xCBF29CE484222325ULL)),
           static_cast<unsigned long long>(Fnv1a(name, 0x84222325CBF29CE4ULL)));
  return key;
}

void GiveUp(Mutex* mutex) {
  if (mutex->fd >= 0) sys::close(mutex->fd);
  mutex->fd = -1;
  mutex->owned = false;
  mutex->recursion = 0;
}

// Made in each thread that comes to own a mutex; when the thread ends, what
// it still owns is abandoned.
struct Owner {
  ~Owner() {
    State& state = Mutexes();
    std::lock_guard<std::mutex> guard(state.lock);
    for (Mutex* mutex : state.all) {
      if (!mutex->owned || mutex->owner != std::this_thread::get_id()) continue;
      GiveUp(mutex);
      mutex->abandoned = true;
    }
  }
};
thread_local Owner owner;

enum class Attempt { Acquired, Abandoned, Busy, Failed };

// One try to own `mutex` for this thread; with the state's lock held.
// Failed leaves the error code in the last error.
Attempt TryAcquire(Mutex* mutex) {
  if (mutex->owned) {
    if (mutex->owner != std::this_thread::get_id()) return Attempt::Busy;
    ++mutex->recursion;
    return Attempt::Acquired;
  }
  if (!mutex->key.empty()) {
    int fd = sys::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      SetLastError(platform_unix::ErrorFromErrno(errno));
      return Attempt::Failed;
    }
    struct sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    memcpy(address.sun_path + 1, mutex->key.data(), mutex->key.size());
    socklen_t length = static_cast<socklen_t>(offsetof(struct sockaddr_un, sun_path) + 1 + mutex->key.size());
    if (sys::bind(fd, reinterpret_cast<struct sockaddr*>(&address), length) != 0) {
      int error = errno;
      sys::close(fd);
      if (error == EADDRINUSE) return Attempt::Busy;
      SetLastError(platform_unix::ErrorFromErrno(error));
      return Attempt::Failed;
    }
    mutex->fd = fd;
  }
  (void)&owner;  // this thread's Owner exists from here on
  mutex->owned = true;
  mutex->owner = std::this_thread::get_id();
  mutex->recursion = 1;
  bool abandoned = mutex->abandoned;
  mutex->abandoned = false;
  return abandoned ? Attempt::Abandoned : Attempt::Acquired;
}

MutexHandle* LookupMutex(HANDLE handle) {
  if (!platform_unix::IsHandle(handle, platform_unix::HandleKind::Mutex)) return nullptr;
  return static_cast<MutexHandle*>(handle);
}

}  // namespace

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES /*security*/, BOOL initialOwner, LPCSTR name) {
  platform_unix::CallStart start = platform_unix::BeginCall(FileCall::CreateMutex, name);
  if (start.fault) {
    SetLastError(start.error);
    return nullptr;
  }
  std::string key;
  if (name) {
    // One namespace on Linux: the session's and the machine's are the same.
    std::string plain = name;
    for (const char* prefix : {"Global\\", "Local\\"})
      if (plain.compare(0, strlen(prefix), prefix) == 0) plain.erase(0, strlen(prefix));
    if (plain.find('\\') != std::string::npos) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return nullptr;
    }
    if (strlen(name) > kMaxNameLength) {
      SetLastError(ERROR_FILENAME_EXCED_RANGE);
      return nullptr;
    }
    key = KeyOf(plain);
  }

  State& state = Mutexes();
  std::lock_guard<std::mutex> guard(state.lock);
  Mutex* mutex = nullptr;
  bool existed = false;
  if (name) {
    auto found = state.named.find(key);
    existed = found != state.named.end();
    if (existed) mutex = found->second;
  }
  // Memory that runs out leaves the mutexes as they were: what is made
  // here is made before anything is changed, and handed over at the end.
  std::unique_ptr<MutexHandle> handle(new (std::nothrow) MutexHandle{nullptr});
  std::unique_ptr<Mutex> fresh(mutex ? nullptr : new (std::nothrow) Mutex);
  if (!handle || (!mutex && !fresh)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (!mutex) {
    try {
      fresh->key = key;
      if (name) state.named[key] = fresh.get();
      state.all.insert(fresh.get());
    } catch (const std::bad_alloc&) {
      if (name) state.named.erase(key);
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    mutex = fresh.release();
  }
  DWORD result = existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS;
  if (initialOwner && !existed) {
    // Owned by its creator; a mutex that another process holds already
    // exists, and is not owned.
    Attempt attempt = TryAcquire(mutex);
    if (attempt == Attempt::Failed) {
      DWORD error = GetLastError();
      if (mutex->handles == 0) {
        if (name) state.named.erase(key);
        state.all.erase(mutex);
        delete mutex;
      }
      SetLastError(error);
      return nullptr;
    }
    if (attempt == Attempt::Busy) result = ERROR_ALREADY_EXISTS;
  }
  handle->mutex = mutex;
  try {
    platform_unix::AddHandle(handle.get(), platform_unix::HandleKind::Mutex);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  ++mutex->handles;
  SetLastError(result);
  return handle.release();
}

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
  platform_unix::ObserveCall(FileCall::WaitForSingleObject, nullptr);
  MutexHandle* handle = LookupMutex(object);
  if (!handle) return WAIT_FAILED;
  platform_unix::CallStart start = platform_unix::TakeFault(FileCall::WaitForSingleObject);
  if (start.fault) {
    SetLastError(start.error);
    return WAIT_FAILED;
  }
  const auto begin = std::chrono::steady_clock::now();
  for (;;) {
    Attempt attempt;
    {
      std::lock_guard<std::mutex> guard(Mutexes().lock);
      attempt = TryAcquire(handle->mutex);
    }
    if (attempt == Attempt::Acquired) return WAIT_OBJECT_0;
    if (attempt == Attempt::Abandoned) return WAIT_ABANDONED;
    if (attempt == Attempt::Failed) return WAIT_FAILED;
    auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin);
    if (milliseconds != INFINITE && waited.count() >= static_cast<long long>(milliseconds))
      return WAIT_TIMEOUT;
    DWORD pause = kPollMs;
    if (milliseconds != INFINITE)
      pause = std::min<DWORD>(pause, milliseconds - static_cast<DWORD>(waited.count()));
    Sleep(pause);
  }
}

BOOL ReleaseMutex(HANDLE object) {
  platform_unix::ObserveCall(FileCall::ReleaseMutex, nullptr);
  MutexHandle* handle = LookupMutex(object);
  if (!handle) return FALSE;
  platform_unix::CallStart start = platform_unix::TakeFault(FileCall::ReleaseMutex);
  if (start.fault) {
    SetLastError(start.error);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(Mutexes().lock);
  Mutex* mutex = handle->mutex;
  if (!mutex->owned || mutex->owner != std::this_thread::get_id()) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  if (--mutex->recursion == 0) GiveUp(mutex);
  return TRUE;
}

namespace platform_unix {

bool CloseMutexObject(HANDLE object) {
  auto* handle = static_cast<MutexHandle*>(object);
  State& state = Mutexes();
  std::lock_guard<std::mutex> guard(state.lock);
  Mutex* mutex = handle->mutex;
  delete handle;
  // The last handle gone, the mutex is gone with it, owned or not.
  if (--mutex->handles == 0) {
    GiveUp(mutex);
    if (!mutex->key.empty()) state.named.erase(mutex->key);
    state.all.erase(mutex);
    delete mutex;
  }
  return true;
}

}  // namespace platform_unix

void Sleep(DWORD milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

DWORD GetTickCount() {
  auto since = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}
