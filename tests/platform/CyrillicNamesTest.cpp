// Names are Windows-1251 inside the program, as on Windows, and UTF-8 on the
// Linux file system: a Cyrillic name lands on disk as its UTF-8 form, and a
// name with no Windows-1251 form fails as Windows fails it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <climits>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/Console.h"
#include "platform/Platform.h"
#include "support/HookedTest.h"

namespace {

// The same names in the program's code page and on disk.
const char kName[] = "Фон с углём.СПЕ";
// The u8 prefix keeps a literal in UTF-8, while a plain one is stored in Windows-1251. The two
// arrays of a pair hold the same text in different bytes: "Ф" is the one byte D4 here and the two
// bytes D0 A4 on disk.
const char kNameOnDisk[] = u8"Фон с углём.СПЕ";
const char kBackup[] = "Фон с углём.BAK";
const char kBackupOnDisk[] = u8"Фон с углём.BAK";
const char kFolder[] = "Спектры фона";
const char kFolderOnDisk[] = u8"Спектры фона";

class CyrillicNames : public HookedTest {
 protected:
  // Joins bytes without converting them, so a Windows-1251 name stays one. Use it for what is
  // passed to the Windows calls; the checks of the disk itself take dir / a UTF-8 name.
  std::string Inside(const std::string& name) { return dir.path() + "/" + name; }
};

TEST_F(CyrillicNames, ANameIsCreatedReadRenamedAndDeletedUnderItsUtf8Form) {
  std::string name = Inside(kName), backup = Inside(kBackup);
  HANDLE file =
      CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  EXPECT_TRUE(WriteFile(file, "spectrum", 8, &n, nullptr));
  EXPECT_TRUE(CloseHandle(file));
  EXPECT_EQ(ReadWholeFile(dir / kNameOnDisk), "spectrum");
  // Looks for the raw bytes on disk, so a call that passed the name through unconverted would be
  // caught here.
  EXPECT_FALSE(PathExists(name));  // no file under the Windows-1251 bytes

  file = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  char buffer[16] = {};
  EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &n, nullptr));
  EXPECT_EQ(std::string(buffer, n), "spectrum");
  EXPECT_TRUE(CloseHandle(file));

  EXPECT_TRUE(SetFileAttributesA(name.c_str(), FILE_ATTRIBUTE_READONLY));
  // Equality, not a bit test: no other attribute may be reported beside read-only.
  EXPECT_EQ(GetFileAttributesA(name.c_str()), FILE_ATTRIBUTE_READONLY);
  struct stat st;
  ASSERT_EQ(stat((dir / kNameOnDisk).c_str(), &st), 0);
  // Read-only is kept on disk as the owner's missing write permission.
  EXPECT_EQ(st.st_mode & S_IWUSR, 0u);

  EXPECT_TRUE(MoveFileA(name.c_str(), backup.c_str()));
  EXPECT_FALSE(PathExists(dir / kNameOnDisk));
  EXPECT_EQ(ReadWholeFile(dir / kBackupOnDisk), "spectrum");

  // The rename does not clear read-only, and Windows refuses to delete a read-only file, so the
  // attribute goes first.
  EXPECT_TRUE(SetFileAttributesA(backup.c_str(), 0));
  EXPECT_TRUE(DeleteFileA(backup.c_str()));
  EXPECT_FALSE(PathExists(dir / kBackupOnDisk));
  EXPECT_EQ(GetFileAttributesA(backup.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(CyrillicNames, TheFullNameOfACyrillicFolderComesBackInWindows1251) {
  ASSERT_EQ(mkdir((dir / kFolderOnDisk).c_str(), 0755), 0);
  // The expected path starts from the directory with its symbolic links resolved. realpath
  // allocates the result, which is copied before it is freed.
  char* resolved = realpath(dir.path().c_str(), nullptr);
  std::string real = resolved;
  free(resolved);
  // Goes into the folder, out and in again, so "/../" has to be folded away. Only the folder is
  // created here: the last part names no file.
  std::string name = Inside(std::string(kFolder) + "/../" + kFolder + "/" + kName);
  char buffer[PATH_MAX];
  LPSTR part = nullptr;
  DWORD n = GetFullPathNameA(name.c_str(), sizeof buffer, buffer, &part);
  EXPECT_EQ(std::string(buffer, n), real + "/" + kFolder + "/" + kName);
  // The part pointer aims into the buffer, at the name after the last slash.
  EXPECT_STREQ(part, kName);
}

// '?' and '*' are wildcards on Windows, never part of a name; '?' is also
// what a character with no Windows-1251 form has become.
TEST_F(CyrillicNames, ANameWithAWildcardIsInvalidForEveryCall) {
  std::string other = dir / "other.spe";
  WriteWholeFile(other, "x");
  for (const char* bad : {"a?b.spe", "a*b.spe"}) {
    std::string name = dir / bad;
    // Linux accepts both characters in a name, so the file does exist and a failure can only come
    // from the name check.
    WriteWholeFile(name, "a file of that name on disk");
    struct Case {
      const char* call;
      // True when the call succeeded, which hides that each call reports failure by a different
      // value.
      std::function<bool()> run;
    } cases[] = {
        {"CreateFileA",
         [&] {
           return CreateFileA(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr) !=
                  INVALID_HANDLE_VALUE;
         }},
        {"GetFileAttributesA", [&] { return GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES; }},
        {"SetFileAttributesA", [&] { return SetFileAttributesA(name.c_str(), 0) != FALSE; }},
        {"DeleteFileA", [&] { return DeleteFileA(name.c_str()) != FALSE; }},
        {"MoveFileA from", [&] { return MoveFileA(name.c_str(), (dir / "moved").c_str()) != FALSE; }},
        {"MoveFileA to", [&] { return MoveFileA(other.c_str(), name.c_str()) != FALSE; }},
    };
    for (const Case& c : cases) {
      // Cleared before each call, so that an error left by the previous case cannot pass for this
      // one's.
      SetLastError(0);
      EXPECT_FALSE(c.run()) << c.call << " " << bad;
      EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME) << c.call << " " << bad;
    }
    // None of the six calls may have deleted or moved either file.
    EXPECT_TRUE(PathExists(name));
    EXPECT_TRUE(PathExists(other));
  }
}

TEST_F(CyrillicNames, ArgumentsArriveInWindows1251AndWhatHasNoFormFailsToOpen) {
  // The one file created: the plain ASCII name is therefore valid but missing, and fails with a
  // different error from the names that hold '?'.
  WriteWholeFile(dir / kNameOnDisk, "spectrum");
  struct Case {
    const char* what;
    std::string argument;  // as the shell passes it: UTF-8, or any bytes
    std::string inside;
    DWORD error;  // of opening it; ERROR_SUCCESS when it opens
  } cases[] = {
      {"a Cyrillic name", dir / kNameOnDisk, Inside(kName), ERROR_SUCCESS},
      {"a letter with no Windows-1251 form", dir / u8"Фон \u4E2D.СПЕ", Inside("Фон ?.СПЕ"),
       ERROR_INVALID_NAME},
      {"bytes that are not UTF-8", dir / "\xD4\xEE\xED.SPE", Inside("???.SPE"),
       ERROR_INVALID_NAME},  // one per stray byte
      {"a plain ASCII name", dir / "RESULT.SPE", Inside("RESULT.SPE"), ERROR_FILE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    // Shaped as main receives it: the closing null pointer is not in the count of 2.
    char* argv[] = {const_cast<char*>("fonsub"), const_cast<char*>(c.argument.c_str()), nullptr};
    std::vector<std::string> arguments = ProgramArguments(2, argv);
    ASSERT_EQ(arguments.size(), 2u);
    EXPECT_EQ(arguments[0], "fonsub");
    EXPECT_EQ(arguments[1], c.inside) << c.what;
    HANDLE file = CreateFileA(arguments[1].c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // The error is read only after a failure, and before another call can replace it.
    EXPECT_EQ(file == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS, c.error) << c.what;
    if (file != INVALID_HANDLE_VALUE) {
      EXPECT_TRUE(CloseHandle(file));
    }
  }
}

TEST(Console, TextsArePrintedInUtf8WithLinesEndingInLineFeeds) {
  testing::internal::CaptureStdout();
  // The text goes in as Windows-1251 with "\r\n"; both the encoding and the line ending must
  // change on the way out.
  WriteConsoleText(stdout, "Файл: Отказано в доступе.\r\n");
  fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), u8"Файл: Отказано в доступе.\n");
}

}  // namespace
