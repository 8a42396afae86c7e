// The program run as a separate process on calls whose files are one and
// the same under other names: the result given as an input, an input that
// is the result's backup, a result that is its own backup. Such a call is
// refused with its report line and nothing on disk changes; the names may
// be spelled differently, or lead there through links.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/unix/TestHooks.h"
#include "support/HookedTest.h"
#include "support/RunProgram.h"
#include "support/SpectrumFile.h"
#include "support/TempDir.h"
#include "support/Texts.h"

namespace {

struct IdentityCase {
  const char* name;
  // Makes the files' other names in `dir` and gives the three paths.
  std::function<std::vector<std::string>(const TempDir& dir)> paths;
  std::vector<int> lines;  // of the refusal; none: the result is written
  std::vector<std::string> counts = {"1"};
};

void PrintTo(const IdentityCase& c, std::ostream* out) { *out << c.name; }

class OneFileUnderTwoNames : public ::testing::TestWithParam<IdentityCase> {
 protected:
  void SetUp() override {
    mkdir((dir / "Elements").c_str(), 0755);
    mkdir((dir / "Comp").c_str(), 0755);
    TSpectrumHeader h = GoodHeader();
    h.param1 = 2.0f;
    WriteWholeFile(dir / "BACK0.SPE", PlainFile(h, {1, 2, 3}));
    WriteWholeFile(dir / "Elements/BACKADS.SPE", PlainFile(h, {4, 5, 6}));
    WriteWholeFile(dir / "Comp/BACKADS.SPE", PlainFile(h, {7, 8, 9}));
  }
  TempDir dir;
};

TEST_P(OneFileUnderTwoNames, IsRefusedAndNothingChanges) {
  const IdentityCase& c = GetParam();
  std::vector<std::string> args = c.paths(dir);
  const auto before = SnapshotFolder(dir.path());
  args.insert(args.end(), c.counts.begin(), c.counts.end());
  RunResult result = RunProgram(FONSUB_EXE, args);
  EXPECT_EQ(result.exitCode, 0);
  if (c.lines.empty()) {
    EXPECT_EQ(result.output, "");
    EXPECT_NE(SnapshotFolder(dir.path()), before);
    return;
  }
  std::string report;
  for (int line : c.lines) report += texts::kReportLines[line];
  EXPECT_EQ(result.output, PrintedBox(texts::kCallCaption, report + texts::kClosing));
  EXPECT_EQ(SnapshotFolder(dir.path()), before);
}

const std::string kBack0 = "BACK0.SPE", kElem = "Elements/BACKADS.SPE", kComp = "Comp/BACKADS.SPE",
                  kBackup = "Comp/BACKADS.BAK";

void Link(const TempDir& dir, const std::string& target, const std::string& name) {
  ASSERT_EQ(symlink((dir / target).c_str(), (dir / name).c_str()), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OneFileUnderTwoNames,
    ::testing::Values(
        IdentityCase{"ResultAsBack0",
                     [](const TempDir& d) {
                       return std::vector<std::string>{d / kComp, d / kElem, d / kComp};
                     },
                     {texts::kResultIsBack0}},
        IdentityCase{
            "ResultAsBack0SpelledWithDotAndDotDot",
            [](const TempDir& d) {
              return std::vector<std::string>{d / "Elements/../Comp/./BACKADS.SPE", d / kElem, d / kComp};
            },
            {texts::kResultIsBack0}},
        IdentityCase{"ResultAsBackAdsElemWithBlanksAround",
                     [](const TempDir& d) {
                       return std::vector<std::string>{d / kBack0, "  " + (d / kComp) + " ", d / kComp};
                     },
                     {texts::kResultIsBackAdsElem}},
        IdentityCase{"ResultAsBack0ThroughALink",
                     [](const TempDir& d) {
                       Link(d, kComp, "LINK.SPE");
                       return std::vector<std::string>{d / "LINK.SPE", d / kElem, d / kComp};
                     },
                     {texts::kResultIsBack0}},
        IdentityCase{"ResultAsBackAdsElemThroughALinkedFolder",
                     [](const TempDir& d) {
                       Link(d, "Comp", "CompLink");
                       return std::vector<std::string>{d / kBack0, d / "CompLink/BACKADS.SPE", d / kComp};
                     },
                     {texts::kResultIsBackAdsElem}},
        IdentityCase{"ResultAsBack0ThroughAHardLink",
                     [](const TempDir& d) {
                       link((d / kComp).c_str(), (d / "HARD.SPE").c_str());
                       return std::vector<std::string>{d / "HARD.SPE", d / kElem, d / kComp};
                     },
                     {texts::kResultIsBack0}},
        // The backup step would delete the input before moving the result
        // onto its name.
        IdentityCase{"Back0IsTheResultsBackup",
                     [](const TempDir& d) {
                       WriteWholeFile(d / kBackup, ReadWholeFile(d / kBack0));
                       return std::vector<std::string>{d / kBackup, d / kElem, d / kComp};
                     },
                     {texts::kBackupIsBack0}},
        IdentityCase{"BackAdsElemIsTheResultsBackupThroughALink",
                     [](const TempDir& d) {
                       Link(d, kElem, kBackup);
                       return std::vector<std::string>{d / kBack0, d / kElem, d / kComp};
                     },
                     {texts::kBackupIsBackAdsElem}},
        IdentityCase{"ResultIsALinkToItsOwnBackup",
                     [](const TempDir& d) {
                       rename((d / kComp).c_str(), (d / kBackup).c_str());
                       Link(d, kBackup, kComp);
                       return std::vector<std::string>{d / kBack0, d / kElem, d / kComp};
                     },
                     {texts::kResultIsItsBackup}},
        IdentityCase{"ResultNamedLikeItsBackup",
                     [](const TempDir& d) {
                       rename((d / kComp).c_str(), (d / "Comp/r.Bak").c_str());
                       return std::vector<std::string>{d / kBack0, d / kElem, d / "Comp/r.Bak"};
                     },
                     {texts::kResultIsItsBackup}},
        // Every way at once: the report holds all its lines in their order.
        IdentityCase{"EverythingOneFile",
                     [](const TempDir& d) {
                       rename((d / kComp).c_str(), (d / kBackup).c_str());
                       Link(d, kBackup, kComp);
                       return std::vector<std::string>{d / kComp, d / kBackup, d / kComp};
                     },
                     {texts::kResultIsBack0, texts::kResultIsBackAdsElem, texts::kBackupIsBack0,
                      texts::kBackupIsBackAdsElem, texts::kResultIsItsBackup}},
        // Every line at once, the longest report there is: one empty file
        // under every name, and counts that are no counts.
        IdentityCase{"EveryLineAtOnce",
                     [](const TempDir& d) {
                       WriteWholeFile(d / kComp, "");
                       rename((d / kComp).c_str(), (d / kBackup).c_str());
                       Link(d, kBackup, kComp);
                       return std::vector<std::string>{d / kComp, d / kBackup, d / kComp};
                     },
                     {texts::kBack0Unusable, texts::kBackAdsElemUnusable, texts::kBackAdsCompUnusable,
                      texts::kSampleCountWrong, texts::kBackgroundCountWrong, texts::kResultIsBack0,
                      texts::kResultIsBackAdsElem, texts::kBackupIsBack0, texts::kBackupIsBackAdsElem,
                      texts::kResultIsItsBackup},
                     {"-1", "99999999999"}},
        // Both backgrounds may be one file: neither is written.
        IdentityCase{"Back0AsBackAdsElem",
                     [](const TempDir& d) {
                       return std::vector<std::string>{d / kElem, d / kElem, d / kComp};
                     },
                     {}}),
    [](const ::testing::TestParamInfo<IdentityCase>& info) { return std::string(info.param.name); });

// An older backup that is a link to a read-only file elsewhere: the quiet
// delete removes the link, never clearing the attribute of the file behind
// it or deleting that file; the previous result takes the backup name.
TEST_F(OneFileUnderTwoNames, AnOlderBackupThatIsALinkGoesWithoutTouchingItsTarget) {
  WriteWholeFile(dir / "ELSEWHERE.SPE", "kept as it is");
  MakeReadOnly(dir / "ELSEWHERE.SPE");
  Link(dir, "ELSEWHERE.SPE", kBackup);
  const std::string previous = ReadWholeFile(dir / kComp);
  RunResult result = RunProgram(FONSUB_EXE, {dir / kBack0, dir / kElem, dir / kComp, "1"});
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(ReadWholeFile(dir / "ELSEWHERE.SPE"), "kept as it is");
  struct stat st;
  ASSERT_EQ(stat((dir / "ELSEWHERE.SPE").c_str(), &st), 0);
  EXPECT_FALSE(st.st_mode & S_IWUSR) << "the target lost its read-only attribute";
  ASSERT_EQ(lstat((dir / kBackup).c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(ReadWholeFile(dir / kBackup), previous);
}

// A file system that gives no file numbers: an identity of 0 is no
// identity, and the files are then told apart by their full names. The
// result spelled otherwise than Back0 is still refused; other files go
// through, and the save, with nothing to check its entries against, still
// keeps the previous result.
int FstatWithoutNumbers(int fd, struct stat* st) {
  using Fstat = int (*)(int, struct stat*);
  const int rc = reinterpret_cast<Fstat>(platform_hooks::SystemSyscall("fstat"))(fd, st);
  st->st_ino = 0;
  return rc;
}
int FstatatWithoutNumbers(int dir, const char* path, struct stat* st, int flags) {
  using Fstatat = int (*)(int, const char*, struct stat*, int);
  const int rc = reinterpret_cast<Fstatat>(platform_hooks::SystemSyscall("fstatat"))(dir, path, st, flags);
  st->st_ino = 0;
  return rc;
}

class WithoutFileNumbers : public HookedTest {
 protected:
  void SetUp() override {
    HookedTest::SetUp();
    mkdir((dir / "Comp").c_str(), 0755);
    TSpectrumHeader h = GoodHeader();
    h.param1 = 2.0f;
    WriteWholeFile(dir / "BACK0.SPE", PlainFile(h, {1, 2, 3}));
    WriteWholeFile(dir / "ELEM.SPE", PlainFile(h, {4, 5, 6}));
    previous = PlainFile(h, {7, 8, 9});
    WriteWholeFile(dir / "Comp/R.SPE", previous);
    platform_hooks::SetSyscall("fstat",
                               reinterpret_cast<platform_hooks::SyscallPointer>(FstatWithoutNumbers));
    platform_hooks::SetSyscall("fstatat",
                               reinterpret_cast<platform_hooks::SyscallPointer>(FstatatWithoutNumbers));
  }
  std::string previous;
};

TEST_F(WithoutFileNumbers, FilesAreToldApartByTheirFullNames) {
  EXPECT_EQ(RunInProcess({dir / "Comp/../Comp/./R.SPE", dir / "ELEM.SPE", dir / "Comp/R.SPE", "1"}), 0);
  auto boxes = platform_hooks::TakeBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, texts::Report({texts::kResultIsBack0}));
  EXPECT_EQ(ReadWholeFile(dir / "Comp/R.SPE"), previous);

  EXPECT_EQ(RunInProcess({dir / "BACK0.SPE", dir / "ELEM.SPE", dir / "Comp/R.SPE", "1"}), 0);
  EXPECT_TRUE(platform_hooks::TakeBoxes().empty());
  EXPECT_EQ(ReadWholeFile(dir / "Comp/R.BAK"), previous);
  EXPECT_NE(ReadWholeFile(dir / "Comp/R.SPE"), previous);
}

}  // namespace
