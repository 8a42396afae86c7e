// Replaces calloc and realloc, with which a spectrum allocates and grows its
// channel storage, for the test program. Unarmed they are the underlying
// allocator's own.
#include "support/AllocationFaults.h"

#include <cstdlib>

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

bool armed = false;
bool failed = false;
int passing = 0;  // allocations still let through before the armed failure

bool TakeFailure() {
  if (!armed) return false;
  if (passing > 0) {
    --passing;
    return false;
  }
  armed = false;
  failed = true;
  return true;
}

}  // namespace

void FailNextStorageAllocation() { FailStorageAllocationAfter(0); }

void FailStorageAllocationAfter(int count) {
  armed = true;
  failed = false;
  passing = count;
}

void DisarmStorageAllocation() { armed = false; }

bool StorageAllocationFailed() { return failed; }

extern "C" void* calloc(size_t count, size_t size) noexcept {
  return TakeFailure() ? nullptr : UNDERLYING(calloc)(count, size);
}

extern "C" void* realloc(void* block, size_t size) noexcept {
  return TakeFailure() ? nullptr : UNDERLYING(realloc)(block, size);
}
