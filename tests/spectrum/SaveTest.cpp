// Writing a spectrum back to its file, the previous file kept as ".BAK".
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <filesystem>

#include "spectrum/Spectrum.h"
#include "support/Descriptors.h"
#include "support/HookedTest.h"
#include "support/SpectrumFile.h"

namespace {

namespace fs = std::filesystem;
using platform_hooks::CurrentCursor;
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

// Each system call of a save failing in turn. BG1.SPE holds the previous
// content and BG1.BAK an older, read-only backup. The new content is
// written beside the file first: whatever fails before it takes the file's
// name leaves BG1.SPE and BG1.BAK exactly as they were; a failure after
// the previous file moved to BG1.BAK moves it back. In every case the
// cursor is set back, no descriptor stays open, no box is shown, no file of
// new content is left, and the failing step's reason is the outcome's and
// the last error.
const int kOlder = 0, kPrevious = 1, kMissing = 2;

struct SaveFault {
  const char* name;
  const char* call;  // the system call struck, or "" for none
  unsigned nth;
  test_faults::SyscallFaultKind kind;
  int error;  // its errno
  unsigned times;
  SaveStep failedStep;
  DWORD reason;  // the Win32 code the outcome gives
  bool file;     // BG1.SPE afterwards holds the new content (else the previous)
  int backup;    // BG1.BAK afterwards: kOlder, kPrevious or kMissing
};

void PrintTo(const SaveFault& fault, std::ostream* out) { *out << fault.name; }

class SaveStepFails : public Save, public ::testing::WithParamInterface<SaveFault> {};

TEST_P(SaveStepFails, TheFileIsUnchangedOrComesBackAndNothingIsLeftOpen) {
  const SaveFault& row = GetParam();
  std::string path = dir / "BG1.SPE", backup = dir / "BG1.BAK";
  std::string previous = WritePlainSpectrum(path, NumberedCells(4));
  WriteWholeFile(backup, "older");
  MakeReadOnly(backup);
  TSpectrum spectrum(path.c_str());
  ASSERT_TRUE(spectrum.IsValid());
  std::string fresh = Rebuild(spectrum);

  HCURSOR before = CurrentCursor();
  int descriptors = OpenDescriptors();
  const bool armed = *row.call != '\0';
  if (armed) test_faults::ArmSyscallFault({row.call, row.nth, row.error, row.kind, row.times});
  TSaveOutcome outcome;
  bool saved = spectrum.Save(&outcome);
  const DWORD lastError = GetLastError();
  EXPECT_EQ(test_faults::SyscallFaultFired(), armed);
  test_faults::DisarmSyscallFault();

  EXPECT_EQ(outcome.failedStep, row.failedStep);
  EXPECT_EQ(saved, row.failedStep == SaveStep::None);
  EXPECT_EQ(CurrentCursor(), before);
  EXPECT_EQ(OpenDescriptors(), descriptors);
  EXPECT_TRUE(TakeBoxes().empty());
  EXPECT_EQ(ReadWholeFile(path), row.file ? fresh : previous);
  const std::string backupNow = PathExists(backup) ? ReadWholeFile(backup) : "(none)";
  EXPECT_EQ(backupNow, row.backup == kOlder ? "older" : row.backup == kPrevious ? previous : "(none)");
  EXPECT_FALSE(PathExists(dir / "BG1.SPE.fonsub-new")) << "the new content is left beside the file";
  if (!saved) {
    EXPECT_TRUE(outcome.restored);
    EXPECT_EQ(outcome.error, row.reason);
    EXPECT_EQ(lastError, row.reason);
    EXPECT_EQ(outcome.Unchanged(), row.failedStep != SaveStep::Replace);
  }
}

using test_faults::SyscallFaultKind;
const SyscallFaultKind kFails = SyscallFaultKind::Error, kPartly = SyscallFaultKind::PartialTransfer;

INSTANTIATE_TEST_SUITE_P(
    EachStep, SaveStepFails,
    ::testing::Values(
        SaveFault{"NoFault", "", 0, kFails, 0, 1, SaveStep::None, 0, true, kPrevious},
        SaveFault{"Create", "openat", 1, kFails, EACCES, 1, SaveStep::Create, ERROR_ACCESS_DENIED, false,
                  kOlder},
        // The previous file's permissions cannot be given to the new one.
        SaveFault{"Permissions", "fchmod", 1, kFails, EPERM, 1, SaveStep::Create, ERROR_ACCESS_DENIED, false,
                  kOlder},
        // Its group is given where the system allows: no failure.
        SaveFault{"Group", "fchown", 1, kFails, EPERM, 1, SaveStep::None, 0, true, kPrevious},
        SaveFault{"HeaderWrite", "write", 1, kFails, ENOSPC, 1, SaveStep::Write, ERROR_DISK_FULL, false,
                  kOlder},
        SaveFault{"BlockWrite", "write", 2, kFails, EDQUOT, 1, SaveStep::Write, ERROR_DISK_FULL, false,
                  kOlder},
        // A write the system cuts short is carried on.
        SaveFault{"PartialWrites", "write", 1, kPartly, 0, 0, SaveStep::None, 0, true, kPrevious},
        SaveFault{"Flush", "fsync", 1, kFails, EIO, 1, SaveStep::Flush, ERROR_IO_DEVICE, false, kOlder},
        SaveFault{"Close", "close", 1, kFails, EIO, 1, SaveStep::Close, ERROR_IO_DEVICE, false, kOlder},
        SaveFault{"RemoveTheOlderBackup", "unlinkat", 1, kFails, EBUSY, 1, SaveStep::Backup,
                  ERROR_SHARING_VIOLATION, false, kOlder},
        // The older backup has gone already; the file stays as it was.
        SaveFault{"MoveToTheBackupName", "renameat2", 1, kFails, EACCES, 1, SaveStep::Backup,
                  ERROR_ACCESS_DENIED, false, kMissing},
        // The previous file has moved: it is moved back.
        SaveFault{"TakeTheName", "renameat2", 2, kFails, EIO, 1, SaveStep::Replace, ERROR_IO_DEVICE, false,
                  kMissing}),
    [](const ::testing::TestParamInfo<SaveFault>& info) { return std::string(info.param.name); });

// The new file cannot take the name and the previous one cannot come back
// either: the outcome says where the previous content is, and nothing of it
// is lost.
TEST_F(Save, AnUndoThatCannotMoveTheBackupBackSaysWhereThePreviousContentIs) {
  std::string path = dir / "BG1.SPE", backup = dir / "BG1.BAK";
  std::string previous = WritePlainSpectrum(path, NumberedCells(4));
  TSpectrum spectrum(path.c_str());
  ASSERT_TRUE(spectrum.IsValid());
  Rebuild(spectrum);
  TSaveOutcome outcome;
  test_faults::ArmSyscallFault(
      {"renameat2", 2, EIO, SyscallFaultKind::Error, 2});  // the new file, the move back
  EXPECT_FALSE(spectrum.Save(&outcome));
  EXPECT_TRUE(test_faults::SyscallFaultFired());
  test_faults::DisarmSyscallFault();
  EXPECT_EQ(outcome.failedStep, SaveStep::Replace);
  EXPECT_EQ(outcome.error, ERROR_IO_DEVICE);
  EXPECT_FALSE(outcome.restored);
  EXPECT_EQ(outcome.backupName, backup);
  EXPECT_FALSE(PathExists(path)) << "no partial file is left";
  EXPECT_EQ(ReadWholeFile(backup), previous);
  EXPECT_FALSE(PathExists(dir / "BG1.SPE.fonsub-new"));
}

// The file system itself refuses the data (the file size limit stands in
// for a full disk): the file and its older backup stay as they were.
TEST_F(Save, DataTheFileSystemRefusesChangesNothing) {
  std::string path = dir / "BG1.SPE", backup = dir / "BG1.BAK";
  std::string previous = WritePlainSpectrum(path, NumberedCells(4));
  WriteWholeFile(backup, "older");
  TSpectrum spectrum(path.c_str());
  ASSERT_TRUE(spectrum.IsValid());
  Rebuild(spectrum);
  TSaveOutcome outcome;
  {
    FileSizeLimit limit(1000);
    EXPECT_FALSE(spectrum.Save(&outcome));
  }
  EXPECT_EQ(outcome.failedStep, SaveStep::Write);
  EXPECT_TRUE(outcome.Unchanged());
  EXPECT_EQ(ReadWholeFile(path), previous);
  EXPECT_EQ(ReadWholeFile(backup), "older");
  EXPECT_FALSE(PathExists(dir / "BG1.SPE.fonsub-new"));
}

// What a run that crashed left of its new content is removed by the next
// save, which then goes through.
TEST_F(Save, NewContentLeftByACrashedRunIsRemoved) {
  std::string path = dir / "BG1.SPE", leftover = dir / "BG1.SPE.fonsub-new";
  std::string previous = WritePlainSpectrum(path, NumberedCells(4));
  WriteWholeFile(leftover, "half of a spectrum");
  TSpectrum spectrum(path.c_str());
  std::string fresh = Rebuild(spectrum);
  EXPECT_TRUE(spectrum.Save());
  EXPECT_EQ(ReadWholeFile(path), fresh);
  EXPECT_EQ(ReadWholeFile(dir / "BG1.BAK"), previous);
  EXPECT_FALSE(PathExists(leftover));
}

// The new file is the previous one's successor: it keeps its permission
// bits (in a group's folder, a result every member may rewrite stays so)
// and its group, but is never read-only.
TEST_F(Save, NewFileKeepsThePreviousFilesPermissionsButIsNeverReadOnly) {
  struct Case {
    mode_t before, after;
  } cases[] = {{0664, 0664}, {0640, 0640}, {0600, 0600}, {0644, 0644}, {0444, 0644}, {0660, 0660}};
  for (const Case& c : cases) {
    std::string path = dir / "BG1.SPE";
    WritePlainSpectrum(path, NumberedCells(2));
    ASSERT_EQ(chmod(path.c_str(), c.before), 0);
    TSpectrum spectrum(path.c_str());
    Rebuild(spectrum);
    EXPECT_TRUE(spectrum.Save()) << std::oct << c.before;
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.after) << std::oct << c.before;
    ASSERT_EQ(stat((dir / "BG1.BAK").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.before) << "the previous file keeps its own";
    SetFileAttributesA((dir / "BG1.BAK").c_str(), 0);
    std::remove((dir / "BG1.BAK").c_str());
  }
}

TEST_F(Save, NewFileKeepsThePreviousFilesGroup) {
  // A group this process belongs to other than its own: only then can a
  // user hand a file to a group.
  gid_t groups[64];
  const int count = getgroups(64, groups);
  gid_t other = getegid();
  for (int i = 0; i < count; ++i)
    if (groups[i] != getegid()) other = groups[i];
  if (geteuid() == 0) other = getegid() + 1;  // root may give any group
  if (other == getegid()) GTEST_SKIP() << "this user belongs to no second group";
  std::string path = dir / "BG1.SPE";
  WritePlainSpectrum(path, NumberedCells(2));
  ASSERT_EQ(chown(path.c_str(), static_cast<uid_t>(-1), other), 0);
  TSpectrum spectrum(path.c_str());
  Rebuild(spectrum);
  EXPECT_TRUE(spectrum.Save());
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_gid, other);
}

// A file that is its own backup, by its name or through a link, is not
// saved over: it would be removed as its own older backup.
TEST_F(Save, FileThatIsItsOwnBackupIsLeftAsItWas) {
  std::string named = dir / "BG1.bak", linked = dir / "R.SPE", target = dir / "R.BAK";
  std::string namedBytes = WritePlainSpectrum(named, NumberedCells(2));
  std::string targetBytes = WritePlainSpectrum(target, NumberedCells(3));
  ASSERT_EQ(symlink("R.BAK", linked.c_str()), 0);
  for (const std::string& path : {named, linked}) {
    TSpectrum spectrum(path.c_str());
    ASSERT_TRUE(spectrum.IsValid()) << path;
    Rebuild(spectrum);
    TSaveOutcome outcome;
    EXPECT_FALSE(spectrum.Save(&outcome)) << path;
    EXPECT_EQ(outcome.failedStep, SaveStep::Backup) << path;
    EXPECT_TRUE(outcome.Unchanged()) << path;
  }
  EXPECT_EQ(ReadWholeFile(named), namedBytes);
  EXPECT_EQ(ReadWholeFile(target), targetBytes);
  EXPECT_EQ(ReadWholeFile(linked), targetBytes);
}

}  // namespace
