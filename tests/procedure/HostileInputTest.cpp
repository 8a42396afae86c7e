// The program run as a separate process on damaged, extreme and unusual
// inputs, each with a clear outcome: either the result is written (no box,
// the result loads, its previous content under ".BAK") or the call is
// refused (the report box with its lines, the result untouched). Every run
// ends with 0, leaves the inputs as they were and keeps the previous result
// under its own name or its backup name. The last cases fail file calls
// in-process, where the stand-in's hooks reach.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "platform/Console.h"
#include "support/FileCompare.h"
#include "support/HookedTest.h"
#include "support/RunProgram.h"
#include "support/SpectrumFile.h"
#include "support/TempDir.h"
#include "support/Texts.h"

namespace {

const char* const kCaption = texts::kCallCaption;
using texts::Report;

const float kNan = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// A spectrum of `n` channels, 10 s on 1 keV per channel, two adsorbers.
TSpectrumHeader Header() {
  TSpectrumHeader h = GoodHeader();
  h.acqTime = 10.0;
  h.param1 = 2.0f;
  return h;
}

std::string File(const TSpectrumHeader& h, int n = 8) { return PlainFile(h, std::vector<float>(n, 4.0f)); }

bool Writable(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && (st.st_mode & S_IWUSR);
}

class HostileInput : public ::testing::Test {
 protected:
  void SetUp() override {
    mkdir((dir / "Elements").c_str(), 0755);
    mkdir((dir / "Comp").c_str(), 0755);
    ASSERT_TRUE(PathExists(dir / "Elements") && PathExists(dir / "Comp"));
    SetPaths(dir / "BACK0.SPE", dir / "Elements/BACKADS.SPE", dir / "Comp/BACKADS.SPE",
             dir / "Comp/BACKADS.BAK");
    for (std::string& f : files) f = File(Header());
  }

  void SetPaths(const std::string& p0, const std::string& p1, const std::string& p2, const std::string& bak) {
    paths[0] = p0;
    paths[1] = p1;
    paths[2] = p2;
    backup = bak;
  }

  // Writes the files (a path given twice holds the later file) and runs the
  // program. Checks what every run must give, whatever the input: exit
  // code 0, nothing on standard output, every input but the result as it
  // was, and the previous result under its own name or its backup name.
  RunResult Run(const std::vector<std::string>& counts = {"1"}) {
    for (const std::string& p : {paths[0], paths[1], paths[2], backup}) {
      chmod(p.c_str(), 0644);
      std::remove(p.c_str());
    }
    for (int i = 0; i < 3; ++i)
      if (!files[i].empty() || !absent[i]) WriteWholeFile(paths[i], files[i]);
    for (int i = 0; i < 3; ++i) before[i] = PathExists(paths[i]) ? ReadWholeFile(paths[i]) : "(none)";
    if (prepare) prepare();

    std::vector<std::string> args(paths, paths + 3);
    args.insert(args.end(), counts.begin(), counts.end());
    RunResult result = RunProgram(FONSUB_EXE, args);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.printed, "");
    for (int i = 0; i < 2; ++i) {
      if (paths[i] == paths[2]) continue;
      EXPECT_TRUE(SameFileBytes(before[i], Contents(paths[i]))) << "input " << i + 1 << " changed";
    }
    EXPECT_TRUE(Contents(paths[2]) == before[2] || Contents(backup) == before[2])
        << "the previous result is lost";
    return result;
  }

  // The result was written without a box: it loads, and the previous one is
  // under the backup name.
  void ExpectWritten(const RunResult& result, const std::string& what = "") {
    EXPECT_EQ(result.output, "") << what;
    EXPECT_TRUE(TSpectrum(ProgramName(paths[2]).c_str()).IsValid()) << what;
    EXPECT_TRUE(SameFileBytes(before[2], Contents(backup))) << what;
  }

  // The call was refused with the report of these lines; nothing written.
  void ExpectRefused(const RunResult& result, std::initializer_list<int> lines,
                     const std::string& what = "") {
    EXPECT_EQ(result.output, PrintedBox(kCaption, Report(lines))) << what;
    EXPECT_TRUE(SameFileBytes(before[2], Contents(paths[2]))) << what;
    EXPECT_FALSE(PathExists(backup)) << what;
  }

  // A path on disk (UTF-8) as the program names it inside (Windows-1251).
  static std::string ProgramName(const std::string& path) {
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    return ProgramArguments(1, argv)[0];
  }

  static std::string Contents(const std::string& path) {
    return PathExists(path) ? ReadWholeFile(path) : "(none)";
  }

  TempDir dir;
  std::string paths[3], backup;
  std::string files[3];
  bool absent[3] = {false, false, false};
  std::string before[3];
  std::function<void()> prepare;
};

// The three inputs by their position in the call, as the instances' names
// give them.
const char* const kPositionNames[] = {"Back0", "BackAdsElem", "BackAdsComp"};

// A table of cases in each of the three positions: the case and the
// position, named "<case>In<position>".
template <typename Case>
using InEachPosition = std::tuple<Case, int>;

template <typename Case>
std::string NameInPosition(const ::testing::TestParamInfo<InEachPosition<Case>>& info) {
  return std::string(std::get<0>(info.param).name) + "In" + kPositionNames[std::get<1>(info.param)];
}

// One input file in each position.
class EachPosition : public HostileInput, public ::testing::WithParamInterface<int> {};

std::string PositionName(const ::testing::TestParamInfo<int>& info) { return kPositionNames[info.param]; }

using EmptyFile = EachPosition;

TEST_P(EmptyFile, IsRefused) {
  const int i = GetParam();
  files[i] = "";
  // An empty BackAdsElem has no param1 to take the count from either.
  if (i == 1)
    ExpectRefused(Run(), {1, 4}, "empty file 1");
  else
    ExpectRefused(Run(), {i}, "empty file " + std::to_string(i));
}

INSTANTIATE_TEST_SUITE_P(HostileInput, EmptyFile, ::testing::Range(0, 3), PositionName);

// A header alone loads with no channels: the result has none either.
using HeaderAlone = EachPosition;

TEST_P(HeaderAlone, IsWrittenWithNoChannels) {
  const int i = GetParam();
  files[i] = File(Header(), 0);
  RunResult result = Run();
  ExpectWritten(result, "header alone " + std::to_string(i));
  EXPECT_EQ(ReadWholeFile(paths[2]).size(), HEADER_SIZE);
}

INSTANTIATE_TEST_SUITE_P(HostileInput, HeaderAlone, ::testing::Range(0, 3), PositionName);

using ARecordsFormFile = EachPosition;

TEST_P(ARecordsFormFile, IsRefused) {
  const int i = GetParam();
  std::vector<TChannelRecord> records(3);
  files[i] = Bytes(GoodHeader(3, HF_RECORDS)) + Bytes(records);
  ExpectRefused(Run(), {i}, "records form in position " + std::to_string(i));
}

INSTANTIATE_TEST_SUITE_P(HostileInput, ARecordsFormFile, ::testing::Range(0, 3), PositionName);

// A file whose size does not hold what its header claims.
struct DamagedFile {
  const char* name;
  std::function<std::string()> file;
};

void PrintTo(const DamagedFile& c, std::ostream* out) { *out << c.name; }

// A small file that claims `n` channels.
std::string ClaimingChannels(int32_t n) {
  std::string f = File(Header(), 8);
  memcpy(&f[offsetof(TSpectrumHeader, nChannels)], &n, sizeof n);
  return f;
}

class TruncatedOrHugeCount : public HostileInput,
                             public ::testing::WithParamInterface<InEachPosition<DamagedFile>> {};

TEST_P(TruncatedOrHugeCount, IsRefused) {
  const DamagedFile& c = std::get<0>(GetParam());
  const int i = std::get<1>(GetParam());
  files[i] = c.file();
  ExpectRefused(Run(), {i}, std::string(c.name) + " in position " + std::to_string(i));
}

INSTANTIATE_TEST_SUITE_P(
    HostileInput, TruncatedOrHugeCount,
    ::testing::Combine(
        ::testing::Values(
            DamagedFile{"HeaderCutShort", [] { return File(Header()).substr(0, 1000); }},
            DamagedFile{"HeaderOneByteShort", [] { return File(Header(), 0).substr(0, HEADER_SIZE - 1); }},
            DamagedFile{"ChannelBlockCutInTheMiddleOfACell",
                        [] { return File(Header(), 8).substr(0, HEADER_SIZE + 17); }},
            DamagedFile{"ChannelBlockOneCellShort",
                        [] { return File(Header(), 8).substr(0, HEADER_SIZE + 35); }},
            DamagedFile{"TwoTo31Minus1ChannelsClaimed", [] { return ClaimingChannels(INT32_MAX); }},
            // 0xFFFFF3FF / 5: the largest count a plain file can hold,
            // claimed by a small file.
            DamagedFile{"TheLargestCountOfAPlainFileClaimed", [] { return ClaimingChannels(858993444); }},
            DamagedFile{"ANegativeCount", [] { return ClaimingChannels(INT32_MIN); }}),
        ::testing::Range(0, 3)),
    NameInPosition<DamagedFile>);

// NaN and infinities in every calibration field and in the acquisition
// time, in each position. The loader refuses a calA1 that is NaN or below
// 1e-20, and the checks a time that is not a finite number above 0; every
// other value loads, and the run writes its result: values without a
// defined energy give channels of what the arithmetic yields, never a crash
// or an endless re-binning.
struct HeaderField {
  const char* name;
  std::function<void(TSpectrumHeader&, float)> set;
};

struct OddValue {
  const char* name;
  float value;
};

void PrintTo(const HeaderField& f, std::ostream* out) { *out << f.name; }
void PrintTo(const OddValue& v, std::ostream* out) { *out << v.name; }

// The field, its value, the position of the file, and the correction's
// number of terms (0: not in use).
using OddFieldCase = std::tuple<HeaderField, OddValue, int, int>;

class NanOrInfinity : public HostileInput, public ::testing::WithParamInterface<OddFieldCase> {};

TEST_P(NanOrInfinity, InACalibrationFieldOrTheTime) {
  const HeaderField& field = std::get<0>(GetParam());
  const float value = std::get<1>(GetParam()).value;
  const int i = std::get<2>(GetParam());
  const uint8_t corrTerms = static_cast<uint8_t>(std::get<3>(GetParam()));
  TSpectrumHeader h = Header();
  h.corrTerms = corrTerms;  // with the correction in use, or not
  h.corrLo = 100.0f;
  h.corrHi = 200.0f;
  h.corrLoSlope = h.corrHiSlope = h.corrPoly[2] = 1.0f;
  h.corrLoBase = h.corrHiBase = 150.0f;
  field.set(h, value);
  files[i] = File(h);
  const std::string what = std::string(field.name) + " = " + std::to_string(value) + " in position " +
                           std::to_string(i) + ", corrTerms " + std::to_string(corrTerms);
  const bool refused =
      (std::string(field.name) == "calA1" && !(value > 0)) || std::string(field.name) == "acqTime";
  if (refused)
    ExpectRefused(Run(), {i}, what);
  else
    ExpectWritten(Run(), what);
}

std::function<void(TSpectrumHeader&, float)> Poly(int j) {
  return [j](TSpectrumHeader& h, float v) { h.corrPoly[j] = v; };
}

INSTANTIATE_TEST_SUITE_P(
    HostileInput, NanOrInfinity,
    ::testing::Combine(
        ::testing::Values(HeaderField{"corrLo", [](TSpectrumHeader& h, float v) { h.corrLo = v; }},
                          HeaderField{"corrHi", [](TSpectrumHeader& h, float v) { h.corrHi = v; }},
                          HeaderField{"corrLoSlope", [](TSpectrumHeader& h, float v) { h.corrLoSlope = v; }},
                          HeaderField{"corrLoBase", [](TSpectrumHeader& h, float v) { h.corrLoBase = v; }},
                          HeaderField{"corrHiSlope", [](TSpectrumHeader& h, float v) { h.corrHiSlope = v; }},
                          HeaderField{"corrHiBase", [](TSpectrumHeader& h, float v) { h.corrHiBase = v; }},
                          HeaderField{"corrPoly0", Poly(0)}, HeaderField{"corrPoly1", Poly(1)},
                          HeaderField{"corrPoly2", Poly(2)}, HeaderField{"corrPoly3", Poly(3)},
                          HeaderField{"calA1", [](TSpectrumHeader& h, float v) { h.calA1 = v; }},
                          HeaderField{"calA0", [](TSpectrumHeader& h, float v) { h.calA0 = v; }},
                          HeaderField{"calA2", [](TSpectrumHeader& h, float v) { h.calA2 = v; }},
                          HeaderField{"acqTime", [](TSpectrumHeader& h, float v) { h.acqTime = v; }}),
        ::testing::Values(OddValue{"NaN", kNan}, OddValue{"Infinity", kInf},
                          OddValue{"MinusInfinity", -kInf}),
        ::testing::Range(0, 3), ::testing::Values(0, 3)),
    [](const ::testing::TestParamInfo<OddFieldCase>& info) {
      return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name + "_In" +
             kPositionNames[std::get<2>(info.param)] + "_CorrTerms" + std::to_string(std::get<3>(info.param));
    });

// Targets that the re-binning cannot follow to the end of an input: an
// energy that barely rises, one that falls, one that turns back inside the
// correction, and a correction with flat pieces. The re-binning ends where
// a new boundary passes the input's end, or else at the most channels a
// spectrum holds; the run ends and writes its result.
struct UnreachableTop {
  const char* name;
  std::function<void(TSpectrumHeader&)> set;
  int32_t channels;  // of the result
};

void PrintTo(const UnreachableTop& c, std::ostream* out) { *out << c.name; }

class TargetWhoseEnergyNeverReachesTheTopOfTheInputs : public HostileInput,
                                                       public ::testing::WithParamInterface<UnreachableTop> {
};

TEST_P(TargetWhoseEnergyNeverReachesTheTopOfTheInputs, IsWritten) {
  const UnreachableTop& c = GetParam();
  TSpectrumHeader target = Header();
  c.set(target);
  files[2] = File(target, 16);
  files[0] = File(Header(), 4000);
  RunResult result = Run();
  ExpectWritten(result, c.name);
  TSpectrum written(paths[2].c_str());
  EXPECT_EQ(+written.header.nChannels, c.channels) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    HostileInput, TargetWhoseEnergyNeverReachesTheTopOfTheInputs,
    ::testing::Values(
        // Both inputs re-binned to the most channels a spectrum holds: the
        // result keeps its 16.
        UnreachableTop{"TheSmallestCalA1ThatLoads", [](TSpectrumHeader& h) { h.calA1 = 1.0000001e-20f; }, 16},
        UnreachableTop{"AFallingEnergyAboveABreakpoint",
                       [](TSpectrumHeader& h) {
                         h.corrTerms = 1;
                         h.corrLo = 0.0f;
                         h.corrHi = 2.0f;
                         h.corrLoSlope = 1.0f;
                         h.corrHiSlope = -1.0f;
                         h.corrPoly[0] = 1.0f;
                       },
                       16},
        // E = c - 1e-6 c^3 passes the 8 keV end of BackAdsElem between
        // positions 8 (7.9995 keV) and 9 (8.9993 keV), before it turns back
        // at 577: BackAdsElem gets 9 channels, and so does the result.
        UnreachableTop{
            "ACubicMiddleThatTurnsBack",
            [](TSpectrumHeader& h) {
              h.corrTerms = 4;
              h.corrLo = -1000.0f;
              h.corrHi = 1000.0f;
              h.corrLoSlope = h.corrHiSlope = 1.0f;
              const float poly[4] = {-1e-6f, 0.0f, 1.0f, 0.0f};  // c - 1e-6 c^3: turns at c = +-577
              memcpy(h.corrPoly, poly, sizeof poly);
            },
            9},
        UnreachableTop{"FlatStraightPieces",
                       [](TSpectrumHeader& h) {
                         h.corrTerms = 2;
                         h.corrLo = 1.0f;
                         h.corrHi = 3.0f;
                         h.corrPoly[0] = 1.0f;
                       },
                       16}),
    [](const ::testing::TestParamInfo<UnreachableTop>& info) { return std::string(info.param.name); });

// Names the program must take as they are: long paths, spaces, Cyrillic
// letters. Each case gives the result's name and its backup's, in the test
// folder or, for `deep`, in a folder path well beyond 260 characters.
struct UnusualName {
  const char* name;
  bool deep;
  std::string file, backupName;
};

void PrintTo(const UnusualName& c, std::ostream* out) { *out << c.name; }

class UnusualNames : public HostileInput, public ::testing::WithParamInterface<UnusualName> {
 protected:
  // Makes a folder path well beyond 260 characters in the test folder.
  void MakeDeepFolder(std::string* deep) {
    *deep = dir.path();
    while (deep->size() < 300) {
      *deep += "/folder with a long name";
      ASSERT_EQ(mkdir(deep->c_str(), 0755), 0);
    }
  }
};

TEST_P(UnusualNames, AreWritten) {
  const UnusualName& c = GetParam();
  std::string folder = dir.path();
  if (c.deep) {
    ASSERT_NO_FATAL_FAILURE(MakeDeepFolder(&folder));
  }
  SetPaths(folder + "/" + c.file + " 0", folder + "/" + c.file + " 1", folder + "/" + c.file,
           folder + "/" + c.backupName);
  ExpectWritten(Run(), c.name);
}

INSTANTIATE_TEST_SUITE_P(
    HostileInput, UnusualNames,
    ::testing::Values(UnusualName{"APathLongerThan260Characters", true, "RESULT.SPE", "RESULT.BAK"},
                      UnusualName{"Spaces", false, "the result file.spe", "the result file.BAK"},
                      UnusualName{"CyrillicLetters", false, u8"фон с углём.spe", u8"фон с углём.BAK"},
                      // Names arrive in UTF-8 and are Windows-1251 inside, as
                      // on Windows: ".СПЕ" is an extension of three letters
                      // there, not of six bytes.
                      UnusualName{"ACyrillicExtension", false, u8"Фон.СПЕ", u8"Фон.BAK"},
                      UnusualName{"ACyrillicStemAndExtensionWithSpaces", false, u8"Фон с углём.СПЕ",
                                  u8"Фон с углём.BAK"},
                      UnusualName{"NoExtension", false, "RESULT", "RESULT.BAK"}),
    [](const ::testing::TestParamInfo<UnusualName>& info) { return std::string(info.param.name); });

// A name that is not UTF-8 (here Windows-1251 bytes) has no Windows-1251
// form inside the program: it cannot be opened, however the file is there.
TEST_F(HostileInput, ANameThatIsNotUtf8IsRefused) {
  paths[0] = dir / "\xD4\xEE\xED.SPE";
  ExpectRefused(Run(), {0}, "a name that is not UTF-8");
}

// A file name longer than the system allows cannot be opened: refused.
TEST_F(HostileInput, ANameLongerThanTheSystemAllowsIsRefused) {
  paths[0] = dir / std::string(300, 'N');
  absent[0] = true;
  files[0] = "";
  ExpectRefused(Run(), {0}, "a name of 300 characters");
}

// The same file may be both backgrounds; the result must not be either:
// it would be rewritten.
struct SameFileTwice {
  const char* name;
  int from, to;  // paths[to] = paths[from]
  int line;      // of the refusal, or -1: written
};

void PrintTo(const SameFileTwice& c, std::ostream* out) { *out << c.name; }

class TheSameFileGivenTwice : public HostileInput, public ::testing::WithParamInterface<SameFileTwice> {};

TEST_P(TheSameFileGivenTwice, IsRefusedUnlessBothAreBackgrounds) {
  const SameFileTwice& c = GetParam();
  paths[c.to] = paths[c.from];
  files[c.to] = files[c.from];
  if (c.line < 0)
    ExpectWritten(Run(), c.name);
  else
    ExpectRefused(Run(), {c.line}, c.name);
}

INSTANTIATE_TEST_SUITE_P(HostileInput, TheSameFileGivenTwice,
                         ::testing::Values(SameFileTwice{"BackAdsCompAlsoAsBack0", 2, 0, 5},
                                           SameFileTwice{"BackAdsCompAlsoAsBackAdsElem", 2, 1, 6},
                                           SameFileTwice{"Back0AlsoAsBackAdsElem", 0, 1, -1}),
                         [](const ::testing::TestParamInfo<SameFileTwice>& info) {
                           return std::string(info.param.name);
                         });

// Windows keeps a read-only file from being created over, but lets it be
// renamed: the old result goes to its backup name with its attribute, and
// the new one is created beside it. The parameter: whether an older
// read-only backup is there.
class AReadOnlyResult : public HostileInput, public ::testing::WithParamInterface<bool> {};

TEST_P(AReadOnlyResult, IsMovedToItsBackupAndWrittenAnew) {
  const bool olderBackup = GetParam();
  prepare = [&] {
    MakeReadOnly(paths[2]);
    if (olderBackup) {
      WriteWholeFile(backup, "an older backup");
      MakeReadOnly(backup);
    }
  };
  ExpectWritten(Run(), olderBackup ? "with an older read-only backup" : "");
  EXPECT_FALSE(Writable(backup));
  EXPECT_TRUE(Writable(paths[2]));
}

INSTANTIATE_TEST_SUITE_P(HostileInput, AReadOnlyResult, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "WithAnOlderReadOnlyBackup" : "WithNoBackup");
                         });

// A result whose folder is a file cannot even be read: refused, nothing
// created.
TEST_F(HostileInput, AResultPathThroughAFileIsRefused) {
  WriteWholeFile(dir / "NOT_A_FOLDER", "x");
  SetPaths(paths[0], paths[1], dir / "NOT_A_FOLDER/BACKADS.SPE", dir / "NOT_A_FOLDER/BACKADS.BAK");
  absent[2] = true;
  files[2] = "";
  ExpectRefused(Run(), {2});
  EXPECT_EQ(ReadWholeFile(dir / "NOT_A_FOLDER"), "x");
}

// A result folder that cannot be written, in-process through the file
// calls: the rename to the backup name or the creation fails, or the disk
// fills. The user is told, and the previous result is at its own name.
class UnwritableResult : public HookedTest {
 protected:
  std::string back0 = dir / "BACK0.SPE", elem = dir / "BACKADS.SPE", comp = dir / "RESULT.SPE",
              backup = dir / "RESULT.BAK";
  std::string old = File(Header());

  int Run() {
    WriteWholeFile(back0, File(Header()));
    WriteWholeFile(elem, File(Header()));
    WriteWholeFile(comp, old);
    return RunInProcess({back0, elem, comp, "1"});
  }
};

TEST_F(UnwritableResult, EveryRefusedStepOfTheSaveIsShownAndLosesNothing) {
  using test_faults::SyscallFault;
  const std::string kept = "Результат не сохранён, файл '" + comp + "' не изменён.";
  const std::string unchanged = "Результат не сохранён, файл не изменён.";
  const std::string restored = "Результат не сохранён, прежнее содержимое файла восстановлено.";
  const std::string where = "Результат не сохранён. Прежнее содержимое файла находится в '" + backup + "'.";
  const std::string cannotSave = "Не могу сохранить файл '" + comp + "'";
  // Before the save a run opens two files in the result's folder (the lock
  // and the result), and writes, flushes and renames nothing.
  struct Case {
    const char* what;
    SyscallFault fault;
    std::string start;  // the box begins so
    std::string end;    // and ends so
    bool previousAtItsName;
  } cases[] = {
      {"the new file cannot be created", {"openat", 3, EACCES}, cannotSave, unchanged, true},
      {"the disk is full for the header", {"write", 1, ENOSPC}, cannotSave, unchanged, true},
      {"the disk is full for the channels", {"write", 2, EDQUOT}, cannotSave, unchanged, true},
      {"the data cannot be flushed to the disk", {"fsync", 1, EIO}, cannotSave, unchanged, true},
      {"the rename to the backup name is refused",
       {"renameat2", 1, EACCES},
       "Не могу сохранить файл резервной копии '" + backup + "'",
       kept,
       true},
      {"the new file cannot take the result's name", {"renameat2", 2, EIO}, cannotSave, restored, true},
      {"nor can the previous one come back",
       {"renameat2", 2, EIO, test_faults::SyscallFaultKind::Error, 2},
       cannotSave,
       where,
       false},
  };
  for (const Case& c : cases) {
    for (const std::string& p : {comp, backup}) std::remove(p.c_str());
    test_faults::ArmSyscallFault(c.fault);
    EXPECT_EQ(Run(), 0) << c.what;
    EXPECT_TRUE(test_faults::SyscallFaultFired()) << c.what;
    test_faults::DisarmSyscallFault();
    auto boxes = platform_hooks::TakeBoxes();
    ASSERT_EQ(boxes.size(), 1u) << c.what;
    EXPECT_EQ(boxes[0].caption, "Файловая ошибка") << c.what;
    EXPECT_EQ(boxes[0].text.rfind(c.start, 0), 0u) << boxes[0].text;
    EXPECT_EQ(boxes[0].text.substr(boxes[0].text.size() - std::min(boxes[0].text.size(), c.end.size())),
              c.end)
        << boxes[0].text;
    EXPECT_EQ(ReadWholeFile(c.previousAtItsName ? comp : backup), old) << c.what;
    EXPECT_FALSE(PathExists(comp + ".fonsub-new")) << c.what;
  }
}

}  // namespace
