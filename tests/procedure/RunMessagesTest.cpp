// The boxes with which a run that passed its checks ends without its
// result: what each says, and how long names and the system's answer are
// fitted into its 700 bytes. The expected texts are written out here, their
// cuts worked out by hand.
#include "procedure/RunMessages.h"

#include <gtest/gtest.h>

#include <string>

#include "support/HookedTest.h"
#include "support/RunProgram.h"
#include "support/SpectrumFile.h"
#include "support/SyscallFaults.h"
#include "support/Texts.h"

namespace {

using platform_hooks::TakeBoxes;

const char kSharingViolation[] =
    "Процесс не может получить доступ к файлу, так как этот файл занят другим процессом.\r\n";
const char kDiskFull[] = "Недостаточно места на диске.\r\n";
const char kAccessDenied[] = "Отказано в доступе.\r\n";

// A result of 519 bytes and its backup: 509 bytes of folders, then an own
// name of 10.
const std::string kLongFolders = "/lab/" + std::string(503, 'd') + "/";
const std::string kLongPath = kLongFolders + "RESULT.SPE";
const std::string kLongBackup = kLongFolders + "RESULT.BAK";
// The longest path of the classic Windows calls, 259 bytes: 249 of folders.
const std::string kWindowsFolders = "C:\\" + std::string(245, 'd') + "\\";
const std::string kWindowsPath = kWindowsFolders + "RESULT.SPE";
const std::string kWindowsBackup = kWindowsFolders + "RESULT.BAK";
// A path longer than the box: 691 bytes of folders and the own name.
const std::string kHugePath = "/lab/" + std::string(685, 'd') + "/RESULT.SPE";

// The words of the boxes of a failed save: 40, 24, 19, 29, 13, 39, 62 and
// 61 bytes.
const std::string kBackupHead = "Не могу сохранить файл резервной копии '";
const std::string kSaveHead = "Не могу сохранить файл '";
const std::string kAnswer = "'\n\n Ответ системы:\n";
const std::string kKept = "Результат не сохранён, файл '";
const std::string kUnchanged = "' не изменён.";
const std::string kNotTouched = "Результат не сохранён, файл не изменён.";
const std::string kRestored = "Результат не сохранён, прежнее содержимое файла восстановлено.";
const std::string kWhere = "Результат не сохранён. Прежнее содержимое файла находится в '";

struct SaveFailure {
  const char* name;
  SaveStep step;
  bool restored;
  DWORD error;
  std::string path, backup;
  std::string expected;
};

void PrintTo(const SaveFailure& c, std::ostream* out) { *out << c.name; }

class ASaveThatFailed : public HookedTest, public ::testing::WithParamInterface<SaveFailure> {};

TEST_P(ASaveThatFailed, IsToldWithTheNamesThatMatterWhole) {
  const SaveFailure& c = GetParam();
  TSaveOutcome outcome;
  outcome.failedStep = c.step;
  outcome.error = c.error;
  outcome.backupName = c.backup;
  outcome.restored = c.restored;
  ShowSaveFailure(outcome, c.path.c_str());
  auto boxes = TakeBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, texts::kFileErrorCaption);
  EXPECT_EQ(boxes[0].style, static_cast<UINT>(MB_ICONWARNING));
  EXPECT_EQ(boxes[0].text, c.expected);
  EXPECT_LE(boxes[0].text.size(), 699u);
}

INSTANTIATE_TEST_SUITE_P(
    RunMessages, ASaveThatFailed,
    ::testing::Values(
        SaveFailure{"TheBackupRefusedForASharingViolation", SaveStep::Backup, false, ERROR_SHARING_VIOLATION,
                    "/data/Comp/BACKADS.SPE", "/data/Comp/BACKADS.BAK",
                    kBackupHead + "/data/Comp/BACKADS.BAK" + kAnswer + kSharingViolation + kKept +
                        "/data/Comp/BACKADS.SPE" + kUnchanged},
        // 106 bytes of words, 30 of the reason and the backup's 519 leave
        // the result 44: its own name and 34 of its folders, their first
        // 16, "..." and their last 15.
        SaveFailure{"TheUndoFailedOnA519BytePath", SaveStep::Replace, false, ERROR_DISK_FULL, kLongPath,
                    kLongBackup,
                    kSaveHead + kLongPath.substr(0, 16) + "..." + kLongPath.substr(519 - 25) + kAnswer +
                        kDiskFull + kWhere + kLongBackup + "'."},
        // With the 85 bytes of the sharing violation the result's folders
        // go down to ".../", and the reason is cut to the 60 bytes left:
        // the words up to "этот" (54), "..." and its line end.
        SaveFailure{"TheUndoFailedOnA519BytePathForASharingViolation", SaveStep::Replace, false,
                    ERROR_SHARING_VIOLATION, kLongPath, kLongBackup,
                    kSaveHead + ".../RESULT.SPE" + kAnswer +
                        "Процесс не может получить доступ к файлу, так как этот...\r\n" + kWhere +
                        kLongBackup + "'."},
        // Two paths of 259 bytes: 10 bytes too many, which the result's
        // folders give: 239 of their 249, their first 118, "..." and their
        // last 118.
        SaveFailure{"TheUndoFailedOnTheLongestWindowsPathsForASharingViolation", SaveStep::Replace, false,
                    ERROR_SHARING_VIOLATION, kWindowsPath, kWindowsBackup,
                    kSaveHead + kWindowsPath.substr(0, 118) + "..." + kWindowsPath.substr(259 - 128) +
                        kAnswer + kSharingViolation + kWhere + kWindowsBackup + "'."},
        // 101 bytes of words, 21 of the reason and the result's 519, whose
        // file is unchanged, leave the backup 58: its own name and 48 of its
        // folders, their first 23, "..." and their last 22.
        SaveFailure{"TheBackupRefusedOnA519BytePath", SaveStep::Backup, false, ERROR_ACCESS_DENIED, kLongPath,
                    kLongBackup,
                    kBackupHead + kLongBackup.substr(0, 23) + "..." + kLongBackup.substr(519 - 32) + kAnswer +
                        kAccessDenied + kKept + kLongPath + kUnchanged},
        // 105 bytes of words and 21 of the reason leave the restored
        // result 573 of its 701: its own name and 563 of its folders, their
        // first 280, "..." and their last 280.
        SaveFailure{"TheRestoredResultOnAPathLongerThanTheBox", SaveStep::Replace, true, ERROR_ACCESS_DENIED,
                    kHugePath, "/lab/RESULT.BAK",
                    kSaveHead + kHugePath.substr(0, 280) + "..." + kHugePath.substr(701 - 290) + kAnswer +
                        kAccessDenied + kRestored},
        // 82 bytes of words and 30 of the reason leave the untouched
        // result 587 of its 701: its own name and 577 of its folders, their
        // first 287, "..." and their last 287.
        SaveFailure{"TheUntouchedResultOnAPathLongerThanTheBox", SaveStep::Write, false, ERROR_DISK_FULL,
                    kHugePath, "/lab/RESULT.BAK",
                    kSaveHead + kHugePath.substr(0, 287) + "..." + kHugePath.substr(701 - 297) + kAnswer +
                        kDiskFull + kNotTouched}),
    [](const ::testing::TestParamInfo<SaveFailure>& info) { return std::string(info.param.name); });

class RunMessages : public HookedTest {};

// A run whose result was not computed says so, and that its file is as it
// was, naming it with its own name whole.
TEST_F(RunMessages, AResultNotComputedIsToldWithItsFileUnchanged) {
  const std::string notComputed =
      "Спектр фона не удалось привести к энергетической калибровке рассчитываемого спектра.\n\n"
      "Результат не рассчитан, файл '";
  const std::string noMemory = "Недостаточно памяти для расчёта фона.\n\nФайл '";
  ASSERT_EQ(notComputed.size(), 116u);
  ASSERT_EQ(noMemory.size(), 45u);
  ShowNotComputed("/data/Comp/BACKADS.SPE");
  ShowOutOfMemory("/data/Comp/BACKADS.SPE");
  // 699 less 116 and the 13 after the name: 570 for the 701-byte path, its
  // own name and 560 of its folders, 279 of their start, "..." and 278 of
  // their end.
  ShowNotComputed(kHugePath.c_str());
  auto boxes = TakeBoxes();
  ASSERT_EQ(boxes.size(), 3u);
  for (const auto& box : boxes) {
    EXPECT_EQ(box.caption, "Расчёт фона");
    EXPECT_EQ(box.style, static_cast<UINT>(MB_ICONERROR));
  }
  EXPECT_EQ(boxes[0].text, notComputed + "/data/Comp/BACKADS.SPE" + kUnchanged);
  EXPECT_EQ(boxes[1].text, noMemory + "/data/Comp/BACKADS.SPE" + kUnchanged);
  EXPECT_EQ(boxes[2].text,
            notComputed + kHugePath.substr(0, 279) + "..." + kHugePath.substr(701 - 288) + kUnchanged);
}

// The result held by another program that lets nobody move it (a busy
// file): the whole run meets the refusal when it moves the result to its
// backup name, and the box gives the system's whole reason; the result
// stays as it was.
TEST_F(RunMessages, AResultHeldByAnotherProgramIsToldWithTheSystemsWholeReason) {
  const std::string back0 = dir / "BACK0.SPE", elem = dir / "BACKADS.SPE", comp = dir / "RESULT.SPE",
                    backup = dir / "RESULT.BAK";
  TSpectrumHeader header = GoodHeader();
  header.param1 = 2.0f;
  const std::string old = PlainFile(header, {1, 2, 3});
  for (const std::string& path : {back0, elem, comp}) WriteWholeFile(path, old);
  test_faults::ArmSyscallFault({"renameat2", 1, EBUSY});
  EXPECT_EQ(RunInProcess({back0, elem, comp, "1"}), 0);
  EXPECT_TRUE(test_faults::SyscallFaultFired());
  test_faults::DisarmSyscallFault();
  auto boxes = TakeBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, texts::kFileErrorCaption);
  EXPECT_EQ(boxes[0].text, kBackupHead + backup + kAnswer + kSharingViolation + kKept + comp + kUnchanged);
  EXPECT_EQ(ReadWholeFile(comp), old);
  EXPECT_FALSE(PathExists(backup));
}

}  // namespace
