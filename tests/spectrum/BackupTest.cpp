// The backup taken before a file is written anew.
#include "spectrum/Backup.h"

#include <gtest/gtest.h>
#include <filesystem>

#include "spectrum/FileAccess.h"
#include "support/HookedTest.h"

namespace {

namespace fs = std::filesystem;
using platform_hooks::Box;
using platform_hooks::QueueBoxAnswer;
using platform_hooks::TakeBoxes;

// An arbitrary non-null window handle. Passing it lets CreateWithBackup show its warning, and the
// tests then compare it with the owner of the recorded box; passing nullptr keeps the same failure
// silent.
const HWND kOwner = reinterpret_cast<HWND>(0x77);

class Backup : public HookedTest {
 protected:
  // A folder inside the test's folder whose full path is longer than 300
  // characters, made of names that each fit the file system.
  std::string LongFolder() {
    // Three folder names of 100 characters, each with its slash, add 303 characters to the test's
    // folder, so the length passes 300 wherever that folder lies. One name that long would exceed
    // the 255 characters that common file systems allow for a single name.
    std::string folder = dir.path();
    for (char c : {'a', 'b', 'c'}) folder += "/" + std::string(100, c);
    fs::create_directories(folder);
    return folder;
  }
};

// Writes `text` to a newly created file and closes it.
bool WriteAndClose(HANDLE file, const std::string& text) {
  // The result of the write is kept aside and CloseFile stands first in the return, so the handle
  // is closed even after a failed write. With the operands swapped, a failed write would skip the
  // close and leave the file open.
  bool written = WriteBytes(file, text.data(), static_cast<uint32_t>(text.size()));
  return CloseFile(file) && written;
}

// A dot counts as the start of the extension when it is among the last four characters of the file
// name. In BG1.SPE it is the fourth from the end, so .SPE is replaced; in RESULT.DATA it is the
// fifth, so .BAK is added after the whole name. A null extension gives .BAK, while a null path
// gives an empty name and not a bare extension.
TEST(BackupName, IsThePathWithItsExtensionReplaced) {
  struct Row {
    const char* path;
    const char* extension;
    const char* backupName;
  } rows[] = {
      {"C:\\DATA\\COMP\\BG1.SPE", nullptr, "C:\\DATA\\COMP\\BG1.BAK"},
      {"/data/BG1.SPE", ".BAK", "/data/BG1.BAK"},
      {"/data/bg1.spe", ".OLD", "/data/bg1.OLD"},
      {"/data/RESULT.DATA", nullptr, "/data/RESULT.DATA.BAK"},  // four characters after the dot
      {"/data/RESULT.", nullptr, "/data/RESULT.BAK"},
      {"/data/RESULT", nullptr, "/data/RESULT.BAK"},
      {"A.B", nullptr, "A.BAK"},  // a short text is searched to its start
      // A dot of a folder's name is not the file's extension.
      {"/x/a.b/c", nullptr, "/x/a.b/c.BAK"},
      {"C:\\x\\a.b\\c", nullptr, "C:\\x\\a.b\\c.BAK"},
      {"C:\\x\\a.b/c", nullptr, "C:\\x\\a.b/c.BAK"},
      {"", nullptr, ".BAK"},
      {nullptr, ".BAK", ""},
  };
  for (const Row& row : rows)
    EXPECT_EQ(MakeBackupName(row.path, row.extension), row.backupName) << (row.path ? row.path : "null");
}

TEST(BackupName, OfAPathLongerThanAnyFixedBufferIsWhole) {
  // The stem has 606 characters and no dot. The first call therefore has to replace .SPE at the
  // far end of a long text, and the second has to append to it; both must give the same name.
  std::string stem = "/data/" + std::string(600, 'n');
  EXPECT_EQ(MakeBackupName((stem + ".SPE").c_str(), ".BAK"), stem + ".BAK");
  EXPECT_EQ(MakeBackupName(stem.c_str(), nullptr), stem + ".BAK");
}

// A null extension strips whatever extension the file name has, while a given one must match it.
// The row with ".b/c" matches the last four characters of the path as plain text, yet nothing is
// cut, because the dot belongs to a folder and not to the file name.
TEST(StripExtension, CutsOnlyAGivenExtensionWithinTheLastFourCharactersOfTheFileName) {
  struct Row {
    const char* path;
    const char* extension;
    const char* stripped;
  } rows[] = {
      {"BG1.SPE", nullptr, "BG1"},
      {"BG1.SPE", ".spe", "BG1"},  // compared without regard to case
      {"BG1.SPE", ".DAT", "BG1.SPE"},
      {"RESULT.DATA", ".DATA", "RESULT.DATA"},  // its dot is further back than four
      {"RESULT.", ".", "RESULT"},
      {"/x/a.b/c", nullptr, "/x/a.b/c"},
      {"/x/a.b/c", ".b/c", "/x/a.b/c"},
      {"", nullptr, ""},
      {nullptr, nullptr, ""},
  };
  for (const Row& row : rows)
    EXPECT_EQ(StripExtension(row.path, row.extension), row.stripped) << (row.path ? row.path : "null");
}

// With no previous content there is nothing to keep, so an existing BG1.BAK must survive. Deleting
// it here would lose the last backup and put nothing in its place.
TEST_F(Backup, FileNotThereYetIsCreatedWithoutTouchingTheBackupName) {
  std::string path = dir / "BG1.SPE", backup = dir / "BG1.BAK";
  WriteWholeFile(backup, "older");
  HANDLE file = CreateWithBackup(path.c_str(), ".BAK", kOwner);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(WriteAndClose(file, "new"));
  EXPECT_EQ(ReadWholeFile(path), "new");
  EXPECT_EQ(ReadWholeFile(backup), "older");
  EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(Backup, ReadOnlyOlderBackupIsDeletedWithoutAQuestion) {
  std::string path = dir / "BG1.SPE", backup = dir / "BG1.BAK";
  WriteWholeFile(path, "previous");
  WriteWholeFile(backup, "older");
  // The read-only attribute is what makes DeleteFileAsk put its question when it is not told to be
  // quiet. Here the older backup must give way without one, even though an owner is passed.
  MakeReadOnly(backup);
  HANDLE file = CreateWithBackup(path.c_str(), ".BAK", kOwner);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // Read while the new handle is still open and before anything is written: the empty content
  // shows that the path already names a new file and that "previous" has left it.
  EXPECT_EQ(ReadWholeFile(path), "");
  EXPECT_TRUE(WriteAndClose(file, "new"));
  EXPECT_EQ(ReadWholeFile(path), "new");
  EXPECT_EQ(ReadWholeFile(backup), "previous");
  EXPECT_TRUE(TakeBoxes().empty());
}

// The previous file keeps its attributes under the backup name, so the backup ends up read-only
// and hidden. The file created in its place must not inherit the read-only attribute, or the next
// attempt to open it for writing would be refused.
TEST_F(Backup, ReadOnlyTargetIsMovedWithItsAttributesAndCreatedAnew) {
  std::string path = dir / "BG1.SPE", backup = dir / "BG1.BAK";
  WriteWholeFile(path, "previous");
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  HANDLE file = CreateWithBackup(path.c_str(), ".BAK", nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(WriteAndClose(file, "new"));
  EXPECT_EQ(ReadWholeFile(path), "new");
  EXPECT_EQ(ReadWholeFile(backup), "previous");
  EXPECT_EQ(GetFileAttributesA(backup.c_str()), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
  EXPECT_FALSE(GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_READONLY);
}

TEST_F(Backup, FilesThatDifferOnlyInTheirExtensionShareOneBackup) {
  std::string spe = dir / "BG1.SPE", dat = dir / "BG1.DAT", backup = dir / "BG1.BAK";
  WriteWholeFile(spe, "spe");
  WriteWholeFile(dat, "dat");
  // The handle goes straight into WriteAndClose without a check of its own. If the creation
  // failed, WriteBytes would return false for INVALID_HANDLE_VALUE and the expectation would fail.
  EXPECT_TRUE(WriteAndClose(CreateWithBackup(spe.c_str(), ".BAK", nullptr), "new spe"));
  EXPECT_EQ(ReadWholeFile(backup), "spe");
  // BG1.DAT also maps to BG1.BAK, so this second backup replaces the first: the text "spe" is then
  // in none of the three files.
  EXPECT_TRUE(WriteAndClose(CreateWithBackup(dat.c_str(), ".BAK", nullptr), "new dat"));
  EXPECT_EQ(ReadWholeFile(backup), "dat");
}

// Null has a different meaning here than in MakeBackupName: there it selects .BAK, here it turns
// the backup off. A caller that wants the default extension from CreateWithBackup can pass an
// empty string.
TEST_F(Backup, BackupExtensionEmptyMeansBakAndNullMeansNoBackup) {
  struct Row {
    const char* extension;
    const char* backupFile;  // where "previous" goes, or null
  } rows[] = {
      {"", "BG1.BAK"},
      {".OLD", "BG1.OLD"},
      {nullptr, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.extension ? row.extension : "null");
    // The rows get the folders "ext", "ext.OLD" and "none". Sharing one folder would leave the
    // backups of earlier rows in it and spoil the count of entries made for the null row.
    std::string folder = dir / (row.extension ? "ext" + std::string(row.extension) : "none");
    fs::create_directory(folder);
    std::string path = folder + "/BG1.SPE";
    WriteWholeFile(path, "previous");
    HANDLE file = CreateWithBackup(path.c_str(), row.extension, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(WriteAndClose(file, "new"));
    EXPECT_EQ(ReadWholeFile(path), "new");
    // Without a backup the folder must hold exactly one entry, BG1.SPE itself. Counting the
    // entries also catches a backup made under an unexpected name.
    if (row.backupFile)
      EXPECT_EQ(ReadWholeFile(folder + "/" + row.backupFile), "previous");
    else
      EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
  }
}

// The previous content must not be lost: a file that cannot be moved to its
// backup name is not created over.
TEST_F(Backup, FileThatCannotBeMovedIsLeftAsItWasWithAWarningForTheOwner) {
  std::string path = dir / "BG1.SPE", backup = dir / "BG1.BAK";
  WriteWholeFile(path, "previous");
  fs::create_directory(backup);  // the backup name is taken by a folder

  // The same failure is provoked twice, first without an owner and then with one. The return value
  // and the kept content are the same; the owner decides only whether a box appears.
  EXPECT_EQ(CreateWithBackup(path.c_str(), ".BAK", nullptr), INVALID_HANDLE_VALUE);
  EXPECT_TRUE(TakeBoxes().empty());
  EXPECT_EQ(ReadWholeFile(path), "previous");

  EXPECT_EQ(CreateWithBackup(path.c_str(), ".BAK", kOwner), INVALID_HANDLE_VALUE);
  std::vector<Box> boxes = TakeBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].owner, kOwner);
  EXPECT_EQ(boxes[0].caption, "Создать файл");
  EXPECT_EQ(boxes[0].text, "Не могу сохранить файл резервной копии '" + backup + "'");
  EXPECT_EQ(boxes[0].style, static_cast<UINT>(MB_ICONWARNING));
  EXPECT_EQ(ReadWholeFile(path), "previous");
  // The folder that blocks the name must still be there: making room for a backup may delete an
  // older file, but not a folder.
  EXPECT_TRUE(fs::is_directory(backup));
}

// BG1.BAK is its own backup name: taking the backup would delete it as the
// older backup. It is kept and not created over.
TEST_F(Backup, FileThatHasItsOwnBackupNameIsLeftAsItWas) {
  // For bg1.bak the backup name comes out as bg1.BAK, which differs from the path in case alone.
  // It has to count as the same file, so the comparison of the two names must disregard case.
  for (const char* name : {"BG1.BAK", "bg1.bak"}) {
    SCOPED_TRACE(name);
    std::string path = dir / name;
    WriteWholeFile(path, "previous");
    EXPECT_EQ(CreateWithBackup(path.c_str(), ".BAK", kOwner), INVALID_HANDLE_VALUE);
    EXPECT_EQ(ReadWholeFile(path), "previous");
    std::vector<Box> boxes = TakeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Создать файл");
    // Removed so that BG1.BAK is not lying in the folder when bg1.bak is tried.
    fs::remove(path);
  }
}

// A failed query that reads as "no such file" while the file is there: the
// file is not created over, and the owner learns why.
TEST_F(Backup, FileTheSystemDidNotReportIsNotCreatedOver) {
  std::string path = dir / "BG1.SPE", backup = dir / "BG1.BAK";
  for (DWORD error : {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND}) {
    SCOPED_TRACE(error);
    WriteWholeFile(path, "previous");
    // The fault hits the first attribute query, the one that decides whether there is a file to
    // back up. As the answer reads as "missing", no backup is taken, and the previous content
    // survives only if the creation itself refuses a name that already exists.
    platform_hooks::ArmFault(
        {platform_hooks::FileCall::GetFileAttributes, 1, platform_hooks::FaultKind::Error, error});
    EXPECT_EQ(CreateWithBackup(path.c_str(), ".BAK", kOwner), INVALID_HANDLE_VALUE);
    EXPECT_TRUE(platform_hooks::FaultFired());
    EXPECT_EQ(ReadWholeFile(path), "previous");
    EXPECT_FALSE(PathExists(backup));
    std::vector<Box> boxes = TakeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Файловая ошибка");
    // Searching backwards from position 0 can match only at the start, so this tests the beginning
    // of the text. The system's reason that follows is left open, and is printed if the check
    // fails.
    EXPECT_EQ(boxes[0].text.rfind("Не могу создать файл '" + path + "'", 0), 0u) << boxes[0].text;
  }
}

TEST_F(Backup, LongPathIsBackedUpWhole) {
  std::string folder = LongFolder();
  std::string path = folder + "/BG1.SPE", backup = folder + "/BG1.BAK";
  // Guards the premise of the test: if the folder came out shorter, the checks below would pass
  // without exercising a long path.
  ASSERT_GT(path.size(), 300u);
  WriteWholeFile(path, "previous");
  WriteWholeFile(backup, "older");
  HANDLE file = CreateWithBackup(path.c_str(), ".BAK", kOwner);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(WriteAndClose(file, "new"));
  EXPECT_EQ(ReadWholeFile(path), "new");
  EXPECT_EQ(ReadWholeFile(backup), "previous");
  EXPECT_TRUE(TakeBoxes().empty());
}

// The warning keeps its 255 characters: the name is cut, the words after it
// stay.
TEST_F(Backup, WarningForALongBackupNameIsCutToItsField) {
  std::string folder = LongFolder();
  std::string path = folder + "/BG1.SPE", backup = folder + "/BG1.BAK";
  WriteWholeFile(path, "previous");
  fs::create_directory(backup);
  EXPECT_EQ(CreateWithBackup(path.c_str(), ".BAK", kOwner), INVALID_HANDLE_VALUE);
  std::vector<Box> boxes = TakeBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  const std::string head = "Не могу сохранить файл резервной копии '";
  // The size is 40 only while each Cyrillic letter takes one byte. Saved as UTF-8, this source
  // would give a larger number, and the 214 characters worked out below would no longer follow.
  ASSERT_EQ(head.size(), 40u);
  // 255 = 40 + 214 characters of the name + the closing apostrophe.
  EXPECT_EQ(boxes[0].text, head + backup.substr(0, 214) + "'");
  EXPECT_EQ(ReadWholeFile(path), "previous");
}

TEST_F(Backup, NullPathCreatesNothing) {
  EXPECT_EQ(CreateWithBackup(nullptr, ".BAK", nullptr), INVALID_HANDLE_VALUE);
  EXPECT_TRUE(TakeBoxes().empty());
}

// A file that is not there counts as success, since the result tells whether the name is free
// afterwards and not whether something was deleted.
TEST_F(Backup, DeleteFileAskDeletesAPlainFileOrNothingWithoutAQuestion) {
  std::string plain = dir / "BG1.SPE";
  WriteWholeFile(plain, "x");
  EXPECT_TRUE(DeleteFileAsk((dir / "MISSING.SPE").c_str(), false));
  EXPECT_TRUE(DeleteFileAsk(plain.c_str(), false));
  EXPECT_FALSE(PathExists(plain));
  EXPECT_TRUE(TakeBoxes().empty());
}

// Either attribute alone is enough to bring up the question, and the answer decides the result.
// After No, both the content and the attributes must be as before, so the function may not clear
// the attributes until it has the answer.
TEST_F(Backup, DeleteFileAskAsksOnceForAReadOnlyOrSystemFileAndObeys) {
  struct Row {
    const char* what;
    DWORD attributes;
    int answer;
    bool deleted;
  } rows[] = {
      {"read-only, No", FILE_ATTRIBUTE_READONLY, IDNO, false},
      {"read-only, Yes", FILE_ATTRIBUTE_READONLY, IDYES, true},
      {"system, No", FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN, IDNO, false},
      {"system, Yes", FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN, IDYES, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::string path = dir / "BG1.SPE";
    WriteWholeFile(path, "keep");
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), row.attributes));
    // The answer has to be queued before the call, because the box is answered while DeleteFileAsk
    // is running.
    QueueBoxAnswer(row.answer);
    EXPECT_EQ(DeleteFileAsk(path.c_str(), false), row.deleted);
    std::vector<Box> boxes = TakeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    // DeleteFileAsk takes no owner, so the question belongs to the window that is active at that
    // moment.
    EXPECT_EQ(boxes[0].owner, GetActiveWindow());
    EXPECT_EQ(boxes[0].caption, "Удаление");
    EXPECT_EQ(boxes[0].style, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(boxes[0].text, "Файл " + path + " имеет атрибут 'Только чтение' или 'Системный'\n\n Удалить ?");
    EXPECT_EQ(PathExists(path), !row.deleted);
    // A kept file is still read-only or system, and the next row writes to the same path. The
    // attributes are cleared first because DeleteFileA refuses a read-only file.
    if (!row.deleted) {
      EXPECT_EQ(GetFileAttributesA(path.c_str()), row.attributes);
      EXPECT_EQ(ReadWholeFile(path), "keep");
      ASSERT_TRUE(SetFileAttributesA(path.c_str(), 0));
      ASSERT_TRUE(DeleteFileA(path.c_str()));
    }
  }
}

TEST_F(Backup, QuietDeleteFileAskRemovesAReadOnlySystemFileWithoutAQuestion) {
  std::string path = dir / "BG1.BAK";
  WriteWholeFile(path, "x");
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM));
  EXPECT_TRUE(DeleteFileAsk(path.c_str(), true));
  EXPECT_FALSE(PathExists(path));
  EXPECT_TRUE(TakeBoxes().empty());
}

// Attributes the system cannot tell are taken as read-only and system.
TEST_F(Backup, DeleteFileAskAsksWhenTheAttributesCannotBeRead) {
  std::string path = dir / "BG1.SPE";
  WriteWholeFile(path, "keep");
  // The first query is the one that finds the file, the second reads its attributes.
  platform_hooks::ArmFault({platform_hooks::FileCall::GetFileAttributes, 2, platform_hooks::FaultKind::Error,
                            ERROR_ACCESS_DENIED});
  // No answer is queued, and the box then does not count as a Yes, so the file stays. Had the
  // failed query been read as "no special attributes", the file would be deleted without a box.
  EXPECT_FALSE(DeleteFileAsk(path.c_str(), false));
  EXPECT_TRUE(platform_hooks::FaultFired());
  EXPECT_EQ(TakeBoxes().size(), 1u);
  EXPECT_EQ(ReadWholeFile(path), "keep");
}

TEST_F(Backup, QuestionAboutALongPathIsCutToItsFieldWithTheQuestionWhole) {
  std::string path = LongFolder() + "/BG1.SPE";
  WriteWholeFile(path, "keep");
  // Without this attribute there would be no question and the file would simply be deleted.
  MakeReadOnly(path);
  EXPECT_FALSE(DeleteFileAsk(path.c_str(), false));
  std::vector<Box> boxes = TakeBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  const std::string tail = " имеет атрибут 'Только чтение' или 'Системный'\n\n Удалить ?";
  ASSERT_EQ(tail.size(), 58u);
  // 255 = 5 ("Файл ") + 192 characters of the path + 58.
  EXPECT_EQ(boxes[0].text, "Файл " + path.substr(0, 192) + tail);
  EXPECT_EQ(ReadWholeFile(path), "keep");
}

TEST_F(Backup, MoveFileOverReplacesAReadOnlyFileOfTheNewName) {
  std::string from = dir / "BG1.SPE", to = dir / "BG1.BAK";
  WriteWholeFile(from, "previous");
  WriteWholeFile(to, "older");
  MakeReadOnly(to);
  EXPECT_TRUE(MoveFileOver(from.c_str(), to.c_str()));
  EXPECT_FALSE(PathExists(from));
  EXPECT_EQ(ReadWholeFile(to), "previous");
  // With nothing to move, the result is false. No box appears here either: the function has no
  // owner parameter and leaves it to its caller to report the failure.
  EXPECT_FALSE(MoveFileOver((dir / "MISSING.SPE").c_str(), (dir / "OTHER.BAK").c_str()));
  EXPECT_TRUE(TakeBoxes().empty());
}

}  // namespace
