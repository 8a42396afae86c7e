// Rounding a double to single precision.
#pragma once

#include <limits>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

// The f32 nearest to `value` (ties to even), infinity beyond the largest
// finite f32 and NaN for NaN: the conversion the hardware makes, written so
// that no value is out of range for the language.
inline float ToFloat32(double value) {
#if defined(__SSE2__) || defined(_M_X64)
  // The instruction itself (CVTSD2SS) rounds as above and gives infinity
  // past the largest f32; through the intrinsic no value is out of range.
  return _mm_cvtss_f32(_mm_cvtsd_ss(_mm_setzero_ps(), _mm_set_sd(value)));
#else
  // Half an ulp above the largest f32: from here on, values round to infinity.
  const double kOverflow = 3.4028235677973366e38;
  if (value >= kOverflow) return std::numeric_limits<float>::infinity();
  if (value <= -kOverflow) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
#endif
}
