// GetFileInformationByHandle: one file, however it was named, has one volume
// serial number and one file index; its size, links, attributes and times.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string>

#include "platform/Platform.h"
#include "support/HookedTest.h"

namespace {

// Checks what GetFileInformationByHandle reports against the file system's own record of the file
// behind the handle. The first two tests build files in dir and fetch their results through Of,
// which opens a path, queries it and closes the handle again; SameFile then turns two results into
// one verdict on identity. The last test makes the calls itself, because it needs the failures
// that Of would record as errors.
class FileInformation : public HookedTest {
 protected:
  // The EXPECT macros record a failure and go on, so info starts zeroed and the caller has no
  // indeterminate fields to compare even when the open failed.
  BY_HANDLE_FILE_INFORMATION Of(const std::string& path) {
    BY_HANDLE_FILE_INFORMATION info = {};
    HANDLE file =
        CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE) << path;
    EXPECT_TRUE(GetFileInformationByHandle(file, &info)) << path;
    CloseHandle(file);
    return info;
  }
  // A file index is unique only within its volume, so the serial number has to match as well as
  // both halves of the index.
  static bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
  }
};

TEST_F(FileInformation, EverySpellingOfOneFileGivesOneIdentity) {
  std::string path = dir / "BG1.SPE";
  WriteWholeFile(path, "one");
  WriteWholeFile(dir / "BG2.SPE", "two");
  ASSERT_EQ(mkdir((dir / "sub").c_str(), 0755), 0);
  ASSERT_EQ(link(path.c_str(), (dir / "hard.spe").c_str()), 0);
  ASSERT_EQ(symlink(path.c_str(), (dir / "soft.spe").c_str()), 0);
  BY_HANDLE_FILE_INFORMATION info = Of(path);
  struct Case {
    std::string path;
    bool same;
  } cases[] = {
      {dir / "sub/../BG1.SPE", true}, {dir / "./BG1.SPE", true}, {dir / "hard.spe", true},
      {dir / "soft.spe", true},       {dir / "BG2.SPE", false},
  };
  for (const Case& c : cases) EXPECT_EQ(SameFile(Of(c.path), info), c.same) << c.path;
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(info.nFileIndexLow, static_cast<DWORD>(st.st_ino));
  // The inode number is split into two 32-bit halves: 0x100000005 would give high 1 and low 5.
  EXPECT_EQ(info.nFileIndexHigh, static_cast<DWORD>(static_cast<uint64_t>(st.st_ino) >> 32));
  // The two links are BG1.SPE and hard.spe; the symbolic link has an inode of its own and adds
  // nothing.
  EXPECT_EQ(info.nNumberOfLinks, 2u);
}

TEST_F(FileInformation, SizeAttributesAndLastWriteTime) {
  std::string path = dir / "RESULT.SPE";
  WriteWholeFile(path, std::string(3077, 'x'));
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
  // 2000-01-01 00:00:00.5 UTC.
  struct timespec times[2] = {{946684800, 0}, {946684800, 500000000}};
  // times[0] is the access time and times[1] the write time, half a second apart so that swapping
  // them would show. It comes after the write, which would otherwise set the write time anew.
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  BY_HANDLE_FILE_INFORMATION info = Of(path);
  EXPECT_EQ(info.nFileSizeLow, 3077u);
  EXPECT_EQ(info.nFileSizeHigh, 0u);
  EXPECT_EQ(info.dwFileAttributes, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
  // (946684800 s + 11644473600 s from 1601 to 1970) in units of 100 ns.
  const uint64_t written = 125911584000000000ULL + 5000000ULL, accessed = 125911584000000000ULL;
  EXPECT_EQ(info.ftLastWriteTime.dwLowDateTime, static_cast<DWORD>(written));
  EXPECT_EQ(info.ftLastWriteTime.dwHighDateTime, static_cast<DWORD>(written >> 32));
  EXPECT_EQ(info.ftLastAccessTime.dwLowDateTime, static_cast<DWORD>(accessed));
  EXPECT_EQ(info.ftLastAccessTime.dwHighDateTime, static_cast<DWORD>(accessed >> 32));
}

TEST_F(FileInformation, AnInvalidHandleOrAFailedStatusGivesNoInformation) {
  BY_HANDLE_FILE_INFORMATION info = {};
  EXPECT_FALSE(GetFileInformationByHandle(INVALID_HANDLE_VALUE, &info));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  std::string path = dir / "f.spe";
  WriteWholeFile(path, "x");
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // Armed only once the file is open, so that the failure falls on the query and not on
  // CreateFileA.
  test_faults::ArmSyscallFault({"fstat", 1, EIO, test_faults::SyscallFaultKind::Error});
  EXPECT_FALSE(GetFileInformationByHandle(file, &info));
  EXPECT_EQ(GetLastError(), ERROR_IO_DEVICE);
  test_faults::DisarmSyscallFault();
  EXPECT_TRUE(CloseHandle(file));
}

}  // namespace
