#include "StorageCeiling.h"

#include <cstdlib>

// The allocator underneath: AddressSanitizer's, which every free() of the
// process goes to (a fuzz target is always built with it).
extern "C" void* __interceptor_calloc(size_t count, size_t size);
extern "C" void* __interceptor_realloc(void* block, size_t size);

namespace {

size_t ceiling = 0;
bool refused = false;

bool Refuse(size_t bytes) {
  if (ceiling == 0 || bytes <= ceiling) return false;
  refused = true;
  return true;
}

}  // namespace

namespace fuzz {

void SetStorageCeiling(size_t bytes) {
  ceiling = bytes;
  refused = false;
}

bool StorageCeilingRefused() { return refused; }

}  // namespace fuzz

extern "C" void* calloc(size_t count, size_t size) noexcept {
  // A product too large for size_t counts as the largest size.
  const size_t bytes =
      size != 0 && count > static_cast<size_t>(-1) / size ? static_cast<size_t>(-1) : count * size;
  return Refuse(bytes) ? nullptr : __interceptor_calloc(count, size);
}

extern "C" void* realloc(void* block, size_t size) noexcept {
  return Refuse(size) ? nullptr : __interceptor_realloc(block, size);
}
