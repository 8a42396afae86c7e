#include "spectrum/ChannelStorage.h"

#include <cstdlib>
#include <limits>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// The bytes of the blocks that hold `count` items of `size` bytes (at most
// 2^31 items of a few dozen bytes: no overflow in 64 bits), or 0 where that
// is more than an allocation can ask for.
size_t BlockBytes(int32_t count, size_t size) {
  const uint64_t items = count > 0 ? static_cast<uint64_t>(count) : 1;
  const uint64_t bytes = (items + STORAGE_STEP - 1) / STORAGE_STEP * STORAGE_STEP * size;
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
