/*
 * Opens, reads, writes, closes and queries files in the test's own folder, and checks the returned
 * handles and counts, the contents left behind and the message boxes that were recorded. Failures
 * come from the state of the folder, from a fault armed on a named system call just before the
 * call under test, or from a replacement for write. TakeBoxes hands over the recorded boxes and
 * empties the record, so a check covers only what happened since the previous one. Sizes of the
 * expected texts count characters, because each Cyrillic letter is one byte.
 */
#include "spectrum/FileAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "support/HookedTest.h"

namespace {

using platform_hooks::Box;
using platform_hooks::TakeBoxes;
using test_faults::ArmSyscallFault;
using test_faults::SyscallFault;

// OpenFileChecked shows a box only when it is given a non-null owner, and that box must carry this
// same value.
const HWND kOwner = reinterpret_cast<HWND>(0x77);

class FileAccess : public HookedTest {};

// A null name never becomes a question to the system, so the box has a caption of its own and no
// part with the system's answer. A failed open of a real name uses another caption and quotes the
// reason.
TEST_F(FileAccess, NullNameIsRefusedWithABoxOnlyWhenThereIsAnOwner) {
  EXPECT_EQ(OpenFileChecked(nullptr, FM_READ, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_TRUE(TakeBoxes().empty());
  EXPECT_EQ(OpenFileChecked(nullptr, FM_READ, kOwner), INVALID_HANDLE_VALUE);
  auto boxes = TakeBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].owner, kOwner);
  EXPECT_EQ(boxes[0].caption, "Открыть файл");
  EXPECT_EQ(boxes[0].text, "Не могу открыть файл: пустое имя");
  // 0x30 is MB_ICONWARNING; with no button bits set, the box has a single OK button.
  EXPECT_EQ(boxes[0].style, 0x30u);
}

TEST_F(FileAccess, FailedOpenTellsTheSystemsReasonOnlyWithAnOwner) {
  std::string missing = dir / "BG1.SPE";
  EXPECT_EQ(OpenFileChecked(missing.c_str(), FM_READ, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_TRUE(TakeBoxes().empty());

  // Mode 0 opens an existing file for reading and writing and does not create one, so a missing
  // name fails here.
  EXPECT_EQ(OpenFileChecked(missing.c_str(), 0, kOwner), INVALID_HANDLE_VALUE);
  auto boxes = TakeBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption,
            "\xD4\xE0\xE9\xEB\xEE\xE2\xE0\xFF \xEE\xF8\xE8\xE1\xEA\xE0");  // Файловая ошибка
  EXPECT_EQ(boxes[0].style, 0x30u);
  EXPECT_EQ(boxes[0].owner, kOwner);
  // "Не могу открыть файл '<name>'\n\n Ответ системы:\nНе удается найти указанный файл.\r\n"
  std::string expected = "\xCD\xE5 \xEC\xEE\xE3\xF3 \xEE\xF2\xEA\xF0\xFB\xF2\xFC \xF4\xE0\xE9\xEB '" +
                         missing +
                         "'\n\n \xCE\xF2\xE2\xE5\xF2 \xF1\xE8\xF1\xF2\xE5\xEC\xFB:\n"
                         "\xCD\xE5 \xF3\xE4\xE0\xE5\xF2\xF1\xFF \xED\xE0\xE9\xF2\xE8 "
                         "\xF3\xEA\xE0\xE7\xE0\xED\xED\xFB\xE9 \xF4\xE0\xE9\xEB.\r\n";
  EXPECT_EQ(boxes[0].text, expected);

  // FM_CREATE changes the verb of the message from "открыть" to "создать". The missing folder also
  // changes the reason: the system reports a path it cannot find and not a file.
  std::string inMissingFolder = dir / "no/such/BG1.SPE";
  EXPECT_EQ(OpenFileChecked(inMissingFolder.c_str(), FM_CREATE, kOwner), INVALID_HANDLE_VALUE);
  boxes = TakeBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Не могу создать файл '" + inMissingFolder +
                               "'\n\n Ответ системы:\nСистеме не удается найти указанный путь.\r\n");
}

TEST_F(FileAccess, LongNameIsCutSoThatTheMessageFitsItsFieldWithTheSystemsAnswerWhole) {
  std::string name = dir / (std::string(240, 'n') + ".SPE");
  EXPECT_EQ(OpenFileChecked(name.c_str(), 0, kOwner), INVALID_HANDLE_VALUE);
  auto boxes = TakeBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  const std::string& text = boxes[0].text;
  // 255 = 22 ("Не могу открыть файл '") + 180 for the name + 53 (the tail
  // below). The own name alone (244) is longer than 180: the folders go
  // down to ".../", and the own name is cut to the other 176, its first 87
  // characters, "..." and its last 86.
  const std::string tail = "'\n\n Ответ системы:\nНе удается найти указанный файл.\r\n";
  ASSERT_EQ(tail.size(), 53u);
  // The 180 characters are 4 for ".../", 87 letters, 3 dots and the last 86 characters of the
  // name, which are 82 letters and ".SPE". Cutting in the middle keeps the extension readable.
  EXPECT_EQ(text, "Не могу открыть файл '.../" + std::string(87, 'n') + "..." + std::string(82, 'n') +
                      ".SPE" + tail);
}

// The longest texts of the system, as Windows words them.
const char kSharingViolation[] =
    "Процесс не может получить доступ к файлу, так как этот файл занят другим процессом.\r\n";
const char kOperationAborted[] =
    "Операция ввода/вывода была прервана из-за завершения потока команд или по запросу приложения.\r\n";

// Every text the system has for an error comes whole through the field the
// boxes read it into, however long; a code without a text gives "Нет
// сообщения".
TEST_F(FileAccess, EverySystemTextComesWholeThroughItsField) {
  // The reference copy of each text, in a buffer far larger than the field under test, so that a
  // cut made by the field shows up as a difference. It is static to keep 32 KB off the stack.
  static char whole[32 * 1024];
  size_t texts = 0, longest = 0;
  for (DWORD code = 0; code < 20000; ++code) {
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code, 0, whole, sizeof whole, nullptr);
    char field[SYSTEM_TEXT_SIZE];
    SystemText(code, field);
    if (length == 0) {
      EXPECT_STREQ(field, "Нет сообщения") << code;
      continue;
    }
    ++texts;
    longest = std::max<size_t>(longest, length);
    EXPECT_EQ(std::string(field), std::string(whole, length)) << code;
  }
  // If the system gave no texts at all, each code would take the branch for a missing text and the
  // loop would pass without comparing anything. The next check likewise makes sure that a text at
  // least as long as the longest one quoted above was among them.
  EXPECT_GT(texts, 1u);
  EXPECT_GE(longest, strlen(kOperationAborted));
  for (const auto& c : {std::make_pair(ERROR_SHARING_VIOLATION, kSharingViolation),
                        std::make_pair(ERROR_OPERATION_ABORTED, kOperationAborted)}) {
    char field[SYSTEM_TEXT_SIZE];
    SystemText(c.first, field);
    EXPECT_STREQ(field, c.second);
  }
}

// The most common reason an open fails on a workstation, another program
// holding the file (a busy file), is told in full in the box, and so is
// the longest, an open interrupted every time it is tried.
TEST_F(FileAccess, ALongReasonIsToldInFull) {
  std::string name = dir / "BG1.SPE";
  // The file exists and can be read, so the failure can come only from the armed fault. Without
  // the file, the box could tell of a missing file instead.
  WriteWholeFile(name, "held");
  const std::pair<SyscallFault, const char*> cases[] = {
      {SyscallFault{"open", 1, ETXTBSY}, kSharingViolation},
      {SyscallFault{"open", 1, EINTR, test_faults::SyscallFaultKind::Interrupt, 0}, kOperationAborted},
  };
  for (const auto& c : cases) {
    ArmSyscallFault(c.first);
    EXPECT_EQ(OpenFileChecked(name.c_str(), FM_READ, kOwner), INVALID_HANDLE_VALUE);
    EXPECT_TRUE(test_faults::SyscallFaultFired());
    // Disarmed before the next case is armed, so that no later open in the loop meets this fault.
    test_faults::DisarmSyscallFault();
    auto boxes = TakeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Не могу открыть файл '" + name + "'\n\n Ответ системы:\n" + c.second);
  }
}

TEST_F(FileAccess, ModesGiveTheirAccessAndAttributes) {
  std::string ro = dir / "ro.spe";
  WriteWholeFile(ro, "data");
  MakeReadOnly(ro);
  // Mode 0 asks for write access too, which a read-only file refuses; FM_READ asks only for
  // reading and succeeds, even with a second handle open. That access also holds for the handle,
  // so the write through it fails.
  EXPECT_EQ(OpenFileChecked(ro.c_str(), 0, nullptr), INVALID_HANDLE_VALUE);
  HANDLE a = OpenFileChecked(ro.c_str(), FM_READ, nullptr);
  HANDLE b = OpenFileChecked(ro.c_str(), FM_READ, nullptr);  // twice at once
  EXPECT_NE(a, INVALID_HANDLE_VALUE);
  EXPECT_NE(b, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(WriteBytes(a, "x", 1));
  EXPECT_TRUE(CloseFile(a));
  EXPECT_TRUE(CloseFile(b));

  std::string rw = dir / "rw.spe";
  WriteWholeFile(rw, "old contents");
  HANDLE c = OpenFileChecked(rw.c_str(), FM_CREATE, nullptr);
  ASSERT_NE(c, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(CloseFile(c));
  // Creating over an existing file empties it at once, although nothing was written through the
  // handle.
  EXPECT_EQ(ReadWholeFile(rw), "");

  std::string created = dir / "created.spe";
  // Together with FM_CREATE, FM_READ gives the new file the read-only attribute and does not limit
  // the handle, which can still write the three bytes. A later open with mode 0 would be refused.
  HANDLE d = OpenFileChecked(created.c_str(), FM_READ | FM_CREATE | FM_HIDDEN, nullptr);
  ASSERT_NE(d, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(WriteBytes(d, "abc", 3));
  EXPECT_TRUE(CloseFile(d));
  EXPECT_EQ(ReadWholeFile(created), "abc");
  DWORD attributes = GetFileAttributesA(created.c_str());
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_READONLY);
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN);
}

TEST_F(FileAccess, TemporaryFileIsDeletedWhenClosed) {
  std::string path = dir / "tmp.spe";
  HANDLE file = OpenFileChecked(path.c_str(), FM_CREATE | FM_TEMPORARY, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(WriteBytes(file, "abc", 3));
  // Until the handle is closed the file is still found under its name; the close is what deletes
  // it.
  EXPECT_TRUE(PathExists(path));
  EXPECT_TRUE(CloseFile(file));
  EXPECT_FALSE(PathExists(path));
}

TEST_F(FileAccess, ReadAndWriteCountBytesAndAcceptTheInvalidHandle) {
  std::string path = dir / "hundred.spe";
  WriteWholeFile(path, std::string(100, 'z'));
  char buffer[3072];
  EXPECT_EQ(ReadBytes(INVALID_HANDLE_VALUE, buffer, sizeof buffer), 0u);
  EXPECT_FALSE(WriteBytes(INVALID_HANDLE_VALUE, buffer, 1));
  // Closing the invalid handle succeeds, so cleanup code can close whatever an open returned
  // without checking it first.
  EXPECT_TRUE(CloseFile(INVALID_HANDLE_VALUE));

  HANDLE file = OpenFileChecked(path.c_str(), 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ReadBytes(file, buffer, sizeof buffer), 100u);
  // The end of the file gives 0, and so does the failed read further down: the count alone does
  // not tell the two apart.
  EXPECT_EQ(ReadBytes(file, buffer, sizeof buffer), 0u);  // at the end
  EXPECT_TRUE(WriteBytes(file, buffer, 0));
  // A disk that fills up halfway through a write: part of it is written.
  static ssize_t (*systemWrite)(int, const void*, size_t);
  systemWrite =
      reinterpret_cast<ssize_t (*)(int, const void*, size_t)>(platform_hooks::SystemSyscall("write"));
  using Write = ssize_t (*)(int, const void*, size_t);
  // Of the four bytes, two are written, then one of the remaining two, and the last one meets
  // ENOSPC. WriteBytes must therefore carry on after a partial write and still report failure at
  // the end. The lambda captures nothing, as it has to become a plain function pointer; it reaches
  // the real write through the static variable.
  Write fillsUp = [](int fd, const void* data, size_t count) -> ssize_t {
    if (count > 1) return systemWrite(fd, data, count / 2);
    errno = ENOSPC;
    return -1;
  };
  platform_hooks::SetSyscall("write", reinterpret_cast<platform_hooks::SyscallPointer>(fillsUp));
  EXPECT_FALSE(WriteBytes(file, "abcd", 4));
  EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
  platform_hooks::RestoreSyscalls();
  ArmSyscallFault(SyscallFault{"read", 1, EIO});
  EXPECT_EQ(ReadBytes(file, buffer, 10), 0u);
  ArmSyscallFault(SyscallFault{"close", 1, EIO});
  EXPECT_FALSE(CloseFile(file));
}

TEST_F(FileAccess, FileExistsWhateverItsAttributesButNotForAFolderOrAMissingName) {
  std::string ro = dir / "ro.spe", open = dir / "open.spe", system = dir / "sys.spe";
  WriteWholeFile(ro, "x");
  MakeReadOnly(ro);
  WriteWholeFile(system, "x");
  ASSERT_TRUE(SetFileAttributesA(system.c_str(), FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN));
  WriteWholeFile(open, "x");
  HANDLE held = OpenFileChecked(open.c_str(), 0, nullptr);
  EXPECT_TRUE(FileExists(ro.c_str()));
  EXPECT_TRUE(FileExists(system.c_str()));
  EXPECT_TRUE(FileExists(open.c_str()));
  EXPECT_FALSE(FileExists((dir / "missing.spe").c_str()));
  EXPECT_FALSE(FileExists((dir / "no/such.spe").c_str()));
  EXPECT_FALSE(FileExists(dir.path().c_str()));
  EXPECT_FALSE(FileExists(nullptr));
  // Held open until here so that FileExists is also asked about a file in use.
  CloseFile(held);
  EXPECT_TRUE(TakeBoxes().empty());
}

// A query the system cannot answer must not pass a file off as missing:
// the backup would then create over it.
TEST_F(FileAccess, FileExistsCountsAnUnansweredQueryAsExisting) {
  // The file is missing in both cases, so the error alone decides: a refused lstat leaves the
  // question open and counts as existing, while ENOENT is a definite no.
  ArmSyscallFault(SyscallFault{"lstat", 1, EACCES});
  EXPECT_TRUE(FileExists((dir / "maybe.spe").c_str()));
  ArmSyscallFault(SyscallFault{"lstat", 1, ENOENT});
  EXPECT_FALSE(FileExists((dir / "maybe.spe").c_str()));
}

}  // namespace
