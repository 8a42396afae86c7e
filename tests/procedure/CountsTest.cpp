/*
 * Checks two conversions to int32_t, one from text and one from a float, each with a table of
 * inputs and expected values. They treat excess differently: text beyond the range gives an empty
 * optional, while a float beyond it becomes the nearest limit. Text with no digits in front, a
 * null pointer and NaN all count as 0.
 */
#include "procedure/Counts.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

TEST(ReadCount, ReadsLeadingDigitsWithAnOptionalSign) {
  struct Case {
    const char* text;
    int32_t count;
  } cases[] = {
      {"3", 3},
      {" \t\n\v\f\r12", 12},
      {"+7", 7},
      {"-1", -1},
      {"-0", 0},
      {"3.9", 3},
      {"3abc", 3},
      {"", 0},
      {"abc", 0},
      {"--1", 0},
      {"- 1", 0},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"00000000000000000000002", 2},  // leading zeros add nothing
  };
  for (const Case& c : cases) {
    const std::optional<int32_t> count = ReadCount(c.text);
    // Dereferencing an empty optional is undefined, so a missing count has to end the test here,
    // before the next line.
    ASSERT_TRUE(count.has_value()) << '"' << c.text << '"';
    EXPECT_EQ(*count, c.count) << '"' << c.text << '"';
  }
  EXPECT_EQ(ReadCount(nullptr), 0);
}

// Digits beyond the 32-bit range do not wrap into another, valid count.
TEST(ReadCount, DigitsBeyondTheSignedRangeGiveNoCount) {
  // 4294967298 is 2^32 + 2, so its low 32 bits alone would read as 2.
  for (const char* text : {"2147483648", "4294967295", "4294967296", "4294967298", "99999999999",
                           "-2147483649", "99999999999999999999", "+2147483648abc"})
    EXPECT_FALSE(ReadCount(text).has_value()) << '"' << text << '"';
}

TEST(TruncateCount, TruncatesTowardZeroWithNanAsZeroAndTheRangeSaturated) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float value;
    int32_t count;
  } cases[] = {
      {2.9f, 2},
      {0.5f, 0},
      {-1.5f, -1},
      {-0.0f, 0},
      {2147483520.0f, 2147483520},  // the largest f32 below 2^31
      {2147483648.0f, INT32_MAX},
      {3e9f, INT32_MAX},
      {inf, INT32_MAX},
      {-2147483648.0f, INT32_MIN},
      {-3e9f, INT32_MIN},
      {-inf, INT32_MIN},
      {std::numeric_limits<float>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(TruncateCount(c.value), c.count) << c.value;
}

}  // namespace
