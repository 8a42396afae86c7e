// The contents between two channel positions, contents spread evenly over
// each channel. Channel i covers the positions [i, i + 1).
#include <gtest/gtest.h>
#include <cmath>
#include <limits>

#include "support/SpectrumFile.h"

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();

//  channel   0   1   2   3   4   5   6    7    8    9
//  contents  1   2   4   8  16  32  64  128  256  512
std::unique_ptr<TSpectrum> Powers() {
  return MakeSpectrum(GoodHeader(), {1, 2, 4, 8, 16, 32, 64, 128, 256, 512});
}

TEST(Integrate, SharesOfTheEndChannelsAndTheWholeChannelsBetween) {
  auto s = Powers();
  struct Case {
    float from, to;
    float expected;
  } cases[] = {
      {2.3f, 5.6f, 0.7f * 4 + 8 + 16 + 0.6f * 32},  // 46
      {2.3f, 2.8f, 0.5f * 4},                       // both ends in channel 2
      {3.0f, 4.0f, 8},                              // exactly channel 3
      {-5.0f, 0.5f, 0.5f * 1},                      // nothing below position 0
      {0.0f, 10.0f, 1023},                          // everything
      {8.5f, 20.0f, 0.5f * 256 + 512},              // nothing beyond the last channel
      {10.0f, 12.0f, 0},
      {-3.0f, -1.0f, 0},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(s->Integrate(c.from, c.to, false), c.expected) << c.from << ".." << c.to;
}

TEST(Integrate, EmptyOrMeaninglessRangesGiveZero) {
  auto s = Powers();
  struct Case {
    float from, to;
  } cases[] = {{0.0f, 0.0f}, {-1.0f, -0.5f}, {5.0f, 5.0f}, {6.0f, 5.0f}, {1.0f, kNaN}, {kNaN, 3.0f}};
  for (const Case& c : cases) EXPECT_EQ(s->Integrate(c.from, c.to, false), 0.0f) << c.from << ".." << c.to;
  auto invalid = Powers();
  invalid->status = ST_BAD_FORMAT;
  EXPECT_EQ(invalid->Integrate(0.0f, 10.0f, false), 0.0f);
}

TEST(Integrate, EnergiesAreConvertedToPositionsFirst) {
  TSpectrumHeader header = GoodHeader();
  header.calA1 = 2.0f;  // 2 keV per channel from 10 keV
  header.calA0 = 10.0f;
  auto s = MakeSpectrum(header, {1, 2, 4, 8, 16, 32, 64, 128, 256, 512});
  EXPECT_FLOAT_EQ(s->Integrate(14.6f, 21.2f, true), 46.0f);  // positions 2.3 .. 5.6
}

// The whole channels are added up in single precision, in rising order:
//  channel   0   1          2   3   4   5   6
//  contents  0   16777216   1   1   1   1   0
// 2^24 + 1 is 2^24 in single precision, so each of the ones is lost, where
// a sum in double would give 16777220.
TEST(Integrate, WholeChannelsAreSummedInSinglePrecisionInRisingOrder) {
  auto s = MakeSpectrum(GoodHeader(), {0, 16777216, 1, 1, 1, 1, 0});
  EXPECT_EQ(s->Integrate(0.0f, 6.0f, false), 16777216.0f);
}

// The lower end 2 - 2^-23 lies in channel 1. Formed in single precision,
// from + 1 would round to 3 and put it in channel 2.
//  channel   0   1      2     3
//  contents  0   1e7    100   0
// The share of channel 1 is 2^-23 * 1e7 = 1.19..., then half of channel 2.
TEST(Integrate, ChannelIndicesAreFormedInDoublePrecision) {
  auto s = MakeSpectrum(GoodHeader(), {0, 1e7f, 100, 0});
  float from = std::nextafter(2.0f, 0.0f);
  EXPECT_EQ(s->Integrate(from, 2.5f, false), 1e7f * (2.0f - from) + 50.0f);
  EXPECT_NEAR(s->Integrate(from, 2.5f, false), 51.1920929f, 1e-5);
}

// Beyond 64000 channels every channel is read where it is, and no channel
// takes a share of more than itself.
TEST(Integrate, SpectraOfMoreThan64000ChannelsAreReadToTheirEnd) {
  std::vector<float> values(65535);
  for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(i % 7 + 1);
  auto s = MakeSpectrum(GoodHeader(), values);
  EXPECT_EQ(s->Integrate(64500.0f, 64501.0f, false), values[64500]);
  EXPECT_EQ(s->Integrate(65534.0f, 70000.0f, false), values[65534]);
  EXPECT_EQ(s->Integrate(63999.0f, 64003.0f, false),
            values[63999] + values[64000] + values[64001] + values[64002]);

  std::vector<float> ones(64000, 1.0f);
  auto t = MakeSpectrum(GoodHeader(), ones);
  EXPECT_EQ(t->Integrate(63999.0f, 64100.0f, false), 1.0f);  // the last channel, once
}

// A header that claims far more channels than the file holds (here one
// that failed to load, and one in the records form) has no contents to
// read: every range gives 0 at once, and no index beyond the 32-bit range
// is formed.
TEST(Integrate, AHugeChannelCountWithoutContentsBoundsNothing) {
  TempDir dir;
  for (int32_t n : {989859840, INT32_MAX}) {
    SCOPED_TRACE(n);
    TSpectrumHeader header = GoodHeader();
    header.nChannels = n;
    header.signature = 0;  // does not load: the header stays as read
    WriteWholeFile(dir / "bad.spe", Bytes(header));
    TSpectrum notLoaded((dir / "bad.spe").c_str());
    ASSERT_EQ(Packed(notLoaded.header.nChannels), n);
    auto records = MakeSpectrum(GoodHeader(0, HF_RECORDS), {});
    records->header.nChannels = n;
    for (const TSpectrum* s : {&notLoaded, records.get()}) {
      EXPECT_EQ(s->Integrate(0.0f, 3e9f, false), 0.0f);
      EXPECT_EQ(s->Integrate(2e9f, 2.5e9f, false), 0.0f);
      EXPECT_EQ(s->Integrate(1.0f, 5.0f, false), 0.0f);
    }
  }
}

}  // namespace
