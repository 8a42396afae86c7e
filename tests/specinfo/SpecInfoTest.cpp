// specinfo's summary of a file and its channel table, in-process, and the
// command with its exit codes, languages and help as a separate process.
#include "specinfo/SpecInfo.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <ostream>

#include "support/RunProgram.h"
#include "support/SpectrumFile.h"
#include "support/TempDir.h"

namespace {

// Energies run as E = 10 + 2*x keV: channel 0 covers 10 to 12, channel 1 covers 12 to 14, and n
// channels end at 10 + 2n. The energy limits and table rows expected below rest on these numbers,
// so a change here has to be carried into them.
TSpectrumHeader Calibrated() {
  TSpectrumHeader header = GoodHeader();
  header.calA0 = 10.0f;
  header.calA1 = 2.0f;
  header.acqTime = 3600.0;
  // Not a whole number, so the summary has to show both the stored 2.5 and the adsorber count of 2
  // taken from it.
  header.param1 = 2.5f;
  header.calTag = 3;
  // Four bytes are the three letters and the closing zero, which holds while the literal is
  // compiled to Windows-1251, one byte a letter. In UTF-8 each letter takes two bytes, and the
  // copy would stop after the second letter with no zero behind it.
  memcpy(header.text1, "фон", 4);
  return header;
}

struct SummaryCase {
  const char* name;
  Language language;
  const char* expected;  // Windows-1251, as the program keeps every text
};

// Named in test listings by its name alone.
void PrintTo(const SummaryCase& c, std::ostream* os) { *os << c.name; }

class Summary : public ::testing::TestWithParam<SummaryCase> {};

// The spectrum goes through a real file so that the loader's own changes, such as the upper-casing
// of text 1, show in the summary. The whole text is compared, so the order of the lines and the
// padding of the labels count as well.
TEST_P(Summary, DescribesALoadedSpectrum) {
  TempDir dir;
  // Three channels of 2 keV from 10 end at 16. The contents add up to 1.5 + 2.5 + 6 = 10, and 10 /
  // 3600 s gives the rate of 0.00277778.
  WriteWholeFile(dir / "a.spe", PlainFile(Calibrated(), {1.5f, 2.5f, 6.0f}));
  TSpectrum s((dir / "a.spe").c_str());
  ASSERT_TRUE(s.IsValid());
  // The name to show is passed apart from the path that was opened, so the expected text need not
  // know the temporary folder.
  EXPECT_EQ(DescribeSpectrum(s, "a.spe", TextsFor(GetParam().language)), GetParam().expected);
}

// Both cases describe the same file, so the numbers agree and the labels differ. Text 1 comes from
// the file and keeps its Russian letters in the English summary, and so does the name "Параметр
// 1".
INSTANTIATE_TEST_SUITE_P(
    Languages, Summary,
    ::testing::Values(
        SummaryCase{"Russian", TEXTS_RUSSIAN,
                    "a.spe\n"
                    "  статус            загружен\n"
                    "  каналов           3\n"
                    "  время набора      3600 с\n"
                    "  скорость счёта    0.00277778 имп/с\n"
                    "  калибровка        E = 10 + 2*x + 0*x^2 кэВ\n"
                    "  метка калибровки  3 (сравнивается вместе с калибровкой: спектр с другой меткой fonsub "
                    "перебинирует)\n"
                    "  текст 1           \"ФОН\"\n"  // upper-cased by the loader
                    "  текст 2           \"\"\n"
                    "  \"Параметр 1\"      2.5 (число адсорберов по умолчанию: 2)\n"
                    "  сумма             10\n"
                    "  энергии           10.000000 .. 16.000000 кэВ\n"
                    "  проверка fonsub   проходит\n"},
        SummaryCase{
            "English", TEXTS_ENGLISH,
            "a.spe\n"
            "  status            loaded\n"
            "  channels          3\n"
            "  acq. time         3600 s\n"
            "  count rate        0.00277778 counts/s\n"
            "  calibration       E = 10 + 2*x + 0*x^2 keV\n"
            "  calibration tag   3 (compared with the calibration: fonsub re-bins a spectrum with another "
            "tag)\n"
            "  text 1            \"ФОН\"\n"
            "  text 2            \"\"\n"
            "  \"Параметр 1\"      2.5 (the default adsorber count: 2)\n"
            "  total             10\n"
            "  energies          10.000000 .. 16.000000 keV\n"
            "  fonsub's check    passes\n"}),
    [](const ::testing::TestParamInfo<SummaryCase>& info) { return std::string(info.param.name); });

// Files that fonsub's check turns down: what the loader found, and why.
struct RefusedCase {
  const char* name;
  std::function<void(const std::string& path)> write;  // nothing for a missing file
  // Matched against the end of the summary. A case that begins with the path line also shows that
  // the status follows it directly; a case with the last line alone leaves the lines before it
  // open.
  const char* expected;                                // after the line with the path
};

// Named in test listings by its name alone.
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class NotUsable : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(NotUsable, SaysWhatTheLoaderFoundAndWhyTheCheckFails) {
  TempDir dir;
  const std::string path = dir / "s.spe";
  // The missing file's case holds an empty function, and calling that would throw
  // std::bad_function_call. Skipping it leaves the path without a file, which is what that case
  // needs.
  if (GetParam().write) GetParam().write(path);
  TSpectrum s(path.c_str());
  const std::string text = DescribeSpectrum(s, "s.spe", TextsFor(TEXTS_ENGLISH));
  const std::string expected = GetParam().expected;
  EXPECT_EQ(text.substr(0, 6), "s.spe\n");
  // The smaller of the two sizes keeps the unsigned subtraction from wrapping round. If the
  // summary is 50 characters long and 90 are expected, the start is 0 and the whole summary is
  // compared: a plain mismatch, where substr would otherwise throw.
  EXPECT_EQ(text.substr(text.size() - std::min(text.size(), expected.size())), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Files, NotUsable,
    ::testing::Values(RefusedCase{"Missing", nullptr,
                                  "  status            not opened\n"
                                  "  fonsub's check    fails: the file did not load (not opened)\n"},
                      // Text, not a spectrum: no channel count from its bytes.
                      RefusedCase{"NotASpectrum",
                                  [](const std::string& p) { WriteWholeFile(p, std::string(4000, 'x')); },
                                  "s.spe\n"
                                  "  status            bad format\n"
                                  "  fonsub's check    fails: the file did not load (bad format)\n"},
                      RefusedCase{"BadCalibration",
                                  [](const std::string& p) {
                                    TSpectrumHeader h = Calibrated();
                                    // With the linear term 0 and the quadratic term 0 too, each
                                    // channel would lie at the same 10 keV, so no energy scale is
                                    // left.
                                    h.calA1 = 0.0f;
                                    WriteWholeFile(p, PlainFile(h, {1.0f}));
                                  },
                                  "s.spe\n"
                                  "  status            bad calibration\n"
                                  "  fonsub's check    fails: the file did not load (bad calibration)\n"},
                      RefusedCase{"NoTime",
                                  [](const std::string& p) {
                                    TSpectrumHeader h = Calibrated();
                                    // Not a number compares false with 0 both ways, so a plain
                                    // test for a time of 0 or less would miss it. The expected
                                    // reason is the time and not a failed load: the loader accepts
                                    // this header, and the check turns it down.
                                    h.acqTime = std::numeric_limits<double>::quiet_NaN();
                                    WriteWholeFile(p, PlainFile(h, {1.0f}));
                                  },
                                  "  fonsub's check    fails: the acquisition time is 0 or not a number\n"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// The records form loads and its channels are counted, yet the check still fails. Two lines are
// searched for instead of the whole text, which leaves the rest of the summary free to change.
TEST(SpecInfo, RecordsFormFailsTheCheckForItsForm) {
  TempDir dir;
  WriteRecordsSpectrum(dir / "r.spe", std::vector<TChannelRecord>(2));
  TSpectrum s((dir / "r.spe").c_str());
  const std::string text = DescribeSpectrum(s, "r.spe", TextsFor(TEXTS_ENGLISH));
  EXPECT_NE(text.find("  channels          2 (records form)\n"), std::string::npos);
  EXPECT_NE(
      text.find("  fonsub's check    fails: channels in the records form hold no contents to combine\n"),
      std::string::npos);
}

TEST(SpecInfo, TableNamesTheFileInEachRow) {
  auto s = MakeSpectrum(Calibrated(), {1.5f, 2.5f});
  // The comma in the name forces the quotes; without them a reader of the table would see one
  // column too many. The rows come without a heading line, which the command prints once for all
  // its files.
  EXPECT_EQ(ChannelTable(*s, "dir,1/a.spe"), "\"dir,1/a.spe\",0,10,12,1.5\n\"dir,1/a.spe\",1,12,14,2.5\n");
}

// ---------------------------------------------------------------------------
// The command.

class Command : public ::testing::Test {
 protected:
  // The command runs as a separate process, so its inputs must be on disk before each test. The
  // two spectra differ in length and contents, which lets a row or a sum be traced to its file.
  void SetUp() override {
    WriteWholeFile(dir / "a.spe", PlainFile(Calibrated(), {1.0f}));
    WriteWholeFile(dir / "b.spe", PlainFile(Calibrated(), {2.0f, 3.0f}));
    // Calibrated() runs from 10 to 14 keV over these two channels.
    WriteWholeFile(dir / "lines.txt", "low 11\nhigh 13.5\n");
    // The first row is good and the second lacks its energy, so the message has to name row 2 and
    // not merely the file.
    WriteWholeFile(dir / "bad.txt", "low 11\nhigh\n");
  }
  // Each test gets a new fixture and with it a new folder, whose path the case tables cannot know;
  // they write '@' in its place.
  TempDir dir;
};

// Channel numbers start again at 0 with the second file, so only the file column tells its first
// row from that of the first file.
TEST_F(Command, CsvOfSeveralFilesHasOneHeaderAndTheFileInEachRow) {
  RunResult ok = RunProgram(SPECINFO_EXE, {"--csv", dir / "a.spe", dir / "b.spe"});
  EXPECT_EQ(ok.exitCode, 0);
  // In a RunResult, output is what came on standard error and printed is what came on standard
  // output.
  EXPECT_EQ(ok.output, "");
  EXPECT_EQ(ok.printed, "file,channel,low_keV,high_keV,content\n" + dir / "a.spe" + ",0,10,12,1\n" +
                            dir / "b.spe" + ",0,10,12,2\n" + dir / "b.spe" + ",1,12,14,3\n");
}

// Exit codes: 0 on success, 1 for a file that did not load, 2 for a bad
// command line; each failure with a message on standard error.
struct ExitCase {
  const char* name;
  std::vector<std::string> args;  // "@x" is the file x in the test's folder
  int exitCode;
  // An empty string matches whatever was printed, so such a case leaves standard output unchecked.
  const char* printedStart;  // what standard output begins with
  const char* error;         // standard error, UTF-8
};

// Named in test listings by its name alone.
void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

// The parameter comes from WithParamInterface because TestWithParam is itself derived from Test,
// as Command is; inheriting from both would give the class two Test bases.
class ExitCodes : public Command, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ExitCodes, SuccessFailureAndTheirMessages) {
  std::vector<std::string> args;
  for (const std::string& a : GetParam().args) args.push_back(a[0] == '@' ? dir / a.substr(1) : a);
  RunResult run = RunProgram(SPECINFO_EXE, args);
  EXPECT_EQ(run.exitCode, GetParam().exitCode);
  EXPECT_EQ(run.printed.substr(0, strlen(GetParam().printedStart)), GetParam().printedStart);
  std::string error = GetParam().error;
  // The search goes on behind the inserted folder and its slash. With a folder of 6 characters and
  // a mark at 10, the insertion fills 10 to 16 and the search resumes at 17. Starting again at the
  // mark would loop for ever if the folder's own path held an '@'.
  for (size_t at = error.find('@'); at != std::string::npos; at = error.find('@', at + dir.path().size() + 1))
    error.replace(at, 1, dir.path() + "/");
  // Compared whole, so a successful run must leave standard error empty.
  EXPECT_EQ(run.output, error);
}

// Cases that compare a message word by word pass --lang, or the locale of the machine would choose
// the wording. In the line list, high at 13.5 keV lies beyond the result's end at 12, so no row is
// expected for it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExitCodes,
    ::testing::Values(
        ExitCase{"Described", {"--lang", "en", "@a.spe", "@b.spe"}, 0, "", ""},
        ExitCase{"OneMissing",
                 {"--lang", "en", "@a.spe", "@none.spe"},
                 1,
                 "",
                 "specinfo: @none.spe: not opened\n"},
        ExitCase{"OneMissingInRussian",
                 {"--lang", "ru", "@none.spe"},
                 1,
                 "",
                 "specinfo: @none.spe: \xD0\xBD\xD0\xB5 \xD0\xBE\xD1\x82\xD0\xBA\xD1\x80\xD1\x8B\xD1\x82\n"},
        ExitCase{"Help", {"--help"}, 0, "specinfo - ", ""},
        ExitCase{"ShortHelp", {"--lang", "en", "-h"}, 0, "specinfo - what a spectrum file holds", ""},
        ExitCase{"NoFile", {"--lang", "en"}, 2, "", "specinfo: no file given (see specinfo --help)\n"},
        ExitCase{"UnknownOption",
                 {"--lang", "en", "--verbose", "@a.spe"},
                 2,
                 "",
                 "specinfo: unknown option --verbose (see specinfo --help)\n"},
        ExitCase{"PreviewWithTooFewArguments",
                 {"--lang", "en", "--preview", "@a.spe", "@b.spe", "@a.spe"},
                 2,
                 "",
                 "specinfo: --preview takes Back0 BackAdsElem BackAdsComp nAdsSample [nAdsBgd] "
                 "(see specinfo --help)\n"},
        ExitCase{"OutIsAnInput",
                 {"--lang", "en", "--preview", "--out", "@b.spe", "@a.spe", "@b.spe", "@a.spe", "1"},
                 2,
                 "",
                 "specinfo: @b.spe and @b.spe are one file: --out and --html must name other files than the "
                 "three of the call, and not each other; nothing was written\n"},
        ExitCase{"ReportNotWritable",
                 {"--lang", "en", "--preview", "--html", "@none/r.html", "@a.spe", "@b.spe", "@a.spe", "1"},
                 2,
                 "fonsub preview",
                 "specinfo: could not write @none/r.html\n"},
        // The sums of a line list: one row for each line in the result's
        // range (10..12 keV), after the whole result. With r = 1 and equal
        // times the result is BackAdsElem's 2 counts, variance 2, against
        // BackAdsComp's 1: a change of 1 / sqrt(2).
        ExitCase{
            "LinesFromAFile",
            {"--lang", "en", "--preview", "--csv-sums", "--lines", "@lines.txt", "@b.spe", "@b.spe", "@a.spe",
             "1", "1"},
            0,
            "kind,name,energy_keV,low_keV,high_keV,first_channel,last_channel,result,sigma,back_ads_comp,"
            "change_sigma\ntotal,,,10,12,0,0,2,1.41421356237,1,0.707106781187\n"
            "line,low,11,10,12,0,0,2,1.41421356237,1,0.707106781187\n",
            ""},
        ExitCase{"LineListMissing",
                 {"--lang", "en", "--preview", "--lines", "@none.txt", "@b.spe", "@b.spe", "@a.spe", "1"},
                 2,
                 "",
                 "specinfo: could not read @none.txt\n"},
        // A file that opens but fails to read (its first page is not
        // mapped): refused, not taken for an empty list.
        ExitCase{
            "LineListThatFailsToRead",
            {"--lang", "en", "--preview", "--lines", "/proc/self/mem", "@b.spe", "@b.spe", "@a.spe", "1"},
            2,
            "",
            "specinfo: could not read /proc/self/mem\n"},
        ExitCase{"LineListWithABadRow",
                 {"--lang", "en", "--preview", "--lines", "@bad.txt", "@b.spe", "@b.spe", "@a.spe", "1"},
                 2,
                 "",
                 "specinfo: @bad.txt: row 2 does not read as NAME ENERGY (keV)\n"},
        ExitCase{"RegionWithoutPreview",
                 {"--lang", "en", "--region", "1:2", "@a.spe"},
                 2,
                 "",
                 "specinfo: --preview takes Back0 BackAdsElem BackAdsComp nAdsSample [nAdsBgd] "
                 "(see specinfo --help)\n"}),
    [](const ::testing::TestParamInfo<ExitCase>& info) { return std::string(info.param.name); });

// Without --lang the locale decides: Russian unless it names another
// language.
TEST_F(Command, LocaleChoosesTheLanguage) {
  const char* saved = getenv("LC_ALL");
  // Copied before the first setenv, which may overwrite or free the text that getenv points to.
  // Afterwards the pointer serves only to tell whether the variable was set.
  const std::string keep = saved ? saved : "";
  // LC_ALL outranks the other locale variables, so the outcome does not depend on what LANG or
  // LC_MESSAGES hold on this machine.
  setenv("LC_ALL", "en_GB.UTF-8", 1);
  const RunResult english = RunProgram(SPECINFO_EXE, {dir / "a.spe"});
  setenv("LC_ALL", "ru_RU.UTF-8", 1);
  const RunResult russian = RunProgram(SPECINFO_EXE, {dir / "a.spe"});
  setenv("LC_ALL", "C", 1);
  const RunResult plain = RunProgram(SPECINFO_EXE, {dir / "a.spe"});
  // Run while LC_ALL is still C, which by itself gives Russian, so English here can only come from
  // the option.
  const RunResult asked = RunProgram(SPECINFO_EXE, {"--lang", "en", dir / "a.spe"});
  // The variable belongs to the whole test process and is passed on to later runs. One that was
  // not set is removed again, since an empty value is not the same as none.
  if (saved)
    setenv("LC_ALL", keep.c_str(), 1);
  else
    unsetenv("LC_ALL");
  EXPECT_NE(english.printed.find("  status            loaded\n"), std::string::npos);
  // Spelled as UTF-8 bytes because the command prints UTF-8, while plain Russian literals in these
  // tests stand for Windows-1251.
  EXPECT_NE(russian.printed.find("  \xD1\x81\xD1\x82\xD0\xB0\xD1\x82\xD1\x83\xD1\x81"),
            std::string::npos);  // статус
  EXPECT_EQ(plain.printed, russian.printed);
  EXPECT_EQ(asked.printed, english.printed);
}

}  // namespace
