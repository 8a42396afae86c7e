#include "spectrum/ChannelStorage.h"

#include <cstdlib>
#include <limits>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Memory is asked for in whole pages of this many bytes: storage that grows
// by one step then mostly stays within its block, which the allocator
// gives back unmoved and without work.
const uint64_t kPageBytes = 4096;

// The bytes of the blocks that hold `count` items of `size` bytes (at most
// 2^31 items of a few dozen bytes: no overflow in 64 bits), or 0 where that
// is more than an allocation can ask for. Under AddressSanitizer exactly the
// items' bytes, so that it sees any access past them.
size_t BlockBytes(int32_t count, size_t size) {
  const uint64_t items = count > 0 ? static_cast<uint64_t>(count) : 1;
#if defined(__SANITIZE_ADDRESS__)
  const uint64_t bytes = items * size;
#else
  const uint64_t steps = (items + STORAGE_STEP - 1) / STORAGE_STEP;
  const uint64_t bytes = (steps * STORAGE_STEP * size + kPageBytes - 1) / kPageBytes * kPageBytes;
#endif
  return bytes <= std::numeric_limits<size_t>::max() ? static_cast<size_t>(bytes) : 0;
}

// Once per process, before its first storage. The C library would give
// blocks as large as a spectrum's straight from the system and back to it
// when they are freed, and hand the end of its heap back whenever much of
// it is free: the next spectrum's storage would then be new memory, whose
// every page costs the system a fault on first use. A run is short: keeping
// its memory until it ends costs nothing. Blocks beyond 16 MiB (beyond any
// spectrum that can be extended) still come from the system.
void KeepFreedStorage() {
#if defined(__GLIBC__)
  static const bool kept = [] {
    mallopt(M_MMAP_THRESHOLD, 16 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    return true;
  }();
  (void)kept;
#endif
}

}  // namespace

void* AllocateItems(int32_t count, size_t size) {
  KeepFreedStorage();
  const size_t bytes = BlockBytes(count, size);
  return bytes ? calloc(bytes, 1) : nullptr;
}

void* ResizeItems(void* block, int32_t count, size_t size) {
  KeepFreedStorage();
  const size_t bytes = BlockBytes(count, size);
  return bytes ? realloc(block, bytes) : nullptr;
}
