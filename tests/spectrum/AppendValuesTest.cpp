// Appending a block of values: the same as one Append per value, stopping
// at the first value that Append refuses.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>

#include "spectrum/Spectrum.h"
#include "support/AllocationFaults.h"
#include "support/HookedTest.h"
#include "support/SpectrumFile.h"

namespace {

class AppendValues : public HookedTest {
 protected:
  void TearDown() override {
    DisarmStorageAllocation();
    HookedTest::TearDown();
  }
  // A spectrum file of `count` numbered cells (value i + 0.5, attr i % 256).
  std::string Numbered(const std::string& name, int count, uint16_t flags = 0) {
    std::string path = dir / name;
    if (flags & HF_RECORDS)
      WriteRecordsSpectrum(path, std::vector<TChannelRecord>(static_cast<size_t>(count)));
    else
      WritePlainSpectrum(path, NumberedCells(count));
    return path;
  }
};

std::vector<float> Values(int count) {
  std::vector<float> values;
  for (int i = 0; i < count; ++i) values.push_back(1000.0f + i);
  return values;
}

// Each row: what a spectrum holds, how many values are appended, and what
// the spectrum holds afterwards. The same spectrum rebuilt with Append, one
// value at a time up to the first refusal, must end byte for byte alike.
TEST_F(AppendValues, EndsAsOneAppendPerValueWould) {
  struct Row {
    int loaded;      // channels in the file
    bool cleared;    // Clear before appending
    uint16_t flags;  // of the file
    int values;      // values appended
    int appended;    // result
    int nChannels;   // afterwards
    int capacity;    // afterwards
  } rows[] = {
      {500, true, 0, 250, 250, 250, 300},      // 100, then two growths by 100
      {500, true, 0, 100, 100, 100, 100},      // exactly the first storage
      {150, false, 0, 101, 101, 251, 350},     // 150 -> 250 -> 350
      {65530, false, 0, 10, 5, 65535, 65630},  // stops at 65535 channels
      {65535, false, 0, 3, 0, 65535, 65535},   // already full
      {10, false, 0, 0, 0, 10, 10},            // nothing to append
      {10, false, HF_RECORDS, 3, 0, 10, 10},   // the records form is never extended
  };
  int k = 0;
  for (const Row& row : rows) {
    const std::string path = Numbered("ROW" + std::to_string(k++) + ".SPE", row.loaded, row.flags);
    TSpectrum block(path.c_str());
    TSpectrum single(path.c_str());
    ASSERT_TRUE(block.IsValid() && single.IsValid());
    if (row.cleared) {
      block.Clear();
      single.Clear();
    }
    const std::vector<float> values = Values(row.values);
    EXPECT_EQ(block.AppendValues(values.data(), row.values), row.appended) << "row " << k - 1;
    EXPECT_EQ(Packed(block.header.nChannels), row.nChannels) << "row " << k - 1;
    EXPECT_EQ(block.capacity, row.capacity) << "row " << k - 1;

    for (float value : values)
      if (!single.Append(value)) break;
    ASSERT_EQ(Packed(single.header.nChannels), Packed(block.header.nChannels)) << "row " << k - 1;
    ASSERT_EQ(single.capacity, block.capacity) << "row " << k - 1;
    if (block.cells) {
      EXPECT_EQ(memcmp(block.cells, single.cells, static_cast<size_t>(block.capacity) * sizeof(TChannelCell)),
                0)
          << "row " << k - 1;
    }
  }
}

TEST_F(AppendValues, ASpectrumThatIsNotValidTakesNothing) {
  TSpectrum spectrum(Numbered("BG1.SPE", 10).c_str());
  spectrum.status = ST_BAD_FORMAT;
  const std::vector<float> values = Values(3);
  EXPECT_EQ(spectrum.AppendValues(values.data(), 3), 0);
  EXPECT_EQ(Packed(spectrum.header.nChannels), 10);
  EXPECT_EQ(spectrum.capacity, 10);
}

// Without memory for the next 100 cells the block stops where the storage
// is full, and the spectrum keeps what it took up to there.
TEST_F(AppendValues, StopsWhereTheStorageCannotGrow) {
  TSpectrum spectrum(Numbered("BG1.SPE", 0).c_str());
  ASSERT_TRUE(spectrum.IsValid());
  const std::vector<float> values = Values(150);
  FailNextStorageAllocation();
  EXPECT_EQ(spectrum.AppendValues(values.data(), 150), 100);
  EXPECT_TRUE(StorageAllocationFailed());
  EXPECT_EQ(Packed(spectrum.header.nChannels), 100);
  EXPECT_EQ(spectrum.capacity, 100);
  EXPECT_EQ(spectrum.GetValue(99), 1099.0f);
  EXPECT_EQ(spectrum.GetValue(100), 0.0f);
}

}  // namespace
