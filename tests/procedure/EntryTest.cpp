// The program run as a separate process: the usage box, the report box and
// its lines, the counts, and exit code 0 on every path.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>

#include "spectrum/SpectrumHeader.h"
#include "support/RunProgram.h"
#include "support/SpectrumFile.h"
#include "support/TempDir.h"
#include "support/Texts.h"

namespace {

using texts::kCallCaption;
using texts::kUsage;
using texts::Report;

// A test edits the headers or the missing flags first, then calls Run, which writes the files from
// them and records their bytes; ExpectInputsUnchanged has meaning only after that. The members are
// public because the change functions of the cases reach them through an Entry& from outside the
// class.
class Entry : public ::testing::Test {
 public:
  void SetUp() override {
    for (TSpectrumHeader* h : {&back0, &elem, &comp}) *h = GoodHeader();
    // With no fifth argument the background count comes from this field, so the default spectra
    // pass with a sample count alone.
    elem.param1 = 2.0f;
  }

  // Writes the three spectra (a file whose header is null is left out) and
  // runs the program with their paths and `counts`.
  RunResult Run(const std::vector<std::string>& counts) {
    const TSpectrumHeader* headers[] = {&back0, &elem, &comp};
    std::vector<std::string> args;
    for (int i = 0; i < 3; ++i) {
      std::string path = dir / ("s" + std::to_string(i) + ".spe");
      // The path is passed even for a file left out, so the later arguments keep their positions.
      args.push_back(path);
      if (missing[i])
        std::remove(path.c_str());
      else
        WriteWholeFile(path, PlainFile(*headers[i], {10, 20, 30}));
      // Read back before the program starts, so that later comparisons are with what was on disk.
      inputs[i] = missing[i] ? "" : ReadWholeFile(path);
    }
    // The counts follow the three paths: one count makes four arguments, two make five.
    args.insert(args.end(), counts.begin(), counts.end());
    RunResult result = RunProgram(FONSUB_EXE, args);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.printed, "") << "the program writes nothing to the console";
    return result;
  }

  // After a refused call every input is as it was.
  void ExpectInputsUnchanged() {
    for (int i = 0; i < 3; ++i) {
      if (!missing[i]) {
        EXPECT_EQ(ReadWholeFile(dir / ("s" + std::to_string(i) + ".spe")), inputs[i]) << i;
      }
    }
  }

  TempDir dir;
  TSpectrumHeader back0, elem, comp;
  bool missing[3] = {false, false, false};
  std::string inputs[3];
};

TEST_F(Entry, WrongArgumentCountShowsTheUsageAndOpensNothing) {
  // Four and five arguments are the accepted numbers, so the table has 0, 1, 3, 6 and 7. No files
  // are made for these names: a program that went on to check them would show the report box
  // instead.
  std::vector<std::vector<std::string>> calls = {
      {}, {"a"}, {"a", "b", "c"}, {"a", "b", "c", "1", "2", "3"}, {"a", "b", "c", "1", "2", "3", "4"}};
  for (const auto& args : calls) {
    RunResult result = RunProgram(FONSUB_EXE, args);
    EXPECT_EQ(result.exitCode, 0) << args.size();
    EXPECT_EQ(result.output, PrintedBox(kCallCaption, kUsage)) << args.size();
  }
}

// One call: what is changed from three good spectra, the counts given, and
// the report lines it must give (none: the call is accepted).
struct EntryCase {
  const char* name;
  // Applied before the files are written, so an edit to a header reaches the disk.
  std::function<void(Entry&)> change;
  std::vector<std::string> counts;
  // Indexes into kReportLines, in the order the box shows them.
  std::vector<int> lines;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// EntryCase; without it a failing case would be printed as raw bytes.
void PrintTo(const EntryCase& c, std::ostream* out) { *out << c.name; }

class EntryCall : public Entry, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(EntryCall, GivesItsReportLinesOrNoBox) {
  const EntryCase& c = GetParam();
  c.change(*this);
  RunResult result = Run(c.counts);
  if (c.lines.empty()) {
    // An accepted call rewrites the third spectrum as its result, so only the two backgrounds are
    // compared with their earlier bytes.
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(ReadWholeFile(dir / "s0.spe"), inputs[0]);
    EXPECT_EQ(ReadWholeFile(dir / "s1.spe"), inputs[1]);
  } else {
    std::string lines;
    for (int line : c.lines) lines += texts::kReportLines[line];
    // The whole output is compared, so an extra line or a different order fails as well as a
    // missing line.
    EXPECT_EQ(result.output, PrintedBox(kCallCaption, lines + texts::kClosing));
    ExpectInputsUnchanged();
  }
}

const auto kNoChange = [](Entry&) {};

INSTANTIATE_TEST_SUITE_P(
    EachFailedCheckAddsItsLineAlone, EntryCall,
    ::testing::Values(
        EntryCase{"Back0Missing", [](Entry& e) { e.missing[0] = true; }, {"1"}, {0}},
        EntryCase{"BackAdsElemWithAWrongSignature", [](Entry& e) { e.elem.signature = 0xCDAB; }, {"1"}, {1}},
        EntryCase{"BackAdsCompWithoutATime", [](Entry& e) { e.comp.acqTime = 0.0; }, {"1"}, {2}},
        EntryCase{"BackAdsCompWithATimeOfMinus0", [](Entry& e) { e.comp.acqTime = -0.0; }, {"1"}, {2}},
        EntryCase{"Back0WithATimeOfNaN", [](Entry& e) { e.back0.acqTime = std::nan(""); }, {"1"}, {0}},
        // A negative or infinite time would give a negative background, or
        // infinities and NaN in the result.
        EntryCase{"Back0WithANegativeTime", [](Entry& e) { e.back0.acqTime = -5.0; }, {"1"}, {0}},
        EntryCase{"BackAdsElemWithAnInfiniteTime",
                  [](Entry& e) { e.elem.acqTime = std::numeric_limits<double>::infinity(); },
                  {"1"},
                  {1}},
        EntryCase{"BackAdsCompWithAMinusInfiniteTime",
                  [](Entry& e) { e.comp.acqTime = -std::numeric_limits<double>::infinity(); },
                  {"1"},
                  {2}},
        EntryCase{"Back0Refused", [](Entry& e) { e.back0.flags = HF_REFUSE; }, {"1"}, {0}},
        EntryCase{"BackAdsElemUncalibrated", [](Entry& e) { e.elem.calA1 = 0.0f; }, {"1"}, {1}},
        EntryCase{"BackAdsCompInTheRecordsForm", [](Entry& e) { e.comp.flags = HF_RECORDS; }, {"1"}, {2}},
        EntryCase{"NegativeSampleCount", kNoChange, {"-1"}, {3}},
        // Digits beyond 32 bits do not wrap into a valid count.
        EntryCase{"SampleCountBeyond32Bits", kNoChange, {"4294967298"}, {3}},
        EntryCase{"SampleCountBeyondTheSignedRange", kNoChange, {"2147483648"}, {3}},
        EntryCase{"BackgroundCountBeyond32Bits", kNoChange, {"1", "99999999999"}, {4}},
        EntryCase{"FifthArgument0OverAGoodParam1", kNoChange, {"1", "0"}, {4}},
        EntryCase{"Param1Half", [](Entry& e) { e.elem.param1 = 0.5f; }, {"1"}, {4}},
        EntryCase{"Param1MinusOneAndAHalf", [](Entry& e) { e.elem.param1 = -1.5f; }, {"1"}, {4}},
        EntryCase{"Param1NaN", [](Entry& e) { e.elem.param1 = std::nanf(""); }, {"1"}, {4}},
        EntryCase{"BackAdsElemMissingNoParam1Either", [](Entry& e) { e.missing[1] = true; }, {"1"}, {1, 4}}),
    [](const ::testing::TestParamInfo<EntryCase>& info) { return std::string(info.param.name); });

// These sit just inside the limits. A sample count may be 0, unlike a background count, and an
// empty argument or "-0" reads as 0 too. In the second case the fifth argument, 3, replaces a
// param1 that would be refused by itself.
INSTANTIATE_TEST_SUITE_P(
    AcceptedCallsShowNoBox, EntryCall,
    ::testing::Values(
        EntryCase{"Param1TwoPointNineReadsAs2", [](Entry& e) { e.elem.param1 = 2.9f; }, {"1"}, {}},
        EntryCase{"AGoodFifthArgumentOverAParam1Of0", [](Entry& e) { e.elem.param1 = 0.0f; }, {"1", "3"}, {}},
        EntryCase{"SampleCount0", kNoChange, {"0"}, {}},
        EntryCase{"SampleCount3abc", kNoChange, {"3abc"}, {}},
        EntryCase{"SampleCountEmpty", kNoChange, {""}, {}},
        EntryCase{"SampleCountMinus0", kNoChange, {"-0"}, {}},
        EntryCase{"SampleCountOfThe32BitMaximum", kNoChange, {"2147483647"}, {}}),
    [](const ::testing::TestParamInfo<EntryCase>& info) { return std::string(info.param.name); });

TEST_F(Entry, EverythingWrongGivesAllFiveLinesInOrderIn308Bytes) {
  std::string report = Report({0, 1, 2, 3, 4});
  EXPECT_EQ(report.size(), 308u);
  missing[0] = missing[1] = true;
  comp.signature = 0;
  RunResult result = Run({"-5"});
  EXPECT_EQ(result.output, PrintedBox(kCallCaption, report));
  ExpectInputsUnchanged();
}

}  // namespace
