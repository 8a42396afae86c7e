// Rounding a double to single precision.
#pragma once

#include <limits>

// The f32 nearest to `value` (ties to even), infinity beyond the largest
// finite f32 and NaN for NaN: the conversion the hardware makes, written so
// that no value is out of range for the language.
inline float ToFloat32(double value) {
  // Half an ulp above the largest f32: from here on, values round to infinity.
  const double kOverflow = 3.4028235677973366e38;
  if (value >= kOverflow) return std::numeric_limits<float>::infinity();
  if (value <= -kOverflow) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}
