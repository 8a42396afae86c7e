// Writing a spectrum back to its file, the previous file kept as ".BAK".
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <csignal>
#include <cstdio>
#include <filesystem>

#include "spectrum/Spectrum.h"
#include "support/Descriptors.h"
#include "support/HookedTest.h"
#include "support/SpectrumFile.h"

namespace {

namespace fs = std::filesystem;
using platform_hooks::ArmFault;
using platform_hooks::CurrentCursor;
using platform_hooks::FaultKind;
using platform_hooks::FileCall;
using platform_hooks::TakeBoxes;

// Limits the size of the files this process writes, as a full disk does,
// while it lives.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }

 private:
  rlimit saved_;
};

class Save : public HookedTest {
 protected:
  // Clears `spectrum` and appends 4.0, -1.0 and 0.25; returns the bytes its
  // file should then hold.
  static std::string Rebuild(TSpectrum& spectrum) {
    spectrum.Clear();
    spectrum.Append(4.0f);
    spectrum.Append(-1.0f);
    spectrum.Append(0.25f);
    return Bytes(spectrum.header) + Bytes(std::vector<TChannelCell>{{4.0f, 0}, {-1.0f, 0}, {0.25f, 0}});
  }
};

TEST_F(Save, RebuiltSpectrumIsWrittenAsHeaderAndCellsThePreviousFileKeptAsBak) {
  std::string path = dir / "BG1.SPE", backup = dir / "BG1.BAK";
  std::string previous = WritePlainSpectrum(path, {{1.5f, 7}, {2.5f, 9}});
  TSpectrum spectrum(path.c_str());
  ASSERT_TRUE(spectrum.IsValid());
  std::string expected = Rebuild(spectrum);

  EXPECT_TRUE(spectrum.Save());
  EXPECT_EQ(expected.size(), 3072u + 3 * 5);
  EXPECT_EQ(ReadWholeFile(path), expected);
  EXPECT_EQ(ReadWholeFile(backup), previous);
  EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(Save, SpectrumWithoutChannelsIsExactlyItsHeader) {
  std::string path = dir / "BG1.SPE";
  std::string previous = WritePlainSpectrum(path, NumberedCells(4));
  TSpectrum spectrum(path.c_str());
  ASSERT_TRUE(spectrum.IsValid());
  spectrum.Clear();

  EXPECT_TRUE(spectrum.Save());
  std::string written = ReadWholeFile(path);
  EXPECT_EQ(written.size(), 3072u);
  EXPECT_EQ(written, Bytes(spectrum.header));
  EXPECT_EQ(ReadWholeFile(dir / "BG1.BAK"), previous);
}

// Loaded and saved unchanged, a file is written back byte for byte: the
// attr bytes of the plain form and the records of the records form as
// stored.
TEST_F(Save, UnchangedSpectrumIsWrittenBackByteForByte) {
  std::string plain = dir / "PLAIN.SPE", records = dir / "REC.SPE";
  std::string plainBytes = WritePlainSpectrum(plain, {{1.5f, 7}, {-2.0f, 0xFF}, {0.0f, 0x10}});
  std::string recordsBytes = WriteRecordsSpectrum(
      records, {{{1, 2, 3, 4, 5, 6, 7, 8}, 9}, {{0xFFFFFFFFu, 0, 0, 0, 0, 0, 0, 0x80000000u}, 0xAA}});
  EXPECT_EQ(plainBytes.size(), 3072u + 3 * 5);
  EXPECT_EQ(recordsBytes.size(), 3072u + 2 * 33);
  for (const std::string& path : {plain, records}) {
    std::string before = ReadWholeFile(path);
    TSpectrum spectrum(path.c_str());
    ASSERT_TRUE(spectrum.IsValid()) << path;
    EXPECT_TRUE(spectrum.Save()) << path;
    EXPECT_EQ(ReadWholeFile(path), before) << path;
    EXPECT_EQ(ReadWholeFile(path.substr(0, path.size() - 4) + ".BAK"), before) << path;
  }
}

TEST_F(Save, RefusedWithoutTouchingAFileWhenNotValidOrWithoutAName) {
  std::string badPath = dir / "BAD.SPE", namelessPath = dir / "NONAME.SPE";
  TSpectrumHeader header = GoodHeader(2);
  header.calA1 = 0.0f;
  std::string bad = Bytes(header) + Bytes(NumberedCells(2));
  WriteWholeFile(badPath, bad);
  std::string nameless = WritePlainSpectrum(namelessPath, NumberedCells(2));

  TSpectrum invalid(badPath.c_str());
  ASSERT_EQ(invalid.status, ST_BAD_CALIBRATION);
  TSpectrum withoutName(namelessPath.c_str());
  ASSERT_TRUE(withoutName.IsValid());
  delete[] withoutName.fileName;
  withoutName.fileName = nullptr;

  HCURSOR before = CurrentCursor();
  EXPECT_FALSE(invalid.Save());
  EXPECT_FALSE(withoutName.Save());
  EXPECT_EQ(CurrentCursor(), before);
  EXPECT_EQ(ReadWholeFile(badPath), bad);
  EXPECT_EQ(ReadWholeFile(namelessPath), nameless);
  EXPECT_FALSE(PathExists(dir / "BAD.BAK"));
  EXPECT_FALSE(PathExists(dir / "NONAME.BAK"));
}

TEST_F(Save, FileThatIsNotThereYetIsCreatedAndTheBackupNameLeftAlone) {
  std::string source = dir / "BG1.SPE", target = dir / "NEW.SPE", backup = dir / "NEW.BAK";
  WritePlainSpectrum(source, NumberedCells(2));
  WriteWholeFile(backup, "older");
  TSpectrum spectrum(source.c_str());
  ASSERT_TRUE(spectrum.SetFileName(target.c_str()));
  std::string expected = Rebuild(spectrum);

  EXPECT_TRUE(spectrum.Save());
  EXPECT_EQ(ReadWholeFile(target), expected);
  EXPECT_EQ(ReadWholeFile(backup), "older");
  EXPECT_FALSE(PathExists(dir / "BG1.BAK"));
}

// Each step of a save failing in turn. BG1.SPE holds the previous content
// and BG1.BAK an older, read-only backup. Whatever fails, the cursor is set
// back, no handle stays open, no box is shown, and the previous content is
// back at its own name with no partial file left, unless the step that
// failed leaves the file saved all the same.
const int kMissing = -1, kPrevious = -2, kNew = 3072 + 3 * 5;

struct SaveFault {
  const char* name;
  bool armed;
  FileCall call;
  unsigned nth;
  FaultKind kind;
  DWORD error;
  SaveStep failedStep;
  int backup;  // BG1.BAK afterwards: kPrevious or kMissing
};

void PrintTo(const SaveFault& fault, std::ostream* out) { *out << fault.name; }

class SaveStepFails : public Save, public ::testing::WithParamInterface<SaveFault> {};

TEST_P(SaveStepFails, ThePreviousContentStaysOrComesBackAndTheFileIsClosed) {
  const SaveFault& row = GetParam();
  std::string path = dir / "BG1.SPE", backup = dir / "BG1.BAK";
  std::string previous = WritePlainSpectrum(path, NumberedCells(4));
  WriteWholeFile(backup, "older");
  MakeReadOnly(backup);
  TSpectrum spectrum(path.c_str());
  ASSERT_TRUE(spectrum.IsValid());
  std::string fresh = Rebuild(spectrum);
  ASSERT_EQ(static_cast<int>(fresh.size()), kNew);

  HCURSOR before = CurrentCursor();
  int descriptors = OpenDescriptors();
  if (row.armed) ArmFault({row.call, row.nth, row.kind, row.error});
  TSaveOutcome outcome;
  bool saved = spectrum.Save(&outcome);
  EXPECT_EQ(platform_hooks::FaultFired(), row.armed);
  platform_hooks::DisarmFault();

  EXPECT_EQ(outcome.failedStep, row.failedStep);
  EXPECT_EQ(saved, row.failedStep == SaveStep::None);
  EXPECT_EQ(CurrentCursor(), before);
  EXPECT_EQ(OpenDescriptors(), descriptors);
  EXPECT_TRUE(TakeBoxes().empty());
  EXPECT_EQ(ReadWholeFile(path), saved ? fresh : previous);
  if (!saved) {
    EXPECT_TRUE(outcome.restored);
    EXPECT_EQ(outcome.error, row.kind == FaultKind::ShortTransfer ? ERROR_WRITE_FAULT : row.error);
  }
  if (row.backup == kMissing)
    EXPECT_FALSE(PathExists(backup));
  else
    EXPECT_EQ(ReadWholeFile(backup), previous);
}

INSTANTIATE_TEST_SUITE_P(
    EachStep, SaveStepFails,
    ::testing::Values(SaveFault{"NoFault", false, FileCall::Any, 0, FaultKind::Error, 0, SaveStep::None,
                                kPrevious},
                      // A query the system cannot answer counts as an existing file.
                      SaveFault{"QueryOfTheFile", true, FileCall::GetFileAttributes, 1, FaultKind::Error,
                                ERROR_ACCESS_DENIED, SaveStep::None, kPrevious},
                      // Unknown attributes count as read-only and system: cleared, deleted.
                      SaveFault{"AttributesOfTheOldBackup", true, FileCall::GetFileAttributes, 3,
                                FaultKind::Error, ERROR_ACCESS_DENIED, SaveStep::None, kPrevious},
                      // The old backup stays read-only; the move deletes it on its second try.
                      SaveFault{"ClearingItsReadOnlyBit", true, FileCall::SetFileAttributes, 1,
                                FaultKind::Error, ERROR_ACCESS_DENIED, SaveStep::None, kPrevious},
                      SaveFault{"DeleteOfTheOldBackup", true, FileCall::DeleteFile, 1, FaultKind::Error,
                                ERROR_SHARING_VIOLATION, SaveStep::None, kPrevious},
                      // Not moved, so not created over: the file stays as it was.
                      SaveFault{"MoveToTheBackupName", true, FileCall::MoveFile, 1, FaultKind::Error,
                                ERROR_SHARING_VIOLATION, SaveStep::Backup, kMissing},
                      // From here on the save is undone: the older backup is gone, the
                      // previous content is back at its own name.
                      SaveFault{"Create", true, FileCall::CreateFile, 1, FaultKind::Error,
                                ERROR_ACCESS_DENIED, SaveStep::Create, kMissing},
                      SaveFault{"HeaderWrite", true, FileCall::WriteFile, 1, FaultKind::Error,
                                ERROR_DISK_FULL, SaveStep::Write, kMissing},
                      SaveFault{"ShortHeaderWrite", true, FileCall::WriteFile, 1, FaultKind::ShortTransfer, 0,
                                SaveStep::Write, kMissing},
                      SaveFault{"BlockWrite", true, FileCall::WriteFile, 2, FaultKind::Error, ERROR_DISK_FULL,
                                SaveStep::Write, kMissing},
                      SaveFault{"ShortBlockWrite", true, FileCall::WriteFile, 2, FaultKind::ShortTransfer, 0,
                                SaveStep::Write, kMissing},
                      SaveFault{"Flush", true, FileCall::FlushFileBuffers, 1, FaultKind::Error,
                                ERROR_DISK_FULL, SaveStep::Flush, kMissing},
                      SaveFault{"Close", true, FileCall::CloseHandle, 1, FaultKind::Error, ERROR_IO_DEVICE,
                                SaveStep::Close, kMissing}),
    [](const ::testing::TestParamInfo<SaveFault>& info) { return std::string(info.param.name); });

// The file system itself refuses the data (the file size limit stands in
// for a full disk) and the previous content cannot be moved back either:
// the outcome says where it is, and nothing of it is lost.
TEST_F(Save, AnUndoThatCannotMoveTheBackupBackSaysWhereThePreviousContentIs) {
  std::string path = dir / "BG1.SPE", backup = dir / "BG1.BAK";
  std::string previous = WritePlainSpectrum(path, NumberedCells(4));
  TSpectrum spectrum(path.c_str());
  ASSERT_TRUE(spectrum.IsValid());
  Rebuild(spectrum);
  TSaveOutcome outcome;
  {
    FileSizeLimit limit(1000);
    ArmFault({FileCall::MoveFile, 2, FaultKind::Error, ERROR_SHARING_VIOLATION});  // the move back
    EXPECT_FALSE(spectrum.Save(&outcome));
    EXPECT_TRUE(platform_hooks::FaultFired());
    platform_hooks::DisarmFault();
  }
  EXPECT_EQ(outcome.failedStep, SaveStep::Write);
  EXPECT_NE(outcome.error, ERROR_SUCCESS);
  EXPECT_FALSE(outcome.restored);
  EXPECT_EQ(outcome.backupName, backup);
  EXPECT_FALSE(PathExists(path)) << "no partial file is left";
  EXPECT_EQ(ReadWholeFile(backup), previous);
}

}  // namespace

namespace {

// The caller shows the reason of a failed save: the failing step's error
// stays the last error, and a write cut short without an error gets one.
TEST_F(Save, FailedStepLeavesItsReasonAsTheLastError) {
  struct Case {
    FileCall call;
    unsigned nth;
    FaultKind kind;
    DWORD reason;
  } cases[] = {
      {FileCall::WriteFile, 1, FaultKind::Error, ERROR_DISK_FULL},
      {FileCall::WriteFile, 2, FaultKind::Error, ERROR_DISK_FULL},
      {FileCall::WriteFile, 2, FaultKind::ShortTransfer, ERROR_WRITE_FAULT},
      {FileCall::CreateFile, 1, FaultKind::Error, ERROR_DISK_FULL},
      {FileCall::MoveFile, 1, FaultKind::Error, ERROR_DISK_FULL},
  };
  for (const Case& c : cases) {
    std::string path = dir / "BG1.SPE";
    WritePlainSpectrum(path, NumberedCells(4));
    TSpectrum spectrum(path.c_str());
    ASSERT_TRUE(spectrum.IsValid());
    ArmFault({c.call, c.nth, c.kind, ERROR_DISK_FULL});
    EXPECT_FALSE(spectrum.Save()) << platform_hooks::FileCallName(c.call) << c.nth;
    EXPECT_EQ(GetLastError(), c.reason) << platform_hooks::FileCallName(c.call) << c.nth;
    platform_hooks::DisarmFault();
    std::remove((dir / "BG1.BAK").c_str());
  }
}

}  // namespace
