// The whole run with each system call failing in turn, in the manner of
// SQLite's fault simulation: for N = 1, 2, 3, ... the N-th system call
// fails (with an error, interrupted past every retry, or moving only part
// of its bytes), until a run goes through with no fault fired; likewise
// each allocation of channel storage, and each allocation made with new. Whatever fails, the run ends with 0,
// the inputs are untouched, no file is left open, and the result is either written whole or not at all: the
// previous content is back at its own name with no partial file (or, where even that failed, a box says where
// it is), and a result that was not written never passes for success.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include "procedure/Procedure.h"
#include "support/AllocationFaults.h"
#include "support/Descriptors.h"
#include "support/FileCompare.h"
#include "support/HookedTest.h"
#include "support/RunProgram.h"
#include "support/SpectrumFile.h"

namespace {

using test_faults::SyscallFault;
using test_faults::SyscallFaultKind;

// The ways a run is made to fail: arm the N-th fault, tell whether it fired,
// take it back.
struct Injection {
  const char* name;
  std::function<void(unsigned n)> arm;
  std::function<bool()> fired;
  std::function<void()> disarm;
};

// The N-th system call, whichever it is, struck with `kind`; an
// interrupted call is interrupted every time it is made again.
Injection SyscallFaultOf(const char* name, SyscallFaultKind kind, int error) {
  return {name,
          [=](unsigned n) {
            test_faults::ArmSyscallFault(
                SyscallFault{"", n, error, kind, kind == SyscallFaultKind::Interrupt ? 0u : 1u});
          },
          test_faults::SyscallFaultFired, test_faults::DisarmSyscallFault};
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
    // More than 100 channels each, so that the storage grows while the
    // channels are appended.
    back0Bytes = PlainFile(h0, std::vector<float>(640, 5.0f));
    elemBytes = PlainFile(h1, std::vector<float>(400, 7.0f));
    compBytes = PlainFile(h2, std::vector<float>(320, 1.0f));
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

  // The arguments are made before any fault is armed: the run is to meet
  // the fault, not the test.
  int Run() { return RunInProcess(args); }
  const std::vector<std::string> args = {back0, elem, comp, "1"};
  // The run as it goes without a fault: no box, the result rewritten, the
  // previous one under the backup name. Returns the result.
  std::string CleanRun() {
    Prepare();
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(platform_hooks::TakeBoxes().empty());
    const std::string result = ReadWholeFile(comp);
    EXPECT_NE(result, compBytes);
    EXPECT_TRUE(SameFileBytes(compBytes, ReadWholeFile(backup)));
    return result;
  }

  // For N = 1, 2, 3, ... the N-th fault of `injection` is armed, until a
  // run goes through with none fired. Returns how many runs there were.
  unsigned Simulate(const Injection& injection, const std::string& result) {
    for (unsigned n = 1;; ++n) {
      SCOPED_TRACE(testing::Message() << injection.name << " at " << n);
      Prepare();
      const int descriptors = OpenDescriptors();
      injection.arm(n);
      EXPECT_EQ(Run(), 0);
      const bool fired = injection.fired();
      injection.disarm();
      auto boxes = platform_hooks::TakeBoxes();
      EXPECT_EQ(OpenDescriptors(), descriptors);
      EXPECT_TRUE(SameFileBytes(back0Bytes, ReadWholeFile(back0)));
      EXPECT_TRUE(SameFileBytes(elemBytes, ReadWholeFile(elem)));
      const std::string now = PathExists(comp) ? ReadWholeFile(comp) : "(no file)";
      if (now == result) {
        EXPECT_TRUE(SameFileBytes(compBytes, ReadWholeFile(backup)))
            << "saved, but the previous result is not its backup";
      } else {
        EXPECT_FALSE(boxes.empty()) << "a result not written passed for success";
        if (now != compBytes) {
          // Only a save whose undo failed too may leave the previous result
          // under the backup name alone; the box says so.
          EXPECT_TRUE(now == "(no file)") << "a partial or foreign file is left at the result's name: "
                                          << FirstDifference(compBytes, now);
          EXPECT_TRUE(PathExists(backup) && ReadWholeFile(backup) == compBytes)
              << "the previous result is lost";
          const std::string where = "находится в '" + backup + "'";
          EXPECT_TRUE(!boxes.empty() && boxes.back().text.find(where) != std::string::npos)
              << "the box does not say where the previous result is";
        }
      }
      if (!fired) {
        EXPECT_TRUE(SameFileBytes(result, now));
        return n;
      }
      if (n >= 300) {
        ADD_FAILURE() << "the run does not end";
        return n;
      }
    }
  }
};

TEST_F(FaultSimulation, NoFailingCallLosesTheResultOrPassesForSuccess) {
  const std::string result = CleanRun();
  ASSERT_FALSE(HasFailure());
  // Every call of the run was reached: the lock, the loads, the checks, the
  // writes, the flush, the close and the renames.
  EXPECT_GT(Simulate(SyscallFaultOf("error", SyscallFaultKind::Error, EACCES), result), 60u);
  EXPECT_GT(Simulate(SyscallFaultOf("interrupted", SyscallFaultKind::Interrupt, EINTR), result), 60u);
  EXPECT_GT(Simulate(SyscallFaultOf("partial transfer", SyscallFaultKind::PartialTransfer, 0), result), 6u);
}

// A failing call may give any reason: one that says the file is not there
// (while it is) must not let the previous result be created over. Also
// without an older backup, and with a read-only result.
TEST_F(FaultSimulation, AnyReasonForAFailingCallLosesNothing) {
  const int errors[] = {EACCES, ENOENT, ENOTDIR, EBUSY, ENOSPC};
  for (bool older : {false, true}) {
    for (bool readOnly : {false, true}) {
      SCOPED_TRACE(testing::Message()
                   << (older ? "older backup" : "no older backup") << (readOnly ? ", read-only result" : ""));
      olderBackup = older;
      readOnlyResult = readOnly;
      const std::string result = CleanRun();
      for (int error : errors)
        EXPECT_GT(Simulate(SyscallFaultOf("error", SyscallFaultKind::Error, error), result), 60u);
    }
  }
}

// Memory that runs out at any growth of a spectrum's channels (the
// re-binnings and the combination) or at any allocation with new stops the
// run with a box; nothing is saved, or the save is undone.
TEST_F(FaultSimulation, MemoryRunningOutAnywhereSavesNothingAndSaysSo) {
  const std::string result = CleanRun();
  ASSERT_FALSE(HasFailure());
  const Injection storage{"channel storage", FailStorageAllocation, StorageAllocationFailed,
                          DisarmStorageAllocation};
  EXPECT_GT(Simulate(storage, result), 6u);
  const Injection created{"new", FailNewAllocation, NewAllocationFailed, DisarmNewAllocation};
  EXPECT_GT(Simulate(created, result), 6u);
}

}  // namespace
