// The map of old channels and fractions behind each re-binned channel, held
// against the real re-binning, and the variances the model gives.
#include "specinfo/Uncertainty.h"

#include <gtest/gtest.h>
#include <cmath>
#include <ostream>

#include "energy/Enorm.h"
#include "support/SpectrumFile.h"

namespace {

TSpectrumHeader Calibration(float a0, float a1, float a2 = 0.0f, uint8_t tag = 0) {
  TSpectrumHeader header = GoodHeader();
  header.calA0 = a0;
  header.calA1 = a1;
  header.calA2 = a2;
  header.calTag = tag;
  return header;
}

// Contents that differ from channel to channel, some not whole and one
// negative, as a background after subtraction can hold.
std::vector<float> Contents(int n) {
  std::vector<float> values;
  for (int i = 0; i < n; ++i)
    values.push_back(static_cast<float>((i * 7) % 11) + 0.25f * static_cast<float>(i % 4));
  if (n > 5) values[5] = -3.5f;
  return values;
}

struct MapCase {
  const char* name;
  TSpectrumHeader input;
  TSpectrumHeader target;
  int channels;
};

// Named in test listings by its name alone.
void PrintTo(const MapCase& c, std::ostream* os) { *os << c.name; }

class MapAgainstNormalize : public ::testing::TestWithParam<MapCase> {};

// The program multiplies each content by its fraction and adds the products
// in single precision; the map's sum is taken in double. Each of the at most
// 2 * (shares + 1) single-precision steps is off by at most half an ulp, so
// the two differ by at most (shares + 1) * 2^-23 * sum |fraction * content|.
TEST_P(MapAgainstNormalize, SumOfFractionsTimesOldContentsIsTheRebinnedChannel) {
  const MapCase& c = GetParam();
  auto old = MakeSpectrum(c.input, Contents(c.channels));
  TSpectrum rebinned(*old);
  TEnorm norm(nullptr, 0);
  ASSERT_EQ(norm.Normalize(&rebinned, c.target), 1);
  const TChannelMap map = RebinningMap(*old, c.target);
  ASSERT_EQ(map.NewChannels(), Packed(rebinned.header.nChannels));
  for (int32_t j = 0; j < map.NewChannels(); ++j) {
    double magnitude = 0.0;
    for (int32_t s = map.first[j]; s < map.first[j + 1]; ++s)
      magnitude += std::fabs(map.shares[s].fraction * old->GetValue(map.shares[s].channel));
    const double shares = map.first[j + 1] - map.first[j];
    EXPECT_NEAR(MappedValue(map, *old, j), rebinned.GetValue(j), (shares + 1.0) * std::ldexp(magnitude, -23))
        << "new channel " << j;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Calibrations, MapAgainstNormalize,
    ::testing::Values(
        MapCase{"DoubleWidth", Calibration(0, 1), Calibration(0, 2), 21},
        MapCase{"HalfWidth", Calibration(0, 1), Calibration(0, 0.5f), 20},
        MapCase{"TargetStartsBelowTheInput", Calibration(10, 1), Calibration(7.5f, 1.5f), 30},
        MapCase{"Quadratics", Calibration(-1.2f, 0.75f, 1e-6f), Calibration(-0.9f, 0.7505f, 1.1e-6f), 400},
        MapCase{"OnlyTheTagDiffers", Calibration(3, 0.5f, 0, 1), Calibration(3, 0.5f, 0, 2), 17}),
    [](const ::testing::TestParamInfo<MapCase>& info) { return std::string(info.param.name); });

// Worked by hand: the old channels hold 4, 8, -2, 6 at one keV each.
struct ChannelCase {
  const char* name;
  float targetWidth;
  int32_t newChannels;
  std::vector<double> values;     // sum(fraction * content)
  std::vector<double> variances;  // sum(fraction^2 * max(content, 0))
};

// Named in test listings by its name alone.
void PrintTo(const ChannelCase& c, std::ostream* os) { *os << c.name; }

class HandWorked : public ::testing::TestWithParam<ChannelCase> {};

TEST_P(HandWorked, ValuesAndVariancesOfEachNewChannel) {
  const ChannelCase& c = GetParam();
  auto old = MakeSpectrum(Calibration(0, 1), {4, 8, -2, 6});
  const TChannelMap map = RebinningMap(*old, Calibration(0, c.targetWidth));
  ASSERT_EQ(map.NewChannels(), c.newChannels);
  for (int32_t j = 0; j < c.newChannels; ++j) {
    EXPECT_DOUBLE_EQ(MappedValue(map, *old, j), c.values[j]) << "new channel " << j;
    EXPECT_DOUBLE_EQ(MappedVariance(map, *old, j), c.variances[j]) << "new channel " << j;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Widths, HandWorked,
    ::testing::Values(
        // Two old channels in each new one: variances add.
        ChannelCase{"Doubled", 2.0f, 2, {12, 4}, {12, 6}},
        // Each old channel halved: a quarter of its variance in each half;
        // the negative channel counts no variance.
        ChannelCase{"Halved", 0.5f, 8, {2, 2, 4, 4, -1, -1, 3, 3}, {1, 1, 2, 2, 0, 0, 1.5, 1.5}},
        // Boundaries at 1.5 and 3: 4 + 0.5 * 8, then 0.5 * 8 - 2, then 6 (the
        // last new channel passes the old end).
        ChannelCase{"OneAndAHalf", 1.5f, 3, {8, 2, 6}, {6, 2, 6}}),
    [](const ::testing::TestParamInfo<ChannelCase>& info) { return std::string(info.param.name); });

// Halved channels share their old channel: the sum of two halves has the
// whole channel's variance, not the sum of the halves' variances.
TEST(RegionWeights, NeighboursSharingAnOldChannelAreSummedFromIt) {
  auto old = MakeSpectrum(Calibration(0, 1), {4, 8, -2, 6});
  const TChannelMap map = RebinningMap(*old, Calibration(0, 0.5f));
  const std::vector<double> weights = RegionWeights(map, 0, 3);  // old 0 whole, half of old 1
  EXPECT_EQ(weights, (std::vector<double>{1.0, 0.5, 0.0, 0.0}));
  EXPECT_DOUBLE_EQ(WeightedValue(weights, *old), 8.0);
  EXPECT_DOUBLE_EQ(WeightedVariance(weights, *old), 4.0 + 0.25 * 8.0);
  EXPECT_DOUBLE_EQ(MappedVariance(map, *old, 0) + MappedVariance(map, *old, 1) + MappedVariance(map, *old, 2),
                   4.0);
}

TEST(AlignmentMap, SameCalibrationIsTheIdentityAndAnotherIsTheRebinning) {
  auto old = MakeSpectrum(Calibration(0, 1), {4, 8, -2, 6});
  const TChannelMap same = AlignmentMap(*old, Calibration(0, 1));
  ASSERT_EQ(same.NewChannels(), 4);
  for (int32_t j = 0; j < 4; ++j) {
    ASSERT_EQ(same.first[j + 1] - same.first[j], 1);
    EXPECT_EQ(same.shares[same.first[j]].channel, j);
    EXPECT_EQ(same.shares[same.first[j]].fraction, 1.0f);
  }
  EXPECT_EQ(AlignmentMap(*old, Calibration(0, 2)).NewChannels(), 2);
}

// A target a thousand times finer than the input: the re-binning stops at the
// most channels a spectrum holds, and so does the map.
TEST(RebinningMap, StopsWhereTheRebinningStops) {
  auto old = MakeSpectrum(Calibration(0, 1), Contents(100));
  TSpectrum rebinned(*old);
  TEnorm norm(nullptr, 0);
  ASSERT_EQ(norm.Normalize(&rebinned, Calibration(0, 0.001f)), 1);
  const TChannelMap map = RebinningMap(*old, Calibration(0, 0.001f));
  EXPECT_TRUE(map.capped);
  EXPECT_EQ(map.NewChannels(), MAX_CHANNELS);
  EXPECT_EQ(Packed(rebinned.header.nChannels), MAX_CHANNELS);
  EXPECT_FALSE(RebinningMap(*old, Calibration(0, 2)).capped);
}

}  // namespace
