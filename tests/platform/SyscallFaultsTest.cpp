// Faults struck at the system calls underneath the stand-in: each errno
// becomes the error code and the system text that Windows gives for the same
// situation; interrupted calls and partial transfers are made good; every
// system call can be replaced by name, and the fault injector reaches every
// one of them.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/Console.h"
#include "platform/Platform.h"
#include "support/HookedTest.h"

namespace {

using test_faults::ArmSyscallFault;
using test_faults::SyscallFault;
using test_faults::SyscallFaultKind;

// The stand-in calls that a case can make fail.
enum class Operation {
  Open,
  // Separate from Open because one errno has two meanings: ENOENT is ERROR_FILE_NOT_FOUND when the
  // folder exists and ERROR_PATH_NOT_FOUND when it does not.
  OpenInMissingFolder,
  Create,
  // Uses CREATE_NEW, where EEXIST is a natural answer; Create uses CREATE_ALWAYS.
  CreateNew,
  Read,
  Write,
  Flush,
  Delete,
  Move,
  SetAttributes
};

// What Perform saw of one call, gathered before its cleanup can change the last error or clear the
// state of the fault.
struct Outcome {
  bool ok;
  DWORD error;  // GetLastError right after the call
  bool fired;   // whether the armed system-call fault struck
};

// Twenty characters; sizeof gives 21 because of the terminating null, hence the "- 1" where the
// file's size is meant.
const char kContents[] = "0123456789abcdefghij";

class SyscallFaults : public HookedTest {
 protected:
  std::string path = dir / "file.spe";

  void SetUp() override {
    HookedTest::SetUp();
    // Written before a test arms a fault, so the setup itself is not struck.
    WriteWholeFile(path, kContents);
  }

  HANDLE Open(const std::string& name, DWORD access, DWORD disposition) {
    return CreateFileA(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition, 0,
                       nullptr);
  }

  // Makes the stand-in call of `operation`, with `arm` called just before
  // it, after whatever the call needs was made ready.
  Outcome Perform(Operation operation, const std::function<void()>& arm) {
    HANDLE file = INVALID_HANDLE_VALUE;
    if (operation == Operation::Read || operation == Operation::Write || operation == Operation::Flush) {
      // Opened before arm is called: otherwise a fault meant for the read, write or flush could
      // strike this open or count its system calls.
      file = Open(path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
      EXPECT_NE(file, INVALID_HANDLE_VALUE);
    }
    char buffer[sizeof kContents];
    DWORD n = 0;
    arm();
    // Clears any earlier error, so that the code in the outcome comes from the call under test.
    SetLastError(0);
    bool ok = false;
    switch (operation) {
      // The opening cases pass their handle to CloseOpened, which turns it into a success flag and
      // closes it. Otherwise the handle would leak, as the common cleanup below knows only file.
      case Operation::Open: ok = CloseOpened(Open(path, GENERIC_READ, OPEN_EXISTING)); break;
      case Operation::OpenInMissingFolder:
        ok = CloseOpened(Open(dir / "none/file.spe", GENERIC_READ, OPEN_EXISTING));
        break;
      case Operation::Create:
        ok = CloseOpened(Open(dir / "new.spe", GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS));
        break;
      case Operation::CreateNew:
        ok = CloseOpened(Open(dir / "new.spe", GENERIC_READ | GENERIC_WRITE, CREATE_NEW));
        break;
      case Operation::Read: ok = ReadFile(file, buffer, sizeof buffer, &n, nullptr); break;
      case Operation::Write: ok = WriteFile(file, "data", 4, &n, nullptr); break;
      case Operation::Flush: ok = FlushFileBuffers(file); break;
      case Operation::Delete: ok = DeleteFileA(path.c_str()); break;
      case Operation::Move: ok = MoveFileA(path.c_str(), (dir / "moved.spe").c_str()); break;
      case Operation::SetAttributes:
        // Read-only and hidden together make the call reach both chmod and lsetxattr, which the
        // errno cases strike by name.
        ok = SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
        break;
    }
    // Values in a braced list are evaluated from left to right, so the last error is read before
    // the call that asks about the fault.
    Outcome outcome{ok, GetLastError(), test_faults::SyscallFaultFired()};
    // Must come before CloseHandle below: a fault that is still armed could strike the cleanup.
    test_faults::DisarmSyscallFault();
    if (file != INVALID_HANDLE_VALUE) {
      EXPECT_TRUE(CloseHandle(file));
    }
    return outcome;
  }

  // Closes a handle that opened, keeping the error of the open.
  static bool CloseOpened(HANDLE file) {
    if (file == INVALID_HANDLE_VALUE) return false;
    // CloseHandle may set an error of its own, so the one left by the open is saved and put back
    // for Perform to read.
    DWORD error = GetLastError();
    CloseHandle(file);
    SetLastError(error);
    return true;
  }
};

// The returned length bounds the string, so a code without a system text gives an empty string.
std::string SystemText(DWORD code) {
  char buffer[512] = {};
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code, 0, buffer, sizeof buffer, nullptr);
  return std::string(buffer, n);
}

// One row of the table: while operation runs, syscall fails with error, and the caller must see
// code and text.
struct ErrnoCase {
  // Also becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* label;
  int error;
  const char* syscall;
  Operation operation;
  DWORD code;
  const char* text;  // the system's text for `code`, as Windows words it
  // How many calls in a row fail. With 0 the fault never runs out, which the two EINTR rows use to
  // exhaust the retries.
  unsigned times = 1;
};

// GoogleTest finds this by overload and prints the label instead of the raw bytes of the struct.
void PrintTo(const ErrnoCase& c, std::ostream* os) { *os << c.label; }

// SyscallFaults already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ErrnoMapping : public SyscallFaults, public testing::WithParamInterface<ErrnoCase> {};

TEST_P(ErrnoMapping, SyscallErrorBecomesTheWindowsCodeAndItsSystemText) {
  const ErrnoCase& c = GetParam();
  Outcome outcome = Perform(c.operation, [&] {
    ArmSyscallFault(SyscallFault{c.syscall, 1, c.error, SyscallFaultKind::Error, c.times});
  });
  // Catches a row that names a system call its operation never makes, which would otherwise test
  // nothing.
  EXPECT_TRUE(outcome.fired);
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.error, c.code);
  EXPECT_EQ(SystemText(outcome.error), c.text);
}

// Texts shared by several rows. They include the closing line break because SystemText returns the
// message with it.
const char kFileNotFound[] = "Не удается найти указанный файл.\r\n";
const char kPathNotFound[] = "Системе не удается найти указанный путь.\r\n";
const char kAccessDenied[] = "Отказано в доступе.\r\n";
const char kDiskFull[] = "Недостаточно места на диске.\r\n";
const char kWriteProtect[] = "Носитель защищен от записи.\r\n";
const char kIoDevice[] = "Запрос не был выполнен из-за ошибки ввода/вывода на устройстве.\r\n";
const char kSharingViolation[] =
    "Процесс не может получить доступ к файлу, так как этот файл занят другим процессом.\r\n";

// The code depends on the operation as well as on the errno. EEXIST becomes ERROR_ALREADY_EXISTS
// for a rename but ERROR_FILE_EXISTS for CREATE_NEW. In the other direction, several errnos share
// a code: EMFILE and ENFILE both give ERROR_TOO_MANY_OPEN_FILES, while ENOSPC and EDQUOT both give
// ERROR_DISK_FULL. The lambda at the end names each test after its label.
INSTANTIATE_TEST_SUITE_P(
    Errno, ErrnoMapping,
    testing::Values(
        ErrnoCase{"ENOENT_MissingFile", ENOENT, "open", Operation::Open, ERROR_FILE_NOT_FOUND, kFileNotFound},
        ErrnoCase{"ENOENT_MissingFolder", ENOENT, "open", Operation::OpenInMissingFolder,
                  ERROR_PATH_NOT_FOUND, kPathNotFound},
        ErrnoCase{"EACCES_Open", EACCES, "open", Operation::Open, ERROR_ACCESS_DENIED, kAccessDenied},
        ErrnoCase{"EPERM_Unlink", EPERM, "unlink", Operation::Delete, ERROR_ACCESS_DENIED, kAccessDenied},
        ErrnoCase{"EPERM_Chmod", EPERM, "chmod", Operation::SetAttributes, ERROR_ACCESS_DENIED,
                  kAccessDenied},
        ErrnoCase{"ENOSPC_Lsetxattr", ENOSPC, "lsetxattr", Operation::SetAttributes, ERROR_DISK_FULL,
                  kDiskFull},
        ErrnoCase{"EROFS_Create", EROFS, "open", Operation::Create, ERROR_WRITE_PROTECT, kWriteProtect},
        ErrnoCase{"EROFS_Rename", EROFS, "renameat2", Operation::Move, ERROR_WRITE_PROTECT, kWriteProtect},
        ErrnoCase{"ENOSPC_Write", ENOSPC, "write", Operation::Write, ERROR_DISK_FULL, kDiskFull},
        ErrnoCase{"ENOSPC_Fsync", ENOSPC, "fsync", Operation::Flush, ERROR_DISK_FULL, kDiskFull},
        ErrnoCase{"EDQUOT_Write", EDQUOT, "write", Operation::Write, ERROR_DISK_FULL, kDiskFull},
        ErrnoCase{"EIO_Read", EIO, "read", Operation::Read, ERROR_IO_DEVICE, kIoDevice},
        ErrnoCase{"EIO_Fsync", EIO, "fsync", Operation::Flush, ERROR_IO_DEVICE, kIoDevice},
        ErrnoCase{"EEXIST_Rename", EEXIST, "renameat2", Operation::Move, ERROR_ALREADY_EXISTS,
                  "Невозможно создать файл, так как он уже существует.\r\n"},
        ErrnoCase{"EEXIST_CreateNew", EEXIST, "open", Operation::CreateNew, ERROR_FILE_EXISTS,
                  "Файл существует.\r\n"},
        ErrnoCase{"ENAMETOOLONG_Open", ENAMETOOLONG, "open", Operation::Open, ERROR_FILENAME_EXCED_RANGE,
                  "Имя файла или его расширение имеет слишком большую длину.\r\n"},
        ErrnoCase{"EMFILE_Open", EMFILE, "open", Operation::Open, ERROR_TOO_MANY_OPEN_FILES,
                  "Системе не удается открыть файл.\r\n"},
        ErrnoCase{"ENFILE_Open", ENFILE, "open", Operation::Open, ERROR_TOO_MANY_OPEN_FILES,
                  "Системе не удается открыть файл.\r\n"},
        ErrnoCase{"ENOTDIR_Open", ENOTDIR, "open", Operation::Open, ERROR_PATH_NOT_FOUND, kPathNotFound},
        ErrnoCase{"EISDIR_Create", EISDIR, "open", Operation::Create, ERROR_ACCESS_DENIED, kAccessDenied},
        ErrnoCase{"EBUSY_Unlink", EBUSY, "unlink", Operation::Delete, ERROR_SHARING_VIOLATION,
                  kSharingViolation},
        ErrnoCase{"ETXTBSY_Create", ETXTBSY, "open", Operation::Create, ERROR_SHARING_VIOLATION,
                  kSharingViolation},
        ErrnoCase{"ENOMEM_Open", ENOMEM, "open", Operation::Open, ERROR_NOT_ENOUGH_MEMORY,
                  "Недостаточно памяти для обработки команды.\r\n"},
        ErrnoCase{"EINTR_ExhaustedOnRead", EINTR, "read", Operation::Read, ERROR_OPERATION_ABORTED,
                  "Операция ввода/вывода была прервана из-за завершения потока команд или по запросу "
                  "приложения.\r\n",
                  0},
        ErrnoCase{"EINTR_ExhaustedOnOpen", EINTR, "open", Operation::Open, ERROR_OPERATION_ABORTED,
                  "Операция ввода/вывода была прервана из-за завершения потока команд или по запросу "
                  "приложения.\r\n",
                  0}),
    [](const testing::TestParamInfo<ErrnoCase>& info) { return std::string(info.param.label); });

// A full disk, a read-only medium and a device error are three different
// situations to the user: three codes and three texts.
TEST_F(SyscallFaults, FullDiskReadOnlyMediumAndDeviceErrorAreToldApart) {
  // Sets drop duplicates, so a size of 3 means that no two of the errnos share a code or a text.
  std::set<DWORD> codes;
  std::set<std::string> texts;
  for (int error : {ENOSPC, EROFS, EIO}) {
    // The operation stays the same each time, so a difference in the outcome can only come from
    // the errno.
    Outcome outcome = Perform(Operation::Write, [&] {
      ArmSyscallFault(SyscallFault{"write", 1, error, SyscallFaultKind::Error});
    });
    EXPECT_FALSE(outcome.ok);
    codes.insert(outcome.error);
    texts.insert(SystemText(outcome.error));
  }
  EXPECT_EQ(codes.size(), 3u);
  EXPECT_EQ(texts.size(), 3u);
}

// One kind of disturbance that a transfer has to survive. No errno is given, since no error is
// meant to reach the caller.
struct RetryCase {
  const char* label;
  const char* syscall;
  SyscallFaultKind kind;
  // As in ErrnoCase, 0 leaves the fault in force for every matching call.
  unsigned times;
};

void PrintTo(const RetryCase& c, std::ostream* os) { *os << c.label; }

class Retry : public SyscallFaults, public testing::WithParamInterface<RetryCase> {};

// The stand-in makes an interrupted call again and carries on after a
// partial transfer: the Win32 call succeeds with every byte moved.
TEST_P(Retry, ReadAndWriteMoveEveryByteDespiteTheFault) {
  const RetryCase& c = GetParam();
  // Kept as a lambda because it is armed twice, once for the read and once for the write, each
  // time with a fresh count.
  auto arm = [&] { ArmSyscallFault(SyscallFault{c.syscall, 1, 0, c.kind, c.times}); };

  HANDLE file = Open(path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  char buffer[sizeof kContents] = {};
  DWORD n = 0;
  arm();
  // Asks for 20 bytes of a 21-byte buffer filled with zeros, so the text stays terminated for the
  // comparison below.
  EXPECT_TRUE(ReadFile(file, buffer, sizeof kContents - 1, &n, nullptr));
  EXPECT_EQ(n, sizeof kContents - 1);
  EXPECT_STREQ(buffer, kContents);
  // A row that strikes write must leave the read untouched, and the other way round below. This
  // shows that the fault goes by name.
  EXPECT_EQ(test_faults::SyscallFaultFired(), std::string(c.syscall) == "read") << "read";
  test_faults::DisarmSyscallFault();

  const std::string more = "written while the calls are interrupted or cut short";
  arm();
  // The read left the file position at 20, so these 52 bytes land behind the old contents and the
  // file ends up with 72.
  EXPECT_TRUE(WriteFile(file, more.data(), static_cast<DWORD>(more.size()), &n, nullptr));
  EXPECT_EQ(n, more.size());
  EXPECT_EQ(test_faults::SyscallFaultFired(), std::string(c.syscall) == "write") << "write";
  test_faults::DisarmSyscallFault();
  EXPECT_TRUE(CloseHandle(file));
  EXPECT_EQ(ReadWholeFile(path), kContents + more);
}

// Ten interruptions are still within the number of retries. Partial transfers may go on without
// limit, since each one brings the transfer nearer its end, whereas endless interruptions end in
// ERROR_OPERATION_ABORTED, as the errno table checks.
INSTANTIATE_TEST_SUITE_P(
    Syscalls, Retry,
    testing::Values(RetryCase{"ReadInterruptedOnce", "read", SyscallFaultKind::Interrupt, 1},
                    RetryCase{"ReadInterruptedTenTimes", "read", SyscallFaultKind::Interrupt, 10},
                    RetryCase{"EveryReadPartial", "read", SyscallFaultKind::PartialTransfer, 0},
                    RetryCase{"WriteInterruptedOnce", "write", SyscallFaultKind::Interrupt, 1},
                    RetryCase{"WriteInterruptedTenTimes", "write", SyscallFaultKind::Interrupt, 10},
                    RetryCase{"EveryWritePartial", "write", SyscallFaultKind::PartialTransfer, 0}),
    [](const testing::TestParamInfo<RetryCase>& info) { return std::string(info.param.label); });

TEST_F(SyscallFaults, InterruptedCallsOnNamesAreMadeAgain) {
  struct Case {
    const char* syscall;
    Operation operation;
  } cases[] = {
      {"open", Operation::Open},     {"open", Operation::Create},    {"fsync", Operation::Flush},
      {"unlink", Operation::Delete}, {"renameat2", Operation::Move}, {"lsetxattr", Operation::SetAttributes},
  };
  for (const Case& c : cases) {
    // Delete and Move take the file away, so each case gets a new one. SetAttributes stands last
    // in the table because it leaves the file read-only, which would hinder this write in a later
    // case.
    WriteWholeFile(path, kContents);
    // Clears the destination, since MoveFileA does not replace an existing file.
    std::remove((dir / "moved.spe").c_str());
    Outcome outcome = Perform(c.operation, [&] {
      // Three interruptions in a row must stay invisible to the caller.
      ArmSyscallFault(SyscallFault{c.syscall, 1, 0, SyscallFaultKind::Interrupt, 3});
    });
    EXPECT_TRUE(outcome.fired) << c.syscall;
    EXPECT_TRUE(outcome.ok) << c.syscall;
  }
  // The last case went through.
  EXPECT_EQ(GetFileAttributesA(path.c_str()), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
}

// A system call replaced by name is what the stand-in calls, until it is put
// back.
TEST_F(SyscallFaults, SyscallReplacedByNameIsCalledUntilRestored) {
  // Static because the fake has to convert to a plain function pointer and so cannot capture a
  // local variable.
  static int calls;
  // A static keeps its value when the test is repeated in the same process.
  calls = 0;
  using Fstat = int (*)(int, struct stat*);
  Fstat fake = [](int, struct stat* st) {
    ++calls;
    *st = {};
    st->st_mode = S_IFREG | 0644;
    // Larger than 32 bits on purpose: GetFileSize must split 0x123456789 into a high part of 1 and
    // a low part of 0x23456789.
    st->st_size = 0x123456789LL;
    return 0;
  };
  // A name that is not in the table is refused.
  EXPECT_FALSE(
      platform_hooks::SetSyscall("no such call", reinterpret_cast<platform_hooks::SyscallPointer>(fake)));
  ASSERT_TRUE(platform_hooks::SetSyscall("fstat", reinterpret_cast<platform_hooks::SyscallPointer>(fake)));
  EXPECT_EQ(platform_hooks::GetSyscall("fstat"), reinterpret_cast<platform_hooks::SyscallPointer>(fake));

  HANDLE file = Open(path, GENERIC_READ, OPEN_EXISTING);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // Opening the file may have called the fake as well, so the count starts again for GetFileSize
  // alone.
  calls = 0;
  DWORD high = 0;
  EXPECT_EQ(GetFileSize(file, &high), 0x23456789u);
  EXPECT_EQ(high, 1u);
  EXPECT_EQ(calls, 1);

  // Setting a null pointer puts the system's own call back. The real size of 20 is then reported
  // and the fake's count stays at 1.
  ASSERT_TRUE(platform_hooks::SetSyscall("fstat", nullptr));
  EXPECT_EQ(GetFileSize(file, &high), sizeof kContents - 1);
  EXPECT_EQ(high, 0u);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(CloseHandle(file));

  // Every entry has a name and a call; RestoreSyscalls puts them all back.
  std::set<std::string> names;
  // Passing null gives the first name and passing a name gives the one after it; null marks the
  // end of the table.
  for (const char* name = platform_hooks::NextSyscall(nullptr); name;
       name = platform_hooks::NextSyscall(name)) {
    EXPECT_NE(platform_hooks::GetSyscall(name), nullptr) << name;
    EXPECT_EQ(platform_hooks::GetSyscall(name), platform_hooks::SystemSyscall(name)) << name;
    // The insertion fails on a name seen before, so a duplicate entry is caught here.
    EXPECT_TRUE(names.insert(name).second) << name;
  }
  EXPECT_GE(names.size(), 20u);
  // The fake has the signature of fstat, not of read. That does no harm, because it is only stored
  // here and is taken out again before anything is read.
  platform_hooks::SetSyscall("read", reinterpret_cast<platform_hooks::SyscallPointer>(fake));
  platform_hooks::RestoreSyscalls();
  EXPECT_NE(platform_hooks::GetSyscall("read"), reinterpret_cast<platform_hooks::SyscallPointer>(fake));
  EXPECT_EQ(ReadWholeFile(path), kContents);
}

// Counting every system call: the N-th one, whichever it is, can be struck.
TEST_F(SyscallFaults, AnyCountedSyscallCanBeStruckInTurn) {
  // The millionth call is never reached, so nothing fails in this pass; the fault is armed only to
  // count the calls of one open and close.
  ArmSyscallFault(SyscallFault{"", 1000000, EIO, SyscallFaultKind::Error});
  HANDLE file = Open(path, GENERIC_READ, OPEN_EXISTING);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(CloseHandle(file));
  // Taken before the loop, because every arming in it starts a new count.
  const unsigned calls = test_faults::SyscallCallsCounted();
  EXPECT_GE(calls, 2u);  // at least the open and the close
  // Arms one fault per position, from the first call to the last one counted, and repeats the same
  // open and close each time.
  for (unsigned nth = 1; nth <= calls; ++nth) {
    ArmSyscallFault(SyscallFault{"", nth, EIO, SyscallFaultKind::Error});
    file = Open(path, GENERIC_READ, OPEN_EXISTING);
    // When the open fails there is no handle to close, and closed is false without CloseHandle
    // being called.
    bool closed = file != INVALID_HANDLE_VALUE && CloseHandle(file);
    EXPECT_TRUE(test_faults::SyscallFaultFired()) << nth;
    EXPECT_FALSE(closed) << nth;  // the open or the close reports the fault
    if (file == INVALID_HANDLE_VALUE) {
      EXPECT_EQ(GetLastError(), ERROR_IO_DEVICE) << nth;
    }
  }
  test_faults::DisarmSyscallFault();
}

// The count includes the "." and ".." entries and the descriptor of the listing itself. These
// three are there on each call, so they cancel out when two counts are compared.
int OpenDescriptors() {
  int count = 0;
  DIR* fds = opendir("/proc/self/fd");
  while (readdir(fds)) ++count;
  closedir(fds);
  return count;
}

// For N = 1, 2, 3, ... the N-th system call of a create fails, until one
// goes through: a create that fails leaves no file it made and no
// descriptor open; one over an existing file leaves its contents unless it
// succeeds.
TEST_F(SyscallFaults, ACreateFailingAtAnySyscallLeavesNothingHalfMade) {
  std::string made = dir / "made.spe";
  struct Case {
    const char* what;
    DWORD disposition;
    bool exists;
  } cases[] = {
      {"CREATE_NEW", CREATE_NEW, false},
      {"CREATE_ALWAYS of a new file", CREATE_ALWAYS, false},
      {"CREATE_ALWAYS over a file", CREATE_ALWAYS, true},
  };
  for (const Case& c : cases) {
    bool fired = true;
    unsigned nth = 1;
    // Ends with the first create that finishes before its nth system call, when the fault was
    // never struck.
    for (; fired; ++nth) {
      // The previous round may have left the file with attributes, so they are cleared before it
      // is removed and written again.
      SetFileAttributesA(made.c_str(), 0);
      std::remove(made.c_str());
      if (c.exists) WriteWholeFile(made, "previous");
      // Counted before arming, since the listing should not be disturbed by the fault.
      const int descriptors = OpenDescriptors();
      ArmSyscallFault(SyscallFault{"", nth, EIO, SyscallFaultKind::Error});
      HANDLE file = CreateFileA(made.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.disposition,
                                FILE_ATTRIBUTE_HIDDEN, nullptr);
      // Asked before disarming, and the disarming comes before the checks, so that closing and
      // reading the file are not struck in their turn.
      fired = test_faults::SyscallFaultFired();
      test_faults::DisarmSyscallFault();
      // A create may succeed although a fault struck one of its calls. What counts then is that
      // the result is complete: a file that opens and is empty, even where "previous" stood
      // before.
      if (file != INVALID_HANDLE_VALUE) {
        EXPECT_TRUE(CloseHandle(file));
        EXPECT_EQ(ReadWholeFile(made), "") << c.what << " " << nth;
      } else {
        // With no fault struck, the create has no reason to fail.
        EXPECT_TRUE(fired) << c.what << " " << nth;
        if (c.exists) {
          // Holds only if the old contents are not cut off before the last step that can still
          // fail.
          EXPECT_EQ(ReadWholeFile(made), "previous") << c.what << " " << nth;
        } else {
          EXPECT_FALSE(PathExists(made)) << c.what << " " << nth;
        }
      }
      EXPECT_EQ(OpenDescriptors(), descriptors) << c.what << " " << nth;
    }
    // The loop adds one after the round that was not struck. If a create made three system calls,
    // rounds 1 to 3 would be struck, round 4 would not, and nth would end at 5; so at least three
    // calls must have been struck.
    EXPECT_GT(nth, 4u) << c.what;  // several system calls were struck in turn
  }
}

// Arming a fault puts the injector in the place of every entry of the
// table, whatever its name; disarming puts each back.
TEST_F(SyscallFaults, TheInjectorStandsInForEveryEntryWhileArmed) {
  // The count is far out of reach, so the wrapping can be examined without any call failing.
  ArmSyscallFault(SyscallFault{"", 1000000, EIO, SyscallFaultKind::Error});
  for (const char* name = platform_hooks::NextSyscall(nullptr); name;
       name = platform_hooks::NextSyscall(name)) {
    EXPECT_TRUE(test_faults::InjectorWraps(name)) << name;
    // The table must really hold another pointer, besides the injector's own word for it.
    EXPECT_NE(platform_hooks::GetSyscall(name), platform_hooks::SystemSyscall(name)) << name;
  }
  test_faults::DisarmSyscallFault();
  for (const char* name = platform_hooks::NextSyscall(nullptr); name;
       name = platform_hooks::NextSyscall(name))
    EXPECT_EQ(platform_hooks::GetSyscall(name), platform_hooks::SystemSyscall(name)) << name;
}

// A replaced entry sees the calls the stand-in makes, with the names it
// gives the system (UTF-8 on the disk).
TEST_F(SyscallFaults, AReplacedEntrySeesTheStandInsCallsWithTheirNames) {
  // Static for the same reason as the count above: the watching lambda may not capture. It is
  // cleared first in case the test is repeated.
  static std::vector<std::string> seen;
  seen.clear();
  using Renameat2 = int (*)(int, const char*, int, const char*, unsigned);
  Renameat2 watch = [](int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
    seen.push_back(std::string(from) + " -> " + to);
    // Goes to the system's call so that the file really is renamed. GetSyscall would return this
    // very lambda here and recurse.
    return reinterpret_cast<Renameat2>(platform_hooks::SystemSyscall("renameat2"))(fromDir, from, toDir, to,
                                                                                   flags);
  };
  ASSERT_TRUE(
      platform_hooks::SetSyscall("renameat2", reinterpret_cast<platform_hooks::SyscallPointer>(watch)));
  const std::string cyrillic = dir / "Фон.spe";
  EXPECT_TRUE(MoveFileA(path.c_str(), cyrillic.c_str()));
  // Comparing the whole vector also shows that one move makes exactly one rename call. The name
  // passed in CP1251 must arrive converted to UTF-8.
  EXPECT_EQ(seen, std::vector<std::string>{path + " -> " + Utf8FromCp1251(cyrillic)});
  EXPECT_TRUE(PathExists(Utf8FromCp1251(cyrillic)));
}

// A forked child keeps a replaced entry, and can be held at a call by it:
// here the child waits at the rename of its MoveFileA until the parent has
// seen it get there.
TEST_F(SyscallFaults, AReplacedEntryHoldsAForkedChildAtAChosenCall) {
  // Static so that the replacement, a plain function pointer, can reach the pipes. Both exist
  // before the fork, and the child inherits them.
  static int toParent[2], toChild[2];
  ASSERT_EQ(pipe(toParent), 0);
  ASSERT_EQ(pipe(toChild), 0);
  std::string moved = dir / "moved.spe";
  using Renameat2 = int (*)(int, const char*, int, const char*, unsigned);
  Renameat2 hold = [](int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
    char byte = 'm';
    // Reports the arrival with one byte, then blocks until the parent answers. Exit code 3 sets a
    // broken pipe apart from a failed move, which gives 1.
    if (write(toParent[1], &byte, 1) != 1 || read(toChild[0], &byte, 1) != 1) _exit(3);
    return reinterpret_cast<Renameat2>(platform_hooks::SystemSyscall("renameat2"))(fromDir, from, toDir, to,
                                                                                   flags);
  };
  // Installed before the fork, so that the child's copy of the table already has it.
  ASSERT_TRUE(
      platform_hooks::SetSyscall("renameat2", reinterpret_cast<platform_hooks::SyscallPointer>(hold)));
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(MoveFileA(path.c_str(), moved.c_str()) ? 0 : 1);
  // Parent and child have separate memory from here on: this resets the parent's table only, and
  // the child still runs into hold.
  platform_hooks::RestoreSyscalls();
  char byte = 0;
  // Returns once the child is about to rename, so the two checks of the disk below do not race
  // with it.
  ASSERT_EQ(read(toParent[0], &byte, 1), 1);
  EXPECT_EQ(byte, 'm');
  EXPECT_TRUE(PathExists(path));  // held before the rename
  EXPECT_FALSE(PathExists(moved));
  // Lets the child go on; its exit is awaited before the new name is looked for.
  ASSERT_EQ(write(toChild[1], &byte, 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(PathExists(moved));
  for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) close(fd);
}

}  // namespace
