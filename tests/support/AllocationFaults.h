// Makes allocations fail, as they would when memory runs out: the channel
// storage (calloc and realloc) or anything made with operator new.
#pragma once

// The `nth` allocation of channel storage from now fails (1: the next).
void FailStorageAllocation(unsigned nth);
inline void FailNextStorageAllocation() { FailStorageAllocation(1); }
// Lets `passing` allocations of channel storage through, then makes the
// next one fail: for a failure in the middle of an operation.
inline void FailStorageAllocationAfter(int passing) {
  FailStorageAllocation(static_cast<unsigned>(passing) + 1);
}
// Takes back a failure that was not used.
void DisarmStorageAllocation();
// Whether the armed failure has been used.
bool StorageAllocationFailed();

// The `nth` allocation with operator new from now throws std::bad_alloc.
void FailNewAllocation(unsigned nth);
void DisarmNewAllocation();
bool NewAllocationFailed();
