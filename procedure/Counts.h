// Reading the adsorber counts.
#pragma once

#include <cstdint>
#include <optional>

// A decimal count as the calling program writes it: leading white space, an
// optional sign, then digits up to the first other character. No digits
// read as 0; "3.9" and "3abc" read as 3. Digits whose value does not fit a
// 32-bit signed count give no count at all: "4294967298" is not 2.
std::optional<int32_t> ReadCount(const char* text);

// What reading a count found, for telling a person how it was read.
struct TCountReading {
  bool hasDigits = false;    // a digit follows the white space and the sign
  bool fits = true;          // the digits' value, with its sign, fits 32 bits
  int32_t value = 0;         // the count, when it fits
  bool restIgnored = false;  // something besides white space follows the digits
};
TCountReading ExamineCount(const char* text);

// A header's count field truncated toward zero. NaN gives 0; a value beyond
// the 32-bit range gives the nearest end of it.
int32_t TruncateCount(float value);
