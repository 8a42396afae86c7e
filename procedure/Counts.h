// Reading the adsorber counts.
#pragma once

#include <cstdint>

// A decimal count as the calling program writes it: leading white space, an
// optional sign, then digits up to the first other character, accumulated
// modulo 2^32. No digits read as 0; "3.9" and "3abc" read as 3.
int32_t ReadCount(const char* text);

// A header's count field truncated toward zero. NaN gives 0; a value beyond
// the 32-bit range gives the nearest end of it.
int32_t TruncateCount(float value);
