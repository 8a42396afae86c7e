// Named mutexes: one owner at a time among the threads of a process and
// among processes, nested waits by the owner, and nothing left behind by an
// owner that dies.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <atomic>
#include <string>
#include <thread>

#include "platform/Platform.h"
#include "support/HookedTest.h"

namespace {

// The tests contend for one named mutex from the main thread, from other threads and from forked
// children, and check who owns it after each step. Create opens a new handle to the same name
// wherever it is called, and TakenElsewhere probes ownership from a short-lived thread. SetUp
// opens the pipes before a test forks, so a child inherits them and can use Signal to tell the
// parent, blocked in Await, that it has reached a given point.
class Mutexes : public HookedTest {
 protected:
  // A name no other test run uses.
  std::string name = "fonsub test " + std::to_string(getpid()) + " " + dir.path();

  // The last error tells the two outcomes apart: ERROR_SUCCESS when this call made the mutex,
  // ERROR_ALREADY_EXISTS when it was there. In the second case initialOwner gives no ownership.
  HANDLE Create(BOOL initialOwner = FALSE) { return CreateMutexA(nullptr, initialOwner, name.c_str()); }

  // Whether another thread can take the mutex within `ms`; it gives it
  // back at once if so.
  bool TakenElsewhere(DWORD ms) {
    std::atomic<DWORD> result{WAIT_FAILED};
    std::thread other([&] {
      HANDLE mine = Create();
      result = WaitForSingleObject(mine, ms);
      // Released on the thread that took it, because ownership belongs to a thread.
      if (result == WAIT_OBJECT_0) ReleaseMutex(mine);
      CloseHandle(mine);
    });
    // The join comes before the result is read, and before the locals the thread refers to go
    // away.
    other.join();
    return result == WAIT_OBJECT_0;
  }

  // Runs `body` in a child process; its exit code tells the parent how it
  // went. `toChild` and `toParent` are pipes between them.
  int toChild[2], toParent[2];
  // Returns void because ASSERT_EQ leaves the function with a plain return.
  void Signal(int fd) {
    char byte = 1;
    ASSERT_EQ(write(fd, &byte, 1), 1);
  }
  // Blocks until a byte arrives; end of file or a read error gives false.
  static bool Await(int fd) {
    char byte;
    return read(fd, &byte, 1) == 1;
  }
  void SetUp() override {
    HookedTest::SetUp();
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(toParent), 0);
  }
  void TearDown() override {
    for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]}) close(fd);
    HookedTest::TearDown();
  }
};

TEST_F(Mutexes, OneOwnerAmongThreadsWithNestedWaitsAndReleasesByTheOwnerOnly) {
  HANDLE mutex = Create();
  ASSERT_NE(mutex, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  HANDLE second = Create();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);

  EXPECT_FALSE(ReleaseMutex(mutex));  // not owned yet
  EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
  // The count of waits is now 2. It belongs to the mutex and not to a handle, so the releases
  // below may use either handle: 2 to 1 through second, 1 to 0 through mutex.
  EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);  // the owner waits again through another handle
  EXPECT_FALSE(TakenElsewhere(30));

  // Starts as TRUE so that the check passes only if the thread really stored a failure.
  std::atomic<BOOL> releasedByOther{TRUE};
  std::atomic<DWORD> errorOfOther{0};
  std::thread([&] {
    releasedByOther = ReleaseMutex(mutex);
    // Read inside the thread, since the last error is kept per thread.
    errorOfOther = GetLastError();
  }).join();
  EXPECT_FALSE(releasedByOther);
  EXPECT_EQ(errorOfOther, ERROR_NOT_OWNER);

  EXPECT_TRUE(ReleaseMutex(second));
  EXPECT_FALSE(TakenElsewhere(30));  // one wait still to release
  EXPECT_TRUE(ReleaseMutex(mutex));
  // A zero timeout is enough here: the count is back to 0, so nobody has to be waited for.
  EXPECT_TRUE(TakenElsewhere(0));
  EXPECT_FALSE(ReleaseMutex(mutex));
  EXPECT_TRUE(CloseHandle(second));
  EXPECT_TRUE(CloseHandle(mutex));
  EXPECT_FALSE(CloseHandle(mutex));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(Mutexes, AWaiterTimesOutAfterItsTimeAndGetsTheMutexOnceReleased) {
  HANDLE mutex = Create(TRUE);
  ASSERT_NE(mutex, nullptr);
  std::atomic<DWORD> waited{0}, result{0}, later{0};
  std::atomic<bool> timedOut{false};
  std::thread other([&] {
    HANDLE mine = Create();
    DWORD start = GetTickCount();
    result = WaitForSingleObject(mine, 100);
    waited = GetTickCount() - start;
    timedOut = true;
    later = WaitForSingleObject(mine, INFINITE);
    ReleaseMutex(mine);
    CloseHandle(mine);
  });
  while (!timedOut) Sleep(1);
  // Gives the other thread time to enter its second wait, so that the release normally wakes a
  // thread already blocked.
  Sleep(20);
  EXPECT_TRUE(ReleaseMutex(mutex));
  other.join();
  EXPECT_EQ(result, WAIT_TIMEOUT);
  // The lower bound rules out a wait that gives up early; the upper one is wide to allow for a
  // busy machine.
  EXPECT_GE(waited, 100u);
  EXPECT_LT(waited, 1000u);
  EXPECT_EQ(later, WAIT_OBJECT_0);
  EXPECT_TRUE(CloseHandle(mutex));
}

TEST_F(Mutexes, AnotherProcessWaitsUntilTheOwnerReleases) {
  HANDLE mutex = Create(TRUE);
  ASSERT_NE(mutex, nullptr);
  // The child gets a copy of the parent's memory, including whatever records the parent's
  // ownership there, and must still not count as the owner.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The parent's ownership is not the child's.
    HANDLE mine = Create();
    int code = WaitForSingleObject(mine, 0) == WAIT_TIMEOUT ? 0 : 10;
    // Sent even when the first check failed, or the parent would stay blocked in Await. The parent
    // holds the mutex until this byte comes, which keeps the zero wait above from racing with the
    // release.
    Signal(toParent[1]);
    // Each step that can fail has its own exit code, 10, 11 or 12, so the parent's failure message
    // shows which one it was.
    if (code == 0 && WaitForSingleObject(mine, 5000) != WAIT_OBJECT_0) code = 11;
    if (code == 0 && !ReleaseMutex(mine)) code = 12;
    // Ends the child without returning into the test runner, which would otherwise go on running
    // in two processes.
    _exit(code);
  }
  ASSERT_TRUE(Await(toParent[0]));
  EXPECT_TRUE(ReleaseMutex(mutex));
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_TRUE(CloseHandle(mutex));
}

TEST_F(Mutexes, AnOwnerThatIsKilledLeavesTheMutexFree) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    HANDLE mine = Create(TRUE);
    // ERROR_SUCCESS proves that the child created the mutex and therefore owns it through the
    // initial owner flag.
    if (!mine || GetLastError() != ERROR_SUCCESS) _exit(1);
    Signal(toParent[1]);
    // Keeps the owner alive, with the mutex held, until the signal kills it.
    pause();
    _exit(2);
  }
  ASSERT_TRUE(Await(toParent[0]));
  HANDLE mutex = Create(TRUE);
  ASSERT_NE(mutex, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);  // held elsewhere: not owned
  EXPECT_EQ(WaitForSingleObject(mutex, 20), WAIT_TIMEOUT);
  kill(child, SIGKILL);
  // Reaping the child makes sure it has ended before the wait below.
  waitpid(child, nullptr, 0);
  // The result is a plain WAIT_OBJECT_0, unlike the WAIT_ABANDONED that follows a thread's end
  // within one process.
  EXPECT_EQ(WaitForSingleObject(mutex, 1000), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_TRUE(CloseHandle(mutex));
}

// A thread that ends owning the mutex abandons it: the next waiter owns it
// and is told so, once.
TEST_F(Mutexes, AThreadThatEndsOwningTheMutexAbandonsIt) {
  for (bool named : {true, false}) {
    HANDLE mutex = CreateMutexA(nullptr, FALSE, named ? name.c_str() : nullptr);
    ASSERT_NE(mutex, nullptr);
    std::atomic<DWORD> taken{WAIT_FAILED};
    // The thread takes the mutex and ends without releasing it; the join makes sure that it is
    // over.
    std::thread([&] { taken = WaitForSingleObject(mutex, 0); }).join();
    EXPECT_EQ(taken, WAIT_OBJECT_0) << named;
    // WAIT_ABANDONED still grants ownership, so a release must follow. The next wait gives the
    // ordinary result.
    EXPECT_EQ(WaitForSingleObject(mutex, 1000), WAIT_ABANDONED) << named;
    EXPECT_TRUE(ReleaseMutex(mutex)) << named;
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0) << named;
    EXPECT_TRUE(ReleaseMutex(mutex)) << named;
    EXPECT_TRUE(CloseHandle(mutex));
  }
}

TEST_F(Mutexes, NamesHoldAnyBytesButABackslash) {
  struct Case {
    std::string name;
    bool created;
    DWORD error;
  } cases[] = {
      {name + " Фон с углём.СПЕ", true, ERROR_SUCCESS},
      {"Global\\" + name, true, ERROR_SUCCESS},
      {"Local\\" + name + " other", true, ERROR_SUCCESS},
      {name + "\\sub", false, ERROR_PATH_NOT_FOUND},
      {std::string(300, 'n'), false, ERROR_FILENAME_EXCED_RANGE},
  };
  for (const Case& c : cases) {
    // Asks for ownership at creation, which lets the release below succeed without a wait.
    HANDLE mutex = CreateMutexA(nullptr, TRUE, c.name.c_str());
    EXPECT_EQ(mutex != nullptr, c.created) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
    if (mutex) {
      EXPECT_TRUE(ReleaseMutex(mutex));
      EXPECT_TRUE(CloseHandle(mutex));
    }
  }
  // A mutex without a name is one of its own.
  HANDLE a = CreateMutexA(nullptr, TRUE, nullptr), b = CreateMutexA(nullptr, FALSE, nullptr);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(a));
  EXPECT_TRUE(ReleaseMutex(b));
  EXPECT_TRUE(CloseHandle(a));
  EXPECT_TRUE(CloseHandle(b));
}

TEST_F(Mutexes, FailedSystemCallsGiveTheirErrorsAndALaterTrySucceeds) {
  using platform_hooks::SyscallFault;
  using platform_hooks::SyscallFaultKind;
  platform_hooks::ArmSyscallFault(SyscallFault{"socket", 1, EMFILE, SyscallFaultKind::Error});
  EXPECT_EQ(Create(TRUE), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_OPEN_FILES);

  // Succeeds with no disarming in between: the socket fault strikes one call and is then spent.
  HANDLE mutex = Create();
  ASSERT_NE(mutex, nullptr);
  // Creating the handle went through; bind is called when the mutex is taken, so this fault
  // surfaces in the wait.
  platform_hooks::ArmSyscallFault(SyscallFault{"bind", 1, ENOMEM, SyscallFaultKind::Error});
  EXPECT_EQ(WaitForSingleObject(mutex, 100), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  // Two interruptions in a row are retried within the one wait, even with a zero timeout.
  platform_hooks::ArmSyscallFault(SyscallFault{"bind", 1, 0, SyscallFaultKind::Interrupt, 2});
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(platform_hooks::SyscallFaultFired());
  platform_hooks::DisarmSyscallFault();
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_TRUE(CloseHandle(mutex));
}

TEST_F(Mutexes, TheMutexCallsAreSeenByTheObserverAndCanFail) {
  std::vector<platform_hooks::FileCall> seen;
  platform_hooks::SetCallObserver([&](platform_hooks::FileCall call, const char*) { seen.push_back(call); });
  HANDLE mutex = Create();
  WaitForSingleObject(mutex, 0);
  ReleaseMutex(mutex);
  CloseHandle(mutex);
  // The observer refers to the local vector, so it is removed once the four calls are recorded.
  platform_hooks::SetCallObserver(nullptr);
  using platform_hooks::FileCall;
  EXPECT_EQ(seen, (std::vector<FileCall>{FileCall::CreateMutex, FileCall::WaitForSingleObject,
                                         FileCall::ReleaseMutex, FileCall::CloseHandle}));

  // This fault is set at the level of the Win32 call and names the wait only, so the Create and
  // CloseHandle around it go through.
  platform_hooks::ArmFault(
      {FileCall::WaitForSingleObject, 1, platform_hooks::FaultKind::Error, ERROR_INVALID_HANDLE});
  mutex = Create();
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_TRUE(CloseHandle(mutex));
}

}  // namespace
