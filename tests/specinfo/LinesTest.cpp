// The lab's lines: reading a line list, the windows around the lines and the
// regions, their sums against BackAdsComp's current content, and the same
// numbers in the text and the CSV. Worked by hand on spectra of 1 keV per
// channel where the result is BackAdsElem itself (r = 1, equal times).
#include "specinfo/Lines.h"

#include <gtest/gtest.h>
#include <cmath>
#include <ostream>
#include <sstream>

#include "specinfo/PreviewText.h"
#include "support/SpectrumFile.h"

namespace {

// ---------------------------------------------------------------------------
// Line lists.

struct ListCase {
  const char* name;
  const char* text;
  int badRow;
  std::vector<std::pair<std::string, double>> lines;
};

void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class LineList : public ::testing::TestWithParam<ListCase> {};

TEST_P(LineList, ReadsNameAndEnergyPerRow) {
  const ListCase& c = GetParam();
  std::vector<TLine> lines;
  EXPECT_EQ(ReadLineList(c.text, lines), c.badRow);
  ASSERT_EQ(lines.size(), c.lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].name, c.lines[i].first);
    EXPECT_EQ(lines[i].energy, c.lines[i].second);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LineList,
    ::testing::Values(ListCase{"NamesWithBlanksCommentsAndCommas",
                               "# our lines\nCs-137 661.66\n\n  Bi 214\t1764,5   # the second\r\n",
                               0,
                               {{"Cs-137", 661.66}, {"Bi 214", 1764.5}}},
                      ListCase{"CrLfRows", "A 1\r\nB 2\r\n", 0, {{"A", 1.0}, {"B", 2.0}}},
                      ListCase{"EnergyMissing", "K-40 1460.8\nCs-137\n", 2, {{"K-40", 1460.8}}},
                      ListCase{"EnergyNotANumber", "K-40 1460.8 keV\n", 1, {}},
                      ListCase{"EnergyNotAboveZero", "# x\nK-40 -5\n", 2, {}},
                      ListCase{"Empty", "\n# nothing\n", 0, {}}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

TEST(ChangeText, SignedToATenthAndNothingUnsigned) {
  EXPECT_EQ(ChangeText(13.349), "+13.3");
  EXPECT_EQ(ChangeText(-2.76), "-2.8");
  EXPECT_EQ(ChangeText(-0.02), "0.0");
  EXPECT_EQ(ChangeText(0.04), "0.0");
  EXPECT_EQ(ChangeText(std::nan("")), "");
}

TEST(LabLines, InEnergyOrderWithTheAnnihilationLineNamedInTheLanguage) {
  for (Language language : {TEXTS_RUSSIAN, TEXTS_ENGLISH}) {
    const std::vector<TLine> lines = LabLines(TextsFor(language));
    ASSERT_EQ(lines.size(), 11u);
    for (size_t i = 1; i < lines.size(); ++i) EXPECT_LT(lines[i - 1].energy, lines[i].energy);
    EXPECT_EQ(lines[4].energy, 511.0);
    EXPECT_EQ(lines[4].name, TextsFor(language).annihilation);
  }
}

// ---------------------------------------------------------------------------
// Windows and their sums.

// Channel j of the result holds j counts (BackAdsElem, with r = 1 and equal
// times); BackAdsComp holds 2 in each of its 40 channels.
TPreview FortyChannels() {
  std::vector<float> ramp, twos(40, 2.0f);
  for (int j = 0; j < 40; ++j) ramp.push_back(static_cast<float>(j));
  auto back0 = MakeSpectrum(GoodHeader(), std::vector<float>(40, 7.0f));
  auto elem = MakeSpectrum(GoodHeader(), ramp);
  auto comp = MakeSpectrum(GoodHeader(), twos);
  TPreview p = MakePreview(*back0, *elem, *comp, "1", "1");
  EXPECT_TRUE(p.accepted);
  return p;
}

struct WindowCase {
  const char* name;
  double energy, width;  // a width of 0 is the default window
  bool inRange;
  double low, high;     // the window
  int32_t first, last;  // its channels, or -1 for none
  double sum;           // sum of j over the channels: also the sum's variance
};

void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

class LineWindows : public ::testing::TestWithParam<WindowCase> {};

TEST_P(LineWindows, ChannelsSumsAndChange) {
  const WindowCase& c = GetParam();
  TPreview p = FortyChannels();
  AddLines(p, {{"L", c.energy}}, c.width);
  if (!c.inRange) {
    EXPECT_TRUE(p.windows.empty());
    return;
  }
  ASSERT_EQ(p.windows.size(), 1u);
  const TWindowSum& w = p.windows[0];
  EXPECT_TRUE(w.isLine);
  EXPECT_EQ(w.name, "L");
  EXPECT_EQ(w.energy, c.energy);
  EXPECT_NEAR(w.low, c.low, 1e-9);
  EXPECT_NEAR(w.high, c.high, 1e-9);
  if (c.first < 0) {
    EXPECT_EQ(w.sum.end, w.sum.first);
    EXPECT_TRUE(std::isnan(ChangeInSigmas(w)));
    return;
  }
  EXPECT_EQ(w.sum.first, c.first);
  EXPECT_EQ(w.sum.end, c.last + 1);
  EXPECT_EQ(w.sum.value, c.sum);
  // Poisson counts: the variance of a sum of counts is the sum.
  EXPECT_DOUBLE_EQ(w.sum.sigma, std::sqrt(c.sum));
  const double before = 2.0 * (c.last - c.first + 1);
  EXPECT_EQ(w.before, before);
  EXPECT_DOUBLE_EQ(ChangeInSigmas(w), (c.sum - before) / std::sqrt(c.sum));
}

INSTANTIATE_TEST_SUITE_P(Lines, LineWindows,
                         ::testing::Values(
                             // 20.3 keV is in channel 20: channels 15..25, 15 + ... + 25 = 220.
                             WindowCase{"ElevenChannels", 20.3, 0.0, true, 15.0, 26.0, 15, 25, 220.0},
                             // Near the start the window is cut at the first channel: 0 + ... + 6.
                             WindowCase{"CutAtTheStart", 1.5, 0.0, true, 0.0, 7.0, 0, 6, 21.0},
                             // The result's upper end belongs to its last channel: 34 + ... + 39.
                             WindowCase{"AtTheUpperEnd", 40.0, 0.0, true, 34.0, 40.0, 34, 39, 219.0},
                             // 4 keV around 20.3: middles 18.5 .. 21.5.
                             WindowCase{"WidthGiven", 20.3, 4.0, true, 18.3, 22.3, 18, 21, 78.0},
                             // Narrower than a channel and between two middles: no channel.
                             WindowCase{"NoChannel", 20.7, 0.2, true, 20.6, 20.8, -1, -1, 0.0},
                             WindowCase{"OutsideTheResult", 45.0, 0.0, false, 0, 0, -1, -1, 0.0}),
                         [](const ::testing::TestParamInfo<WindowCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(Regions, InTheOrderGivenAndEmptyOnesSaidSo) {
  TPreview p = FortyChannels();
  AddRegion(p, 10.0, 14.0);
  AddRegion(p, 3.6, 3.9);
  ASSERT_EQ(p.windows.size(), 2u);
  EXPECT_FALSE(p.windows[0].isLine);
  EXPECT_EQ(p.windows[0].sum.first, 10);
  EXPECT_EQ(p.windows[0].sum.end, 14);
  EXPECT_EQ(p.windows[0].sum.value, 10.0 + 11 + 12 + 13);
  EXPECT_EQ(p.windows[1].sum.end, p.windows[1].sum.first);
  const std::string paths[R_COUNT] = {"b0", "el", "co"};
  const std::string text = PreviewText(p, paths, TextsFor(TEXTS_ENGLISH));
  // 46 ± 6.8: the sum rounded to two digits of its uncertainty, sqrt(46).
  EXPECT_NE(text.find("  10 .. 14 keV (channels 10..13)  46.0 ± 6.8\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  3.6 .. 3.9 keV: no channel\n"), std::string::npos) << text;
}

// The text and the CSV give the same windows; the CSV unrounded.
TEST(LinesTable, TextAndCsvAgree) {
  TPreview p = FortyChannels();
  AddRegion(p, 10.0, 14.0);
  AddLines(p, {{"Cs-137", 20.3}, {"Narrow", 20.7}}, 0.0);
  p.windows[2].low = 20.6;  // see NoChannel above
  p.windows[2].high = 20.8;
  p.windows[2].sum = TSum{};
  const std::string text = LinesText(p, TextsFor(TEXTS_ENGLISH));
  EXPECT_NE(text.find("  Cs-137             20.3  15 .. 26             15..25       220 ± 15             22"
                      "                  +13.3\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("  Narrow             20.7  20.6 .. 20.8         no channel\n"), std::string::npos)
      << text;

  std::istringstream csv(SumsCsv(p));
  std::string row;
  std::getline(csv, row);
  EXPECT_EQ(row,
            "kind,name,energy_keV,low_keV,high_keV,first_channel,last_channel,result,sigma,back_ads_comp,"
            "change_sigma");
  std::getline(csv, row);
  // 0 + 1 + ... + 39 = 780 against 80 now; sqrt(780) = 27.928480...
  EXPECT_EQ(row.substr(0, 36), "total,,,0,40,0,39,780,27.9284800875,");
  std::getline(csv, row);
  EXPECT_EQ(row.substr(0, 30), "region,,,10,14,10,13,46,6.7823");
  std::getline(csv, row);
  EXPECT_EQ(row.substr(0, 44), "line,Cs-137,20.3,15,26,15,25,220,14.83239697");
  std::getline(csv, row);
  EXPECT_EQ(row, "line,Narrow,20.7,20.6,20.8,,,,,,");
  EXPECT_FALSE(std::getline(csv, row));
}

}  // namespace
