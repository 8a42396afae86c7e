/*
 * Checks how a spectrum keeps its name and sizes its storage, on objects built from a null path,
 * so that the tests need no file and set the header fields themselves.
 */
#include <gtest/gtest.h>

#include "spectrum/Spectrum.h"
#include "support/HookedTest.h"

namespace {

TEST(SpectrumMembers, SetFileNameStoresATrimmedCopyAndRefusesBlankNames) {
  TSpectrum s(nullptr);
  char path[] = "  /data/BG1.SPE\t";
  EXPECT_TRUE(s.SetFileName(path));
  // Index 2 is the first slash, after the two blanks, so a kept pointer would show the change.
  path[2] = 'X';
  EXPECT_STREQ(s.fileName, "/data/BG1.SPE");  // a copy, not the caller's text
  EXPECT_FALSE(s.SetFileName(nullptr));
  EXPECT_FALSE(s.SetFileName(" \t "));
  EXPECT_STREQ(s.fileName, "/data/BG1.SPE");
  EXPECT_TRUE(s.SetFileName("/data/BG2.SPE"));
  EXPECT_STREQ(s.fileName, "/data/BG2.SPE");
}

TEST(SpectrumMembers, AllocateStorageFollowsTheChannelCountAndTheForm) {
  TSpectrum s(nullptr);
  struct Case {
    int32_t nChannels;
    uint16_t flags;
    int32_t capacity;
  } cases[] = {{0, 0, 100},     {-5, 0, 100},         {1, 0, 1},
               {4096, 0, 4096}, {0, HF_RECORDS, 100}, {7, HF_RECORDS, 7}};
  for (const Case& c : cases) {
    s.header.nChannels = c.nChannels;
    s.header.flags = c.flags;
    // One object serves all rows, so a call must also drop the block of the other form, as when
    // {4096, 0} is followed by {0, HF_RECORDS}.
    ASSERT_TRUE(s.AllocateStorage());
    EXPECT_EQ(s.capacity, c.capacity);
    bool records = c.flags & HF_RECORDS;
    EXPECT_EQ(s.records != nullptr, records);
    EXPECT_EQ(s.cells != nullptr, !records);
    const unsigned char* bytes = records ? reinterpret_cast<const unsigned char*>(s.records)
                                         : reinterpret_cast<const unsigned char*>(s.cells);
    // Bytes per record or cell: 7 records make 231 bytes, all expected zero.
    size_t size = static_cast<size_t>(c.capacity) * (records ? 33 : 5);
    size_t nonZero = 0;
    for (size_t i = 0; i < size; ++i) nonZero += bytes[i] != 0;
    EXPECT_EQ(nonZero, 0u);
  }
}

}  // namespace
