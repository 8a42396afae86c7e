// The boundaries of a re-binning, a block at a time: for straight-line
// calibrations worked out two at a time, bit for bit as the general
// conversion gives them one at a time.
#include <gtest/gtest.h>
#include <cstring>
#include <limits>

#include "energy/Boundaries.h"
#include "support/SpectrumFile.h"

namespace {

// The offset comes first: position x has energy a2 * x * x + a1 * x + a0.
TSpectrumHeader Base(float a0, float a1, float a2) {
  TSpectrumHeader header = GoodHeader();
  header.calA0 = a0;
  header.calA1 = a1;
  header.calA2 = a2;
  return header;
}

// Comparing bytes tells +0 from -0 and lets equal NaN patterns match, which float equality would
// not.
std::string Bits(const void* data, size_t size) { return std::string(static_cast<const char*>(data), size); }

TEST(Boundaries, StraightPositionsAreThoseOfTheGeneralConversion) {
  const float kMax = std::numeric_limits<float>::max();
  struct Case {
    const char* what;
    TSpectrumHeader target;  // the new calibration
    TSpectrumHeader source;  // the old one: a straight line
    // Position on the new scale, taken to an energy by `target` and back through `source`. In the
    // first case position 1 has energy 0.0469 - 0.9 = -0.8531, which lies at (-0.8531 + 1.2) /
    // 0.0468, about 7.4, on the old scale.
    double k;                // the first position
    // End on the old scale. With identical calibrations positions map to themselves, so ends of 6
    // and 5 fall on different halves of a pair.
    double oldEnd;
  } cases[] = {
      {"a little wider, ends in the first block", Base(-0.9f, 0.0469f, 0), Base(-1.2f, 0.0468f, 0), 1, 200.5},
      {"ends at an odd step", Base(0, 1, 0), Base(0, 1, 0), 1, 6},
      {"ends at an even step", Base(0, 1, 0), Base(0, 1, 0), 1, 5},
      {"does not end in this block", Base(3, 0.5f, 1e-6f), Base(-2, 0.7f, 0), 1000, 65535},
      {"a quadratic target, falling back", Base(0, 1, -0.01f), Base(0, 1, 1e-31f), 40, 100},
      {"positions past the float range: infinity, at the limit", Base(kMax, kMax, kMax),
       Base(-kMax, 1e-20f, 0), 1, 1e300},
      {"negative positions: index 0", Base(-1e6f, 1, 0), Base(0, 1, 0), 1, 10},
      {"past the end from the start", Base(0, 1, 0), Base(0, 1, 0), 1, 0.5},
  };
  for (const Case& c : cases) {
    const TConversion newScale(c.target);
    const TConversion oldScale(c.source);
    ASSERT_TRUE(TStraightPosition::Applies(newScale, oldScale)) << c.what;
    // The end is capped before the cast, since converting 1e300 to int32_t is undefined; `bounds`
    // itself keeps the uncapped end.
    const TBoundaryBounds bounds = {c.oldEnd,
                                    IndexLimit(static_cast<int32_t>(c.oldEnd < 65535 ? c.oldEnd : 65535))};
    TBoundaryBlock straight, any;
    memset(&straight, 0, sizeof straight);
    memset(&any, 0, sizeof any);
    // The flags start out opposite, so the comparison fails if neither call sets its own.
    bool straightEnded = false, anyEnded = true;
    const int32_t n =
        FillBoundaries(TStraightPosition(newScale, oldScale), c.k, bounds, &straight, &straightEnded);
    const int32_t m = FillBoundaries(TAnyPosition(newScale, oldScale), c.k, bounds, &any, &anyEnded);
    // Fatal on a mismatch, because `n` sizes the comparisons of both blocks below; entries past it
    // are not compared.
    ASSERT_EQ(n, m) << c.what;
    EXPECT_EQ(straightEnded, anyEnded) << c.what;
    const size_t count = static_cast<size_t>(n);
    EXPECT_EQ(Bits(straight.position, count * 4), Bits(any.position, count * 4)) << c.what;
    EXPECT_EQ(Bits(straight.index, count * 4), Bits(any.index, count * 4)) << c.what;
    EXPECT_EQ(Bits(straight.indexAsFloat, count * 4), Bits(any.indexAsFloat, count * 4)) << c.what;
  }
}

// Where the fallbacks of the general conversion could apply, the
// straight-line arithmetic is not used.
TEST(Boundaries, StraightPositionsOnlyForFiniteStraightLinesWithoutCorrection) {
  const float kInf = std::numeric_limits<float>::infinity();
  // A nonzero corrTerms alone must rule out the straight-line path, on either side.
  TSpectrumHeader corrected = Base(0, 1, 0);
  corrected.corrTerms = 1;
  struct Case {
    const char* what;
    // The two sides differ: the target is only evaluated forward, so a quadratic term is allowed
    // there, while the source is inverted, and a quadratic would need a root instead of a
    // division.
    TSpectrumHeader target, source;
    bool applies;
  } cases[] = {
      {"straight lines", Base(0, 1, 0), Base(5, 2, 0), true},
      {"a quadratic target", Base(0, 1, 0.5f), Base(5, 2, 0), true},
      {"a quadratic source", Base(0, 1, 0), Base(5, 2, 0.5f), false},
      {"a corrected target", corrected, Base(5, 2, 0), false},
      {"a corrected source", Base(0, 1, 0), corrected, false},
      {"an infinite target coefficient", Base(0, kInf, 0), Base(5, 2, 0), false},
      {"an infinite source offset", Base(0, 1, 0), Base(kInf, 2, 0), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TStraightPosition::Applies(TConversion(c.target), TConversion(c.source)), c.applies) << c.what;
}

}  // namespace
