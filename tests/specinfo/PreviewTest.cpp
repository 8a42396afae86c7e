// The preview against the real program: the same result, byte for byte,
// with none of the three files touched; the warnings, the refused call and
// the channel count explained.
#include "specinfo/Preview.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <set>
#include <sstream>

#include "specinfo/HtmlReport.h"
#include "specinfo/Lines.h"
#include "specinfo/PreviewText.h"
#include "support/AllocationFaults.h"
#include "support/RunProgram.h"
#include "support/SpectrumFile.h"
#include "support/TempDir.h"

namespace {

struct Input {
  TSpectrumHeader header;
  std::vector<float> values;
};

Input Make(double time, float a0, float a1, std::vector<float> values, float param1 = 2.0f) {
  Input input{GoodHeader(), std::move(values)};
  input.header.acqTime = time;
  input.header.calA0 = a0;
  input.header.calA1 = a1;
  input.header.param1 = param1;
  return input;
}

std::vector<float> Ramp(int n, float start, float step) {
  std::vector<float> values;
  for (int i = 0; i < n; ++i) values.push_back(start + step * static_cast<float>(i % 13));
  return values;
}

// The three files of a call in `dir`, named as fonsub's caller names them.
struct CallFiles {
  explicit CallFiles(const TempDir& dir)
      : back0(dir / "BACK0.SPE"), elem(dir / "Elements.SPE"), comp(dir / "Comp.SPE") {}
  void Write(const Input& b0, const Input& el, const Input& co) const {
    WriteWholeFile(back0, PlainFile(b0.header, b0.values));
    WriteWholeFile(elem, PlainFile(el.header, el.values));
    WriteWholeFile(comp, PlainFile(co.header, co.values));
  }
  void CopyFrom(const CallFiles& other) const {
    WriteWholeFile(back0, ReadWholeFile(other.back0));
    WriteWholeFile(elem, ReadWholeFile(other.elem));
    WriteWholeFile(comp, ReadWholeFile(other.comp));
  }
  std::vector<std::string> Paths() const { return {back0, elem, comp}; }
  std::string back0, elem, comp;
};

// The result column of the preview's CSV.
std::vector<float> ResultColumn(const std::string& csv) {
  std::istringstream lines(csv);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "channel,low_keV,high_keV,back0_scaled,back_ads_elem_scaled,result,sigma");
  std::vector<float> values;
  while (std::getline(lines, line)) {
    size_t at = 0;
    for (int comma = 0; comma < 5; ++comma) at = line.find(',', at) + 1;
    values.push_back(strtof(line.c_str() + at, nullptr));
  }
  return values;
}

struct RunCase {
  const char* name;
  Input back0, elem, comp;
  std::vector<std::string> counts;
};

// Named in test listings by its name alone.
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class SameAsFonsub : public ::testing::TestWithParam<RunCase> {
 protected:
  // fonsub on the files in one folder, the preview on copies in another;
  // the preview's --out file and CSV against what fonsub wrote.
  void Compare(const CallFiles& original, const std::vector<std::string>& counts) {
    TempDir runDir, previewDir;
    CallFiles run(runDir), preview(previewDir);
    run.CopyFrom(original);
    preview.CopyFrom(original);
    std::vector<std::string> fonsubArgs = run.Paths();
    fonsubArgs.insert(fonsubArgs.end(), counts.begin(), counts.end());
    ASSERT_EQ(RunProgram(FONSUB_EXE, fonsubArgs).output, "");

    std::vector<std::string> args = {"--lang", "en", "--preview", "--csv", "--out", previewDir / "out.spe"};
    for (const std::string& path : preview.Paths()) args.push_back(path);
    args.insert(args.end(), counts.begin(), counts.end());
    const RunResult result = RunProgram(SPECINFO_EXE, args);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    // Beside the CSV, standard error carries the warnings and nothing else.
    std::istringstream errors(result.output);
    for (std::string line; std::getline(errors, line);)
      EXPECT_EQ(line.rfind("specinfo: warning: ", 0), 0u) << line;
    EXPECT_EQ(ReadWholeFile(previewDir / "out.spe"), ReadWholeFile(run.comp));
    // The preview wrote nothing to the three files and kept no backup.
    for (const std::string& path : {preview.back0, preview.elem, preview.comp})
      EXPECT_EQ(ReadWholeFile(path), ReadWholeFile(path == preview.back0  ? original.back0
                                                   : path == preview.elem ? original.elem
                                                                          : original.comp));
    EXPECT_FALSE(PathExists(previewDir / "Comp.BAK"));
    TSpectrum written(run.comp.c_str());
    const std::vector<float> column = ResultColumn(result.printed);
    ASSERT_EQ(static_cast<int32_t>(column.size()), Packed(written.header.nChannels));
    for (size_t j = 0; j < column.size(); ++j)
      EXPECT_EQ(column[j], written.GetValue(static_cast<int32_t>(j))) << j;
  }
};

TEST_P(SameAsFonsub, OutFileAndCsvAreWhatFonsubWrites) {
  const RunCase& c = GetParam();
  TempDir dir;
  CallFiles files(dir);
  files.Write(c.back0, c.elem, c.comp);
  Compare(files, c.counts);
}

INSTANTIATE_TEST_SUITE_P(Calls, SameAsFonsub,
                         ::testing::Values(RunCase{"OneCalibration",
                                                   Make(1000, 0, 1, Ramp(40, 5, 1)),
                                                   Make(500, 0, 1, Ramp(40, 9, 0.5f)),
                                                   Make(100, 0, 1, Ramp(40, 0, 0)),
                                                   {"1"}},
                                           RunCase{"BothRebinned",
                                                   Make(1000, 0, 1, Ramp(50, 5, 1)),
                                                   Make(500, 2, 0.9f, Ramp(60, 9, 0.5f)),
                                                   Make(100, 1, 1.1f, Ramp(45, 0, 0)),
                                                   {"3", "2"}},
                                           RunCase{"CountFromParam1AndResultLongerThanInputs",
                                                   Make(1000, 0, 1, Ramp(20, 5, 1)),
                                                   Make(700, 0, 1, Ramp(30, 9, 0.5f), 3.7f),
                                                   Make(100, 0, 1, Ramp(50, 0, 0)),
                                                   {"2"}}),
                         [](const ::testing::TestParamInfo<RunCase>& info) {
                           return std::string(info.param.name);
                         });

// The bundled example spectra, as tools/example.sh runs them.
TEST_F(SameAsFonsub, BundledExamples) {
  TempDir dir;
  CallFiles files(dir);
  WriteWholeFile(files.back0, ReadWholeFile(FONSUB_EXAMPLES "/BACK0.SPE"));
  WriteWholeFile(files.elem, ReadWholeFile(FONSUB_EXAMPLES "/Elements/BACKADS.SPE"));
  WriteWholeFile(files.comp, ReadWholeFile(FONSUB_EXAMPLES "/Comp/BACKADS.SPE"));
  Compare(files, {"3"});
}

// ---------------------------------------------------------------------------
// Warnings, worked out in-process.

struct WarningCase {
  const char* name;
  Input back0, elem, comp;
  const char* sample;
  std::vector<TWarning> expected;    // kind, role, count; x and y where not NaN
  std::vector<std::string> english;  // each in words
  const char* bgd = nullptr;         // the fifth argument, when given
  bool accepted = true;
};

// Named in test listings by its name alone.
void PrintTo(const WarningCase& c, std::ostream* os) { *os << c.name; }

class Warnings : public ::testing::TestWithParam<WarningCase> {};

TEST_P(Warnings, EachOddCallIsNamed) {
  const WarningCase& c = GetParam();
  auto back0 = MakeSpectrum(c.back0.header, c.back0.values);
  auto elem = MakeSpectrum(c.elem.header, c.elem.values);
  auto comp = MakeSpectrum(c.comp.header, c.comp.values);
  const TPreview p = MakePreview(*back0, *elem, *comp, c.sample, c.bgd);
  ASSERT_EQ(p.accepted, c.accepted);
  EXPECT_EQ(p.finished, c.accepted);
  ASSERT_EQ(p.warnings.size(), c.expected.size());
  ASSERT_EQ(c.english.size(), c.expected.size());
  for (size_t i = 0; i < c.expected.size(); ++i) {
    const TWarning& got = p.warnings[i];
    const TWarning& want = c.expected[i];
    EXPECT_EQ(got.kind, want.kind) << i;
    EXPECT_EQ(got.role, want.role) << i;
    EXPECT_EQ(got.count, want.count) << i;
    if (!std::isnan(want.x)) {
      EXPECT_NEAR(got.x, want.x, 1e-6 * std::fabs(want.x)) << i;
    }
    if (!std::isnan(want.y)) {
      EXPECT_NEAR(got.y, want.y, 1e-6 * std::fabs(want.y)) << i;
    }
    EXPECT_EQ(WarningText(got, TextsFor(TEXTS_ENGLISH)), c.english[i]) << i;
    EXPECT_FALSE(WarningText(got, TextsFor(TEXTS_RUSSIAN)).empty());
  }
}

const double kAny = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Calls, Warnings,
    ::testing::Values(
        WarningCase{"None",
                    Make(100, 0, 1, Ramp(20, 5, 1)),
                    Make(100, 0, 1, Ramp(20, 6, 1)),
                    Make(100, 0, 1, Ramp(20, 0, 0)),
                    "1",
                    {},
                    {}},
        // r = 3: channel 0 is 100 * (-2 * 10 + 3 * 4) / 100 = -8, and so on up.
        WarningCase{
            "ExtrapolationWithNegativeChannels",
            Make(100, 0, 1, {10, 10, 1}),
            Make(100, 0, 1, {4, 6, 5}),
            Make(100, 0, 1, {0, 0, 0}),
            "6",
            {TWarning{W_EXTRAPOLATION, -1, 3.0, -8.0, 2}},
            {"r = 3 > 1: extrapolation, the noise of the inputs is amplified; 2 channels negative, the "
             "lowest -8"}},
        // Back0 begins at 5 keV: the result's first 5 channels get nothing
        // from it.
        WarningCase{"InputStartsAboveTheResult",
                    Make(100, 5, 1, Ramp(20, 5, 1)),
                    Make(100, 0, 1, Ramp(30, 6, 1)),
                    Make(100, 0, 1, Ramp(25, 0, 0)),
                    "1",
                    {TWarning{W_UNCOVERED, R_BACK0, kAny, kAny, 5}},
                    {"Back0 does not reach 5 result channels: they get 0 from it"}},
        // BackAdsElem calibrated in MeV against keV: 0.02 of 20 keV. Its
        // one re-binned channel ends the result after 1 keV.
        WarningCase{
            "CalibrationInMeV",
            Make(100, 0, 1, Ramp(20, 5, 1)),
            Make(100, 0, 0.001f, Ramp(20, 6, 1)),
            Make(100, 0, 1, Ramp(20, 0, 0)),
            "1",
            {TWarning{W_RESULT_SHORTER, R_BACK_ADS_COMP, 1.0, 20.0, 1},
             TWarning{W_OVERLAP, R_BACK_ADS_ELEM, 0.1, 100.0, 0}},
            {"the result keeps 1 of BackAdsComp's 20 channels: 19 are lost, nothing is computed above 1 keV",
             "BackAdsElem and the result barely overlap in energy: 0.1% of the result's range, 100% of "
             "its own (calibrations in different units?)"}},
        WarningCase{"TimesOrdersOfMagnitudeApart",
                    Make(10, 0, 1, Ramp(20, 5, 1)),
                    Make(100, 0, 1, Ramp(20, 6, 1)),
                    Make(5000, 0, 1, Ramp(20, 0, 0)),
                    "1",
                    {TWarning{W_TIMES, -1, 500.0, kAny, 0}},
                    {"acquisition times differ by a factor of 500"}},
        // How fonsub reads a count: digits up to the first other character.
        WarningCase{"CountWithoutDigits",
                    Make(100, 0, 1, Ramp(20, 5, 1)),
                    Make(100, 0, 1, Ramp(20, 6, 1)),
                    Make(100, 0, 1, Ramp(20, 0, 0)),
                    "abc",
                    {TWarning{W_COUNT_NO_DIGITS, C_N_ADS_SAMPLE, kAny, kAny, 0}},
                    {"nAdsSample 'abc' has no digits: fonsub reads it as 0"}},
        WarningCase{"CountWithAFraction",
                    Make(100, 0, 1, Ramp(20, 5, 1)),
                    Make(100, 0, 1, Ramp(20, 6, 1)),
                    Make(100, 0, 1, Ramp(20, 0, 0)),
                    "1.5",
                    {TWarning{W_COUNT_IGNORED_REST, C_N_ADS_SAMPLE, kAny, kAny, 1}},
                    {"nAdsSample '1.5' is read as 1: fonsub reads the digits up to the first other character "
                     "and ignores the rest"}},
        WarningCase{"CountWithBlanksAroundIt",
                    Make(100, 0, 1, Ramp(20, 5, 1)),
                    Make(100, 0, 1, Ramp(20, 6, 1)),
                    Make(100, 0, 1, Ramp(20, 0, 0)),
                    " 1\t",
                    {},
                    {}},
        WarningCase{
            "BackgroundCountWithAFraction",
            Make(100, 0, 1, Ramp(20, 5, 1)),
            Make(100, 0, 1, Ramp(20, 6, 1)),
            Make(100, 0, 1, Ramp(20, 0, 0)),
            "1",
            {TWarning{W_COUNT_IGNORED_REST, C_N_ADS_BGD, kAny, kAny, 2}},
            {"nAdsBgd '2,7' is read as 2: fonsub reads the digits up to the first other character and "
             "ignores the rest"},
            "2,7"},
        WarningCase{"BackgroundCountTooLargeIsRefused",
                    Make(100, 0, 1, Ramp(20, 5, 1)),
                    Make(100, 0, 1, Ramp(20, 6, 1)),
                    Make(100, 0, 1, Ramp(20, 0, 0)),
                    "1",
                    {TWarning{W_COUNT_TOO_LARGE, C_N_ADS_BGD, kAny, kAny, 0}},
                    {"nAdsBgd '4294967298' does not fit a 32-bit count: fonsub refuses it"},
                    "4294967298",
                    false},
        // Without a fifth argument, "Параметр 1" truncated: 2.5 gives 2.
        WarningCase{"BackgroundCountFromAFractionalParam1",
                    Make(100, 0, 1, Ramp(20, 5, 1)),
                    Make(100, 0, 1, Ramp(20, 6, 1), 2.5f),
                    Make(100, 0, 1, Ramp(20, 0, 0)),
                    "1",
                    {TWarning{W_BGD_FRACTION, C_N_ADS_BGD, 2.5, kAny, 2}},
                    {"BackAdsElem's \"Параметр 1\" is 2.5: fonsub reads nAdsBgd from it as 2"}},
        // An input without channels on the result's calibration: a result
        // without channels, every channel of BackAdsComp lost.
        WarningCase{
            "Back0WithoutChannels",
            Make(100, 0, 1, {}),
            Make(100, 0, 1, Ramp(20, 6, 1)),
            Make(100, 0, 1, Ramp(20, 0, 0)),
            "1",
            {TWarning{W_NO_CHANNELS, R_BACK0, kAny, kAny, 0},
             TWarning{W_RESULT_SHORTER, R_BACK_ADS_COMP, 0.0, 20.0, 0}},
            {"Back0 has no channels: the result will have none",
             "the result keeps 0 of BackAdsComp's 20 channels: 20 are lost, nothing is computed above 0 "
             "keV"}},
        WarningCase{"BackAdsCompWithoutChannels",
                    Make(100, 0, 1, Ramp(20, 5, 1)),
                    Make(100, 0, 1, Ramp(20, 6, 1)),
                    Make(100, 0, 1, {}),
                    "1",
                    {TWarning{W_NO_CHANNELS, R_BACK_ADS_COMP, kAny, kAny, 0}},
                    {"BackAdsComp has no channels: the result will have none"}},
        // Inputs up to 3000 keV (4000 channels of 0.75 keV), BackAdsComp up
        // to 6000 keV (4000 of 1.5 keV): the result ends after 2000.
        WarningCase{
            "ResultLosesTheUpperHalfOfBackAdsComp",
            Make(100, 0, 0.75f, Ramp(4000, 5, 1)),
            Make(100, 0, 0.75f, Ramp(4000, 6, 1)),
            Make(100, 0, 1.5f, Ramp(4000, 0, 0)),
            "1",
            {TWarning{W_RESULT_SHORTER, R_BACK_ADS_COMP, 3000.0, 4000.0, 2000}},
            {"the result keeps 2000 of BackAdsComp's 4000 channels: 2000 are lost, nothing is computed "
             "above 3000 keV"}}),
    [](const ::testing::TestParamInfo<WarningCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The refused call and the channel count.

TEST(Preview, RefusedCallListsEveryReportLineWithItsCause) {
  TempDir dir;
  CallFiles files(dir);
  files.Write(Make(100, 0, 1, {1}), Make(100, 0, 1, {1}, 0.5f), Make(0, 0, 1, {1}));
  std::remove(files.back0.c_str());
  TSpectrum back0(files.back0.c_str()), elem(files.elem.c_str()), comp(files.comp.c_str());
  const TPreview p = MakePreview(back0, elem, comp, "-2", nullptr);
  EXPECT_FALSE(p.accepted);
  EXPECT_FALSE(p.result);
  const std::string paths[R_COUNT] = {"b0", "el", "co"};
  const std::string text = PreviewText(p, paths, TextsFor(TEXTS_ENGLISH));
  size_t at = 0;
  // Every line but BackAdsElem's (it loaded well) and those of files that
  // are one (none here).
  for (int line : {RL_BACK0, RL_BACK_ADS_COMP, RL_SAMPLE_COUNT, RL_BACKGROUND_COUNT}) {
    EXPECT_TRUE(p.check.Failed(line)) << "report line " << line;
    at = text.find(std::string("  ") + ReportLineText(line), at);
    EXPECT_NE(at, std::string::npos) << "report line " << line;
  }
  EXPECT_NE(text.find("  Back0: fails: the file did not load (not opened)\n"), std::string::npos);
  EXPECT_NE(text.find("  BackAdsComp: fails: the acquisition time is 0 or not a number\n"),
            std::string::npos);
  EXPECT_NE(text.find("  nAdsSample = -2, nAdsBgd = 0\n"), std::string::npos);
  EXPECT_EQ(text.find(ReportLineText(RL_BACK_ADS_ELEM)), std::string::npos);

  std::vector<std::string> args = {"--lang", "en", "--preview"};
  for (const std::string& path : files.Paths()) args.push_back(path);
  args.push_back("-2");
  const RunResult run = RunProgram(SPECINFO_EXE, args);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.output, "specinfo: fonsub would refuse this call\n");
}

// The result's channel count against BackAdsComp's, and why.
struct CountCase {
  const char* name;
  TSpectrumHeader back0, elem, comp;
  int back0Channels, elemChannels, compChannels;
  int32_t result;
  const char* explanation;  // the lines from "Result:" on
};

void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

class ChannelCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(ChannelCount, ExplainedByTheInputs) {
  const CountCase& c = GetParam();
  auto back0 = MakeSpectrum(c.back0, Ramp(c.back0Channels, 1, 1));
  auto elem = MakeSpectrum(c.elem, Ramp(c.elemChannels, 1, 1));
  auto comp = MakeSpectrum(c.comp, Ramp(c.compChannels, 0, 0));
  const TPreview p = MakePreview(*back0, *elem, *comp, "1", "1");
  ASSERT_TRUE(p.accepted);
  EXPECT_EQ(p.resultChannels, c.result);
  const std::string paths[R_COUNT] = {"b0", "el", "co"};
  const std::string text = PreviewText(p, paths, TextsFor(TEXTS_ENGLISH));
  EXPECT_NE(text.find(std::string(c.explanation) + "\n"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Calls, ChannelCount,
    ::testing::Values(
        CountCase{"SameCount", Make(100, 0, 1, {}).header, Make(100, 0, 1, {}).header,
                  Make(100, 0, 1, {}).header, 30, 30, 30, 30,
                  "Result: 30 channels (BackAdsComp now has 30)\n  as many as BackAdsComp has\n"},
        // BackAdsElem ends at 24 keV, Back0 at 30: the result stops at 24.
        CountCase{"InputsEndBelowTheResult", Make(100, 0, 1, {}).header, Make(100, 0, 2, {}).header,
                  Make(100, 0, 1, {}).header, 30, 12, 40, 24,
                  "Result: 24 channels (BackAdsComp now has 40)\n"
                  "  Back0 on the result's scale: 30 channels, up to 30 keV; fonsub computes nothing beyond\n"
                  "  BackAdsElem on the result's scale: 24 channels, up to 24 keV; fonsub computes nothing "
                  "beyond\n"},
        // Inputs in keV on a result in eV: their re-binning would need
        // 100000 channels and stops at the most a spectrum holds.
        CountCase{"RebinningCapped", Make(100, 0, 1, {}).header, Make(100, 0, 1, {}).header,
                  Make(100, 0, 0.001f, {}).header, 100, 100, MAX_CHANNELS, MAX_CHANNELS,
                  "Result: 65535 channels (BackAdsComp now has 65535)\n"
                  "  Back0: re-binning stopped at 65535 channels (a spectrum holds no more)\n"
                  "  BackAdsElem: re-binning stopped at 65535 channels (a spectrum holds no more)\n"}),
    [](const ::testing::TestParamInfo<CountCase>& info) { return std::string(info.param.name); });

// Channels 10 to 13 have their middles inside 10 .. 14 keV. With r = 1 and
// all times equal each result channel is BackAdsElem's, 2 + (i % 13): 12,
// 13, 14 and 2 there, 41 in all, and Back0 has no weight: the variance is
// BackAdsElem's counts, 41.
TEST(Preview, RegionTakesTheChannelsWhoseMiddleIsInside) {
  auto back0 = MakeSpectrum(Make(100, 0, 1, {}).header, Ramp(30, 1, 1));
  auto elem = MakeSpectrum(Make(100, 0, 1, {}).header, Ramp(30, 2, 1));
  auto comp = MakeSpectrum(Make(100, 0, 1, {}).header, Ramp(30, 0, 0));
  TPreview p = MakePreview(*back0, *elem, *comp, "1", "1");
  AddRegion(p, 10.0, 14.0);
  ASSERT_TRUE(p.accepted);
  ASSERT_EQ(p.windows.size(), 1u);
  const TSum& region = p.windows[0].sum;
  EXPECT_EQ(region.first, 10);
  EXPECT_EQ(region.end, 14);
  EXPECT_EQ(region.value, 41.0);
  EXPECT_DOUBLE_EQ(region.sigma, std::sqrt(41.0));
  const std::string paths[R_COUNT] = {"b0", "el", "co"};
  EXPECT_NE(PreviewText(p, paths, TextsFor(TEXTS_ENGLISH)).find("  10 .. 14 keV (channels 10..13)"),
            std::string::npos);
}

// ---------------------------------------------------------------------------
// A run that fonsub accepts but does not finish.

// An input without channels on another calibration than BackAdsComp's:
// fonsub's re-binning refuses it, and the run stops with BackAdsComp as it
// was. The preview says so, in words and by its exit code, and shows no
// box of its own.
TEST(Preview, AnInputThatCannotBeReBinnedStopsTheRunAsItStopsFonsub) {
  for (int role : {R_BACK0, R_BACK_ADS_ELEM}) {
    SCOPED_TRACE(kRoleNames[role]);
    Input inputs[2] = {Make(100, 0, 1, Ramp(20, 5, 1)), Make(100, 0, 1, Ramp(20, 6, 1))};
    inputs[role] = Make(100, 0, 2, {});
    const Input comp = Make(100, 0, 1, Ramp(20, 0, 0));
    TempDir dir;
    CallFiles files(dir);
    files.Write(inputs[0], inputs[1], comp);

    TSpectrum back0(files.back0.c_str()), elem(files.elem.c_str()), result(files.comp.c_str());
    const TPreview p = MakePreview(back0, elem, result, "1", nullptr);
    EXPECT_TRUE(p.accepted);
    EXPECT_FALSE(p.finished);
    EXPECT_FALSE(p.result);
    EXPECT_TRUE(p.channels.empty());
    ASSERT_FALSE(p.warnings.empty());
    EXPECT_EQ(p.warnings[0].kind, W_REBIN_REFUSED);
    EXPECT_EQ(p.warnings[0].role, role);
    const std::string paths[R_COUNT] = {"b0", "el", "co"};
    const std::string text = PreviewText(p, paths, TextsFor(TEXTS_ENGLISH));
    EXPECT_NE(
        text.find("\nRun: fonsub stops after the checks and writes nothing; BackAdsComp stays as it is"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find(std::string("  ") + kRoleNames[role] +
                        " has no channels and another calibration than BackAdsComp: fonsub cannot re-bin it"),
              std::string::npos)
        << text;
    // The page says the same and shows no sums of a result there is none of.
    const std::string page = HtmlReport(p, paths, TextsFor(TEXTS_ENGLISH), TEXTS_ENGLISH);
    EXPECT_NE(page.find("<td>Run: fonsub stops after the checks and writes nothing; BackAdsComp stays as it "
                        "is (see the warnings).</td>"),
              std::string::npos);
    EXPECT_EQ(page.find("data-key=\"total\""), std::string::npos);
    EXPECT_EQ(page.find("data-key=\"channels\""), std::string::npos);

    // fonsub on the same files leaves BackAdsComp as it was.
    TempDir runDir;
    CallFiles run(runDir);
    run.CopyFrom(files);
    std::vector<std::string> fonsubArgs = run.Paths();
    fonsubArgs.push_back("1");
    EXPECT_NE(RunProgram(FONSUB_EXE, fonsubArgs).output, "");
    EXPECT_EQ(ReadWholeFile(run.comp), ReadWholeFile(files.comp));

    std::vector<std::string> args = {"--lang", "en", "--preview", "--out", dir / "out.spe"};
    for (const std::string& path : files.Paths()) args.push_back(path);
    args.push_back("1");
    const RunResult preview = RunProgram(SPECINFO_EXE, args);
    EXPECT_EQ(preview.exitCode, 1);
    EXPECT_EQ(preview.output, "specinfo: fonsub would stop without writing the result\n");
    EXPECT_FALSE(PathExists(dir / "out.spe"));
  }
}

class PreviewMemory : public ::testing::Test {
 protected:
  void TearDown() override { DisarmStorageAllocation(); }
};

// Every allocation of channel storage failing in turn, from the copies of
// the inputs to the result's last channels: the preview either is the one
// that nothing disturbed, or stops with a word of which step ran out.
TEST_F(PreviewMemory, EachAllocationThatFailsStopsThePreviewWithAWord) {
  // Both inputs re-binned onto channels half as wide, into storage of their
  // own, and the result grown past its first 100 channels.
  auto back0 = MakeSpectrum(Make(100, 0, 1, {}).header, Ramp(150, 5, 1));
  auto elem = MakeSpectrum(Make(100, 0.5f, 1, {}).header, Ramp(150, 6, 1));
  auto comp = MakeSpectrum(Make(100, 0, 0.5f, {}).header, Ramp(250, 0, 0));
  const TPreview undisturbed = MakePreview(*back0, *elem, *comp, "1", nullptr);
  ASSERT_TRUE(undisturbed.finished);
  std::set<int> stoppedAt;
  for (int passing = 0;; ++passing) {
    FailStorageAllocationAfter(passing);
    const TPreview p = MakePreview(*back0, *elem, *comp, "1", nullptr);
    if (!StorageAllocationFailed()) break;
    ASSERT_LT(passing, 100);
    if (p.finished) {
      ASSERT_EQ(p.channels.size(), undisturbed.channels.size()) << passing;
      for (size_t j = 0; j < p.channels.size(); ++j)
        EXPECT_EQ(p.channels[j].value, undisturbed.channels[j].value) << passing << ", channel " << j;
      continue;
    }
    EXPECT_TRUE(p.accepted) << passing;
    EXPECT_FALSE(p.result) << passing;
    ASSERT_FALSE(p.warnings.empty()) << passing;
    EXPECT_EQ(p.warnings[0].kind, W_OUT_OF_MEMORY) << passing;
    stoppedAt.insert(p.warnings[0].role);
  }
  DisarmStorageAllocation();
  // Each step ran out at least once: either input's copy or re-binning, and
  // the combination.
  EXPECT_EQ(stoppedAt, (std::set<int>{-1, R_BACK0, R_BACK_ADS_ELEM}));
}

// ---------------------------------------------------------------------------
// The warnings reach every output: the text, standard error beside the CSV
// (which has no room for them), and the HTML report's table.

struct OutputCase {
  const char* name;
  std::vector<std::string> options;
  const char* where;  // "out", "err" or "html"
};

void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }

class WarningsInEveryOutput : public ::testing::TestWithParam<OutputCase> {};

TEST_P(WarningsInEveryOutput, NamesTheCountThatIsNotWhatItLooksLike) {
  const OutputCase& c = GetParam();
  TempDir dir;
  CallFiles files(dir);
  files.Write(Make(100, 0, 1, Ramp(20, 5, 1)), Make(100, 0, 1, Ramp(20, 6, 1)),
              Make(100, 0, 1, Ramp(20, 0, 0)));
  std::vector<std::string> args = {"--lang", "en", "--preview"};
  for (const std::string& option : c.options) args.push_back(option == "@html" ? dir / "r.html" : option);
  for (const std::string& path : files.Paths()) args.push_back(path);
  args.push_back("abc");
  const RunResult run = RunProgram(SPECINFO_EXE, args);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  const std::string warning = "nAdsSample 'abc' has no digits: fonsub reads it as 0";
  const std::string where = c.where;
  if (where == "out") {
    EXPECT_NE(run.printed.find("\nWarnings\n  " + warning + "\n"), std::string::npos) << run.printed;
    EXPECT_EQ(run.output, "");
  } else if (where == "err") {
    EXPECT_EQ(run.output, "specinfo: warning: " + warning + "\n");
    EXPECT_EQ(run.printed.rfind("channel,low_keV,high_keV,", 0), 0u);
    EXPECT_EQ(run.printed.find("warning"), std::string::npos);
  } else {
    EXPECT_NE(ReadWholeFile(dir / "r.html").find(warning), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Outputs, WarningsInEveryOutput,
                         ::testing::Values(OutputCase{"Text", {}, "out"}, OutputCase{"Csv", {"--csv"}, "err"},
                                           OutputCase{"Html", {"--html", "@html"}, "html"}),
                         [](const ::testing::TestParamInfo<OutputCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
