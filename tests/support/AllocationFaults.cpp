// Replaces calloc and realloc, with which a spectrum allocates and grows its
// channel storage, for the test program. Unarmed they are the C library's
// own.
#include "support/AllocationFaults.h"

#include <cstdlib>

extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __libc_realloc(void* block, size_t size);

namespace {

bool armed = false;
bool failed = false;

bool TakeFailure() {
  if (!armed) return false;
  armed = false;
  failed = true;
  return true;
}

}  // namespace

void FailNextStorageAllocation() {
  armed = true;
  failed = false;
}

void DisarmStorageAllocation() { armed = false; }

bool StorageAllocationFailed() { return failed; }

extern "C" void* calloc(size_t count, size_t size) noexcept {
  return TakeFailure() ? nullptr : __libc_calloc(count, size);
}

extern "C" void* realloc(void* block, size_t size) noexcept {
  return TakeFailure() ? nullptr : __libc_realloc(block, size);
}
