// Re-binning onto another calibration. Each case is drawn as the old
// channels, the new channel boundaries in old positions, and the result.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "energy/Calibration.h"
#include "energy/Enorm.h"
#include "spectrum/Float32.h"
#include "support/AllocationFaults.h"
#include "support/HookedTest.h"
#include "support/SpectrumFile.h"

namespace {

TSpectrumHeader Linear(float a0, float a1) {
  TSpectrumHeader header = GoodHeader();
  header.calA0 = a0;
  header.calA1 = a1;
  return header;
}

std::vector<float> Values(const TSpectrum& s) {
  std::vector<float> values;
  for (int32_t i = 0; i < s.header.nChannels; ++i) values.push_back(s.GetValue(i));
  return values;
}

// Rises to 25 keV at position 50, then falls: it never reaches the end of
// an old axis past 25 keV, and the new channels run on to the most a
// spectrum can hold.
TSpectrumHeader RisingThenFalling() {
  TSpectrumHeader header = Linear(0, 1);
  header.calA2 = -0.01f;
  return header;
}

class Normalize : public HookedTest {
 protected:
  void TearDown() override {
    DisarmStorageAllocation();
    HookedTest::TearDown();
  }
  int Run(TSpectrum* s, const TSpectrumHeader& target, uint32_t options = 0) {
    TEnorm norm(nullptr, options);
    int result = norm.Normalize(s, target);
    EXPECT_EQ(norm.work, nullptr);
    return result;
  }
};

// old   |  1 |  2 |  3 |  4 |  5 |        1 keV per channel
// new   |    3    |    7    |    5    |   2 keV per channel
TEST_F(Normalize, TwiceTheEnergyPerChannelAddsPairsAndKeepsTheTotal) {
  auto s = MakeSpectrum(Linear(0, 1), {1, 2, 3, 4, 5});
  EXPECT_EQ(Run(s.get(), Linear(0, 2)), 1);
  EXPECT_EQ(Values(*s), (std::vector<float>{3, 7, 5}));
  EXPECT_EQ(+s->header.calA1, 2.0f);
}

// old   |    2    |    4    |    6    |     1 keV per channel
// new   | 1  | 1  | 2  | 2  | 3  | 3  |     0.5 keV per channel
TEST_F(Normalize, HalfTheEnergyPerChannelSplitsEachChannelInTwo) {
  auto s = MakeSpectrum(Linear(0, 1), {2, 4, 6});
  EXPECT_EQ(Run(s.get(), Linear(0, 0.5f)), 1);
  EXPECT_EQ(Values(*s), (std::vector<float>{1, 1, 2, 2, 3, 3}));
}

// keV    8.5   9.5   10    10.5  11    11.5  12    12.5  13
// old                |    4      |    8      |    16     |
// new    |  0  |   2       |   6       |    12     |  8  |
TEST_F(Normalize, NewChannelsBelowTheOldStartReceiveNothingFromBelowIt) {
  auto s = MakeSpectrum(Linear(10, 1), {4, 8, 16});
  EXPECT_EQ(Run(s.get(), Linear(8.5f, 1)), 1);
  EXPECT_EQ(Values(*s), (std::vector<float>{0, 2, 6, 12, 8}));
}

TEST_F(Normalize, ConservesTheTotalOverManyPairsOfCalibrations) {
  std::mt19937 gen(1234);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (int trial = 0; trial < 200; ++trial) {
    const int n = 50 + static_cast<int>(unit(gen) * 2000);
    TSpectrumHeader old = Linear(unit(gen) * 50.0f, 0.2f + unit(gen) * 2.0f);
    old.calA2 = unit(gen) * 1e-5f;
    // The target starts at or below the old start, so nothing is cut off.
    TSpectrumHeader target = Linear(old.calA0 - unit(gen) * 20.0f, 0.2f + unit(gen) * 2.0f);
    target.calA2 = unit(gen) * 1e-5f;
    std::vector<float> values(static_cast<size_t>(n));
    double total = 0.0;
    for (float& v : values) total += v = std::floor(unit(gen) * 1000.0f);
    auto s = MakeSpectrum(old, values);
    ASSERT_EQ(Run(s.get(), target), 1);
    double after = 0.0;
    for (float v : Values(*s)) after += v;
    EXPECT_NEAR(after, total, total * 2e-6) << "trial " << trial;
  }
}

TEST_F(Normalize, OnlyTheCalibrationTheChannelsAndTheMarkChange) {
  TSpectrumHeader header = Linear(0, 1);
  header.flags = 0x0003;
  header.acqTime = 1234.5;
  header.calTag = 9;
  header.param1 = 2.0f;
  memcpy(header.text1, "TEXT", 5);
  header.reserved1012[100] = 0x5A;
  auto s = MakeSpectrum(header, {1, 2, 3, 4});
  TSpectrumHeader target = Linear(0, 2);
  target.axisMode = AXIS_SQRT;
  target.corrTerms = 0;
  target.corrLo = 7.0f;
  target.calTag = 3;
  target.acqTime = 1.0;
  target.flags = HF_RECORDS;
  ASSERT_EQ(Run(s.get(), target), 1);

  TSpectrumHeader expected = header;
  memcpy(reinterpret_cast<char*>(&expected) + CAL_BLOCK_OFFSET,
         reinterpret_cast<const char*>(&target) + CAL_BLOCK_OFFSET, CAL_BLOCK_SIZE);
  expected.calA1 = 2.0f;
  expected.nChannels = 2;
  EXPECT_EQ(Bytes(s->header), Bytes(expected));
  EXPECT_FALSE(s->SameCalibration(target, true));  // calTag stays the spectrum's own
  EXPECT_TRUE(s->SameCalibration(target, false));
}

TEST_F(Normalize, MarkFollowsItsEnergyWhenPositiveWithPositiveEnergy) {
  struct Case {
    const char* what;
    float a0;
    float mark;
    float expected;
  } cases[] = {
      {"energy 6 keV: position 3 of the new axis", 0.0f, 6.0f, 3.0f},
      {"zero", 0.0f, 0.0f, 0.0f},
      {"negative", 0.0f, -4.0f, -4.0f},
      {"not a number", 0.0f, std::numeric_limits<float>::quiet_NaN(),
       std::numeric_limits<float>::quiet_NaN()},
      {"energy below zero: left in old units", -10.0f, 5.0f, 5.0f},
  };
  for (const Case& c : cases) {
    TSpectrumHeader header = Linear(c.a0, 1);
    header.markChannel = c.mark;
    auto s = MakeSpectrum(header, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    ASSERT_EQ(Run(s.get(), Linear(0, 2)), 1) << c.what;
    float mark = s->header.markChannel;
    if (std::isnan(c.expected))
      EXPECT_TRUE(std::isnan(mark)) << c.what;
    else
      EXPECT_EQ(mark, c.expected) << c.what;
  }
}

TEST_F(Normalize, IdentityOptionGivesTheIdentityBaseAndConvertsTheMarkWithoutItsBase) {
  TSpectrumHeader header = Linear(100, 3);
  header.markChannel = 8.0f;  // with the base skipped its "energy" is 8
  auto s = MakeSpectrum(header, {1, 2, 3});
  ASSERT_EQ(Run(s.get(), Linear(5, 7), NF_IDENTITY_CAL), 1);
  EXPECT_EQ(+s->header.calA1, 1.0f);
  EXPECT_EQ(+s->header.calA0, 0.0f);
  EXPECT_EQ(+s->header.calA2, 0.0f);
  EXPECT_EQ(+s->header.markChannel, 8.0f);
}

TEST_F(Normalize, RecordsFormTakesTheCalibrationAndTheMarkButKeepsItsRecords) {
  TSpectrumHeader header = Linear(0, 1);
  header.flags = HF_RECORDS;
  header.nChannels = 2;
  header.markChannel = 4.0f;
  TSpectrum s(nullptr);
  s.header = header;
  ASSERT_TRUE(s.AllocateStorage());
  s.status = ST_OK;
  for (int i = 0; i < 2; ++i)
    for (int w = 0; w < 8; ++w) s.records[i].words[w] = static_cast<uint32_t>(i * 8 + w + 1);
  std::string before(reinterpret_cast<const char*>(s.records), 66);
  ASSERT_EQ(Run(&s, Linear(0, 2)), 1);
  EXPECT_EQ(+s.header.calA1, 2.0f);
  EXPECT_EQ(+s.header.markChannel, 2.0f);
  EXPECT_EQ(+s.header.nChannels, 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.records), 66), before);
}

TEST_F(Normalize, InvalidOrEmptySpectrumShowsOneBoxAndStaysAsItWas) {
  auto invalid = MakeSpectrum(Linear(0, 1), {1, 2, 3});
  invalid->status = ST_BAD_CALIBRATION;
  invalid->SetFileName("/data/Comp/BG1.SPE");
  auto empty = MakeSpectrum(Linear(0, 1), {});
  empty->SetFileName("/data/Comp/BG2.SPE");
  struct Case {
    TSpectrum* s;
    const char* text;
  } cases[] = {{invalid.get(), "Неверный формат спектра /data/Comp/BG1.SPE"},
               {empty.get(), "Неверный формат спектра /data/Comp/BG2.SPE"}};
  for (const Case& c : cases) {
    std::string header = Bytes(c.s->header);
    int32_t status = c.s->status;
    HWND owner = reinterpret_cast<HWND>(0x42);
    TEnorm norm(owner, 0);
    EXPECT_EQ(norm.Normalize(c.s, Linear(0, 2)), 0);
    EXPECT_EQ(norm.work, nullptr);
    auto boxes = platform_hooks::TakeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].owner, owner);
    EXPECT_EQ(boxes[0].caption, "Нормализация энергетической шкалы");
    EXPECT_EQ(boxes[0].text, c.text);
    EXPECT_EQ(boxes[0].style, static_cast<UINT>(MB_ICONERROR));
    EXPECT_EQ(Bytes(c.s->header), header);
    EXPECT_EQ(c.s->status, status);
  }
}

TEST_F(Normalize, LongFileNameIsCutToTheMessageBuffer) {
  auto s = MakeSpectrum(Linear(0, 1), {});
  s->SetFileName(("/" + std::string(300, 'x')).c_str());
  EXPECT_EQ(Run(s.get(), Linear(0, 2)), 0);
  auto boxes = platform_hooks::TakeBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text.size(), 159u);
  EXPECT_EQ(boxes[0].text.substr(0, 24), "Неверный формат спектра ");
}

// A target whose energy never reaches the end of the old axis: the loop
// ends once the spectrum holds as many channels as a spectrum can.
TEST_F(Normalize, EndsForATargetThatNeverReachesTheEndOfTheOldAxis) {
  const TSpectrumHeader target = RisingThenFalling();
  auto s = MakeSpectrum(Linear(0, 1), std::vector<float>(100, 1.0f));
  EXPECT_EQ(Run(s.get(), target), 1);
  EXPECT_EQ(+s->header.nChannels, MAX_CHANNELS);

  TSpectrumHeader nan = Linear(0, std::numeric_limits<float>::quiet_NaN());
  auto t = MakeSpectrum(Linear(0, 1), std::vector<float>(100, 1.0f));
  EXPECT_EQ(Run(t.get(), nan), 1);
  EXPECT_EQ(+t->header.nChannels, 1);
}

TEST_F(Normalize, SpectraOfMoreThan64000ChannelsAreReBinnedToTheirEnd) {
  std::vector<float> values(65535);
  for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(i % 5 + 1);
  auto s = MakeSpectrum(Linear(0, 1), values);
  ASSERT_EQ(Run(s.get(), Linear(0, 1)), 1);
  EXPECT_EQ(Values(*s), values);
}

// However much room was made for the new channels at first, the spectrum
// ends with the storage that Clear and one Append per channel leave: the
// same capacity, and zeros past the last channel.
TEST_F(Normalize, EndsWithTheStorageThatOneAppendPerChannelLeaves) {
  struct Case {
    const char* what;
    TSpectrumHeader target;
  } cases[] = {
      {"half as many channels", Linear(0, 2)},
      {"twice as many", Linear(0, 0.5f)},
      {"starting far below the old start", Linear(-300, 1)},
      {"beyond the old end", Linear(100, 1)},
      {"grown far past the room made at first", RisingThenFalling()},
  };
  for (const Case& c : cases) {
    std::vector<float> values(250);
    for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(i % 7 + 1);
    auto s = MakeSpectrum(Linear(0, 1), values);
    ASSERT_EQ(Run(s.get(), c.target), 1) << c.what;

    auto appended = MakeSpectrum(s->header, {});
    appended->Clear();
    for (float v : Values(*s)) ASSERT_TRUE(appended->Append(v)) << c.what;
    ASSERT_EQ(s->capacity, appended->capacity) << c.what;
    EXPECT_EQ(memcmp(s->cells, appended->cells, static_cast<size_t>(s->capacity) * sizeof(TChannelCell)), 0)
        << c.what;
  }
}

// Memory that runs out, for the room of the new channels or for a growth of
// the storage short of the most channels a spectrum holds: one box that
// says so, and the spectrum exactly as it was, header and channels.
TEST_F(Normalize, MemoryThatRunsOutShowsItsBoxAndLeavesTheSpectrumAsItWas) {
  struct Case {
    const char* what;
    int passing;  // allocations of channel storage that succeed first
    TSpectrumHeader target;
    std::string name;
    std::string shown;  // the name in the box
  } cases[] = {
      {"no room for the new channels", 0, Linear(0, 0.5f), "/data/Comp/BG1.SPE", "/data/Comp/BG1.SPE"},
      {"the storage cannot grow", 1, RisingThenFalling(), "/data/Elements/BG2.SPE", "/data/Elements/BG2.SPE"},
      // 159 = 45 words + 114 for the name: "/" and its own name cut to 113,
      // its first 55 characters, "..." and its last 55.
      {"a long name is cut to the message", 0, Linear(0, 0.25f), "/" + std::string(300, 'x'),
       "/" + std::string(55, 'x') + "..." + std::string(55, 'x')},
  };
  for (const Case& c : cases) {
    std::vector<float> values(100);
    for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(i) + 0.25f;
    TSpectrumHeader header = Linear(0, 1);
    header.markChannel = 10.0f;
    auto s = MakeSpectrum(header, values);
    s->SetFileName(c.name.c_str());
    const std::string headerBefore = Bytes(s->header);
    const TChannelCell* cellsBefore = s->cells;
    const int32_t capacityBefore = s->capacity;

    FailStorageAllocationAfter(c.passing);
    HWND owner = reinterpret_cast<HWND>(0x42);
    TEnorm norm(owner, 0);
    EXPECT_EQ(norm.Normalize(s.get(), c.target), 0) << c.what;
    EXPECT_TRUE(StorageAllocationFailed()) << c.what;
    EXPECT_EQ(norm.work, nullptr) << c.what;
    auto boxes = platform_hooks::TakeBoxes();
    ASSERT_EQ(boxes.size(), 1u) << c.what;
    EXPECT_EQ(boxes[0].owner, owner);
    EXPECT_EQ(boxes[0].caption, "Нормализация энергетической шкалы");
    EXPECT_EQ(boxes[0].text, "Недостаточно памяти для нормализации спектра " + c.shown) << c.what;
    EXPECT_EQ(boxes[0].style, static_cast<UINT>(MB_ICONERROR));

    EXPECT_EQ(Bytes(s->header), headerBefore) << c.what;
    EXPECT_EQ(s->cells, cellsBefore) << c.what;
    EXPECT_EQ(s->capacity, capacityBefore) << c.what;
    EXPECT_EQ(Values(*s), values) << c.what;
  }
}

// What a re-binning gives, worked out the plain way: one Integrate of the
// old spectrum per new channel, between the old positions of its two
// boundaries, until a boundary passes the old end.
std::vector<float> OneIntegratePerChannel(const TSpectrum& old, const TSpectrumHeader& target) {
  TSpectrum scale;
  scale.header = old.header;
  memcpy(reinterpret_cast<char*>(&scale.header) + CAL_BLOCK_OFFSET,
         reinterpret_cast<const char*>(&target) + CAL_BLOCK_OFFSET, CAL_BLOCK_SIZE);
  scale.header.calA1 = target.calA1;
  scale.header.calA0 = target.calA0;
  scale.header.calA2 = target.calA2;
  std::vector<float> values;
  double prev = old.EnergyToChannel(scale.ChannelToEnergy(0.0, 0), 0);
  for (int32_t k = 1; static_cast<int32_t>(values.size()) < MAX_CHANNELS; ++k) {
    const double next = old.EnergyToChannel(scale.ChannelToEnergy(k, 0), 0);
    values.push_back(old.Integrate(ToFloat32(prev), ToFloat32(next), false));
    prev = next;
    if (!(static_cast<double>(old.header.nChannels) > next)) break;
  }
  return values;
}

// Bit for bit the same, whether the new channels are written over the old
// ones (they never overtake the old channels still to be read) or into
// storage of their own.
TEST_F(Normalize, ReBinsAsOneIntegrateOfTheOldSpectrumPerNewChannel) {
  TSpectrumHeader quadratic = Linear(2, 1);
  quadratic.calA2 = 0.001f;
  struct Case {
    const char* what;
    TSpectrumHeader target;
    bool inPlace;
  } cases[] = {
      {"wider, starting above", Linear(0.5f, 1.3f), true},
      {"as wide, 2.5 channels above", Linear(2.5f, 1), true},
      {"as wide, a quarter channel above", Linear(0.25f, 1), false},
      {"narrower: the new channels overtake the old", Linear(3, 0.5f), false},
      {"wider, starting below", Linear(-5, 2), false},
      {"a quadratic target", quadratic, false},
  };
  for (const Case& c : cases) {
    std::vector<float> values(100);
    for (size_t i = 0; i < values.size(); ++i)
      values[i] = static_cast<float>(i % 7) + 0.3f * static_cast<float>(i);
    auto s = MakeSpectrum(Linear(0, 1), values);
    const auto old = MakeSpectrum(Linear(0, 1), values);
    const TChannelCell* cellsBefore = s->cells;
    ASSERT_EQ(Run(s.get(), c.target), 1) << c.what;
    EXPECT_EQ(s->cells == cellsBefore, c.inPlace) << c.what;
    const std::vector<float> expected = OneIntegratePerChannel(*old, c.target);
    const std::vector<float> got = Values(*s);
    ASSERT_EQ(got.size(), expected.size()) << c.what;
    EXPECT_EQ(memcmp(got.data(), expected.data(), got.size() * sizeof(float)), 0) << c.what;
  }
}

}  // namespace
