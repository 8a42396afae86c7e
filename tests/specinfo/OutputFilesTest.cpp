// What the preview writes never lands on the call's files: --out is judged
// as fonsub judges its result, --html may be none of the three files nor
// the --out file, whatever the spelling of the names (dots, "..", links,
// second names). A refused call writes nothing and exits with 2, naming the
// two names that are one file.
#include "specinfo/OutputFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/HookedTest.h"
#include "support/RunProgram.h"
#include "support/SpectrumFile.h"
#include "support/TempDir.h"

namespace {

struct ClashCase {
  const char* label;
  // The options, the three files and the count; "@x" is x in the test's
  // folder, made as the case needs by `prepare`.
  std::vector<std::string> args;
  void (*prepare)(const std::string& root);
  const char* written;  // the two names of the message
  const char* other;
};

void PrintTo(const ClashCase& c, std::ostream* os) { *os << c.label; }

class PreviewWritesNoInput : public ::testing::TestWithParam<ClashCase> {
 protected:
  void SetUp() override {
    mkdir((dir / "sub").c_str(), 0755);
    TSpectrumHeader h = GoodHeader();
    h.param1 = 2.0f;
    WriteWholeFile(dir / "B0.SPE", PlainFile(h, {1, 2, 3}));
    WriteWholeFile(dir / "EL.SPE", PlainFile(h, {4, 5, 6}));
    WriteWholeFile(dir / "CO.SPE", PlainFile(h, {7, 8, 9}));
    WriteWholeFile(dir / "OUT.BAK", PlainFile(h, {4, 5, 6}));
  }
  std::string At(const std::string& arg) const { return arg[0] == '@' ? dir / arg.substr(1) : arg; }
  TempDir dir;
};

TEST_P(PreviewWritesNoInput, IsRefusedNamingTheTwoNamesAndWritesNothing) {
  const ClashCase& c = GetParam();
  if (c.prepare) c.prepare(dir.path());
  std::vector<std::string> args = {"--lang", "en", "--preview"};
  for (const std::string& arg : c.args) args.push_back(At(arg));
  const auto before = SnapshotFolder(dir.path());
  const RunResult run = RunProgram(SPECINFO_EXE, args);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.printed, "");
  EXPECT_EQ(run.output,
            "specinfo: " + At(c.written) + " and " + At(c.other) +
                " are one file: --out and --html must name other files than the three of the call, "
                "and not each other; nothing was written\n");
  EXPECT_EQ(SnapshotFolder(dir.path()), before);
}

const char* const kCall[] = {"@B0.SPE", "@EL.SPE", "@CO.SPE", "1"};

std::vector<std::string> With(std::vector<std::string> options, std::vector<std::string> call = {}) {
  if (call.empty()) call.assign(std::begin(kCall), std::end(kCall));
  options.insert(options.end(), call.begin(), call.end());
  return options;
}

INSTANTIATE_TEST_SUITE_P(
    Spellings, PreviewWritesNoInput,
    testing::Values(
        ClashCase{"HtmlAsBack0WithADot", With({"--html", "@./B0.SPE"}), nullptr, "@./B0.SPE", "@B0.SPE"},
        ClashCase{"HtmlAsBackAdsCompThroughDotDot", With({"--html", "@sub/../CO.SPE"}), nullptr,
                  "@sub/../CO.SPE", "@CO.SPE"},
        ClashCase{
            "HtmlAsALinkToBackAdsComp", With({"--html", "@link.html"}),
            [](const std::string& root) { EXPECT_EQ(symlink("CO.SPE", (root + "/link.html").c_str()), 0); },
            "@link.html", "@CO.SPE"},
        ClashCase{"HtmlAsASecondNameOfBackAdsElem", With({"--html", "@second.html"}),
                  [](const std::string& root) {
                    EXPECT_EQ(link((root + "/EL.SPE").c_str(), (root + "/second.html").c_str()), 0);
                  },
                  "@second.html", "@EL.SPE"},
        ClashCase{"OutAsBack0WithADot", With({"--out", "@./B0.SPE"}), nullptr, "@./B0.SPE", "@B0.SPE"},
        ClashCase{"OutAsALinkToBackAdsElem", With({"--out", "@sub/EL.SPE"}),
                  [](const std::string& root) {
                    EXPECT_EQ(symlink("../EL.SPE", (root + "/sub/EL.SPE").c_str()), 0);
                  },
                  "@sub/EL.SPE", "@EL.SPE"},
        // Its save would remove an input kept under its backup name.
        ClashCase{"OutWhoseBackupIsAnInput",
                  With({"--out", "@OUT.SPE"}, {"@B0.SPE", "@OUT.BAK", "@CO.SPE", "1"}), nullptr, "@OUT.BAK",
                  "@OUT.BAK"},
        ClashCase{"OutThatIsItsOwnBackup", With({"--out", "@R.bak"}), nullptr, "@R.bak", "@R.BAK"},
        ClashCase{"HtmlAsTheOut", With({"--out", "@R.SPE", "--html", "@./R.SPE"}), nullptr, "@./R.SPE",
                  "@R.SPE"},
        ClashCase{"HtmlAsTheOutsBackup", With({"--out", "@R.SPE", "--html", "@R.BAK"}), nullptr, "@R.BAK",
                  "@R.BAK"}),
    [](const testing::TestParamInfo<ClashCase>& info) { return std::string(info.param.label); });

// Files that are not the call's are written: the report and the result,
// the previous result kept under ".BAK" as fonsub keeps it.
TEST_F(PreviewWritesNoInput, OtherFilesAreWritten) {
  WriteWholeFile(dir / "R.SPE", "the previous result");
  std::vector<std::string> args = {"--lang",      "en",     "--preview",   "--out",
                                   dir / "R.SPE", "--html", dir / "r.html"};
  for (const char* arg : kCall) args.push_back(At(arg));
  const RunResult run = RunProgram(SPECINFO_EXE, args);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(ReadWholeFile(dir / "R.BAK"), "the previous result");
  TSpectrum result((dir / "R.SPE").c_str());
  EXPECT_TRUE(result.IsValid());
  EXPECT_NE(ReadWholeFile(dir / "r.html").find("<html"), std::string::npos);
}

// The report takes its name as a new file: a name that has come to be a
// second name of a read-only measurement, or a link to it, loses only its
// own entry.
TEST(WriteReplacing, TakesTheNameWithoutWritingIntoWhatItLedTo) {
  TempDir dir;
  const std::string measured = dir / "B0.SPE";
  WriteWholeFile(measured, "measured");
  MakeReadOnly(measured);
  ASSERT_EQ(link(measured.c_str(), (dir / "second.html").c_str()), 0);
  ASSERT_EQ(symlink(measured.c_str(), (dir / "link.html").c_str()), 0);
  for (const char* name : {"second.html", "link.html", "new.html"}) {
    EXPECT_TRUE(WriteReplacing(dir / name, "<html>report</html>")) << name;
    EXPECT_EQ(ReadWholeFile(dir / name), "<html>report</html>") << name;
  }
  EXPECT_EQ(ReadWholeFile(measured), "measured");
  struct stat st;
  ASSERT_EQ(lstat((dir / "link.html").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(ListFolder(dir.path()).size(), 4u) << "a new file was left beside a report";
}

TEST(WriteReplacing, AFolderOrAMissingFolderIsNotWrittenAndNothingIsLeft) {
  TempDir dir;
  mkdir((dir / "taken.html").c_str(), 0755);
  EXPECT_FALSE(WriteReplacing(dir / "taken.html", "x"));
  EXPECT_FALSE(WriteReplacing(dir / "none/r.html", "x"));
  EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"taken.html"});
}

}  // namespace
