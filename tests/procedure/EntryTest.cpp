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

namespace {

const char kCaption[] = "Ошибка вызова";

// The usage text, line by line; in lines 8 to 11 the "c" before "углём" and
// the third letter of "чиcло" are Latin.
const char kUsage[] =
    "Неверный вызов процедуры.\n"
    "Процедура расчёта фона для угольных адсорберов должна вызываться в форме:\n"
    "\n"
    "Fonsub \"Back0\" \"BackAdsElem\" \"BackAdsComp\" nAdsSample nAdsBgd\n"
    "\n"
    "  Здесь:\n"
    "  Back0 - полный путь к файлу фона без угля\n"
    "  BackAdsElem - полный путь к файлу фона \x63 углём в папке Elements\n"
    "  BackAdsComp - полный путь к файлу фона \x63 углём в папке Comp\n"
    "  nAdsSample - чи\x63ло адсорберов в измеренной пробе.\n"
    "  nAdsBgd - чи\x63ло адсорберов для фона с углём.\n"
    "  Если число адсорберов отсутствует, оно будет взято из параметра \"Параметр 1\"\n"
    "\n"
    "  Процедура не выполнена.";

const char kLine1[] = "Спектр общего фона не найден или имеет не верный формат.\n";
const char kLine2[] = "Спектр фона угля не найден или имеет не верный формат.\n";
const char kLine3[] = "Спектр рассчитывемого фона угля не найден или имеет не верный формат.\n";
const char kLine4[] = "Неверно задано число адсорберов в измеренном образце.\n";
const char kLine5[] = "Неверно задано число адсорберов в спектре фона.\n";
const char kClosing[] = "\nПроцедура не выполнена.";

class Entry : public ::testing::Test {
 public:
  void SetUp() override {
    for (TSpectrumHeader* h : {&back0, &elem, &comp}) *h = GoodHeader();
    elem.param1 = 2.0f;
  }

  // Writes the three spectra (a file whose header is null is left out) and
  // runs the program with their paths and `counts`.
  RunResult Run(const std::vector<std::string>& counts) {
    const TSpectrumHeader* headers[] = {&back0, &elem, &comp};
    std::vector<std::string> args;
    for (int i = 0; i < 3; ++i) {
      std::string path = dir / ("s" + std::to_string(i) + ".spe");
      args.push_back(path);
      if (missing[i])
        std::remove(path.c_str());
      else
        WriteWholeFile(path, PlainFile(*headers[i], {10, 20, 30}));
      inputs[i] = missing[i] ? "" : ReadWholeFile(path);
    }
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

TEST_F(Entry, UsageTextIsExactly549Bytes) { EXPECT_EQ(sizeof kUsage - 1, 549u); }

TEST_F(Entry, WrongArgumentCountShowsTheUsageAndOpensNothing) {
  std::vector<std::vector<std::string>> calls = {
      {}, {"a"}, {"a", "b", "c"}, {"a", "b", "c", "1", "2", "3"}, {"a", "b", "c", "1", "2", "3", "4"}};
  for (const auto& args : calls) {
    RunResult result = RunProgram(FONSUB_EXE, args);
    EXPECT_EQ(result.exitCode, 0) << args.size();
    EXPECT_EQ(result.output, PrintedBox(kCaption, kUsage)) << args.size();
  }
}

TEST_F(Entry, EachFailedCheckAddsItsLineAlone) {
  struct Case {
    const char* what;
    std::function<void(Entry&)> spoil;
    std::vector<std::string> counts;
    std::string lines;
  } cases[] = {
      {"Back0 missing", [](Entry& e) { e.missing[0] = true; }, {"1"}, kLine1},
      {"BackAdsElem with a wrong signature", [](Entry& e) { e.elem.signature = 0xCDAB; }, {"1"}, kLine2},
      {"BackAdsComp without a time", [](Entry& e) { e.comp.acqTime = 0.0; }, {"1"}, kLine3},
      {"BackAdsComp with a time of -0", [](Entry& e) { e.comp.acqTime = -0.0; }, {"1"}, kLine3},
      {"Back0 with a time of NaN", [](Entry& e) { e.back0.acqTime = std::nan(""); }, {"1"}, kLine1},
      {"Back0 refused", [](Entry& e) { e.back0.flags = HF_REFUSE; }, {"1"}, kLine1},
      {"BackAdsElem uncalibrated", [](Entry& e) { e.elem.calA1 = 0.0f; }, {"1"}, kLine2},
      {"BackAdsComp in the records form", [](Entry& e) { e.comp.flags = HF_RECORDS; }, {"1"}, kLine3},
      {"negative sample count", [](Entry&) {}, {"-1"}, kLine4},
      {"fifth argument 0 over a good param1", [](Entry&) {}, {"1", "0"}, kLine5},
      {"param1 0.5", [](Entry& e) { e.elem.param1 = 0.5f; }, {"1"}, kLine5},
      {"param1 -1.5", [](Entry& e) { e.elem.param1 = -1.5f; }, {"1"}, kLine5},
      {"param1 NaN", [](Entry& e) { e.elem.param1 = std::nanf(""); }, {"1"}, kLine5},
      {"BackAdsElem missing: no param1 either",
       [](Entry& e) { e.missing[1] = true; },
       {"1"},
       std::string(kLine2) + kLine5},
  };
  for (Case& c : cases) {
    SetUp();
    missing[0] = missing[1] = missing[2] = false;
    c.spoil(*this);
    RunResult result = Run(c.counts);
    EXPECT_EQ(result.output, PrintedBox(kCaption, c.lines + kClosing)) << c.what;
    ExpectInputsUnchanged();
  }
}

TEST_F(Entry, EverythingWrongGivesAllFiveLinesInOrderIn308Bytes) {
  std::string report = std::string(kLine1) + kLine2 + kLine3 + kLine4 + kLine5 + kClosing;
  EXPECT_EQ(report.size(), 308u);
  missing[0] = missing[1] = true;
  comp.signature = 0;
  RunResult result = Run({"-5"});
  EXPECT_EQ(result.output, PrintedBox(kCaption, report));
  ExpectInputsUnchanged();
}

TEST_F(Entry, AcceptedCallsShowNoBox) {
  struct Case {
    const char* what;
    std::function<void(Entry&)> adjust;
    std::vector<std::string> counts;
  } cases[] = {
      {"param1 2.9 reads as 2", [](Entry& e) { e.elem.param1 = 2.9f; }, {"1"}},
      {"a good fifth argument over a param1 of 0", [](Entry& e) { e.elem.param1 = 0.0f; }, {"1", "3"}},
      {"sample count 0", [](Entry&) {}, {"0"}},
      {"sample count 3abc", [](Entry&) {}, {"3abc"}},
      {"sample count empty", [](Entry&) {}, {""}},
      {"sample count -0", [](Entry&) {}, {"-0"}},
      {"negative and infinite times",
       [](Entry& e) {
         e.back0.acqTime = -5.0;
         e.comp.acqTime = std::numeric_limits<double>::infinity();
       },
       {"1"}},
  };
  for (Case& c : cases) {
    SetUp();
    c.adjust(*this);
    RunResult result = Run(c.counts);
    EXPECT_EQ(result.output, "") << c.what;
    EXPECT_EQ(ReadWholeFile(dir / "s0.spe"), inputs[0]) << c.what;
    EXPECT_EQ(ReadWholeFile(dir / "s1.spe"), inputs[1]) << c.what;
  }
}

}  // namespace
