// What another user changes between a run's checks and its save: the save
// acts in the folder that was checked and on the entries that were checked,
// so that a folder link re-pointed, or a file put in the place of a checked
// one, never makes it move, remove or write an input, and never changes an
// attribute of a file it did not check.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>

#include "platform/unix/TestHooks.h"
#include "support/HookedTest.h"
#include "support/RunProgram.h"
#include "support/SpectrumFile.h"

namespace {

// Done once, when the run creates its new content: its checks are behind
// it, its save has begun.
std::function<void()> meanwhile;

int OpenAtMeanwhile(int dir, const char* path, int flags, mode_t mode) {
  if (meanwhile && strstr(path, ".fonsub-new")) {
    auto action = std::move(meanwhile);
    meanwhile = nullptr;
    action();
  }
  using OpenAt = int (*)(int, const char*, int, mode_t);
  return reinterpret_cast<OpenAt>(platform_hooks::SystemSyscall("openat"))(dir, path, flags, mode);
}

class ChangedMeanwhile : public HookedTest {
 protected:
  void SetUp() override {
    HookedTest::SetUp();
    for (const char* folder : {"pub", "pub/RealComp", "Elements"}) mkdir((dir / folder).c_str(), 0755);
    TSpectrumHeader h = GoodHeader();
    h.param1 = 2.0f;
    back0Bytes = PlainFile(h, {1, 2, 3});
    elemBytes = PlainFile(h, {4, 5, 6});
    compBytes = PlainFile(h, {7, 8, 9});
    WriteWholeFile(back0, back0Bytes);
    MakeReadOnly(back0);
    WriteWholeFile(elem, elemBytes);
    WriteWholeFile(dir / "pub/RealComp/BACKADS.SPE", compBytes);
    ASSERT_EQ(symlink((dir / "pub/RealComp").c_str(), (dir / "pub/Comp").c_str()), 0);
    platform_hooks::SetSyscall("openat", reinterpret_cast<platform_hooks::SyscallPointer>(OpenAtMeanwhile));
  }
  void TearDown() override {
    meanwhile = nullptr;
    HookedTest::TearDown();
  }

  int Run() { return RunInProcess({back0, elem, comp, "1"}); }

  static mode_t Mode(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
  }

  std::string back0 = dir / "BACK0.SPE", elem = dir / "Elements/BACKADS.SPE",
              comp = dir / "pub/Comp/BACKADS.SPE";
  std::string real = dir / "pub/RealComp/BACKADS.SPE", realBackup = dir / "pub/RealComp/BACKADS.BAK";
  std::string back0Bytes, elemBytes, compBytes;
};

// The link to the result's folder re-pointed at the inputs' folder, whose
// file has the result's name: the save still happens where it was checked.
TEST_F(ChangedMeanwhile, AFolderLinkRepointedAtAnInputsFolderLeavesTheInputAlone) {
  meanwhile = [&] {
    ASSERT_EQ(unlink((dir / "pub/Comp").c_str()), 0);
    ASSERT_EQ(symlink((dir / "Elements").c_str(), (dir / "pub/Comp").c_str()), 0);
  };
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(platform_hooks::TakeBoxes().empty());
  EXPECT_EQ(ReadWholeFile(elem), elemBytes);
  EXPECT_FALSE(PathExists(dir / "Elements/BACKADS.BAK"));
  EXPECT_FALSE(PathExists(dir / "Elements/BACKADS.SPE.fonsub-new"));
  EXPECT_EQ(ReadWholeFile(realBackup), compBytes);
  EXPECT_NE(ReadWholeFile(real), compBytes);
}

// Files put where the checks saw none, or saw another: a second name of
// the read-only Back0 as the result's backup, a link to it, a file in the
// result's own place. The save leaves them all as they are, changes no
// attribute of Back0, and says that the result was not saved.
struct Meddling {
  const char* label;
  void (*act)(const std::string& back0, const std::string& folder);
  bool resultStays;  // the result's name still holds the checked result
};

void PrintTo(const Meddling& m, std::ostream* os) { *os << m.label; }

class MeddlingMeanwhile : public ChangedMeanwhile, public testing::WithParamInterface<Meddling> {};

TEST_P(MeddlingMeanwhile, IsLeftAloneAndTheSaveRefused) {
  const Meddling& m = GetParam();
  const std::string folder = dir / "pub/RealComp";
  meanwhile = [&] { m.act(back0, folder); };
  const auto before = SnapshotFolder(folder);
  const mode_t back0Mode = Mode(back0);
  EXPECT_EQ(Run(), 0);
  const auto boxes = platform_hooks::TakeBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(
      boxes[0].text.rfind("Не могу сохранить файл резервной копии '" + dir / "pub/Comp/BACKADS.BAK" + "'", 0),
      0u)
      << boxes[0].text;
  EXPECT_NE(boxes[0].text.find("файл '" + comp + "' не изменён."), std::string::npos) << boxes[0].text;
  EXPECT_EQ(ReadWholeFile(back0), back0Bytes);
  EXPECT_EQ(Mode(back0), back0Mode);
  EXPECT_EQ(ReadWholeFile(elem), elemBytes);
  if (m.resultStays) {
    EXPECT_EQ(ReadWholeFile(real), compBytes);
  }
  EXPECT_FALSE(PathExists(real + ".fonsub-new"));
  EXPECT_NE(SnapshotFolder(folder), before) << "the meddling did not happen";
}

INSTANTIATE_TEST_SUITE_P(
    AfterTheChecks, MeddlingMeanwhile,
    testing::Values(Meddling{"HardLinkOfBack0AsTheBackup",
                             [](const std::string& back0, const std::string& folder) {
                               ASSERT_EQ(link(back0.c_str(), (folder + "/BACKADS.BAK").c_str()), 0);
                             },
                             true},
                    Meddling{"SymbolicLinkToBack0AsTheBackup",
                             [](const std::string& back0, const std::string& folder) {
                               ASSERT_EQ(symlink(back0.c_str(), (folder + "/BACKADS.BAK").c_str()), 0);
                             },
                             true},
                    Meddling{"AnotherFileInTheResultsPlace",
                             [](const std::string&, const std::string& folder) {
                               ASSERT_EQ(
                                   rename((folder + "/BACKADS.SPE").c_str(), (folder + "/moved.SPE").c_str()),
                                   0);
                               WriteWholeFile(folder + "/BACKADS.SPE", "someone else's file");
                             },
                             false}),
    [](const testing::TestParamInfo<Meddling>& info) { return std::string(info.param.label); });

}  // namespace
