/*
 * Turns text and header floats into 32-bit counts without overflow: ReadCount narrows what
 * ExamineCount found to a value or nothing, and TruncateCount clamps before it converts.
 */
#include "procedure/Counts.h"

#include <cmath>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

TCountReading ExamineCount(const char* text) {
  TCountReading reading;
  const char* p = text ? text : "";
  while (IsBlank(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // The magnitude may reach 2^31 only with a minus sign.
  const int64_t limit = negative ? int64_t{1} << 31 : (int64_t{1} << 31) - 1;
  int64_t value = 0;
  reading.hasDigits = *p >= '0' && *p <= '9';
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    // Tested after each digit, so value never gets far past ten times 2^31 and the 64-bit
    // arithmetic cannot overflow, however many digits follow.
    if (value > limit) {
      reading.fits = false;
      return reading;
    }
  }
  reading.value = static_cast<int32_t>(negative ? -value : value);
  while (IsBlank(*p)) ++p;
  reading.restIgnored = *p != '\0';
  return reading;
}

std::optional<int32_t> ReadCount(const char* text) {
  const TCountReading reading = ExamineCount(text);
  if (!reading.fits) return std::nullopt;
  return reading.value;
}

int32_t TruncateCount(float value) {
  if (std::isnan(value)) return 0;
  // INT32_MAX has no exact float; 2^31 does, and casting it or anything beyond would be undefined.
  if (value >= 2147483648.0f) return INT32_MAX;
  if (value <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(value);
}
