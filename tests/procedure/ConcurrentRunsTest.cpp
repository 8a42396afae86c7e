// Two runs on one result at once. A run holds its result's lock from before
// it reads the result until it has saved it: a second run waits for it, or
// is refused with a box when the first does not finish in time, and a lock
// whose holder died is free at once. In no order of events is a result
// lost: afterwards the later run's result is at the result's name and the
// earlier one's under the backup name.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "procedure/Procedure.h"
#include "support/HookedTest.h"
#include "support/RunProgram.h"
#include "support/SpectrumFile.h"
#include "support/Texts.h"

extern char** environ;

namespace {

// The pipes between the test and a run it holds: the run's side writes
// `paused` and reads `resume`. A system-call replacement is a plain
// function, so they are kept here.
int paused[2], resume[2];

// In place of renameat2: the first call (the save moving the previous
// result to its backup name, the lock held and the result read) waits for
// the test.
int PausingRename(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
  static bool once = false;
  if (!once) {
    once = true;
    char c = 'p';
    if (write(paused[1], &c, 1) != 1 || read(resume[0], &c, 1) != 1) _exit(3);
  }
  using Renameat2 = int (*)(int, const char*, int, const char*, unsigned);
  return reinterpret_cast<Renameat2>(platform_hooks::SystemSyscall("renameat2"))(fromDir, from, toDir, to,
                                                                                 flags);
}

class ConcurrentRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    TSpectrumHeader h0 = GoodHeader(), h1 = GoodHeader(), h2 = GoodHeader();
    h1.param1 = 2.0f;
    h2.calA1 = 0.75f;  // both inputs are re-binned
    mkdir((dir / "sub").c_str(), 0755);
    WriteWholeFile(back0, PlainFile(h0, std::vector<float>(500, 3.0f)));
    WriteWholeFile(elem, PlainFile(h1, std::vector<float>(500, 9.0f)));
    original = PlainFile(h2, std::vector<float>(400, 1.0f));
    // What each run writes when it runs alone on the original result.
    for (int sample : {1, 2}) {
      WriteWholeFile(comp, original);
      EXPECT_EQ(RunProgram(FONSUB_EXE, Args(sample)).output, "");
      alone[sample] = ReadWholeFile(comp);
    }
    ASSERT_NE(alone[1], alone[2]);
    Reset();
  }

  void Reset() {
    WriteWholeFile(comp, original);
    std::remove(backup.c_str());
  }

  // The arguments of a run with `sample` adsorbers on the result, named
  // `path` (by default as `comp`).
  std::vector<std::string> Args(int sample, const std::string& path = std::string()) {
    return {back0, elem, path.empty() ? comp : path, std::to_string(sample)};
  }

  // Starts the program with `sample` adsorbers; its boxes go to `errors`.
  // With `through`, the program is started by that command line, the
  // program and its arguments after it (for instance in a namespace of its
  // own).
  pid_t Start(int sample, const std::string& path = std::string(),
              std::vector<std::string> through = std::vector<std::string>()) {
    std::vector<std::string> args = through;
    args.push_back(FONSUB_EXE);
    for (const std::string& arg : Args(sample, path)) args.push_back(arg);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(&arg[0]);
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    pid_t pid = 0;
    EXPECT_EQ(posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }

  static int Wait(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // A run inside a child process of the test, paused at the rename that
  // begins its save (its lock held, its result read, its new content
  // written beside the result) until Resume. Returns the child.
  pid_t StartPaused(int sample, const std::string& path = std::string()) {
    if (pipe(paused) != 0 || pipe(resume) != 0) ADD_FAILURE() << "no pipe";
    pid_t pid = fork();
    if (pid == 0) {
      platform_hooks::ResetHooks();
      platform_hooks::RecordBoxes(true);
      platform_hooks::SetSyscall("renameat2",
                                 reinterpret_cast<platform_hooks::SyscallPointer>(PausingRename));
      RunInProcess(Args(sample, path));
      _exit(platform_hooks::TakeBoxes().empty() ? 0 : 4);
    }
    // Only the child writes to `paused` and reads `resume`: should it end
    // early, the read below ends too.
    close(paused[1]);
    close(resume[0]);
    char c;
    EXPECT_EQ(read(paused[0], &c, 1), 1) << "the run did not reach its save";
    return pid;
  }
  void Resume() {
    char c = 'r';
    EXPECT_EQ(write(resume[1], &c, 1), 1);
  }

  TempDir dir;
  std::string back0 = dir / "BACK0.SPE", elem = dir / "BACKADS.SPE", comp = dir / "RESULT.SPE",
              backup = dir / "RESULT.BAK", errors = dir / "errors.txt";
  std::string original, alone[3];
};

// A holds the lock, paused in its save; B, started then, waits for A and
// then works on A's result.
TEST_F(ConcurrentRuns, ASecondRunWaitsForTheFirstAndWorksOnItsResult) {
  pid_t a = StartPaused(1);
  pid_t b = Start(2);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(ReadWholeFile(comp), original) << "B did not wait";
  EXPECT_FALSE(PathExists(backup)) << "B did not wait";
  Resume();
  EXPECT_EQ(Wait(a), 0);
  EXPECT_EQ(Wait(b), 0);
  EXPECT_EQ(ReadWholeFile(errors), "");
  EXPECT_EQ(ReadWholeFile(backup), alone[1]) << "A's result is not B's backup";
  EXPECT_NE(ReadWholeFile(comp), original);
}

// A run that does not finish in time keeps the other out: refused with a
// box, the files untouched by it.
TEST_F(ConcurrentRuns, ASecondRunIsRefusedWhenTheFirstDoesNotFinish) {
  pid_t a = StartPaused(1);
  RunResult b = RunProgram(FONSUB_EXE, Args(2));
  EXPECT_EQ(b.exitCode, 0);
  EXPECT_EQ(b.output, PrintedBox(texts::kCallCaption, "Спектр '" + comp +
                                                          "' сейчас рассчитывает другой запуск процедуры.\n\n"
                                                          "Процедура не выполнена."));
  EXPECT_EQ(ReadWholeFile(comp), original);
  Resume();
  EXPECT_EQ(Wait(a), 0);
  EXPECT_EQ(ReadWholeFile(comp), alone[1]);
  EXPECT_EQ(ReadWholeFile(backup), original);
}

// A run killed while it holds the lock leaves nothing that keeps the next
// one out, and lost nothing: it was stopped before its backup step, its new
// content written beside the result. The next run removes what it left.
TEST_F(ConcurrentRuns, ALockWhoseHolderDiedIsFree) {
  pid_t a = StartPaused(1);
  kill(a, SIGKILL);
  Wait(a);
  EXPECT_EQ(ReadWholeFile(comp), original);
  EXPECT_TRUE(PathExists(comp + ".fonsub-new"));
  const auto started = std::chrono::steady_clock::now();
  RunResult b = RunProgram(FONSUB_EXE, Args(2));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
  EXPECT_EQ(b.output, "");
  EXPECT_EQ(ReadWholeFile(comp), alone[2]);
  EXPECT_EQ(ReadWholeFile(backup), original);
  EXPECT_FALSE(PathExists(comp + ".fonsub-new"));
  EXPECT_FALSE(PathExists(backup + ".fonsub-lock"));
}

// Every way to one result takes one lock: the lock is a file in the
// result's folder, found through the folder itself, not through how its
// path is spelled. A (paused in its save) and B reach RESULT.SPE in two
// ways; B waits for A and works on A's result.
struct Spelling {
  const char* label;
  // Makes what the spelling needs in the test's folder `root` and returns
  // the path of the result through it.
  std::string (*make)(const std::string& root);
};

void PrintTo(const Spelling& s, std::ostream* os) { *os << s.label; }

class OneLockForEverySpelling : public ConcurrentRuns, public testing::WithParamInterface<Spelling> {};

TEST_P(OneLockForEverySpelling, ASecondRunThroughAnotherPathWaitsForTheFirst) {
  const std::string other = GetParam().make(dir.path());
  ASSERT_EQ(ReadWholeFile(other), original) << other;
  pid_t a = StartPaused(1);
  pid_t b = Start(2, other);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(ReadWholeFile(comp), original) << "B did not wait";
  Resume();
  EXPECT_EQ(Wait(a), 0);
  EXPECT_EQ(Wait(b), 0);
  EXPECT_EQ(ReadWholeFile(errors), "");
  EXPECT_EQ(ReadWholeFile(backup), alone[1]) << "A's result is not B's backup";
  EXPECT_NE(ReadWholeFile(comp), alone[1]);
}

// A run in another mount namespace, through a bind mount of the result's
// folder, and one in another network namespace take the same lock too.
TEST_F(ConcurrentRuns, RunsInOtherNamespacesTakeTheSameLock) {
  if (system("unshare -m -n true 2>/dev/null") != 0) GTEST_SKIP() << "no namespaces here (needs root)";
  const std::string mount = dir / "mnt";
  ASSERT_EQ(mkdir(mount.c_str(), 0755), 0);
  struct Case {
    const char* label;
    std::string path;
    std::vector<std::string> through;
  } cases[] = {
      {"bind mount",
       mount + "/RESULT.SPE",
       {"unshare", "-m", "--", "sh", "-c", "mount --bind \"$0\" \"$1\" && shift && exec \"$@\"", dir.path(),
        mount}},
      {"network namespace", comp, {"unshare", "-n", "--"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Reset();
    pid_t a = StartPaused(1);
    pid_t b = Start(2, c.path, c.through);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(ReadWholeFile(comp) == original) << "B did not wait";
    Resume();
    EXPECT_EQ(Wait(a), 0);
    EXPECT_EQ(Wait(b), 0);
    EXPECT_EQ(ReadWholeFile(errors), "");
    EXPECT_TRUE(ReadWholeFile(backup) == alone[1]) << "A's result is not B's backup";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, OneLockForEverySpelling,
    testing::Values(Spelling{"DotsAndDoubleSlashes",
                             [](const std::string& root) { return root + "/./sub/..//RESULT.SPE"; }},
                    Spelling{"LinkToTheFolder",
                             [](const std::string& root) {
                               EXPECT_EQ(symlink(root.c_str(), (root + "/link").c_str()), 0);
                               return root + "/link/RESULT.SPE";
                             }},
                    // The system resolves ".." after a link from where the link leads:
                    // here L/.. is the test's folder, not the folder L stands in.
                    Spelling{"DotDotAfterALink",
                             [](const std::string& root) {
                               EXPECT_EQ(mkdir((root + "/away").c_str(), 0755), 0);
                               EXPECT_EQ(symlink((root + "/sub").c_str(), (root + "/away/L").c_str()), 0);
                               return root + "/away/L/../RESULT.SPE";
                             }}),
    [](const testing::TestParamInfo<Spelling>& info) { return std::string(info.param.label); });

// Pairs of runs started together, free-running: whichever goes first, both
// results are kept, the later at the result's name, the earlier as its
// backup.
TEST_F(ConcurrentRuns, PairsOfFreeRunsKeepBothResults) {
  for (int pair = 0; pair < 40; ++pair) {
    SCOPED_TRACE(pair);
    Reset();
    pid_t a = Start(1), b = Start(2);
    EXPECT_EQ(Wait(a), 0);
    EXPECT_EQ(Wait(b), 0);
    const std::string now = ReadWholeFile(comp), kept = ReadWholeFile(backup);
    EXPECT_TRUE((now == alone[1] && kept == alone[2]) || (now == alone[2] && kept == alone[1]))
        << "a result was lost or damaged";
    ASSERT_FALSE(HasFailure());
  }
  EXPECT_EQ(ReadWholeFile(errors), "");
}

}  // namespace
