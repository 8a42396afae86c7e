// The calls on names act on a symbolic link itself, never on the file it
// points to; opening a link opens its file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string>

#include "platform/Platform.h"
#include "support/HookedTest.h"

namespace {

// Each test starts from a read-only, hidden file and a symbolic link to it, then makes Win32 calls
// on the link's name and checks both ends. The target's two attributes serve as a marker: they
// would show up if a call on the link were answered from the file. IsLink looks at the disk
// directly with lstat, so that check does not depend on the calls under test.
class Links : public HookedTest {
 protected:
  std::string target = dir / "target.spe", link = dir / "link.spe";

  void SetUp() override {
    HookedTest::SetUp();
    WriteWholeFile(target, "target's contents");
    ASSERT_TRUE(SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    // The link is made after the attributes are set, so that call can only have reached the file.
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  }

  // A missing path gives false too, since lstat fails on it.
  bool IsLink(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  }
};

TEST_F(Links, ALinkReportsItselfAndIsNeverReadOnly) {
  const DWORD kTarget = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;
  std::string folder = dir / "folder", folderLink = dir / "folder link", dangling = dir / "dangling";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  ASSERT_EQ(symlink(folder.c_str(), folderLink.c_str()), 0);
  ASSERT_EQ(symlink((dir / "none").c_str(), dangling.c_str()), 0);
  struct Case {
    std::string path;
    DWORD attributes;
  } cases[] = {
      {target, kTarget},
      {link, FILE_ATTRIBUTE_REPARSE_POINT},
      {folderLink, FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY},
      {dangling, FILE_ATTRIBUTE_REPARSE_POINT},
  };
  // The match is exact: a link to the read-only, hidden file must show neither of those bits.
  for (const Case& c : cases) EXPECT_EQ(GetFileAttributesA(c.path.c_str()), c.attributes) << c.path;
}

TEST_F(Links, SettingAttributesOfALinkLeavesItsFileAsItWas) {
  for (DWORD attributes : {0u, FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN}) {
    // The call reports success, yet the link still reads back as a bare reparse point afterwards.
    EXPECT_TRUE(SetFileAttributesA(link.c_str(), attributes)) << attributes;
    EXPECT_EQ(GetFileAttributesA(target.c_str()), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN)
        << attributes;
    EXPECT_EQ(GetFileAttributesA(link.c_str()), FILE_ATTRIBUTE_REPARSE_POINT) << attributes;
  }
}

TEST_F(Links, DeletingALinkRemovesTheLinkOnly) {
  // The target is read-only, so this succeeds only if the link's own name is what gets judged and
  // removed.
  EXPECT_TRUE(DeleteFileA(link.c_str()));
  EXPECT_FALSE(PathExists(link));
  EXPECT_EQ(ReadWholeFile(target), "target's contents");
  // The file itself stays protected by its own attribute.
  EXPECT_FALSE(DeleteFileA(target.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(Links, MovingALinkRenamesTheLinkAndOpeningItOpensItsFile) {
  std::string moved = dir / "moved.spe";
  EXPECT_TRUE(MoveFileA(link.c_str(), moved.c_str()));
  EXPECT_TRUE(IsLink(moved));
  EXPECT_FALSE(PathExists(link));
  HANDLE file = CreateFileA(moved.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  char buffer[32] = {};
  DWORD n = 0;
  EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &n, nullptr));
  // The buffer has room for 32 bytes and the file holds 17, so n bounds the string.
  EXPECT_EQ(std::string(buffer, n), "target's contents");
  EXPECT_TRUE(CloseHandle(file));
  // Writing through the link meets the file's read-only attribute.
  EXPECT_EQ(CreateFileA(moved.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

}  // namespace
