#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>

#include "spectrum/Spectrum.h"
#include "support/HookedTest.h"
#include "support/SpectrumFile.h"

namespace {

class SpectrumLoad : public HookedTest {
 protected:
  // Writes `bytes` to a file and loads it; checks that the cursor came back.
  TSpectrum* Load(const std::string& bytes, const std::string& name = "s.spe") {
    WriteWholeFile(dir / name, bytes);
    return LoadPath(dir / name);
  }
  TSpectrum* LoadPath(const std::string& path) {
    HCURSOR before = platform_hooks::CurrentCursor();
    loaded_.reset(new TSpectrum(path.c_str()));
    EXPECT_EQ(platform_hooks::CurrentCursor(), before) << "the cursor was not set back";
    EXPECT_TRUE(platform_hooks::TakeBoxes().empty()) << "loading shows no box";
    return loaded_.get();
  }
  static std::string HeaderOf(const TSpectrum& s) { return Bytes(s.header); }

  std::unique_ptr<TSpectrum> loaded_;
};

TEST_F(SpectrumLoad, HeaderAloneWithNoChannelsLoadsWithRoomForAHundred) {
  TSpectrum* s = Load(Bytes(GoodHeader(0)));
  EXPECT_EQ(s->status, ST_OK);
  EXPECT_TRUE(s->IsValid());
  EXPECT_EQ(+s->header.nChannels, 0);
  EXPECT_EQ(s->capacity, 100);
  EXPECT_NE(s->cells, nullptr);
  EXPECT_EQ(s->records, nullptr);
  EXPECT_STREQ(s->fileName, (dir / "s.spe").c_str());
  EXPECT_STREQ(s->displayName, "");
}

TEST_F(SpectrumLoad, ChannelsAndTheirAttrBytesLoadAsStored) {
  std::string bytes = PlainFile(GoodHeader(), {1.5f, -2.0f, 3e6f});
  bytes[HEADER_SIZE + 4] = 7;  // attr of channel 0
  bytes += "trailing bytes are never read";
  TSpectrum* s = Load(bytes);
  ASSERT_EQ(s->status, ST_OK);
  EXPECT_EQ(s->capacity, 3);
  EXPECT_EQ(s->cells[0].attr, 7);
  struct Case {
    int32_t index;
    float value;
  } cases[] = {{-1, 0.0f}, {0, 1.5f}, {1, -2.0f}, {2, 3e6f}, {3, 0.0f}, {INT32_MIN, 0.0f}, {INT32_MAX, 0.0f}};
  for (const Case& c : cases) EXPECT_EQ(s->GetValue(c.index), c.value) << "index " << c.index;
}

TEST_F(SpectrumLoad, ShortHeaderKeepsTheBytesThatArrivedAndZerosAfterThem) {
  std::string bytes = Bytes(GoodHeader(0)).substr(0, 100);
  bytes[10] = 'x';
  TSpectrum* s = Load(bytes);
  EXPECT_EQ(s->status, ST_BAD_FORMAT);
  EXPECT_EQ(HeaderOf(*s), bytes + std::string(HEADER_SIZE - 100, '\0'));
  EXPECT_EQ(s->cells, nullptr);
}

TEST_F(SpectrumLoad, StatusesAndTheHeaderLeftAfterEachFailure) {
  TSpectrumHeader swapped = GoodHeader(1);
  swapped.signature = 0xCDAB;  // the two bytes in the other order
  TSpectrumHeader refused = GoodHeader(5);
  refused.flags = HF_REFUSE;
  refused.calA1 = 0.0f;
  TSpectrumHeader negative = GoodHeader(-1);
  TSpectrumHeader badCal = GoodHeader();
  badCal.calA1 = 0.0f;

  struct Case {
    const char* what;
    std::string bytes;
    int32_t status;
    bool storage;
  } cases[] = {
      {"swapped signature", PlainFile(swapped, {1.0f}), ST_BAD_FORMAT, false},
      {"refused, even with a short block and no calibration", Bytes(refused), ST_REFUSED, false},
      {"negative channel count", Bytes(negative), ST_REFUSED, false},
      // Found out from the file's size before anything is allocated.
      {"block one byte short", PlainFile(GoodHeader(), {1, 2, 3}).substr(0, HEADER_SIZE + 14), ST_BAD_FORMAT,
       false},
      {"bad calibration", PlainFile(badCal, {1, 2}), ST_BAD_CALIBRATION, true},
  };
  for (const Case& c : cases) {
    TSpectrum* s = Load(c.bytes);
    EXPECT_EQ(s->status, c.status) << c.what;
    EXPECT_EQ(HeaderOf(*s), c.bytes.substr(0, HEADER_SIZE)) << c.what;
    EXPECT_EQ(s->cells != nullptr, c.storage) << c.what;
    EXPECT_FALSE(s->IsValid()) << c.what;
    EXPECT_EQ(s->GetValue(0), 0.0f) << c.what;
  }
}

TEST_F(SpectrumLoad, MissingFileGivesNotOpenedAndAnAllZeroHeader) {
  TSpectrum* s = LoadPath(dir / "missing.spe");
  EXPECT_EQ(s->status, ST_NOT_OPENED);
  EXPECT_EQ(HeaderOf(*s), std::string(HEADER_SIZE, '\0'));
  EXPECT_EQ(+s->header.param1, 0.0f);
  EXPECT_STREQ(s->fileName, (dir / "missing.spe").c_str());
}

// The limit on the channel block is 2^32 - 1 less the header: 858992844
// cells or 130150431 records (exactly 4294964223 bytes). Counts within it that the file cannot hold
// are found out from the file's size, before anything is allocated.
TEST_F(SpectrumLoad, ChannelCountsBeyondTheLimitAreRefusedAndThoseTheFileCannotHoldAreBadFormat) {
  struct Case {
    int32_t nChannels;
    uint16_t flags;
    int32_t status;
  } cases[] = {
      {858992844, 0, ST_BAD_FORMAT},       {858992845, 0, ST_REFUSED},
      {INT32_MAX, 0, ST_REFUSED},          {130150431, HF_RECORDS, ST_BAD_FORMAT},
      {130150432, HF_RECORDS, ST_REFUSED}, {INT32_MAX, HF_RECORDS, ST_REFUSED},
      {1 << 30, HF_RECORDS, ST_REFUSED},   {100000000, 0, ST_BAD_FORMAT},
  };
  for (const Case& c : cases) {
    TSpectrumHeader header = GoodHeader(c.nChannels);
    header.flags = c.flags;
    TSpectrum* s = Load(Bytes(header) + std::string(64, '\0'));
    EXPECT_EQ(s->status, c.status) << c.nChannels;
    EXPECT_EQ(s->cells, nullptr) << c.nChannels;
    EXPECT_EQ(s->records, nullptr) << c.nChannels;
    EXPECT_EQ(+s->header.nChannels, c.nChannels);
  }
}

TEST_F(SpectrumLoad, RecordsFormLoadsItsRecordsAndGivesNoChannelContents) {
  TSpectrumHeader header = GoodHeader(2);
  header.flags = HF_RECORDS | 0x0001;
  std::string bytes = Bytes(header);
  for (int i = 0; i < 2 * 33; ++i) bytes += static_cast<char>(i + 1);
  TSpectrum* s = Load(bytes);
  ASSERT_EQ(s->status, ST_OK);
  EXPECT_EQ(s->cells, nullptr);
  ASSERT_NE(s->records, nullptr);
  EXPECT_EQ(0, memcmp(s->records, bytes.data() + HEADER_SIZE, 66));
  EXPECT_EQ(s->GetValue(0), 0.0f);
  EXPECT_EQ(s->GetValue(1), 0.0f);
}

TEST_F(SpectrumLoad, CalibrationMustBeAtLeastTenToTheMinusTwenty) {
  float nearest = 1e-20f;  // the f32 nearest to 1e-20 lies just below it
  ASSERT_LT(static_cast<double>(nearest), 1e-20);
  struct Case {
    float calA1;
    int32_t status;
  } cases[] = {
      {0.0f, ST_BAD_CALIBRATION},
      {-1.0f, ST_BAD_CALIBRATION},
      {std::numeric_limits<float>::quiet_NaN(), ST_BAD_CALIBRATION},
      {nearest, ST_BAD_CALIBRATION},
      {std::nextafter(nearest, 1.0f), ST_OK},
      {std::numeric_limits<float>::infinity(), ST_OK},
  };
  for (const Case& c : cases) {
    TSpectrumHeader header = GoodHeader();
    header.calA1 = c.calA1;
    EXPECT_EQ(Load(PlainFile(header, {1.0f}))->status, c.status) << c.calA1;
  }
}

TEST_F(SpectrumLoad, TextsAreUpperCasedWithinTheirFieldsOnlyAfterAGoodLoad) {
  TSpectrumHeader header = GoodHeader();
  memcpy(header.text1, "bg\xB8 \xE0\xE1\0tail", 12);  // "bgё аб", then bytes after the NUL
  memset(header.text2, 'z', sizeof header.text2);     // no NUL before acqTime
  header.acqTime = 3.5e-290;                          // bytes that are lower-case letters
  std::string acqBytes(reinterpret_cast<const char*>(&header) + 145, 8);

  TSpectrum* s = Load(PlainFile(header, {1.0f}));
  ASSERT_EQ(s->status, ST_OK);
  EXPECT_EQ(std::string(s->header.text1, 12), std::string("BG\xA8 \xC0\xC1\0tail", 12));
  EXPECT_EQ(std::string(s->header.text2, sizeof s->header.text2), std::string(121, 'Z'));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&s->header) + 145, 8), acqBytes);

  memset(header.text1, 'q', sizeof header.text1);  // no NUL: text2 is its own field
  memcpy(header.text2, "x\0", 2);
  s = Load(PlainFile(header, {1.0f}));
  EXPECT_EQ(std::string(s->header.text1, 16), std::string(16, 'Q'));
  EXPECT_EQ(std::string(s->header.text2, 2), std::string("X\0", 2));
  EXPECT_EQ(s->header.text2[2], 'z');

  header.calA1 = 0.0f;
  s = Load(PlainFile(header, {1.0f}));
  EXPECT_EQ(s->status, ST_BAD_CALIBRATION);
  EXPECT_EQ(s->header.text1[0], 'q');
}

// A spectrum is read from the name it is saved under: the blanks around a
// path are no part of it. A file whose name really begins with blanks is
// not the one read.
TEST_F(SpectrumLoad, IsReadFromTheTrimmedNameItIsSavedUnder) {
  WriteWholeFile(dir / "a.spe", PlainFile(GoodHeader(), {1.0f}));
  WriteWholeFile(dir / "  b.spe", PlainFile(GoodHeader(), {2.0f}));
  WriteWholeFile(dir / "b.spe", PlainFile(GoodHeader(), {3.0f}));
  TSpectrum* s = LoadPath("  \t" + (dir / "a.spe") + " \t");
  EXPECT_EQ(s->status, ST_OK);
  EXPECT_STREQ(s->fileName, (dir / "a.spe").c_str());
  s = LoadPath(dir / "  b.spe");  // blanks inside the path stay
  EXPECT_EQ(s->GetValue(0), 2.0f);
  s = LoadPath(" " + (dir / "b.spe"));
  EXPECT_EQ(s->GetValue(0), 3.0f);
  EXPECT_STREQ(s->fileName, (dir / "b.spe").c_str());
  s = LoadPath(" \t ");
  EXPECT_EQ(s->status, ST_NOT_OPENED);
  EXPECT_EQ(s->fileName, nullptr);
  s = LoadPath("");
  EXPECT_EQ(s->status, ST_NOT_OPENED);
  EXPECT_EQ(s->fileName, nullptr);
}

TEST_F(SpectrumLoad, NullPathIsNotOpenedAndHasNoName) {
  HCURSOR before = platform_hooks::CurrentCursor();
  TSpectrum s(nullptr);
  EXPECT_EQ(s.status, ST_NOT_OPENED);
  EXPECT_EQ(s.fileName, nullptr);
  EXPECT_EQ(platform_hooks::CurrentCursor(), before);
}

// Each file call of a load failing in turn: the load ends with a status
// that is not valid (or, for the close, valid: its result does not count),
// and the cursor comes back.
// A system call that fails while a file loads gives the status of the step
// it broke: the open (the descriptor's and the file type's queries
// included), the header, the size, the channels. Reads the system cuts
// short are made good; a close that fails loses nothing that was read.
TEST_F(SpectrumLoad, FailingSystemCallsGiveTheirStatus) {
  using test_faults::SyscallFault;
  using test_faults::SyscallFaultKind;
  const SyscallFaultKind kError = SyscallFaultKind::Error, kPartial = SyscallFaultKind::PartialTransfer;
  struct Case {
    const char* call;
    unsigned nth;
    SyscallFaultKind kind;
    int32_t status;
  } cases[] = {
      {"open", 1, kError, ST_NOT_OPENED},  {"fstat", 1, kError, ST_NOT_OPENED},  // the handle's own
      {"fstat", 2, kError, ST_NOT_OPENED},                                       // the file type
      {"read", 1, kError, ST_BAD_FORMAT},  {"fstat", 3, kError, ST_BAD_FORMAT},  // the size
      {"read", 2, kError, ST_BAD_FORMAT},  {"read", 1, kPartial, ST_OK},
      {"read", 2, kPartial, ST_OK},        {"close", 1, kError, ST_OK},
  };
  std::string bytes = PlainFile(GoodHeader(), {1, 2, 3, 4});
  for (const Case& c : cases) {
    test_faults::ArmSyscallFault(SyscallFault{c.call, c.nth, EIO, c.kind});
    TSpectrum* s = Load(bytes);
    EXPECT_TRUE(test_faults::SyscallFaultFired()) << c.call << " " << c.nth;
    test_faults::DisarmSyscallFault();
    EXPECT_EQ(s->status, c.status) << c.call << " " << c.nth;
    if (c.status == ST_OK) {
      EXPECT_EQ(s->GetValue(3), 4.0f) << c.call << " " << c.nth;
    }
  }
}

}  // namespace
