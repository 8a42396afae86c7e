// The folder calls: every step acts in the folder that was opened, renames
// and removals act only on the entry the caller expects, nothing is ever
// renamed over, and the lock binds the folder's lock file, not a spelling.
#include "platform/Folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "support/Descriptors.h"
#include "support/HookedTest.h"

namespace {

class Folder : public HookedTest {
 protected:
  void SetUp() override {
    HookedTest::SetUp();
    ASSERT_EQ(mkdir((dir / "a").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir / "b").c_str(), 0755), 0);
  }

  TFolder Open(const std::string& path) {
    TErrorOr<TFolder> folder = TFolder::Open(path);
    EXPECT_TRUE(folder) << path << ": " << folder.error();
    return folder ? std::move(*folder) : TFolder();
  }

  static mode_t Mode(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }
};

TEST(FolderSplit, APathIsItsFolderAndItsName) {
  struct Case {
    const char* path;
    const char* folder;
    const char* name;
  } cases[] = {
      {"C:\\DATA\\COMP\\BG1.SPE", "C:\\DATA\\COMP\\", "BG1.SPE"},
      {"/data/comp/BG1.SPE", "/data/comp/", "BG1.SPE"},
      {"C:\\x/y\\R.SPE", "C:\\x/y\\", "R.SPE"},
      {"BG1.SPE", "", "BG1.SPE"},
      {"C:BG1.SPE", "C:", "BG1.SPE"},
      {"/BG1.SPE", "/", "BG1.SPE"},
      {"\\\\server\\share\\R.SPE", "\\\\server\\share\\", "R.SPE"},
      {"/data/", "/data/", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    std::string folder, name;
    TFolder::Split(c.path, &folder, &name);
    EXPECT_EQ(folder, c.folder) << c.path;
    EXPECT_EQ(name, c.name) << c.path;
  }
}

TEST_F(Folder, AMissingFolderOrAFileIsNoFolder) {
  TErrorOr<TFolder> missing = TFolder::Open(dir / "none");
  EXPECT_FALSE(missing);
  EXPECT_EQ(missing.error(), ERROR_PATH_NOT_FOUND);
  WriteWholeFile(dir / "file", "x");
  EXPECT_FALSE(TFolder::Open(dir / "file"));
  EXPECT_TRUE(TFolder::Open(""));  // the current folder
}

// The folder is the one opened: a link to it re-pointed afterwards, or the
// folder renamed, changes nothing of where its calls act.
TEST_F(Folder, CallsActInTheFolderThatWasOpenedWhateverBecomesOfItsPath) {
  const std::string link = dir / "link";
  ASSERT_EQ(symlink((dir / "a").c_str(), link.c_str()), 0);
  WriteWholeFile(dir / "a/R.SPE", "in a");
  WriteWholeFile(dir / "b/R.SPE", "in b");
  TFolder folder = Open(link);
  const TFileIdentity before = folder.Identity("R.SPE", false);
  ASSERT_TRUE(before.known);
  // Re-pointed to b, whose R.SPE is another file.
  ASSERT_EQ(unlink(link.c_str()), 0);
  ASSERT_EQ(symlink((dir / "b").c_str(), link.c_str()), 0);
  EXPECT_TRUE(SameFile(folder.Identity("R.SPE", false), before));
  EXPECT_TRUE(folder.Rename("R.SPE", before, "R.BAK"));
  TErrorOr<HANDLE> created = folder.CreateNew("R.SPE", "R.BAK");
  ASSERT_TRUE(created);
  EXPECT_TRUE(CloseHandle(*created));
  EXPECT_EQ(ReadWholeFile(dir / "a/R.BAK"), "in a");
  EXPECT_EQ(ReadWholeFile(dir / "a/R.SPE"), "");
  EXPECT_EQ(ReadWholeFile(dir / "b/R.SPE"), "in b");
  EXPECT_FALSE(PathExists(dir / "b/R.BAK"));
  // The folder itself renamed: still the same folder.
  ASSERT_EQ(rename((dir / "a").c_str(), (dir / "c").c_str()), 0);
  EXPECT_TRUE(folder.Remove("R.BAK", folder.Identity("R.BAK", false)));
  EXPECT_FALSE(PathExists(dir / "c/R.BAK"));
  EXPECT_TRUE(PathExists(dir / "c/R.SPE"));
}

// A rename never replaces, and acts only on the entry expected: one that
// took the expected one's place, or appeared where none was, is left alone.
TEST_F(Folder, RenameActsOnlyOnTheExpectedEntryAndNeverOverAnother) {
  TFolder folder = Open(dir / "a");
  WriteWholeFile(dir / "a/R.SPE", "checked");
  WriteWholeFile(dir / "a/R.BAK", "there");
  const TFileIdentity checked = folder.Identity("R.SPE", false);

  TStatus over = folder.Rename("R.SPE", checked, "R.BAK");
  EXPECT_FALSE(over);
  EXPECT_EQ(over.error(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(ReadWholeFile(dir / "a/R.BAK"), "there");

  // Another file in the checked one's place.
  ASSERT_EQ(rename((dir / "a/R.SPE").c_str(), (dir / "a/moved").c_str()), 0);
  WriteWholeFile(dir / "a/R.SPE", "another");
  TStatus swapped = folder.Rename("R.SPE", checked, "R.NEW");
  EXPECT_FALSE(swapped);
  EXPECT_EQ(swapped.error(), ERROR_FILE_INVALID);
  EXPECT_EQ(ReadWholeFile(dir / "a/R.SPE"), "another");
  EXPECT_FALSE(PathExists(dir / "a/R.NEW"));

  // Expected absent, found present.
  TStatus appeared = folder.Rename("R.SPE", TFileIdentity(), "R.NEW");
  EXPECT_EQ(appeared.error(), ERROR_FILE_INVALID);
  TStatus missing = folder.Rename("none", TFileIdentity(), "R.NEW");
  EXPECT_EQ(missing.error(), ERROR_FILE_NOT_FOUND);
}

TEST_F(Folder, RemoveActsOnlyOnTheExpectedEntryAndNothingToRemoveIsNoFailure) {
  TFolder folder = Open(dir / "a");
  WriteWholeFile(dir / "a/R.BAK", "checked");
  const TFileIdentity checked = folder.Identity("R.BAK", false);
  ASSERT_EQ(rename((dir / "a/R.BAK").c_str(), (dir / "a/moved").c_str()), 0);
  WriteWholeFile(dir / "a/R.BAK", "another");
  EXPECT_EQ(folder.Remove("R.BAK", checked).error(), ERROR_FILE_INVALID);
  EXPECT_EQ(ReadWholeFile(dir / "a/R.BAK"), "another");
  // Nothing there was expected: something there now is not removed.
  EXPECT_EQ(folder.Remove("R.BAK", TFileIdentity()).error(), ERROR_FILE_INVALID);
  EXPECT_TRUE(folder.Remove("R.BAK", folder.Identity("R.BAK", false)));
  EXPECT_FALSE(PathExists(dir / "a/R.BAK"));
  EXPECT_TRUE(folder.Remove("R.BAK", TFileIdentity()));  // nothing to remove
  // A folder is never removed.
  ASSERT_EQ(mkdir((dir / "a/sub").c_str(), 0755), 0);
  EXPECT_EQ(folder.Remove("sub", folder.Identity("sub", false)).error(), ERROR_ACCESS_DENIED);
}

// A link is removed and renamed as a link; what it leads to stays. A
// read-only file with another name goes without its mode being touched,
// so that the other name's file stays read-only.
TEST_F(Folder, LinksAndReadOnlyFilesWithOtherNamesGoWithoutTouchingWhatTheyShare) {
  TFolder folder = Open(dir / "a");
  const std::string input = dir / "b/BACK0.SPE";
  WriteWholeFile(input, "measured");
  MakeReadOnly(input);
  ASSERT_EQ(link(input.c_str(), (dir / "a/R.BAK").c_str()), 0);
  ASSERT_EQ(symlink(input.c_str(), (dir / "a/L.BAK").c_str()), 0);
  const mode_t mode = Mode(input);
  EXPECT_TRUE(folder.Remove("R.BAK", folder.Identity("R.BAK", false)));
  EXPECT_TRUE(folder.Remove("L.BAK", folder.Identity("L.BAK", false)));
  EXPECT_EQ(ReadWholeFile(input), "measured");
  EXPECT_EQ(Mode(input), mode);
  EXPECT_EQ(GetFileAttributesA(input.c_str()) & FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_READONLY);
}

// A new file is never made over an entry of its name, nor through a link.
TEST_F(Folder, CreateNewNeverOpensWhatIsThereNorFollowsALink) {
  TFolder folder = Open(dir / "a");
  const std::string target = dir / "b/BACK0.SPE";
  WriteWholeFile(target, "measured");
  ASSERT_EQ(symlink(target.c_str(), (dir / "a/N.SPE").c_str()), 0);
  ASSERT_EQ(symlink((dir / "b/none").c_str(), (dir / "a/D.SPE").c_str()), 0);
  WriteWholeFile(dir / "a/E.SPE", "there");
  for (const char* name : {"N.SPE", "D.SPE", "E.SPE"}) {
    TErrorOr<HANDLE> created = folder.CreateNew(name, "");
    EXPECT_FALSE(created) << name;
    EXPECT_EQ(created.error(), ERROR_FILE_EXISTS) << name;
  }
  EXPECT_EQ(ReadWholeFile(target), "measured");
  EXPECT_FALSE(PathExists(dir / "b/none"));
  EXPECT_EQ(ReadWholeFile(dir / "a/E.SPE"), "there");
}

TEST_F(Folder, NamesThatAreNotSingleNamesAreRefused) {
  TFolder folder = Open(dir / "a");
  WriteWholeFile(dir / "b/R.SPE", "elsewhere");
  for (const char* name : {"", ".", "..", "../b/R.SPE", "x/y", "R?.SPE"}) {
    EXPECT_EQ(folder.OpenForReading(name).error(), ERROR_INVALID_NAME) << name;
    EXPECT_EQ(folder.Remove(name, folder.Identity(name, false)).error(), ERROR_INVALID_NAME) << name;
  }
  EXPECT_EQ(ReadWholeFile(dir / "b/R.SPE"), "elsewhere");
}

// ---- The lock ----

TEST_F(Folder, ALockIsHeldByOneAtATimeAndItsFileGoesWithIt) {
  TFolder folder = Open(dir / "a");
  TErrorOr<TFolderLock> first = folder.Lock("R.BAK.fonsub-lock", 0);
  ASSERT_TRUE(first);
  EXPECT_TRUE(PathExists(dir / "a/R.BAK.fonsub-lock"));
  // Through another opening of the same folder, under another spelling.
  TFolder again = Open(dir / "./a/../a");
  const auto start = std::chrono::steady_clock::now();
  TErrorOr<TFolderLock> second = again.Lock("R.BAK.fonsub-lock", 300);
  EXPECT_FALSE(second);
  EXPECT_EQ(second.error(), ERROR_BUSY);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  EXPECT_TRUE(again.Lock("other.fonsub-lock", 0)) << "another lock is free";
  first->Release();
  EXPECT_FALSE(PathExists(dir / "a/R.BAK.fonsub-lock"));
  EXPECT_TRUE(again.Lock("R.BAK.fonsub-lock", 0));
}

// A holder that dies frees the lock at once; the file it leaves is taken
// and removed by the next.
TEST_F(Folder, ALockWhoseHolderDiedIsFree) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    TErrorOr<TFolder> folder = TFolder::Open(dir / "a");
    TErrorOr<TFolderLock> lock = folder ? folder->Lock("R.BAK.fonsub-lock", 0) : TError{ERROR_PATH_NOT_FOUND};
    char byte = lock ? 'y' : 'n';
    if (write(ready[1], &byte, 1) != 1) _exit(2);
    pause();
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 'y');
  TFolder folder = Open(dir / "a");
  EXPECT_EQ(folder.Lock("R.BAK.fonsub-lock", 0).error(), ERROR_BUSY);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_TRUE(PathExists(dir / "a/R.BAK.fonsub-lock"));
  {
    TErrorOr<TFolderLock> lock = folder.Lock("R.BAK.fonsub-lock", 0);
    EXPECT_TRUE(lock);
  }
  EXPECT_FALSE(PathExists(dir / "a/R.BAK.fonsub-lock"));
  close(ready[0]);
  close(ready[1]);
}

// The lock file is open to the classes of users who may change the folder,
// and to no one else: a user who cannot change the folder cannot hold it.
TEST_F(Folder, TheLockFileIsOpenOnlyToThoseWhoMayChangeTheFolder) {
  struct Case {
    mode_t folder, lock;
  } cases[] = {{0755, 0600}, {0775, 0660}, {02775, 0660}, {0777, 0666}, {01777, 0666}, {0700, 0600}};
  for (const Case& c : cases) {
    ASSERT_EQ(chmod((dir / "a").c_str(), c.folder), 0);
    TFolder folder = Open(dir / "a");
    TErrorOr<TFolderLock> lock = folder.Lock("R.BAK.fonsub-lock", 0);
    ASSERT_TRUE(lock) << std::oct << c.folder;
    EXPECT_EQ(Mode(dir / "a/R.BAK.fonsub-lock"), c.lock) << std::oct << c.folder;
  }
}

TEST_F(Folder, AUserWhoMayNotChangeTheFolderCannotHoldTheLock) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  ASSERT_EQ(chmod((dir / "a").c_str(), 0755), 0);
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  // Another user, while no lock file is there and while a run holds it: it
  // is refused at once, not kept waiting for a lock it could never hold,
  // and cannot keep the folder's own users out.
  for (bool held : {false, true}) {
    SCOPED_TRACE(held ? "held" : "free");
    TFolder folder = Open(dir / "a");
    TErrorOr<TFolderLock> holder = held ? folder.Lock("R.BAK.fonsub-lock", 0) : TError{ERROR_SUCCESS};
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
      TErrorOr<TFolder> other = TFolder::Open(dir / "a");
      if (!other) _exit(4);
      TErrorOr<TFolderLock> lock = other->Lock("R.BAK.fonsub-lock", 2000);
      _exit(lock ? 0 : lock.error() == ERROR_ACCESS_DENIED ? 1 : 5);
    }
    const auto start = std::chrono::steady_clock::now();
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    if (!held) {
      EXPECT_TRUE(folder.Lock("R.BAK.fonsub-lock", 0));
    }
  }
}

// Something other than a file in the lock file's place (a folder, a pipe
// that would block an open) refuses the lock at once.
TEST_F(Folder, AFolderOrAPipeInTheLockFilesPlaceRefusesTheLock) {
  TFolder folder = Open(dir / "a");
  ASSERT_EQ(mkdir((dir / "a/D.fonsub-lock").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo((dir / "a/P.fonsub-lock").c_str(), 0666), 0);
  ASSERT_EQ(symlink((dir / "b/x").c_str(), (dir / "a/L.fonsub-lock").c_str()), 0);
  for (const char* name : {"D.fonsub-lock", "P.fonsub-lock", "L.fonsub-lock"}) {
    const int descriptors = OpenDescriptors();
    TErrorOr<TFolderLock> lock = folder.Lock(name, 1000);
    EXPECT_FALSE(lock) << name;
    EXPECT_NE(lock.error(), ERROR_BUSY) << name;
    EXPECT_EQ(OpenDescriptors(), descriptors) << name;
  }
  EXPECT_FALSE(PathExists(dir / "b/x")) << "the lock followed a link";
}

}  // namespace
