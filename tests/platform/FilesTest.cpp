// The stand-in file calls behave as the program expects of Windows, also
// when the tests run as root.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <functional>

#include "platform/Platform.h"
#include "support/HookedTest.h"

namespace {

// Exercises the file calls on real files in the fixture's dir: opening, creating, attributes,
// moving, deleting, handle errors and system message texts. Most tests prepare a file, make a call
// through Open or directly, then check the result, the last error and what is left on disk. The
// last error is overwritten by later failures, so it is read straight after the call it belongs
// to. A second fixture further down replaces the open system call to stage a race during creation.
class Files : public HookedTest {
 protected:
  // Sharing is granted for both reading and writing, so a refusal seen by a test comes from the
  // file or its attributes and not from the share mode. The attributes argument also carries flags
  // such as FILE_FLAG_DELETE_ON_CLOSE.
  HANDLE Open(const std::string& path, DWORD access, DWORD disposition, DWORD attributes = 0) {
    return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                       attributes, nullptr);
  }
};

TEST_F(Files, ReadOnlyFileCannotBeWrittenRecreatedOrDeletedButCanBeRead) {
  std::string path = dir / "ro.spe";
  WriteWholeFile(path, "keep");
  MakeReadOnly(path);

  struct Attempt {
    const char* what;
    DWORD access;
    DWORD disposition;
  } attempts[] = {
      {"open for writing", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING},
      {"re-create", GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS},
      {"re-create for reading", GENERIC_READ, CREATE_ALWAYS},
  };
  // The third attempt asks only to read, yet must be refused too: CREATE_ALWAYS would empty the
  // file whatever access is requested.
  for (const Attempt& a : attempts) {
    // Cleared each time, or the ERROR_ACCESS_DENIED left by one attempt could pass for the result
    // of the next.
    SetLastError(0);
    EXPECT_EQ(Open(path, a.access, a.disposition), INVALID_HANDLE_VALUE) << a.what;
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << a.what;
  }
  EXPECT_FALSE(DeleteFileA(path.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // Shows that the refused CREATE_ALWAYS attempts did not cut the file before failing.
  EXPECT_EQ(ReadWholeFile(path), "keep");

  HANDLE file = Open(path, GENERIC_READ, OPEN_EXISTING);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  char buffer[8] = {};
  DWORD read = 0;
  // Eight bytes are asked for and four exist: a short read at the end of the file is a success.
  // The zeroed buffer supplies the NUL that EXPECT_STREQ needs.
  EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &read, nullptr));
  EXPECT_EQ(read, 4u);
  EXPECT_STREQ(buffer, "keep");
  EXPECT_TRUE(CloseHandle(file));
}

TEST_F(Files, AttributesSetAndReadBack) {
  std::string path = dir / "a.spe";
  WriteWholeFile(path, "x");
  EXPECT_EQ(GetFileAttributesA(path.c_str()), FILE_ATTRIBUTE_NORMAL);
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM));
  EXPECT_EQ(GetFileAttributesA(path.c_str()), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM);
  // Setting 0 clears both attributes, which then reads back as FILE_ATTRIBUTE_NORMAL, not 0. It
  // also has to come before the delete, which a read-only file would refuse.
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), 0));
  EXPECT_EQ(GetFileAttributesA(path.c_str()), FILE_ATTRIBUTE_NORMAL);
  EXPECT_TRUE(DeleteFileA(path.c_str()));
  EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // Masked, because a folder may carry other attribute bits as well.
  EXPECT_EQ(GetFileAttributesA(dir.path().c_str()) & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(Files, HiddenOrSystemFileIsRecreatedOnlyWithTheSameAttribute) {
  std::string path = dir / "h.spe";
  WriteWholeFile(path, "old");
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_HIDDEN));
  // The attributes argument is 0 here, so it does not repeat the hidden attribute the file has;
  // the next open does, and succeeds.
  EXPECT_EQ(Open(path, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  HANDLE file = Open(path, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS, FILE_ATTRIBUTE_HIDDEN);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(CloseHandle(file));
  // The accepted CREATE_ALWAYS emptied the file: "old" is gone though nothing was written.
  EXPECT_EQ(ReadWholeFile(path), "");
}

TEST_F(Files, CreateAlwaysAppliesTheReadOnlyAttributeButTheHandleStillWrites) {
  std::string path = dir / "new.spe";
  HANDLE file = Open(path, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS, FILE_ATTRIBUTE_READONLY);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  // The attribute binds later opens; this handle got its write access when the file was created
  // and keeps it.
  EXPECT_TRUE(WriteFile(file, "abc", 3, &written, nullptr));
  EXPECT_EQ(written, 3u);
  EXPECT_TRUE(CloseHandle(file));
  EXPECT_EQ(ReadWholeFile(path), "abc");
  EXPECT_TRUE(GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_READONLY);
}

TEST_F(Files, MoveFileRefusesAnExistingNameAndKeepsAttributes) {
  std::string from = dir / "a.spe", to = dir / "a.bak";
  WriteWholeFile(from, "new");
  WriteWholeFile(to, "old");
  EXPECT_FALSE(MoveFileA(from.c_str(), to.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(ReadWholeFile(from), "new");
  EXPECT_EQ(ReadWholeFile(to), "old");

  // The target name must be free before the move can succeed, so the old file is removed first.
  ASSERT_TRUE(SetFileAttributesA(to.c_str(), 0));
  ASSERT_TRUE(DeleteFileA(to.c_str()));
  MakeReadOnly(from);
  EXPECT_TRUE(MoveFileA(from.c_str(), to.c_str()));
  EXPECT_FALSE(PathExists(from));
  EXPECT_EQ(ReadWholeFile(to), "new");
  EXPECT_TRUE(GetFileAttributesA(to.c_str()) & FILE_ATTRIBUTE_READONLY);

  EXPECT_FALSE(MoveFileA((dir / "missing").c_str(), (dir / "other").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(Files, MissingFileAndMissingFolderGiveTheirOwnErrors) {
  EXPECT_EQ(Open(dir / "none.spe", GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // Here the folder "none" is missing, not just the last name, which changes the error from file
  // not found to path not found.
  EXPECT_EQ(Open(dir / "none/x.spe", GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(Open(dir / "none/x.spe", GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // Opening a folder as if it were a file is refused as a matter of access, although the path
  // exists.
  EXPECT_EQ(Open(dir.path(), GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(Files, DeleteOnCloseRemovesTheFileWhenItsHandleCloses) {
  std::string path = dir / "tmp.spe";
  HANDLE file = Open(path, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS,
                     FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(PathExists(path));
  EXPECT_TRUE(CloseHandle(file));
  EXPECT_FALSE(PathExists(path));
}

TEST_F(Files, ReadOnlyHandleRefusesWritesAndClosedHandleIsInvalid) {
  std::string path = dir / "r.spe";
  WriteWholeFile(path, "data");
  HANDLE file = Open(path, GENERIC_READ, OPEN_EXISTING);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // Starts at 7 so that the 0 checked below must have been stored by the failing call; high starts
  // at 1 for the same reason.
  DWORD written = 7;
  EXPECT_FALSE(WriteFile(file, "x", 1, &written, nullptr));
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  DWORD high = 1;
  EXPECT_EQ(GetFileSize(file, &high), 4u);
  EXPECT_EQ(high, 0u);
  EXPECT_TRUE(CloseHandle(file));
  EXPECT_FALSE(CloseHandle(file));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
}

TEST_F(Files, FormatMessageGivesTheSystemTextEndingWithCrLf) {
  struct Case {
    DWORD code;
    const char* text;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, "Не удается найти указанный файл.\r\n"},
      {ERROR_PATH_NOT_FOUND, "Системе не удается найти указанный путь.\r\n"},
      {ERROR_ACCESS_DENIED, "Отказано в доступе.\r\n"},
  };
  for (const Case& c : cases) {
    char buffer[80] = {};
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, c.code, 0, buffer, sizeof buffer, nullptr);
    EXPECT_EQ(n, strlen(c.text));
    EXPECT_STREQ(buffer, c.text);
  }
  // The message has at least 21 bytes with its CR LF, so it cannot fit in 8. The text "keep" must
  // survive both this call and the one for an unknown code.
  char small[8] = "keep";
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_ACCESS_DENIED, 0, small, sizeof small,
                           nullptr),
            0u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 99999, 0, small, sizeof small, nullptr), 0u);
  EXPECT_STREQ(small, "keep");
}

}  // namespace

namespace {

// Another program makes the file between the stand-in's look and its open:
// the replaced open makes it just before the real one runs.
const char* racePath;
// Set together with racePath before each open, and read by the replacement, which has no other way
// to receive arguments from the test.
bool raceReadOnly;
int OpenAfterAnotherProgramCreated(const char* path, int flags, mode_t mode) {
  if ((flags & O_CREAT) && racePath && strcmp(path, racePath) == 0) {
    // Cleared first, so the other program acts only once: a further open of the same name goes
    // straight to the real call.
    racePath = nullptr;
    WriteWholeFile(path, "made meanwhile");
    if (raceReadOnly) MakeReadOnly(path);
  }
  return open(path, flags, mode);
}

class CreateRace : public HookedTest {};

TEST_F(CreateRace, AFileMadeMeanwhileIsNeverCutToLengthZero) {
  std::string path = dir / "new.spe";
  struct Case {
    const char* what;
    DWORD disposition;
    bool readOnly;  // the file made meanwhile is read-only
    bool opens;
    DWORD error;
    const char* contents;
  } cases[] = {
      {"CREATE_NEW", CREATE_NEW, false, false, ERROR_FILE_EXISTS, "made meanwhile"},
      {"CREATE_ALWAYS over a read-only file", CREATE_ALWAYS, true, false, ERROR_ACCESS_DENIED,
       "made meanwhile"},
      {"CREATE_ALWAYS over a writable file", CREATE_ALWAYS, false, true, ERROR_ALREADY_EXISTS, ""},
  };
  for (const Case& c : cases) {
    // The previous case may have left a read-only file. The name must be free when CreateFileA
    // looks, or there would be no race; in the first round nothing exists, so the results are
    // ignored.
    SetFileAttributesA(path.c_str(), 0);
    std::remove(path.c_str());
    racePath = path.c_str();
    raceReadOnly = c.readOnly;
    platform_hooks::SetSyscall(
        "open", reinterpret_cast<platform_hooks::SyscallPointer>(OpenAfterAnotherProgramCreated));
    HANDLE file =
        CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.disposition, 0, nullptr);
    // Saved at once, before restoring the hooks or closing the handle can change it.
    DWORD error = GetLastError();
    platform_hooks::RestoreSyscalls();
    // Only the third case opens. It also reports ERROR_ALREADY_EXISTS, which for CREATE_ALWAYS
    // accompanies success, so the error alone does not tell whether the open failed.
    EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.opens) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
    if (file != INVALID_HANDLE_VALUE) {
      EXPECT_TRUE(CloseHandle(file));
    }
    EXPECT_EQ(ReadWholeFile(path), c.contents) << c.what;
  }
}

}  // namespace
