// Makes the next allocation of channel storage (calloc or realloc) fail, as
// it would when memory runs out.
#pragma once

void FailNextStorageAllocation();
// Lets `passing` allocations of channel storage through, then makes the
// next one fail: for a failure in the middle of an operation.
void FailStorageAllocationAfter(int passing);
// Takes back a failure that was not used.
void DisarmStorageAllocation();
// Whether the armed failure has been used.
bool StorageAllocationFailed();
