// A run that ends at any system call, as if the power went or the process
// was killed: for N = 1, 2, 3, ... a run in a child process ends just before
// its N-th system call, until one goes through. After each, the previous
// result is whole at its own name or at its backup name, the result's name
// holds the previous result or the new one whole (or nothing, while the
// previous one is at the backup name), the inputs are as they were, and the
// next run is not kept out: it goes through wherever the result is there.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "procedure/Procedure.h"
#include "support/FileCompare.h"
#include "support/HookedTest.h"
#include "support/RunProgram.h"
#include "support/SpectrumFile.h"

namespace {

class CrashConsistency : public HookedTest {
 protected:
  void SetUp() override {
    HookedTest::SetUp();
    TSpectrumHeader h0 = GoodHeader(), h1 = GoodHeader(), h2 = GoodHeader();
    h0.calA1 = 0.5f;  // re-binned
    h1.param1 = 2.0f;
    back0Bytes = PlainFile(h0, std::vector<float>(300, 5.0f));
    elemBytes = PlainFile(h1, std::vector<float>(200, 7.0f));
    compBytes = PlainFile(h2, std::vector<float>(150, 1.0f));
  }

  void Prepare() {
    for (const std::string& name : ListFolder(dir.path())) {
      SetFileAttributesA((dir / name).c_str(), 0);
      std::remove((dir / name).c_str());
    }
    WriteWholeFile(back0, back0Bytes);
    WriteWholeFile(elem, elemBytes);
    WriteWholeFile(comp, compBytes);
    WriteWholeFile(backup, "an older backup");
  }

  // The run in a child process, ended before its `nth` system call (0: not
  // ended). True when it was ended so.
  bool RunEndedAt(unsigned nth) {
    pid_t child = fork();
    if (child == 0) {
      if (nth) test_faults::ArmSyscallFault({"", nth, 0, test_faults::SyscallFaultKind::Crash});
      _exit(RunInProcess(args) == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    const int code = WEXITSTATUS(status);
    EXPECT_TRUE(code == 0 || code == test_faults::kCrashExitCode) << code;
    return code == test_faults::kCrashExitCode;
  }

  std::string Contents(const std::string& path) { return PathExists(path) ? ReadWholeFile(path) : "(none)"; }

  std::string back0 = dir / "BACK0.SPE", elem = dir / "BACKADS.SPE", comp = dir / "RESULT.SPE",
              backup = dir / "RESULT.BAK";
  const std::vector<std::string> args = {back0, elem, comp, "1"};
  std::string back0Bytes, elemBytes, compBytes;
};

TEST_F(CrashConsistency, ARunEndedAtAnySystemCallLosesNothingAndKeepsNoOneOut) {
  Prepare();
  ASSERT_FALSE(RunEndedAt(0));
  const std::string fresh = ReadWholeFile(comp);
  ASSERT_NE(fresh, compBytes);
  ASSERT_EQ(ReadWholeFile(backup), compBytes);

  unsigned nth = 1;
  for (;; ++nth) {
    SCOPED_TRACE(testing::Message() << "ended before system call " << nth);
    Prepare();
    if (!RunEndedAt(nth)) break;
    EXPECT_EQ(ReadWholeFile(back0), back0Bytes);
    EXPECT_EQ(ReadWholeFile(elem), elemBytes);
    const std::string now = Contents(comp), kept = Contents(backup);
    const bool previousKept = now == compBytes || kept == compBytes;
    EXPECT_TRUE(previousKept) << "the previous result is lost";
    EXPECT_TRUE(now == compBytes || now == fresh || (now == "(none)" && kept == compBytes))
        << "the result's name holds neither the previous result nor the new one whole: "
        << FirstDifference(fresh, now);
    // The next run: nothing left behind keeps it out, and it goes through
    // wherever there is a result to work on.
    if (now != "(none)") {
      EXPECT_FALSE(RunEndedAt(0));
      EXPECT_EQ(ReadWholeFile(comp), fresh);
      EXPECT_FALSE(PathExists(comp + ".fonsub-new"));
      EXPECT_FALSE(PathExists(backup + ".fonsub-lock"));
    }
    if (HasFailure()) break;
  }
  EXPECT_GT(nth, 60u) << "the run made fewer system calls than it takes to save";
}

}  // namespace
