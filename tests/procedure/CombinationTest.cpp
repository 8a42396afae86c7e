// The whole procedure run as a separate process on small spectra. The
// expected channels are worked out here from the formula
//   v = k3 * (a + (b - a) * r),  a = x1 * k2,  b = x2,
// k3 = t3 / t2, k2 = t2 / t1, r = nAdsSample / nAdsBgd, in double precision
// step by step, then rounded to single precision.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <cstdio>
#include <cstring>

#include "support/RunProgram.h"
#include "support/SpectrumFile.h"
#include "support/TempDir.h"

namespace {

struct Input {
  TSpectrumHeader header;
  std::vector<float> values;
};

Input Make(double time, float a0, float a1, std::vector<float> values) {
  Input input{GoodHeader(), std::move(values)};
  input.header.acqTime = time;
  input.header.calA0 = a0;
  input.header.calA1 = a1;
  input.header.param1 = 2.0f;
  return input;
}

std::vector<float> Expected(const std::vector<float>& x1, const std::vector<float>& x2, double t1, double t2,
                            double t3, int sample, int bgd) {
  const double k3 = t3 / t2, k2 = t2 / t1, r = static_cast<double>(sample) / bgd;
  std::vector<float> v;
  for (size_t i = 0; i < x1.size() && i < x2.size(); ++i) {
    const double a = x1[i] * k2;
    const double b = x2[i];
    const double d = (b - a) * r;
    const double s = a + d;
    v.push_back(static_cast<float>(k3 * s));
  }
  return v;
}

class Combination : public ::testing::Test {
 protected:
  TempDir dir;
  std::string back0 = dir / "BACK0.SPE", elem = dir / "BACKADS.SPE", comp = dir / "RESULT.SPE";

  // Writes the three inputs, runs the procedure and checks what every run
  // must give: exit code 0, no box, both backgrounds untouched, the old
  // result under ".BAK".
  void Run(const Input& b0, const Input& el, const Input& co, std::vector<std::string> counts) {
    WriteWholeFile(back0, PlainFile(b0.header, b0.values));
    WriteWholeFile(elem, PlainFile(el.header, el.values));
    oldComp = PlainFile(co.header, co.values);
    WriteWholeFile(comp, oldComp);
    std::vector<std::string> args = {back0, elem, comp};
    args.insert(args.end(), counts.begin(), counts.end());
    RunResult result = RunProgram(FONSUB_EXE, args);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(ReadWholeFile(back0), PlainFile(b0.header, b0.values));
    EXPECT_EQ(ReadWholeFile(elem), PlainFile(el.header, el.values));
    EXPECT_EQ(ReadWholeFile(dir / "RESULT.BAK"), oldComp);
  }

  // The result file: BackAdsComp's header with its channel count, then the
  // channels.
  void ExpectResult(const TSpectrumHeader& compHeader, const std::vector<float>& values) {
    TSpectrumHeader header = compHeader;
    CharUpperInField(header);
    EXPECT_EQ(ReadWholeFile(comp), PlainFile(header, values));
  }

  static void CharUpperInField(TSpectrumHeader& header) {
    for (char& c : header.text1)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }

  std::string oldComp;
};

TEST_F(Combination, OneCalibrationCombinesTheChannelsAsLoaded) {
  //           x1   x2    a = x1*k2   d = (b-a)*r   v = k3*(a+d)
  //  ch 0     10   15    5           15            80
  //  ch 1     20   25    10          22.5          130
  //  ch 2     30    1    15          -21           -24 (kept with its sign)
  //  ch 3     40   60    20          60            320
  Input b0 = Make(100, 0, 1, {10, 20, 30, 40});
  Input el = Make(50, 0, 1, {15, 25, 1, 60});
  Input co = Make(200, 0, 1, {7, 7, 7, 7});
  memcpy(co.header.text1, "comp", 5);
  Run(b0, el, co, {"3"});
  EXPECT_EQ(Expected(b0.values, el.values, 100, 50, 200, 3, 2), (std::vector<float>{80, 130, -24, 320}));
  ExpectResult(co.header, {80, 130, -24, 320});
}

TEST_F(Combination, CountsAndTimesAsTheFormulaGives) {
  struct Case {
    const char* what;
    double t1, t2, t3;
    std::vector<std::string> counts;
    int sample, bgd;
  } cases[] = {
      {"no adsorbers in the sample: the background without charcoal at t3", 300, 120, 60, {"0"}, 0, 2},
      {"as many adsorbers as the background (r = 1)", 300, 120, 60, {"2"}, 2, 2},
      {"a fifth argument over param1", 7, 3, 11, {"5", "3"}, 5, 3},
      {"all times equal and r = 0.5: the mean", 10, 10, 10, {"1"}, 1, 2},
  };
  for (const Case& c : cases) {
    std::vector<float> x1 = {0.1f, 12345.678f, 3e7f, -2.5f, 1e-3f};
    std::vector<float> x2 = {0.7f, 999.25f, 1e6f, 4.0f, 3e-3f};
    Input b0 = Make(c.t1, 0, 1, x1), el = Make(c.t2, 0, 1, x2), co = Make(c.t3, 0, 1, {1, 1, 1, 1, 1});
    Run(b0, el, co, c.counts);
    ExpectResult(co.header, Expected(x1, x2, c.t1, c.t2, c.t3, c.sample, c.bgd));
  }
}

TEST_F(Combination, InputsOnAnotherCalibrationAreReBinnedFirst) {
  // Back0 at 0.5 keV per channel: pairs of its channels make one channel of
  // the result's 1 keV.  BackAdsElem starts half a channel lower: each
  // result channel takes half of two of its channels.
  Input b0 = Make(10, 0, 0.5f, {1, 2, 3, 4, 5, 6, 7, 8});
  Input el = Make(10, -0.5f, 1, {2, 4, 6, 8, 10});
  Input co = Make(10, 0, 1, {0, 0, 0, 0});
  Run(b0, el, co, {"2"});
  std::vector<float> back0OnComp = {3, 7, 11, 15};
  std::vector<float> elemOnComp = {3, 5, 7, 9};
  ExpectResult(co.header, Expected(back0OnComp, elemOnComp, 10, 10, 10, 2, 2));
}

TEST_F(Combination, TheSmallestChannelCountWins) {
  Input b0 = Make(1, 0, 1, std::vector<float>(2048, 1.0f));
  Input el = Make(1, 0, 1, std::vector<float>(4096, 3.0f));
  Input co = Make(1, 0, 1, std::vector<float>(4096, 0.0f));
  Run(b0, el, co, {"1"});
  ExpectResult(co.header, std::vector<float>(2048, 2.0f));
}

TEST_F(Combination, AResultWithoutChannelsIsRewrittenAsItsHeaderAlone) {
  Input b0 = Make(1, 0, 1, {1, 2}), el = Make(1, 0, 1, {1, 2}), co = Make(1, 0, 1, {});
  Run(b0, el, co, {"1"});
  EXPECT_EQ(ReadWholeFile(comp).size(), HEADER_SIZE);
  ExpectResult(co.header, {});
}

TEST_F(Combination, AnOlderBackupIsReplacedEvenWhenReadOnly) {
  WriteWholeFile(dir / "RESULT.BAK", "an older backup");
  MakeReadOnly(dir / "RESULT.BAK");
  Input b0 = Make(1, 0, 1, {1}), el = Make(1, 0, 1, {3}), co = Make(1, 0, 1, {9});
  Run(b0, el, co, {"1"});
  ExpectResult(co.header, {2});
}

// The backup name is taken by a folder, which a save never removes: the old
// result cannot be moved there, so it is not rewritten, and the box names
// the backup file, the reason, and the result left as it was.
TEST_F(Combination, ASaveThatFailsIsShownAndKeepsThePreviousFile) {
  Input b0 = Make(1, 0, 1, {1}), el = Make(1, 0, 1, {3}), co = Make(1, 0, 1, {9});
  WriteWholeFile(back0, PlainFile(b0.header, b0.values));
  WriteWholeFile(elem, PlainFile(el.header, el.values));
  std::string old = PlainFile(co.header, co.values);
  WriteWholeFile(comp, old);
  ASSERT_EQ(0, mkdir((dir / "RESULT.BAK").c_str(), 0755));
  RunResult result = RunProgram(FONSUB_EXE, {back0, elem, comp, "1"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output,
            PrintedBox("Файловая ошибка", "Не могу сохранить файл резервной копии '" + dir / "RESULT.BAK" +
                                              "'\n\n Ответ системы:\n"
                                              "Отказано в доступе.\r\n"
                                              "Результат не сохранён, файл '" +
                                              comp + "' не изменён."));
  EXPECT_EQ(ReadWholeFile(comp), old);
}

}  // namespace
