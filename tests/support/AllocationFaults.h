// Makes the next allocation of channel storage (calloc or realloc) fail, as
// it would when memory runs out.
#pragma once

void FailNextStorageAllocation();
// Takes back a failure that was not used.
void DisarmStorageAllocation();
// Whether the armed failure has been used.
bool StorageAllocationFailed();
