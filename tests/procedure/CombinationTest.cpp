// The whole procedure run as a separate process on small spectra. The
// expected channels are worked out by hand from the formula
//   v = k3 * (a + (b - a) * r),  a = x1 * k2,  b = x2,
// k3 = t3 / t2, k2 = t2 / t1, r = nAdsSample / nAdsBgd, on contents and
// times chosen so that every step is exact in binary: the tables beside the
// cases show the steps.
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
  ExpectResult(co.header, {80, 130, -24, 320});
}

// The same five channels of Back0 (x1) and BackAdsElem (x2) under other
// counts and times; "Параметр 1" is 2.
//   x1     8        12         4           -2.5       0.75
//   x2     0.5      999.25     1000000     4          3
TEST_F(Combination, CountsAndTimesAsTheFormulaGives) {
  struct Case {
    const char* what;
    double t1, t2, t3;
    std::vector<std::string> counts;
    std::vector<float> result;
  } cases[] = {
      // k2 = 1/4, k3 = 1/2, r = 0: v = x1 / 8.
      {"no adsorbers in the sample: the background without charcoal at t3",
       400,
       100,
       50,
       {"0"},
       {1, 1.5f, 0.5f, -0.3125f, 0.09375f}},
      // k2 = 1/4, k3 = 1/2, r = 1: a + (b - a) = b exactly here, v = x2 / 2.
      {"as many adsorbers as the background (r = 1)",
       480,
       120,
       60,
       {"2"},
       {0.25f, 499.625f, 500000, 2, 1.5f}},
      // k2 = 1/2, k3 = 3, r = 5/4 (not 5/2 from "Параметр 1"):
      //   a      4        6          2           -1.25      0.375
      //   d      -4.375   1241.5625  1249997.5   6.5625     3.28125
      //   v      -1.125   3742.6875  3749998.5   15.9375    10.96875
      {"a fifth argument over param1",
       8,
       4,
       12,
       {"5", "4"},
       {-1.125f, 3742.6875f, 3749998.5f, 15.9375f, 10.96875f}},
      // k2 = k3 = 1, r = 1/2: v = (x1 + x2) / 2.
      {"all times equal and r = 0.5: the mean", 10, 10, 10, {"1"}, {4.25f, 505.625f, 500002, 0.75f, 1.875f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<float> x1 = {8, 12, 4, -2.5f, 0.75f};
    std::vector<float> x2 = {0.5f, 999.25f, 1e6f, 4, 3};
    Input b0 = Make(c.t1, 0, 1, x1), el = Make(c.t2, 0, 1, x2), co = Make(c.t3, 0, 1, {1, 1, 1, 1, 1});
    Run(b0, el, co, c.counts);
    ExpectResult(co.header, c.result);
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
  // On the result's scale Back0 holds 3, 7, 11, 15 and BackAdsElem 3, 5,
  // 7, 9. With r = 1 and all times equal the result is BackAdsElem's:
  // a + (b - a) = b.
  ExpectResult(co.header, {3, 5, 7, 9});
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

// A background that cannot be re-binned (here one without channels, on
// another calibration than the result) is named in its own box; a second
// box says that the result was not computed and its file is unchanged, and
// nothing is written.
TEST_F(Combination, AReBinningThatFailsSavesNothingAndSaysSo) {
  const std::string notComputed =
      "Спектр фона не удалось привести к энергетической калибровке рассчитываемого спектра.\n\n"
      "Результат не рассчитан, файл '" +
      comp + "' не изменён.";
  for (const std::string& failing : {back0, elem}) {
    Input b0 = Make(1, 0, 1, {1, 2}), el = Make(1, 0, 1, {3, 4}), co = Make(1, 0, 1, {9, 9});
    (failing == back0 ? b0 : el) = Make(1, 0, 0.5f, {});
    WriteWholeFile(back0, PlainFile(b0.header, b0.values));
    WriteWholeFile(elem, PlainFile(el.header, el.values));
    const std::string old = PlainFile(co.header, co.values);
    WriteWholeFile(comp, old);
    RunResult result = RunProgram(FONSUB_EXE, {back0, elem, comp, "1"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output,
              PrintedBox("Нормализация энергетической шкалы", "Неверный формат спектра " + failing) +
                  PrintedBox("Расчёт фона", notComputed));
    EXPECT_EQ(ReadWholeFile(comp), old);
    EXPECT_FALSE(PathExists(dir / "RESULT.BAK"));
  }
}

}  // namespace
