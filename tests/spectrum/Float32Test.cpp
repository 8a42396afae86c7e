// Rounding a double to single precision, as the hardware does, at the
// edges of the single-precision range.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>

#include "spectrum/Float32.h"

namespace {

// Rounds a table of doubles with ToFloat32 and compares the results with the expected floats as
// raw bits, since == would take -0.0f for 0.0f. NaN, which has many bit patterns, is checked
// separately with isnan.
uint32_t Bits(float value) {
  uint32_t bits;
  memcpy(&bits, &value, sizeof bits);
  return bits;
}

TEST(Float32, RoundsToNearestEvenAndToInfinityPastTheLargest) {
  const float kMax = std::numeric_limits<float>::max();
  const float kInf = std::numeric_limits<float>::infinity();
  // The largest float is 2^128 - 2^104 and its ulp is 2^104, so this value lies midway between it
  // and 2^128. The tie goes to the even side, 2^128, which becomes infinity; the next double below
  // still rounds to the largest.
  const double kHalfUlpAboveMax = 3.4028235677973366e38;  // 2^128 - 2^103
  struct Case {
    const char* what;
    double value;
    float expected;
  } cases[] = {
      {"exact", 1.5, 1.5f},
      {"nearest", 0.1, 0.1f},
      {"tie to even, down", 1.0 + std::ldexp(1.0, -24), 1.0f},
      {"tie to even, up", 1.0 + 3 * std::ldexp(1.0, -24), 1.0f + std::ldexp(1.0f, -22)},
      {"largest", static_cast<double>(kMax), kMax},
      {"just below half an ulp above the largest", std::nextafter(kHalfUlpAboveMax, 0.0), kMax},
      {"half an ulp above the largest", kHalfUlpAboveMax, kInf},
      {"far past it", 1e300, kInf},
      {"far past it, negative", -1e300, -kInf},
      {"infinity", std::numeric_limits<double>::infinity(), kInf},
      {"below the smallest subnormal", 1e-50, 0.0f},
      {"negative zero", -0.0, -0.0f},
  };
  for (const Case& c : cases) EXPECT_EQ(Bits(ToFloat32(c.value)), Bits(c.expected)) << c.what;
  EXPECT_TRUE(std::isnan(ToFloat32(std::numeric_limits<double>::quiet_NaN())));
}

}  // namespace
