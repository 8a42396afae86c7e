// specinfo's command line read into what it asks for, and what it refuses.
#include "specinfo/CommandLine.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

// One row is one command line and what reading it should give. Rows fill the fields by position,
// so a new field belongs at the end with a default value, or every existing row has to change. In
// a refused row only args and error count: RegionBackwards sets preview to true, yet nothing
// compares it.
struct LineCase {
  const char* name;
  // The arguments start right after where a program name would stand; the first is already an
  // option or a file.
  std::vector<std::string> args;
  // Three neighbours of one type: swapping two values in a row still compiles and only shows as a
  // failed comparison.
  bool preview, csv, help;
  Language language;
  // Kept as text and in order, counts included: "3" and "-1" stay strings. After "--" even "--csv"
  // lands here.
  std::vector<std::string> operands;
  const char* html;
  const char* out;
  // Each pair is low, then high, as in "-5.5:1e3" giving {-5.5, 1000.0}.
  std::vector<TCommandLine::TRegion> regions;
  bool error;
  // Zero stands for no --window given. It cannot be mistaken for a given width, since the
  // WindowOfZero row expects "--window 0" to be refused.
  double window = 0.0;
  const char* lines = "";
  // Separate from csv: the BothTables row expects a line asking for both to be refused.
  bool csvSums = false;
};

// Named in test listings by its name alone.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class ReadingTheCommandLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(ReadingTheCommandLine, OptionsAndOperands) {
  const LineCase& c = GetParam();
  // The second argument is the language that holds unless --lang names another: rows without the
  // option expect RU, and "--lang en" turns it into EN.
  const TCommandLine line = ReadCommandLine(c.args, TEXTS_RUSSIAN);
  // Checks both directions, a missing refusal and an unwanted one. The wording of the message is
  // not compared, only printed on failure to show why a good line was refused.
  EXPECT_EQ(!line.error.empty(), c.error) << line.error;
  if (c.error) return;
  EXPECT_EQ(line.preview, c.preview);
  EXPECT_EQ(line.csv, c.csv);
  EXPECT_EQ(line.help, c.help);
  EXPECT_EQ(line.language, c.language);
  EXPECT_EQ(line.operands, c.operands);
  EXPECT_EQ(line.html, c.html);
  EXPECT_EQ(line.out, c.out);
  EXPECT_EQ(line.regions, c.regions);
  // Exact comparison works here because 2.5 and 0 have exact binary forms; a row with a width such
  // as 0.1 relies on both sides rounding the decimal alike.
  EXPECT_EQ(line.window, c.window);
  EXPECT_EQ(line.lines, c.lines);
  EXPECT_EQ(line.csvSums, c.csvSums);
}

const Language RU = TEXTS_RUSSIAN, EN = TEXTS_ENGLISH;

// One case a line or two: the table reads better than clang-format's layout.
// Fields: name, arguments; preview, csv, help, language, operands, html, out,
// regions; whether the line is refused; then --window, --lines and
// --csv-sums where given.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Lines, ReadingTheCommandLine,
    ::testing::Values(
      LineCase{"Files", {"a.spe", "b.spe"},
               false, false, false, RU, {"a.spe", "b.spe"}, "", "", {}, false},
      LineCase{"CsvAndEnglish", {"--csv", "a.spe", "--lang", "en"},
               false, true, false, EN, {"a.spe"}, "", "", {}, false},
      LineCase{"Help", {"-h"},
               false, false, true, RU, {}, "", "", {}, false},
      LineCase{"PreviewWithEverything", {"--preview", "--region", "-5.5:1e3", "--html", "r.html", "--out",
                                         "o.spe", "b0.spe", "el.spe", "co.spe", "3", "2"},
               true, false, false, RU, {"b0.spe", "el.spe", "co.spe", "3", "2"}, "r.html", "o.spe",
               {{-5.5, 1000.0}}, false},
      // A negative count is an operand, as fonsub takes it.
      LineCase{"NegativeCount", {"--preview", "b0.spe", "el.spe", "co.spe", "-1"},
               true, false, false, RU, {"b0.spe", "el.spe", "co.spe", "-1"}, "", "", {}, false},
      LineCase{"DashesEndOptions", {"--", "--csv"},
               false, false, false, RU, {"--csv"}, "", "", {}, false},
      LineCase{"UnknownOption", {"--verbose", "a.spe"},
               false, false, false, RU, {}, "", "", {}, true},
      LineCase{"UnknownLanguage", {"--lang", "de", "a.spe"},
               false, false, false, RU, {}, "", "", {}, true},
      LineCase{"RegionBackwards", {"--preview", "--region", "9:2", "a", "b", "c", "1"},
               true, false, false, RU, {}, "", "", {}, true},
      LineCase{"RegionNotANumber", {"--preview", "--region", "1:x", "a", "b", "c", "1"},
               true, false, false, RU, {}, "", "", {}, true},
      LineCase{"OptionWithoutValue", {"a.spe", "--html"},
               false, false, false, RU, {}, "", "", {}, true},
      LineCase{"PreviewWithSixOperands", {"--preview", "a", "b", "c", "1", "2", "3"},
               true, false, false, RU, {}, "", "", {}, true},
      LineCase{"NoFiles", {"--csv"},
               false, true, false, RU, {}, "", "", {}, true},
      // Regions in the order given; the lines' window and list.
      LineCase{"RegionsWindowAndLines", {"--preview", "--region", "10:20", "--window", "2.5", "--region", "5:6",
                                         "--lines", "lab.txt", "--csv-sums", "a", "b", "c", "1"},
               true, false, false, RU, {"a", "b", "c", "1"}, "", "",
               {{10.0, 20.0}, {5.0, 6.0}}, false, 2.5, "lab.txt", true},
      LineCase{"WindowOfZero", {"--preview", "--window", "0", "a", "b", "c", "1"},
               true, false, false, RU, {}, "", "", {}, true},
      LineCase{"WindowNotANumber", {"--preview", "--window", "wide", "a", "b", "c", "1"},
               true, false, false, RU, {}, "", "", {}, true},
      LineCase{"BothTables", {"--preview", "--csv", "--csv-sums", "a", "b", "c", "1"},
               true, true, false, RU, {}, "", "", {}, true},
      LineCase{"LinesWithoutPreview", {"--lines", "lab.txt", "a.spe"},
               false, false, false, RU, {}, "", "", {}, true}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });
// clang-format on

}  // namespace
