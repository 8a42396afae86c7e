// Copying a spectrum, taking over a header, clearing and appending.
#include <gtest/gtest.h>
#include <cstring>

#include "spectrum/Spectrum.h"
#include "support/AllocationFaults.h"
#include "support/HookedTest.h"
#include "support/SpectrumFile.h"

namespace {

// Checks what editing does to a spectrum in memory: its header, its name, its channel storage and
// the capacity of that storage. The tests write a small file, load it into a TSpectrum, edit that
// object and compare the result with the file's known contents or with a snapshot taken before the
// edit. A spectrum keeps its channels in cells or in records, according to its header, and the
// other pointer is null. Storage faults are armed after loading, so that they strike the edit and
// not the load.
class SpectrumEdit : public HookedTest {
 protected:
  void TearDown() override {
    // An armed fault that no allocation has used up, as in AppendWithRoomLeftAllocatesNothing,
    // must not reach the next test, so it is cleared before the base class tears down.
    DisarmStorageAllocation();
    HookedTest::TearDown();
  }
  // A spectrum file of `count` numbered cells (value i + 0.5, attr i % 256).
  std::string Numbered(const std::string& name, int count) {
    std::string path = dir / name;
    WritePlainSpectrum(path, NumberedCells(count));
    return path;
  }
  // A spectrum file that loads with ST_BAD_CALIBRATION: storage, not valid.
  std::string BadCalibration(const std::string& name, int count) {
    std::string path = dir / name;
    TSpectrumHeader header = GoodHeader(count);
    // A zero calA1 gives ST_BAD_CALIBRATION, yet the channels are in memory after the load. That
    // makes an invalid spectrum with storage, on which an edit that forgot to check validity would
    // show.
    header.calA1 = 0.0f;
    WriteWholeFile(path, Bytes(header) + Bytes(NumberedCells(count)));
    return path;
  }
};

TEST_F(SpectrumEdit, CopyOfAPlainSpectrumHasItsHeaderValuesAndOwnNameButNoAttrBytesNorDisplayName) {
  std::string path = dir / "BG1.SPE";
  WritePlainSpectrum(path, {{1.5f, 7}, {-2.25f, 0xFF}, {1e30f, 1}});
  TSpectrum source(path.c_str());
  ASSERT_TRUE(source.IsValid());
  snprintf(source.displayName, sizeof source.displayName, "%s", "Фон");

  TSpectrum copy(source);
  EXPECT_TRUE(copy.IsValid());
  EXPECT_EQ(Bytes(copy.header), Bytes(source.header));
  ASSERT_NE(copy.fileName, nullptr);
  // The text must be equal but the address different: with one shared array, releasing or
  // replacing the name of one spectrum would affect the other.
  EXPECT_NE(copy.fileName, source.fileName);
  EXPECT_STREQ(copy.fileName, path.c_str());
  EXPECT_STREQ(copy.displayName, "");
  EXPECT_EQ(copy.capacity, 3);
  EXPECT_EQ(copy.records, nullptr);
  ASSERT_NE(copy.cells, nullptr);
  // channel | value   | attr
  // 0       | 1.5     | 0
  // 1       | -2.25   | 0
  // 2       | 1e30    | 0
  const TChannelCell expected[] = {{1.5f, 0}, {-2.25f, 0}, {1e30f, 0}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Packed(copy.cells[i].value), Packed(expected[i].value)) << i;
    EXPECT_EQ(copy.cells[i].attr, expected[i].attr) << i;
  }
  EXPECT_EQ(source.cells[1].attr, 0xFF);  // the source is not changed
}

TEST_F(SpectrumEdit, CopyOfARecordsSpectrumHasItsWordsAsStoredAndAttrZero) {
  std::string path = dir / "REC.SPE";
  TChannelRecord first = {{1, 2, 3, 4, 5, 6, 7, 8}, 9};
  // Read as floats, some of these words are NaNs and one is negative zero. Comparing them with
  // memcmp shows that they are copied bit for bit, which a comparison of floats could not.
  TChannelRecord second = {{0xFFFFFFFFu, 0x7FC00000u, 0, 0x80000000u, 10, 20, 30, 40}, 0x80};
  WriteRecordsSpectrum(path, {first, second});
  TSpectrum source(path.c_str());
  ASSERT_TRUE(source.IsValid());

  TSpectrum copy(source);
  EXPECT_TRUE(copy.IsValid());
  EXPECT_EQ(copy.cells, nullptr);
  EXPECT_EQ(copy.capacity, 2);
  ASSERT_NE(copy.records, nullptr);
  EXPECT_EQ(0, memcmp(copy.records[0].words, first.words, sizeof first.words));
  EXPECT_EQ(0, memcmp(copy.records[1].words, second.words, sizeof second.words));
  EXPECT_EQ(copy.records[0].attr, 0);
  EXPECT_EQ(copy.records[1].attr, 0);
}

// No channels does not mean no storage: the copy gets room for 100 cells, the same first step that
// Clear gives, and not a capacity of 0.
TEST_F(SpectrumEdit, CopyOfASpectrumWithoutChannelsHasTheFirstStorageOf100) {
  TSpectrum source(Numbered("EMPTY.SPE", 0).c_str());
  ASSERT_TRUE(source.IsValid());
  TSpectrum copy(source);
  EXPECT_TRUE(copy.IsValid());
  EXPECT_EQ(Packed(copy.header.nChannels), 0);
  EXPECT_EQ(copy.capacity, 100);
  EXPECT_NE(copy.cells, nullptr);
}

TEST_F(SpectrumEdit, CopyOfAnInvalidSpectrumIsInvalidWithNoNameAndNoStorage) {
  std::string refused = dir / "REFUSED.SPE";
  WriteWholeFile(refused, Bytes(GoodHeader(2, HF_REFUSE)) + Bytes(NumberedCells(2)));
  struct Row {
    const char* what;
    std::string path;
    int32_t sourceStatus;
  } rows[] = {
      {"missing file", dir / "MISSING.SPE", ST_NOT_OPENED},
      {"refused", refused, ST_REFUSED},
      {"bad calibration, with storage", BadCalibration("BADCAL.SPE", 3), ST_BAD_CALIBRATION},
  };
  for (const Row& row : rows) {
    TSpectrum source(row.path.c_str());
    ASSERT_EQ(source.status, row.sourceStatus) << row.what;
    // The source has to have a name here, or the null name of the copy further down would prove
    // nothing.
    ASSERT_NE(source.fileName, nullptr) << row.what;
    TSpectrum copy(source);
    EXPECT_FALSE(copy.IsValid()) << row.what;
    // The copy does not inherit the reason: whether the source was missing, refused or badly
    // calibrated, its status is ST_NOT_OPENED. The third row also shows that existing storage is
    // not copied from an invalid source.
    EXPECT_EQ(copy.status, ST_NOT_OPENED) << row.what;
    EXPECT_EQ(copy.fileName, nullptr) << row.what;
    EXPECT_EQ(copy.cells, nullptr) << row.what;
    EXPECT_EQ(copy.records, nullptr) << row.what;
    EXPECT_EQ(copy.capacity, 0) << row.what;
  }
}

TEST_F(SpectrumEdit, CopyHeaderTakesOverAValidHeaderWithFreshStorageAndKeepsTheName) {
  std::string plainPath = Numbered("BG1.SPE", 3);
  std::string recordsPath = dir / "REC.SPE";
  WriteRecordsSpectrum(recordsPath, {{{1, 2, 3, 4, 5, 6, 7, 8}, 9}, {{8, 7, 6, 5, 4, 3, 2, 1}, 1}});
  TSpectrum target(plainPath.c_str());
  TSpectrum source(recordsPath.c_str());
  ASSERT_TRUE(target.IsValid());
  ASSERT_TRUE(source.IsValid());
  // Changed only in memory, after loading, so the header comparison below also shows that the
  // header comes from the source object and not from its file.
  source.header.acqTime = 1234.5;

  target.CopyHeader(&source);
  EXPECT_TRUE(target.IsValid());
  EXPECT_EQ(Bytes(target.header), Bytes(source.header));
  EXPECT_STREQ(target.fileName, plainPath.c_str());
  // The form follows the header taken over: the target had three cells and now has two records and
  // no cells.
  EXPECT_EQ(target.cells, nullptr);
  EXPECT_EQ(target.capacity, 2);
  ASSERT_NE(target.records, nullptr);
  // The source's records hold nonzero words, so all-zero records in the target show that only the
  // header is taken over and the channel data is not.
  const TChannelRecord zero = {};
  EXPECT_EQ(0, memcmp(&target.records[0], &zero, sizeof zero));
  EXPECT_EQ(0, memcmp(&target.records[1], &zero, sizeof zero));
}

TEST_F(SpectrumEdit, CopyHeaderIgnoresANullOrInvalidSource) {
  TSpectrum target(Numbered("BG1.SPE", 3).c_str());
  // Five channels against the target's three: if the invalid header were taken over, both the
  // capacity and the header bytes would differ.
  TSpectrum invalid(BadCalibration("BADCAL.SPE", 5).c_str());
  ASSERT_TRUE(target.IsValid());
  std::string headerBefore = Bytes(target.header);
  TChannelCell* cellsBefore = target.cells;

  target.CopyHeader(nullptr);
  target.CopyHeader(&invalid);
  EXPECT_TRUE(target.IsValid());
  EXPECT_EQ(Bytes(target.header), headerBefore);
  EXPECT_EQ(target.cells, cellsBefore);
  EXPECT_EQ(target.capacity, 3);
  EXPECT_EQ(target.GetValue(2), 2.5f);
}

TEST_F(SpectrumEdit, ClearLeavesNoChannelsACapacityOf100AndEveryOtherHeaderField) {
  std::string path = dir / "BG1.SPE";
  // With 500 channels loaded, the capacity of 100 after Clear can only come from new storage;
  // setting the channel count to zero alone would leave it at 500.
  TSpectrumHeader header = GoodHeader(500);
  snprintf(header.text1, sizeof header.text1, "%s", "FON");
  header.param1 = 3.0f;
  header.calA0 = -7.5f;
  WriteWholeFile(path, Bytes(header) + Bytes(NumberedCells(500)));
  TSpectrum spectrum(path.c_str());
  ASSERT_TRUE(spectrum.IsValid());

  spectrum.Clear();
  // Only the channel count may differ, so the whole header is compared by its bytes. A field that
  // Clear reset by mistake would show even if it is not named here.
  TSpectrumHeader expected = header;
  expected.nChannels = 0;
  EXPECT_EQ(Bytes(spectrum.header), Bytes(expected));
  EXPECT_TRUE(spectrum.IsValid());
  EXPECT_EQ(spectrum.capacity, 100);
  ASSERT_NE(spectrum.cells, nullptr);
  const TChannelCell zero = {};
  for (int i = 0; i < 100; ++i) ASSERT_EQ(0, memcmp(&spectrum.cells[i], &zero, sizeof zero)) << i;
  EXPECT_EQ(spectrum.GetValue(0), 0.0f);
}

TEST_F(SpectrumEdit, ClearEmptiesARecordsSpectrumInItsOwnForm) {
  std::string path = dir / "REC.SPE";
  WriteRecordsSpectrum(path, {{{1, 2, 3, 4, 5, 6, 7, 8}, 9}});
  TSpectrum spectrum(path.c_str());
  ASSERT_TRUE(spectrum.IsValid());
  spectrum.Clear();
  EXPECT_EQ(Packed(spectrum.header.nChannels), 0);
  // The flag has to survive, since it tells which form the storage has. Without it, a header for
  // cells would stand beside storage for records.
  EXPECT_EQ(Packed(spectrum.header.flags), HF_RECORDS);
  EXPECT_EQ(spectrum.capacity, 100);
  EXPECT_NE(spectrum.records, nullptr);
  EXPECT_EQ(spectrum.cells, nullptr);
}

TEST_F(SpectrumEdit, ClearAndAppendLeaveAnInvalidSpectrumAsItWas) {
  TSpectrum spectrum(BadCalibration("BADCAL.SPE", 3).c_str());
  ASSERT_EQ(spectrum.status, ST_BAD_CALIBRATION);
  // The pointer is kept to show that Clear does not replace the storage, which equal contents
  // alone would not prove.
  TChannelCell* cellsBefore = spectrum.cells;
  spectrum.Clear();
  EXPECT_FALSE(spectrum.Append(1.0f));
  EXPECT_EQ(spectrum.status, ST_BAD_CALIBRATION);
  EXPECT_EQ(Packed(spectrum.header.nChannels), 3);
  EXPECT_EQ(spectrum.capacity, 3);
  EXPECT_EQ(spectrum.cells, cellsBefore);
  EXPECT_EQ(Packed(spectrum.cells[2].value), 2.5f);
}

TEST_F(SpectrumEdit, AppendIsRefusedForTheRecordsForm) {
  std::string path = dir / "REC.SPE";
  WriteRecordsSpectrum(path, {{{1, 2, 3, 4, 5, 6, 7, 8}, 9}});
  TSpectrum spectrum(path.c_str());
  ASSERT_TRUE(spectrum.IsValid());
  // The single record fills the capacity of 1, so an Append that did not check the form would have
  // to grow the storage, and the pointer or the capacity would show it.
  TChannelRecord* recordsBefore = spectrum.records;
  EXPECT_FALSE(spectrum.Append(1.0f));
  EXPECT_EQ(Packed(spectrum.header.nChannels), 1);
  EXPECT_EQ(spectrum.capacity, 1);
  EXPECT_EQ(spectrum.records, recordsBefore);
  EXPECT_EQ(spectrum.cells, nullptr);
}

// Capacity grows by 100 cells when it is used up, never by doubling. The
// cells already there keep all five bytes; appended cells have attr 0.
TEST_F(SpectrumEdit, AppendGrowsTheStorageBy100WhenItIsUsedUp) {
  struct Row {
    int loaded;     // channels in the file
    bool cleared;   // Clear before appending
    int appends;    // values 1000, 1001, ... appended
    int capacity;   // afterwards
    int nChannels;  // afterwards
  } rows[] = {
      {0, false, 1, 100, 1},         // a file without channels: capacity 100
      {500, true, 100, 100, 100},    // cleared: 100 fit the first storage
      {500, true, 101, 200, 101},    // the 101st grows it to 200
      {1000, false, 1, 1100, 1001},  // loaded storage is exactly full
      {150, false, 100, 250, 250},   // 150 -> 250 at the first, room for 99 more
      {150, false, 101, 350, 251},   // and 350 at the 101st
  };
  int k = 0;
  for (const Row& row : rows) {
    std::string path = Numbered("ROW" + std::to_string(k++) + ".SPE", row.loaded);
    TSpectrum spectrum(path.c_str());
    ASSERT_TRUE(spectrum.IsValid());
    if (row.cleared) spectrum.Clear();
    // Read after the optional Clear: 0 for a cleared spectrum, otherwise the number of channels
    // loaded. It is also the index at which the first appended value lands.
    int kept = spectrum.header.nChannels;
    for (int i = 0; i < row.appends; ++i) ASSERT_TRUE(spectrum.Append(1000.0f + i)) << row.loaded << " " << i;
    EXPECT_EQ(spectrum.capacity, row.capacity) << "row " << k - 1;
    EXPECT_EQ(Packed(spectrum.header.nChannels), row.nChannels) << "row " << k - 1;
    for (int i = 0; i < kept; ++i) {
      ASSERT_EQ(Packed(spectrum.cells[i].value), i + 0.5f) << i;
      // The attr byte wraps at 256, so channel 300 has 44. Growing has to carry this byte over
      // along with the value.
      ASSERT_EQ(spectrum.cells[i].attr, i % 256) << i;
    }
    for (int i = 0; i < row.appends; ++i) {
      // Exact comparison is sound here, because whole numbers of this size, like the i + 0.5 of
      // the loaded cells, have exact float forms.
      ASSERT_EQ(spectrum.GetValue(kept + i), 1000.0f + i) << i;
      ASSERT_EQ(spectrum.cells[kept + i].attr, 0) << i;
    }
  }
}

TEST_F(SpectrumEdit, AppendStopsAt65535Channels) {
  struct Row {
    int loaded;
    bool appended;
    int nChannels;  // afterwards
    int capacity;   // afterwards
  } rows[] = {
      {65534, true, 65535, 65634},
      {65535, false, 65535, 65535},
      {70000, false, 70000, 70000},  // loaded beyond the limit: not extended
  };
  // The limit applies to the channels and not to the capacity: 65534 loaded cells are full, so one
  // Append grows them by the usual 100 to 65634, although only 65535 channels may ever be used. At
  // 65535 or above, Append refuses before it grows anything.
  for (const Row& row : rows) {
    TSpectrum spectrum(Numbered("BIG.SPE", row.loaded).c_str());
    ASSERT_TRUE(spectrum.IsValid());
    EXPECT_EQ(spectrum.Append(-3.0f), row.appended) << row.loaded;
    EXPECT_EQ(Packed(spectrum.header.nChannels), row.nChannels) << row.loaded;
    EXPECT_EQ(spectrum.capacity, row.capacity) << row.loaded;
  }

  TSpectrum full(Numbered("FULL.SPE", 65534).c_str());
  ASSERT_TRUE(full.Append(-3.0f));
  TChannelCell* cellsBefore = full.cells;
  // There are 65634 cells for 65535 channels, so room is left and the refusal comes from the
  // channel limit alone.
  EXPECT_FALSE(full.Append(4.0f));
  EXPECT_EQ(Packed(full.header.nChannels), 65535);
  EXPECT_EQ(full.capacity, 65634);
  EXPECT_EQ(full.cells, cellsBefore);
  EXPECT_EQ(full.GetValue(65534), -3.0f);
  // Index 65535 lies past the last channel but inside the capacity of 65634, so the cell can be
  // read directly. It is still zero, so the refused 4.0 was not stored before the check.
  EXPECT_EQ(Packed(full.cells[65535].value), 0.0f);  // nothing written past the last channel
}

TEST_F(SpectrumEdit, AppendThatCannotGrowItsStorageChangesNothing) {
  // Loaded storage is exactly full, so with 100 channels the very next Append has to allocate.
  TSpectrum spectrum(Numbered("BG1.SPE", 100).c_str());
  ASSERT_TRUE(spectrum.IsValid());
  TChannelCell* cellsBefore = spectrum.cells;

  FailNextStorageAllocation();
  EXPECT_FALSE(spectrum.Append(7.0f));
  EXPECT_TRUE(StorageAllocationFailed());
  EXPECT_EQ(Packed(spectrum.header.nChannels), 100);
  EXPECT_EQ(spectrum.capacity, 100);
  // The old cells must stay in place until the new ones have been obtained. Releasing them first
  // would lose the 100 channels when the allocation fails.
  EXPECT_EQ(spectrum.cells, cellsBefore);
  EXPECT_EQ(spectrum.GetValue(99), 99.5f);
  EXPECT_EQ(spectrum.cells[99].attr, 99);

  EXPECT_TRUE(spectrum.Append(7.0f));  // memory again: it grows as usual
  EXPECT_EQ(spectrum.capacity, 200);
  EXPECT_EQ(spectrum.GetValue(100), 7.0f);
}

TEST_F(SpectrumEdit, AppendWithRoomLeftAllocatesNothing) {
  TSpectrum spectrum(Numbered("EMPTY.SPE", 0).c_str());
  ASSERT_TRUE(spectrum.IsValid());
  // The fault serves as a detector: with 0 channels in a capacity of 100, an Append that allocated
  // anyway would use it up and be reported by StorageAllocationFailed.
  FailNextStorageAllocation();
  EXPECT_TRUE(spectrum.Append(7.0f));
  EXPECT_FALSE(StorageAllocationFailed());
  EXPECT_EQ(spectrum.GetValue(0), 7.0f);
}

// Without storage for the copy's channels the copy is not valid, and so
// nothing reads or writes channels that do not exist.
TEST_F(SpectrumEdit, CopyWithoutMemoryForItsChannelsIsNotValid) {
  TSpectrum source(Numbered("BG1.SPE", 10).c_str());
  ASSERT_TRUE(source.IsValid());
  FailNextStorageAllocation();
  TSpectrum copy(source);
  EXPECT_TRUE(StorageAllocationFailed());
  EXPECT_FALSE(copy.IsValid());
  EXPECT_EQ(copy.cells, nullptr);
  EXPECT_EQ(copy.capacity, 0);
  // The name is absent as well, so a copy that failed for lack of memory looks the same as a copy
  // of an invalid spectrum.
  EXPECT_EQ(copy.fileName, nullptr);
  EXPECT_EQ(copy.GetValue(0), 0.0f);
  EXPECT_FALSE(copy.Append(1.0f));
}

// A Clear without memory leaves a valid spectrum with no channels and no
// storage; the next Append allocates the first 100 cells.
TEST_F(SpectrumEdit, ClearWithoutMemoryLeavesAValidEmptySpectrum) {
  TSpectrum spectrum(Numbered("BG1.SPE", 10).c_str());
  ASSERT_TRUE(spectrum.IsValid());
  FailNextStorageAllocation();
  spectrum.Clear();
  EXPECT_TRUE(StorageAllocationFailed());
  EXPECT_TRUE(spectrum.IsValid());
  EXPECT_EQ(Packed(spectrum.header.nChannels), 0);
  // The old ten cells are gone although no new ones could be had. Clear gives up its storage in
  // this case, unlike Append and ClearWithRoom, which keep theirs when an allocation fails.
  EXPECT_EQ(spectrum.capacity, 0);
  EXPECT_EQ(spectrum.cells, nullptr);

  EXPECT_TRUE(spectrum.Append(2.5f));
  EXPECT_EQ(spectrum.capacity, 100);
  EXPECT_EQ(spectrum.GetValue(0), 2.5f);
}

// Room made at once for the channels to come: the capacity that Append
// would have grown to for them, no channels, the rest of the header kept.
// FitStorage then gives back what was not used and zeroes the cells past
// the channels.
TEST_F(SpectrumEdit, ClearWithRoomMakesTheCapacityAppendWouldGrowToAndFitStorageGivesBackTheRest) {
  struct Row {
    int channels;  // room asked for
    int room;      // capacity afterwards
    int appends;   // values appended then
    int fitted;    // capacity after FitStorage
  } rows[] = {
      {0, 100, 0, 100},       {100, 100, 100, 100},         {101, 200, 101, 200}, {1000, 1000, 150, 200},
      {65535, 65600, 1, 100}, {70000, 65600, 65535, 65600}, {-5, 100, 250, 300},  // less room than needed:
                                                                                  // Append grows it as usual
  };
  // Room is rounded up to whole hundreds, at least 100, and requests beyond 65535 channels count
  // as 65535: 101 gives 200, and 70000 gives 65600. FitStorage rounds the channels in use the same
  // way, so 150 values in a room of 1000 leave 200. For -5 the room is 100, and 250 values grow it
  // to 200 and then 300.
  for (const Row& row : rows) {
    TSpectrum spectrum(Numbered("BG1.SPE", 500).c_str());
    ASSERT_TRUE(spectrum.IsValid());
    // Taken before the call, because ClearWithRoom sets the channel count in the spectrum's own
    // header to zero.
    TSpectrumHeader expected = spectrum.header;
    expected.nChannels = 0;
    ASSERT_TRUE(spectrum.ClearWithRoom(row.channels)) << row.channels;
    EXPECT_EQ(Bytes(spectrum.header), Bytes(expected)) << row.channels;
    ASSERT_EQ(spectrum.capacity, row.room) << row.channels;
    // Whatever the room held before, as the allocator may give it.
    memset(spectrum.cells, 0x5A, static_cast<size_t>(row.room) * sizeof(TChannelCell));

    for (int i = 0; i < row.appends; ++i) ASSERT_TRUE(spectrum.Append(1000.0f + i)) << i;
    spectrum.FitStorage();
    EXPECT_EQ(spectrum.capacity, row.fitted) << row.channels;
    for (int i = 0; i < row.appends; ++i) ASSERT_EQ(spectrum.GetValue(i), 1000.0f + i) << i;
    const TChannelCell zero = {};
    // The cells past the last channel still held the 0x5A filling before FitStorage, so zeros here
    // are its work. Where the values fill the capacity exactly, as with 100 in 100, this loop has
    // nothing to check.
    for (int i = row.appends; i < row.fitted; ++i)
      ASSERT_EQ(0, memcmp(&spectrum.cells[i], &zero, sizeof zero)) << i;
  }
}

TEST_F(SpectrumEdit, ClearWithRoomChangesNothingWithoutMemoryOrForASpectrumItCannotExtend) {
  TSpectrum plain(Numbered("BG1.SPE", 10).c_str());
  TSpectrum invalid(BadCalibration("BADCAL.SPE", 10).c_str());
  std::string path = dir / "REC.SPE";
  WriteRecordsSpectrum(path, {{{1, 2, 3, 4, 5, 6, 7, 8}, 9}});
  TSpectrum records(path.c_str());
  // Every case has the next allocation fail; only the first gets as far.
  struct Case {
    const char* what;
    TSpectrum* spectrum;
    bool allocates;
  } cases[] = {
      {"no memory", &plain, true}, {"not valid", &invalid, false}, {"records form", &records, false}};
  for (const Case& c : cases) {
    const std::string header = Bytes(c.spectrum->header);
    TChannelCell* cells = c.spectrum->cells;
    TChannelRecord* recordsBefore = c.spectrum->records;
    const int32_t capacity = c.spectrum->capacity;
    FailNextStorageAllocation();
    EXPECT_FALSE(c.spectrum->ClearWithRoom(1000)) << c.what;
    // The flag tells the refusals apart: without memory the allocation is tried and fails, while
    // an invalid spectrum or one in records form is turned away before anything is allocated.
    EXPECT_EQ(StorageAllocationFailed(), c.allocates) << c.what;
    EXPECT_EQ(Bytes(c.spectrum->header), header) << c.what;
    EXPECT_EQ(c.spectrum->cells, cells) << c.what;
    EXPECT_EQ(c.spectrum->records, recordsBefore) << c.what;
    EXPECT_EQ(c.spectrum->capacity, capacity) << c.what;
    // In the last two cases nothing has used up the fault, so it would otherwise stay armed after
    // the call it was meant for.
    DisarmStorageAllocation();
  }
}

// The storage moves from one spectrum to the other, not its copy; the
// headers stay where they were.
TEST_F(SpectrumEdit, TakeStorageMovesTheChannelsAndLeavesTheSourceWithout) {
  TSpectrum source(Numbered("BG1.SPE", 10).c_str());
  TSpectrum taker(Numbered("BG2.SPE", 3).c_str());
  ASSERT_TRUE(source.IsValid() && taker.IsValid());
  TChannelCell* cells = source.cells;
  taker.TakeStorage(&source);
  // Both files hold the same numbered values, so reading channels could not tell moved storage
  // from the taker's own. The address can.
  EXPECT_EQ(taker.cells, cells);
  EXPECT_EQ(taker.capacity, 10);
  // The taker now has ten cells but still counts three channels, since the count belongs to the
  // header. A caller that wants all ten has to bring the header over separately.
  EXPECT_EQ(Packed(taker.header.nChannels), 3);
  EXPECT_EQ(taker.GetValue(2), 2.5f);
  EXPECT_EQ(source.cells, nullptr);
  EXPECT_EQ(source.capacity, 0);
  // The source still counts ten channels while it has no cells. Code that reads channels therefore
  // has to check the storage as well as the count, as GetValue does in returning 0.
  EXPECT_EQ(Packed(source.header.nChannels), 10);
  EXPECT_EQ(source.GetValue(0), 0.0f);  // no storage: nothing is read
}

}  // namespace
