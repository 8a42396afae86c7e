// Replaces calloc and realloc, with which a spectrum allocates and grows its
// channel storage, and operator new, for the test program. Unarmed they are
// the underlying allocator's own.
#include "support/AllocationFaults.h"

#include <cstdlib>
#include <new>

// The allocator that the rest of the program uses: the C library's, or
// under AddressSanitizer its own, which every free() of the program goes
// to. Passing on to the C library there would hand the sanitizer's free()
// blocks it never gave out.
#if defined(__SANITIZE_ADDRESS__)
extern "C" void* __interceptor_calloc(size_t count, size_t size);
extern "C" void* __interceptor_realloc(void* block, size_t size);
#define UNDERLYING(name) __interceptor_##name
#else
extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __libc_realloc(void* block, size_t size);
#define UNDERLYING(name) __libc_##name
#endif

namespace {

// One armed failure: the countdown to it, and whether it has come.
struct Countdown {
  unsigned left = 0;
  bool failed = false;

  void Arm(unsigned nth) {
    left = nth;
    failed = false;
  }
  bool Take() {
    if (left == 0 || --left != 0) return false;
    failed = true;
    return true;
  }
};

Countdown storage, created;

}  // namespace

void FailStorageAllocation(unsigned nth) { storage.Arm(nth); }
void DisarmStorageAllocation() { storage.left = 0; }
bool StorageAllocationFailed() { return storage.failed; }

void FailNewAllocation(unsigned nth) { created.Arm(nth); }
void DisarmNewAllocation() { created.left = 0; }
bool NewAllocationFailed() { return created.failed; }

extern "C" void* calloc(size_t count, size_t size) noexcept {
  return storage.Take() ? nullptr : UNDERLYING(calloc)(count, size);
}

extern "C" void* realloc(void* block, size_t size) noexcept {
  return storage.Take() ? nullptr : UNDERLYING(realloc)(block, size);
}

void* operator new(size_t size) {
  if (created.Take()) throw std::bad_alloc();
  if (void* block = malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  return created.Take() ? nullptr : malloc(size ? size : 1);
}
void* operator new[](size_t size, const std::nothrow_t& nothrow) noexcept {
  return operator new(size, nothrow);
}
void operator delete(void* block, const std::nothrow_t&) noexcept { free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { free(block); }
void operator delete(void* block) noexcept { free(block); }
void operator delete[](void* block) noexcept { free(block); }
void operator delete(void* block, size_t) noexcept { free(block); }
void operator delete[](void* block, size_t) noexcept { free(block); }
