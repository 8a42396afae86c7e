// The whole run with each platform file call failing in turn, in the manner
// of SQLite's fault simulation: for N = 1, 2, 3, ... the N-th call fails
// (with an error, or moving only half its bytes), until a run goes through
// with no fault fired. Whatever fails, the run ends with 0, the inputs are
// untouched, the previous result is on disk under its own name or its
// backup name, no file is left open, and a result that was not written is
// never passed off as success: a box was shown.
#include <dirent.h>
#include <gtest/gtest.h>

#include "procedure/Procedure.h"
#include "support/HookedTest.h"
#include "support/SpectrumFile.h"

namespace {

using platform_hooks::ArmFault;
using platform_hooks::FaultKind;
using platform_hooks::FileCall;

int OpenDescriptors() {
  int count = 0;
  DIR* fds = opendir("/proc/self/fd");
  while (readdir(fds)) ++count;
  closedir(fds);
  return count;
}

class FaultSimulation : public HookedTest {
 protected:
  std::string back0 = dir / "BACK0.SPE", elem = dir / "BACKADS.SPE", comp = dir / "RESULT.SPE",
              backup = dir / "RESULT.BAK";
  std::string back0Bytes, elemBytes, compBytes;
  bool olderBackup = true;      // a read-only older backup is there
  bool readOnlyResult = false;  // the result file is read-only

  void SetUp() override {
    HookedTest::SetUp();
    TSpectrumHeader h0 = GoodHeader(), h1 = GoodHeader(), h2 = GoodHeader();
    h0.calA1 = 0.5f;  // both backgrounds need re-binning
    h1.calA0 = -0.25f;
    h1.param1 = 2.0f;
    back0Bytes = PlainFile(h0, std::vector<float>(64, 5.0f));
    elemBytes = PlainFile(h1, std::vector<float>(40, 7.0f));
    compBytes = PlainFile(h2, std::vector<float>(32, 1.0f));
  }

  void Prepare() {
    for (const std::string& path : {back0, elem, comp, backup}) {
      SetFileAttributesA(path.c_str(), 0);
      std::remove(path.c_str());
    }
    WriteWholeFile(back0, back0Bytes);
    WriteWholeFile(elem, elemBytes);
    WriteWholeFile(comp, compBytes);
    if (olderBackup) {
      WriteWholeFile(backup, "an older backup");
      MakeReadOnly(backup);
    }
    if (readOnlyResult) MakeReadOnly(comp);
  }

  int Run() {
    std::string args[] = {"fonsub", back0, elem, comp, "1"};
    char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), args[4].data(), nullptr};
    return RunProcedure(5, argv);
  }
  // The run as it goes without a fault: no box, the result rewritten, the
  // previous one under the backup name. Returns the result.
  std::string CleanRun() {
    Prepare();
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(platform_hooks::TakeBoxes().empty());
    const std::string result = ReadWholeFile(comp);
    EXPECT_NE(result, compBytes);
    EXPECT_EQ(ReadWholeFile(backup), compBytes);
    return result;
  }

  // For N = 1, 2, 3, ... the N-th file call fails in the manner of `kind`
  // with `error`, until a run goes through with no fault fired. Returns how
  // many runs there were.
  unsigned Simulate(FaultKind kind, DWORD error, const std::string& result) {
    unsigned n = 1;
    for (;; ++n) {
      SCOPED_TRACE(testing::Message() << (kind == FaultKind::Error ? "error " : "short transfer ")
                                      << (kind == FaultKind::Error ? error : 0) << " at call " << n);
      Prepare();
      const int descriptors = OpenDescriptors();
      ArmFault({FileCall::Any, n, kind, error});
      EXPECT_EQ(Run(), 0);
      const bool fired = platform_hooks::FaultFired();
      platform_hooks::DisarmFault();
      auto boxes = platform_hooks::TakeBoxes();
      EXPECT_EQ(OpenDescriptors(), descriptors);
      EXPECT_EQ(ReadWholeFile(back0), back0Bytes);
      EXPECT_EQ(ReadWholeFile(elem), elemBytes);
      const std::string now = PathExists(comp) ? ReadWholeFile(comp) : "(no file)";
      EXPECT_TRUE(now == compBytes || (PathExists(backup) && ReadWholeFile(backup) == compBytes))
          << "the previous result is lost";
      if (now != result) {
        EXPECT_FALSE(boxes.empty()) << "a result not written passed for success";
      }
      if (!fired) {
        EXPECT_EQ(now, result);
        return n;
      }
      if (n >= 200) {
        ADD_FAILURE() << "the run does not end";
        return n;
      }
    }
  }
};

TEST_F(FaultSimulation, NoFailingCallLosesTheResultOrPassesForSuccess) {
  const std::string result = CleanRun();
  ASSERT_FALSE(HasFailure());
  for (FaultKind kind : {FaultKind::Error, FaultKind::ShortTransfer}) {
    const unsigned n = Simulate(kind, ERROR_ACCESS_DENIED, result);
    EXPECT_GT(n, kind == FaultKind::Error ? 10u : 3u);  // every call of the run was reached
  }
}

// A failing call may give any reason: one that says the file is not there
// (while it is) must not let the previous result be created over. Also
// without an older backup, and with a read-only result.
TEST_F(FaultSimulation, AnyReasonForAFailingCallLosesNothing) {
  const DWORD errors[] = {ERROR_ACCESS_DENIED, ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND,
                          ERROR_SHARING_VIOLATION, ERROR_DISK_FULL};
  for (bool older : {false, true}) {
    for (bool readOnly : {false, true}) {
      SCOPED_TRACE(testing::Message()
                   << (older ? "older backup" : "no older backup") << (readOnly ? ", read-only result" : ""));
      olderBackup = older;
      readOnlyResult = readOnly;
      const std::string result = CleanRun();
      for (DWORD error : errors) EXPECT_GT(Simulate(FaultKind::Error, error, result), 10u);
      EXPECT_GT(Simulate(FaultKind::ShortTransfer, 0, result), 3u);
    }
  }
}

}  // namespace
