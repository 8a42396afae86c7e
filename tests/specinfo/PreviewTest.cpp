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
#include <sstream>

#include "specinfo/PreviewText.h"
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

    std::vector<std::string> args = {"--preview", "--csv", "--out", previewDir / "out.spe"};
    for (const std::string& path : preview.Paths()) args.push_back(path);
    args.insert(args.end(), counts.begin(), counts.end());
    const RunResult result = RunProgram(SPECINFO_EXE, args);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output, "");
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
  std::vector<TWarning> expected;  // kind, role, count; x and y where not NaN
};

// Named in test listings by its name alone.
void PrintTo(const WarningCase& c, std::ostream* os) { *os << c.name; }

class Warnings : public ::testing::TestWithParam<WarningCase> {};

TEST_P(Warnings, EachOddCallIsNamed) {
  const WarningCase& c = GetParam();
  auto back0 = MakeSpectrum(c.back0.header, c.back0.values);
  auto elem = MakeSpectrum(c.elem.header, c.elem.values);
  auto comp = MakeSpectrum(c.comp.header, c.comp.values);
  const TPreview p = MakePreview(*back0, *elem, *comp, c.sample, nullptr, false, 0, 0);
  ASSERT_TRUE(p.accepted);
  ASSERT_EQ(p.warnings.size(), c.expected.size());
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
    EXPECT_FALSE(WarningText(got, TextsFor(TEXTS_RUSSIAN)).empty());
  }
}

const double kAny = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Calls, Warnings,
    ::testing::Values(WarningCase{"None",
                                  Make(100, 0, 1, Ramp(20, 5, 1)),
                                  Make(100, 0, 1, Ramp(20, 6, 1)),
                                  Make(100, 0, 1, Ramp(20, 0, 0)),
                                  "1",
                                  {}},
                      // r = 3: channel 0 is 100 * (-2 * 10 + 3 * 4) / 100 = -8, and so on up.
                      WarningCase{"ExtrapolationWithNegativeChannels",
                                  Make(100, 0, 1, {10, 10, 1}),
                                  Make(100, 0, 1, {4, 6, 5}),
                                  Make(100, 0, 1, {0, 0, 0}),
                                  "6",
                                  {TWarning{W_EXTRAPOLATION, -1, 3.0, -8.0, 2}}},
                      // Back0 begins at 5 keV: the result's first 5 channels get nothing
                      // from it.
                      WarningCase{"InputStartsAboveTheResult",
                                  Make(100, 5, 1, Ramp(20, 5, 1)),
                                  Make(100, 0, 1, Ramp(30, 6, 1)),
                                  Make(100, 0, 1, Ramp(25, 0, 0)),
                                  "1",
                                  {TWarning{W_UNCOVERED, R_BACK0, kAny, kAny, 5}}},
                      // BackAdsElem calibrated in MeV against keV: 0.02 of 20 keV.
                      WarningCase{"CalibrationInMeV",
                                  Make(100, 0, 1, Ramp(20, 5, 1)),
                                  Make(100, 0, 0.001f, Ramp(20, 6, 1)),
                                  Make(100, 0, 1, Ramp(20, 0, 0)),
                                  "1",
                                  {TWarning{W_OVERLAP, R_BACK_ADS_ELEM, 0.1, 100.0, 0}}},
                      WarningCase{"TimesOrdersOfMagnitudeApart",
                                  Make(10, 0, 1, Ramp(20, 5, 1)),
                                  Make(100, 0, 1, Ramp(20, 6, 1)),
                                  Make(5000, 0, 1, Ramp(20, 0, 0)),
                                  "1",
                                  {TWarning{W_TIMES, -1, 500.0, kAny, 0}}}),
    [](const ::testing::TestParamInfo<WarningCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The refused call and the channel count.

TEST(Preview, RefusedCallListsEveryReportLineWithItsCause) {
  TempDir dir;
  CallFiles files(dir);
  files.Write(Make(100, 0, 1, {1}), Make(100, 0, 1, {1}, 0.5f), Make(0, 0, 1, {1}));
  std::remove(files.back0.c_str());
  TSpectrum back0(files.back0.c_str()), elem(files.elem.c_str()), comp(files.comp.c_str());
  const TPreview p = MakePreview(back0, elem, comp, "-2", nullptr, false, 0, 0);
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
  const TPreview p = MakePreview(*back0, *elem, *comp, "1", "1", false, 0, 0);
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

// Channels 10 to 13 have their middles inside 10 .. 14 keV.
TEST(Preview, RegionTakesTheChannelsWhoseMiddleIsInside) {
  auto back0 = MakeSpectrum(Make(100, 0, 1, {}).header, Ramp(30, 1, 1));
  auto elem = MakeSpectrum(Make(100, 0, 1, {}).header, Ramp(30, 2, 1));
  auto comp = MakeSpectrum(Make(100, 0, 1, {}).header, Ramp(30, 0, 0));
  const TPreview p = MakePreview(*back0, *elem, *comp, "1", "1", true, 10.0, 14.0);
  ASSERT_TRUE(p.accepted);
  ASSERT_EQ(p.windows.size(), 1u);
  const TSum& region = p.windows[0].sum;
  EXPECT_EQ(region.first, 10);
  EXPECT_EQ(region.end, 14);
  double sum = 0.0;
  for (int32_t j = 10; j < 14; ++j) sum += p.channels[j].value;
  EXPECT_EQ(region.value, sum);
  const std::string paths[R_COUNT] = {"b0", "el", "co"};
  EXPECT_NE(PreviewText(p, paths, TextsFor(TEXTS_ENGLISH)).find("  10 .. 14 keV (channels 10..13)"),
            std::string::npos);
}

}  // namespace
