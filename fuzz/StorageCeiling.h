// A ceiling on the blocks of memory the program's channel storage may ask
// for, for a fuzz target: while it is set, a calloc or realloc of more bytes
// fails as it would when memory runs out, and the refusal is remembered.
// calloc and realloc are replaced for the whole process; without a ceiling
// they are AddressSanitizer's own.
#pragma once

#include <cstddef>

namespace fuzz {

// Sets the ceiling in bytes (0: none) and forgets an earlier refusal.
void SetStorageCeiling(size_t bytes);
// Whether a request was refused since the ceiling was set.
bool StorageCeilingRefused();

}  // namespace fuzz
