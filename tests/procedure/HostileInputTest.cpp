// The program run as a separate process on damaged, extreme and unusual
// inputs, each with a clear outcome: either the result is written (no box,
// the result loads, its previous content under ".BAK") or the call is
// refused (the report box with its lines, the result untouched). Every run
// ends with 0, leaves the inputs as they were and keeps the previous result
// under its own name or its backup name. The last cases fail file calls
// in-process, where the stand-in's hooks reach.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/Console.h"
#include "procedure/Procedure.h"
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
  // Also run again by a table's cases, each from the same start.
  void SetUp() override {
    mkdir((dir / "Elements").c_str(), 0755);
    mkdir((dir / "Comp").c_str(), 0755);
    ASSERT_TRUE(PathExists(dir / "Elements") && PathExists(dir / "Comp"));
    for (bool& a : absent) a = false;
    prepare = nullptr;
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
      EXPECT_EQ(Contents(paths[i]), before[i]) << "input " << i + 1 << " changed";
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
    EXPECT_EQ(Contents(backup), before[2]) << what;
  }

  // The call was refused with the report of these lines; nothing written.
  void ExpectRefused(const RunResult& result, std::initializer_list<int> lines,
                     const std::string& what = "") {
    EXPECT_EQ(result.output, PrintedBox(kCaption, Report(lines))) << what;
    EXPECT_EQ(Contents(paths[2]), before[2]) << what;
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

TEST_F(HostileInput, EmptyFilesAndAHeaderAloneInEachPosition) {
  for (int i = 0; i < 3; ++i) {
    SetUp();
    files[i] = "";
    // An empty BackAdsElem has no param1 to take the count from either.
    if (i == 1)
      ExpectRefused(Run(), {1, 4}, "empty file 1");
    else
      ExpectRefused(Run(), {i}, "empty file " + std::to_string(i));
  }
  // A header alone loads with no channels: the result has none either.
  for (int i = 0; i < 3; ++i) {
    SetUp();
    files[i] = File(Header(), 0);
    RunResult result = Run();
    ExpectWritten(result, "header alone " + std::to_string(i));
    EXPECT_EQ(ReadWholeFile(paths[2]).size(), HEADER_SIZE);
  }
}

TEST_F(HostileInput, TruncatedFilesAndHugeChannelCountsAreRefused) {
  struct Case {
    const char* what;
    std::function<std::string()> file;
  } cases[] = {
      {"header cut short", [] { return File(Header()).substr(0, 1000); }},
      {"header one byte short", [] { return File(Header(), 0).substr(0, HEADER_SIZE - 1); }},
      {"channel block cut in the middle of a cell",
       [] { return File(Header(), 8).substr(0, HEADER_SIZE + 17); }},
      {"channel block one cell short", [] { return File(Header(), 8).substr(0, HEADER_SIZE + 35); }},
      {"2^31 - 1 channels claimed",
       [] {
         std::string f = File(Header(), 8);
         const int32_t n = INT32_MAX;
         memcpy(&f[offsetof(TSpectrumHeader, nChannels)], &n, sizeof n);
         return f;
       }},
      {"the largest count a plain file can hold, claimed by a small file",
       [] {
         std::string f = File(Header(), 8);
         const int32_t n = 858993444;  // 0xFFFFF3FF / 5
         memcpy(&f[offsetof(TSpectrumHeader, nChannels)], &n, sizeof n);
         return f;
       }},
      {"a negative count",
       [] {
         std::string f = File(Header(), 8);
         const int32_t n = INT32_MIN;
         memcpy(&f[offsetof(TSpectrumHeader, nChannels)], &n, sizeof n);
         return f;
       }},
  };
  for (const Case& c : cases) {
    for (int i = 0; i < 3; ++i) {
      SetUp();
      files[i] = c.file();
      ExpectRefused(Run(), {i}, std::string(c.what) + " in position " + std::to_string(i));
    }
  }
}

TEST_F(HostileInput, ARecordsFormFileInEachPositionIsRefused) {
  for (int i = 0; i < 3; ++i) {
    SetUp();
    std::vector<TChannelRecord> records(3);
    files[i] = Bytes(GoodHeader(3, HF_RECORDS)) + Bytes(records);
    ExpectRefused(Run(), {i}, "records form in position " + std::to_string(i));
  }
}

// NaN and infinities in every calibration field and in the acquisition
// time, in each position. The loader refuses a calA1 that is NaN or below
// 1e-20, and the checks a time that is not a finite number above 0; every
// other value loads, and the run writes its result: values without a
// defined energy give channels of what the arithmetic yields, never a crash
// or an endless re-binning.
TEST_F(HostileInput, NanAndInfinityInEveryCalibrationFieldAndTime) {
  struct Field {
    const char* name;
    std::function<void(TSpectrumHeader&, float)> set;
  };
  auto poly = [](int j) { return [j](TSpectrumHeader& h, float v) { h.corrPoly[j] = v; }; };
  const Field fields[] = {
      {"corrLo", [](TSpectrumHeader& h, float v) { h.corrLo = v; }},
      {"corrHi", [](TSpectrumHeader& h, float v) { h.corrHi = v; }},
      {"corrLoSlope", [](TSpectrumHeader& h, float v) { h.corrLoSlope = v; }},
      {"corrLoBase", [](TSpectrumHeader& h, float v) { h.corrLoBase = v; }},
      {"corrHiSlope", [](TSpectrumHeader& h, float v) { h.corrHiSlope = v; }},
      {"corrHiBase", [](TSpectrumHeader& h, float v) { h.corrHiBase = v; }},
      {"corrPoly[0]", poly(0)},
      {"corrPoly[1]", poly(1)},
      {"corrPoly[2]", poly(2)},
      {"corrPoly[3]", poly(3)},
      {"calA1", [](TSpectrumHeader& h, float v) { h.calA1 = v; }},
      {"calA0", [](TSpectrumHeader& h, float v) { h.calA0 = v; }},
      {"calA2", [](TSpectrumHeader& h, float v) { h.calA2 = v; }},
      {"acqTime", [](TSpectrumHeader& h, float v) { h.acqTime = v; }},
  };
  for (const Field& field : fields) {
    for (float value : {kNan, kInf, -kInf}) {
      for (int i = 0; i < 3; ++i) {
        for (uint8_t corrTerms : {0, 3}) {
          SetUp();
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
          const bool refused = (std::string(field.name) == "calA1" && !(value > 0)) ||
                               std::string(field.name) == "acqTime";
          if (refused)
            ExpectRefused(Run(), {i}, what);
          else
            ExpectWritten(Run(), what);
        }
      }
    }
  }
}

// Targets that the re-binning cannot follow to the end of an input: an
// energy that barely rises, one that falls, one that turns back inside the
// correction, and a correction with flat pieces. The re-binning ends where
// a new boundary passes the input's end, or else at the most channels a
// spectrum holds; the run ends and writes its result.
TEST_F(HostileInput, TargetsWhoseEnergyNeverReachesTheTopOfTheInputs) {
  struct Case {
    const char* what;
    std::function<void(TSpectrumHeader&)> set;
    int32_t channels;  // of the result
  } cases[] = {
      // Both inputs re-binned to the most channels a spectrum holds: the
      // result keeps its 16.
      {"the smallest calA1 that loads", [](TSpectrumHeader& h) { h.calA1 = 1.0000001e-20f; }, 16},
      {"a falling energy above a breakpoint",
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
      // positions 8 (7.9995 keV) and 9 (8.9993 keV), before it turns back at
      // 577: BackAdsElem gets 9 channels, and so does the result.
      {"a cubic middle that turns back (not monotonic)",
       [](TSpectrumHeader& h) {
         h.corrTerms = 4;
         h.corrLo = -1000.0f;
         h.corrHi = 1000.0f;
         h.corrLoSlope = h.corrHiSlope = 1.0f;
         const float poly[4] = {-1e-6f, 0.0f, 1.0f, 0.0f};  // c - 1e-6 c^3: turns at c = +-577
         memcpy(h.corrPoly, poly, sizeof poly);
       },
       9},
      {"flat straight pieces",
       [](TSpectrumHeader& h) {
         h.corrTerms = 2;
         h.corrLo = 1.0f;
         h.corrHi = 3.0f;
         h.corrPoly[0] = 1.0f;
       },
       16},
  };
  for (const Case& c : cases) {
    SetUp();
    TSpectrumHeader target = Header();
    c.set(target);
    files[2] = File(target, 16);
    files[0] = File(Header(), 4000);
    RunResult result = Run();
    ExpectWritten(result, c.what);
    TSpectrum written(paths[2].c_str());
    EXPECT_EQ(+written.header.nChannels, c.channels) << c.what;
  }
}

TEST_F(HostileInput, LongPathsAndNamesWithSpacesAndCyrillicLetters) {
  // A folder path well beyond 260 characters.
  std::string deep = dir.path();
  while (deep.size() < 300) {
    deep += "/folder with a long name";
    ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
  }
  struct Case {
    const char* what;
    std::string folder, name, backupName;
  } cases[] = {
      {"a path longer than 260 characters", deep, "RESULT.SPE", "RESULT.BAK"},
      {"spaces", dir.path(), "the result file.spe", "the result file.BAK"},
      {"Cyrillic letters", dir.path(), u8"фон с углём.spe", u8"фон с углём.BAK"},
      // Names arrive in UTF-8 and are Windows-1251 inside, as on Windows:
      // ".СПЕ" is an extension of three letters there, not of six bytes.
      {"a Cyrillic extension", dir.path(), u8"Фон.СПЕ", u8"Фон.BAK"},
      {"a Cyrillic stem and extension with spaces", dir.path(), u8"Фон с углём.СПЕ", u8"Фон с углём.BAK"},
      {"no extension", dir.path(), "RESULT", "RESULT.BAK"},
  };
  for (const Case& c : cases) {
    SetUp();
    SetPaths(c.folder + "/" + c.name + " 0", c.folder + "/" + c.name + " 1", c.folder + "/" + c.name,
             c.folder + "/" + c.backupName);
    ExpectWritten(Run(), c.what);
  }
  // A name that is not UTF-8 (here Windows-1251 bytes) has no Windows-1251
  // form inside the program: it cannot be opened, however the file is there.
  SetUp();
  paths[0] = dir / "\xD4\xEE\xED.SPE";
  ExpectRefused(Run(), {0}, "a name that is not UTF-8");
  // A file name longer than the system allows cannot be opened: refused.
  SetUp();
  paths[0] = dir / std::string(300, 'N');
  absent[0] = true;
  files[0] = "";
  ExpectRefused(Run(), {0}, "a name of 300 characters");
}

// The same file may be both backgrounds; the result must not be either:
// it would be rewritten.
TEST_F(HostileInput, TheSameFileGivenTwice) {
  struct Case {
    const char* what;
    int from, to;  // paths[to] = paths[from]
    int line;      // of the refusal, or -1: written
  } cases[] = {
      {"BackAdsComp also as Back0", 2, 0, 5},
      {"BackAdsComp also as BackAdsElem", 2, 1, 6},
      {"Back0 also as BackAdsElem", 0, 1, -1},
  };
  for (const Case& c : cases) {
    SetUp();
    paths[c.to] = paths[c.from];
    files[c.to] = files[c.from];
    if (c.line < 0)
      ExpectWritten(Run(), c.what);
    else
      ExpectRefused(Run(), {c.line}, c.what);
  }
}

// Windows keeps a read-only file from being created over, but lets it be
// renamed: the old result goes to its backup name with its attribute, and
// the new one is created beside it.
TEST_F(HostileInput, AReadOnlyResultIsMovedToItsBackupAndWrittenAnew) {
  for (bool olderBackup : {false, true}) {
    SetUp();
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
}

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
    std::string args[] = {"fonsub", back0, elem, comp, "1"};
    char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), args[4].data(), nullptr};
    return RunProcedure(5, argv);
  }
};

TEST_F(UnwritableResult, EveryRefusedStepOfTheSaveIsShownAndLosesNothing) {
  using platform_hooks::FileCall;
  const std::string kept = "Результат не сохранён, файл '" + comp + "' не изменён.";
  const std::string restored = "Результат не сохранён, прежнее содержимое файла восстановлено.";
  struct Case {
    const char* what;
    platform_hooks::Fault fault;
    std::string start;  // the box begins so
    std::string end;    // and ends so
  } cases[] = {
      {"the rename to the backup name is refused",
       {FileCall::MoveFile, 1, platform_hooks::FaultKind::Error, ERROR_ACCESS_DENIED},
       "Не могу сохранить файл резервной копии '" + backup + "'",
       kept},
      {"the file cannot be created after the rename",
       {FileCall::CreateFile, 1, platform_hooks::FaultKind::Error, ERROR_ACCESS_DENIED},
       "Не могу сохранить файл '" + comp + "'",
       restored},
      {"the disk is full for the header",
       {FileCall::WriteFile, 1, platform_hooks::FaultKind::Error, ERROR_DISK_FULL},
       "Не могу сохранить файл '" + comp + "'",
       restored},
      {"the channels are written only in part",
       {FileCall::WriteFile, 2, platform_hooks::FaultKind::ShortTransfer, 0},
       "Не могу сохранить файл '" + comp + "'",
       restored},
      {"the data cannot be flushed to the disk",
       {FileCall::FlushFileBuffers, 1, platform_hooks::FaultKind::Error, ERROR_DISK_FULL},
       "Не могу сохранить файл '" + comp + "'",
       restored},
  };
  for (const Case& c : cases) {
    for (const std::string& p : {comp, backup}) std::remove(p.c_str());
    // The fault is armed when the save begins: at the rename of the
    // previous result to its backup name.
    bool armed = false;
    platform_hooks::SetCallObserver([&](FileCall call, const char*) {
      if (call != FileCall::MoveFile || armed) return;
      armed = true;
      platform_hooks::ArmFault(c.fault);
    });
    EXPECT_EQ(Run(), 0) << c.what;
    platform_hooks::SetCallObserver(nullptr);
    EXPECT_TRUE(platform_hooks::FaultFired()) << c.what;
    platform_hooks::DisarmFault();
    auto boxes = platform_hooks::TakeBoxes();
    ASSERT_EQ(boxes.size(), 1u) << c.what;
    EXPECT_EQ(boxes[0].caption, "Файловая ошибка") << c.what;
    EXPECT_EQ(boxes[0].text.rfind(c.start, 0), 0u) << boxes[0].text;
    EXPECT_EQ(boxes[0].text.substr(boxes[0].text.size() - std::min(boxes[0].text.size(), c.end.size())), c.end)
        << boxes[0].text;
    EXPECT_EQ(ReadWholeFile(comp), old) << c.what;
  }
}

}  // namespace
