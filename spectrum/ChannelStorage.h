// Where channel storage comes from: the C heap, so that a growing spectrum
// is extended in place where it can be, in whole steps of the plain form's
// growth (100 cells or records) rounded up to whole pages, whatever the
// capacity. As one run frees the storage of one spectrum while it builds
// the next of about the same size, equal blocks let the later spectra take
// the memory, already in use by the process, that the earlier ones gave
// back; and most growths by one step stay within their block.
#pragma once

#include <cstddef>
#include <cstdint>

// Cells or records that storage grows by, and the size of its blocks.
const int32_t STORAGE_STEP = 100;

// Zeroed storage for at least `count` items of `size` bytes; null when
// there is no memory for it.
void* AllocateItems(int32_t count, size_t size);
// `block` resized to hold at least `count` items of `size` bytes, its
// contents kept up to the smaller size; null, with `block` unchanged, when
// there is no memory for it.
void* ResizeItems(void* block, int32_t count, size_t size);
