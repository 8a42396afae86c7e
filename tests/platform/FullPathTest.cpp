// GetFullPathNameA: one full name for every spelling of a folder, the last
// component as given, and the buffer rules of Windows.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/Platform.h"
#include "support/HookedTest.h"

namespace {

// Compares the full names returned by GetFullPathNameA with ones built from real, the link-free
// path of the test folder. SetUp makes a folder, a link to it and a link standing for a file, and
// Full wraps the call with an ample buffer for the tests of spelling, relative names and file
// part. The buffer test calls the function directly, since it varies the size.
class FullPath : public HookedTest {
 protected:
  std::string real;  // the folder's own name, with no link in it

  void SetUp() override {
    HookedTest::SetUp();
    // The path of dir may itself pass through a link, which would make every expected name wrong.
    // Given no buffer, realpath allocates the result, so it is freed once copied.
    char* resolved = realpath(dir.path().c_str(), nullptr);
    real = resolved;
    free(resolved);
    ASSERT_EQ(mkdir((dir / "data").c_str(), 0755), 0);
    ASSERT_EQ(symlink((dir / "data").c_str(), (dir / "data link").c_str()), 0);
    // Nothing creates data/BG1.SPE, so this link dangles; its name must still come back
    // unresolved.
    ASSERT_EQ(symlink((dir / "data/BG1.SPE").c_str(), (dir / "data/file link.SPE").c_str()), 0);
  }

  // The full name and the file part as offsets into it (-1 for none).
  std::string Full(const std::string& name, long* filePart = nullptr) {
    char buffer[1024];
    LPSTR part = nullptr;
    DWORD n = GetFullPathNameA(name.c_str(), sizeof buffer, buffer, &part);
    EXPECT_EQ(n, strlen(buffer)) << name;
    if (filePart) *filePart = part ? part - buffer : -1;
    return std::string(buffer, n);
  }
};

TEST_F(FullPath, DotsAreFoldedAndFolderLinksResolvedButNotTheLastComponent) {
  struct Case {
    std::string name, full;
  } cases[] = {
      {dir / "data/BG1.SPE", real + "/data/BG1.SPE"},
      {dir / "data/./BG1.SPE", real + "/data/BG1.SPE"},
      {dir / "data/../data/BG1.SPE", real + "/data/BG1.SPE"},
      {dir / "data//BG1.SPE", real + "/data/BG1.SPE"},
      {dir / "data link/BG1.SPE", real + "/data/BG1.SPE"},
      {dir / "data link/../data/BG1.SPE",
       real + "/data/BG1.SPE"},  // ".." folded in the text, as Windows does
      {dir / "data/file link.SPE", real + "/data/file link.SPE"},
      {dir / "data/missing/../BG1.SPE", real + "/data/BG1.SPE"},
      {dir / "missing folder/BG1.SPE", real + "/missing folder/BG1.SPE"},
      {dir / "data/", real + "/data/"},
      {"/", "/"},
      {"/..", "/"},
  };
  for (const Case& c : cases) EXPECT_EQ(Full(c.name), c.full) << c.name;
}

TEST_F(FullPath, ARelativeNameStartsFromTheCurrentFolder) {
  char saved[PATH_MAX];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(chdir((dir / "data link").c_str()), 0);
  std::string here = Full("BG1.SPE"), up = Full("../BG2.SPE"), dot = Full(".");
  // The current folder belongs to the whole process, so it is restored before the comparisons.
  ASSERT_EQ(chdir(saved), 0);
  EXPECT_EQ(here, real + "/data/BG1.SPE");
  // "data link" leads to data, whose parent is real, so ".." drops data and not the link's name.
  EXPECT_EQ(up, real + "/BG2.SPE");
  EXPECT_EQ(dot, real + "/data");
}

TEST_F(FullPath, FilePartPointsAtTheLastComponentOrIsNullForAFolder) {
  long part = 0;
  std::string full = Full(dir / "data/BG1.SPE", &part);
  EXPECT_EQ(full.substr(static_cast<size_t>(part)), "BG1.SPE");
  Full(dir / "data/", &part);
  EXPECT_EQ(part, -1);
}

TEST_F(FullPath, ATooSmallBufferGetsTheSizeNeededWithItsNul) {
  std::string name = dir / "data/BG1.SPE", full = real + "/data/BG1.SPE";
  const DWORD length = static_cast<DWORD>(full.size());
  char buffer[1024];
  // With no zero byte in the buffer beforehand, the first call that fits must write the
  // terminating NUL itself.
  memset(buffer, '#', sizeof buffer);
  struct Case {
    DWORD size;
    DWORD result;
  } cases[] = {{0, length + 1}, {length, length + 1}, {length + 1, length}, {sizeof buffer, length}};
  // For a name of 20 characters, sizes 0 and 20 return 21, counting the NUL, while size 21 returns
  // 20, not counting it. A result below the size passed therefore means the name was stored.
  for (const Case& c : cases) {
    EXPECT_EQ(GetFullPathNameA(name.c_str(), c.size, buffer, nullptr), c.result) << c.size;
    if (c.result == length) {
      EXPECT_STREQ(buffer, full.c_str());
    }
  }
  EXPECT_EQ(GetFullPathNameA(name.c_str(), 0, nullptr, nullptr), length + 1);
  EXPECT_EQ(GetFullPathNameA("", sizeof buffer, buffer, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
}

}  // namespace
