// A FIFO or a device given as a file name never holds the program: opening
// it returns at once, reading it returns what there is, and GetFileType
// tells what kind of file a handle is.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <functional>
#include <string>

#include "platform/Platform.h"
#include "support/HookedTest.h"

namespace {

class SpecialFiles : public HookedTest {
 protected:
  std::string fifo = dir / "fifo.spe";

  void SetUp() override {
    HookedTest::SetUp();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  }

  static HANDLE Open(const std::string& path, DWORD access) {
    return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                       nullptr);
  }

  // Runs `body` in a child process that is killed after 5 seconds, so that
  // a call that blocks fails the test instead of hanging it. True when the
  // child ended by itself with exit code 0.
  static bool WithinTime(const std::function<bool()>& body) {
    pid_t child = fork();
    if (child == 0) {
      alarm(5);
      _exit(body() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
};

TEST_F(SpecialFiles, OpeningAndReadingAFifoWithNoWriterReturns) {
  for (DWORD access : {GENERIC_READ, GENERIC_READ | GENERIC_WRITE}) {
    EXPECT_TRUE(WithinTime([&] {
      HANDLE file = Open(fifo, access);
      if (file == INVALID_HANDLE_VALUE) return false;
      char buffer[3072];
      DWORD n = 99;
      bool read = ReadFile(file, buffer, sizeof buffer, &n, nullptr);
      return read && n == 0 && CloseHandle(file);
    })) << access;
  }
}

TEST_F(SpecialFiles, ReadingAFifoGivesWhatItsWriterSent) {
  EXPECT_TRUE(WithinTime([&] {
    HANDLE file = Open(fifo, GENERIC_READ);
    int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (file == INVALID_HANDLE_VALUE || writer < 0 || write(writer, "header", 6) != 6) return false;
    char buffer[3072] = {};
    DWORD n = 0;
    bool first =
        ReadFile(file, buffer, sizeof buffer, &n, nullptr) && n == 6 && std::string(buffer, 6) == "header";
    close(writer);
    bool end = ReadFile(file, buffer, sizeof buffer, &n, nullptr) && n == 0;
    return first && end && CloseHandle(file);
  }));
}

TEST_F(SpecialFiles, GetFileTypeTellsDiskCharacterDeviceAndPipe) {
  std::string regular = dir / "file.spe";
  WriteWholeFile(regular, "x");
  struct Case {
    std::string path;
    DWORD type;
  } cases[] = {
      {regular, FILE_TYPE_DISK},
      {"/dev/null", FILE_TYPE_CHAR},
      {fifo, FILE_TYPE_PIPE},
  };
  for (const Case& c : cases) {
    HANDLE file = Open(c.path, GENERIC_READ);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << c.path;
    SetLastError(ERROR_INVALID_FUNCTION);
    EXPECT_EQ(GetFileType(file), c.type) << c.path;
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS) << c.path;
    EXPECT_TRUE(CloseHandle(file));
  }
  EXPECT_EQ(GetFileType(INVALID_HANDLE_VALUE), FILE_TYPE_UNKNOWN);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(SpecialFiles, ACharacterDeviceReadsAndWritesWithoutBlocking) {
  EXPECT_TRUE(WithinTime([&] {
    HANDLE zero = Open("/dev/zero", GENERIC_READ | GENERIC_WRITE);
    char buffer[3072];
    buffer[0] = buffer[3071] = 'x';
    DWORD n = 0;
    bool read = ReadFile(zero, buffer, sizeof buffer, &n, nullptr) && n == sizeof buffer && buffer[0] == 0 &&
                buffer[3071] == 0;
    bool written = WriteFile(zero, buffer, 100, &n, nullptr) && n == 100;
    bool flushed = FlushFileBuffers(zero);
    return read && written && flushed && CloseHandle(zero);
  }));
}

TEST_F(SpecialFiles, AFolderStillCannotBeOpenedAsAFile) {
  for (DWORD access : {GENERIC_READ, GENERIC_READ | GENERIC_WRITE}) {
    EXPECT_EQ(Open(dir.path(), access), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  }
}

}  // namespace
