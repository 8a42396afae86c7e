#include "specinfo/SpecInfo.h"

#include <gtest/gtest.h>
#include <cstring>

#include "support/RunProgram.h"
#include "support/SpectrumFile.h"
#include "support/TempDir.h"

namespace {

TSpectrumHeader Calibrated() {
  TSpectrumHeader header = GoodHeader();
  header.calA0 = 10.0f;
  header.calA1 = 2.0f;
  header.acqTime = 3600.0;
  memcpy(header.text1, "фон", 4);
  return header;
}

TEST(SpecInfo, DescribesALoadedSpectrum) {
  TempDir dir;
  WriteWholeFile(dir / "a.spe", PlainFile(Calibrated(), {1.5f, 2.5f, 6.0f}));
  TSpectrum s((dir / "a.spe").c_str());
  ASSERT_TRUE(s.IsValid());
  EXPECT_EQ(DescribeSpectrum(s, "a.spe"),
            "a.spe\n"
            "  status        loaded\n"
            "  channels      3\n"
            "  acq. time     3600 s\n"
            "  calibration   E = 10 + 2*x + 0*x^2 keV, tag 0\n"
            "  text 1        \"\xD0\xA4\xD0\x9E\xD0\x9D\"\n"  // upper-cased by the loader, in UTF-8
            "  text 2        \"\"\n"
            "  total         10\n"
            "  energy range  10.000000 .. 16.000000 keV\n");
}

TEST(SpecInfo, NamesTheStatusOfASpectrumThatDidNotLoad) {
  TempDir dir;
  TSpectrumHeader header = Calibrated();
  header.calA1 = 0.0f;
  WriteWholeFile(dir / "bad.spe", PlainFile(header, {1.0f}));
  TSpectrum bad((dir / "bad.spe").c_str());
  EXPECT_EQ(DescribeSpectrum(bad, "bad.spe"),
            "bad.spe\n  status        bad calibration\n  channels      1\n");
  TSpectrum missing((dir / "none.spe").c_str());
  EXPECT_EQ(DescribeSpectrum(missing, "none.spe"), "none.spe\n  status        not opened\n");
}

TEST(SpecInfo, TableGivesEachChannelsEnergiesAndContent) {
  auto s = MakeSpectrum(Calibrated(), {1.5f, 2.5f});
  EXPECT_EQ(ChannelTable(*s), "channel,low_keV,high_keV,content\n0,10,12,1.5\n1,12,14,2.5\n");
}

TEST(SpecInfo, CommandDescribesEachFileAndFailsWhenOneDidNotLoad) {
  TempDir dir;
  WriteWholeFile(dir / "a.spe", PlainFile(Calibrated(), {1.0f}));
  RunResult ok = RunProgram(SPECINFO_EXE, {"--csv", dir / "a.spe"});
  EXPECT_EQ(ok.exitCode, 0);
  EXPECT_EQ(ok.printed, "channel,low_keV,high_keV,content\n0,10,12,1\n");
  RunResult bad = RunProgram(SPECINFO_EXE, {dir / "a.spe", dir / "none.spe"});
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_NE(bad.printed.find("  status        loaded\n"), std::string::npos);
  EXPECT_NE(bad.printed.find("none.spe\n  status        not opened\n"), std::string::npos);
  RunResult usage = RunProgram(SPECINFO_EXE, {});
  EXPECT_EQ(usage.exitCode, 2);
}

}  // namespace
