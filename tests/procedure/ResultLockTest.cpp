// The lock of a result: one name for every spelling of one result (and for
// results that share a backup name), a holder keeps others out until it
// lets go, and a mutex that refuses access is waited for, not taken for an
// error.
#include "procedure/ResultLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support/HookedTest.h"

namespace {

using platform_hooks::FileCall;

class ResultLock : public HookedTest {};

TEST_F(ResultLock, OneNameForEverySpellingOfOneBackupFile) {
  const std::string path = dir / "BG1.SPE";
  const std::string name = ResultLockName(path.c_str());
  EXPECT_EQ(name.rfind("Global\\fonsub-result-", 0), 0u) << name;
  for (const std::string& other :
       {"  " + path + " \t", dir / "./BG1.SPE", dir / "x/../BG1.SPE", dir / "bg1.spe", dir / "BG1.DAT"})
    EXPECT_EQ(ResultLockName(other.c_str()), name) << other;
  EXPECT_NE(ResultLockName((dir / "BG2.SPE").c_str()), name);
}

// Another holder (a thread here, a process in the end-to-end tests) keeps
// the lock until it lets go.
TEST_F(ResultLock, AHolderKeepsOthersOutUntilItLetsGo) {
  const std::string path = dir / "BG1.SPE";
  std::atomic<bool> held{false}, letGo{false};
  std::thread holder([&] {
    TResultLock lock;
    EXPECT_EQ(lock.Take(path.c_str(), 1000), TResultLock::TAKEN);
    held = true;
    while (!letGo) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  });
  while (!held) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  TResultLock lock;
  EXPECT_EQ(lock.Take(path.c_str(), 100), TResultLock::BUSY);
  letGo = true;
  holder.join();
  EXPECT_EQ(lock.Take(path.c_str(), 100), TResultLock::TAKEN);
}

TEST_F(ResultLock, AMutexThatRefusesAccessIsWaitedForAndOtherFailuresAreReported) {
  const std::string path = dir / "BG1.SPE";
  TResultLock lock;
  platform_hooks::ArmFault({FileCall::CreateMutex, 1, platform_hooks::FaultKind::Error, ERROR_ACCESS_DENIED});
  EXPECT_EQ(lock.Take(path.c_str(), 1000), TResultLock::TAKEN);
  EXPECT_TRUE(platform_hooks::FaultFired());
  lock.Release();
  platform_hooks::ArmFault(
      {FileCall::CreateMutex, 1, platform_hooks::FaultKind::Error, ERROR_NOT_ENOUGH_MEMORY});
  EXPECT_EQ(lock.Take(path.c_str(), 1000), TResultLock::FAILED);
  EXPECT_EQ(lock.error(), ERROR_NOT_ENOUGH_MEMORY);
  platform_hooks::ArmFault(
      {FileCall::WaitForSingleObject, 1, platform_hooks::FaultKind::Error, ERROR_INVALID_HANDLE});
  EXPECT_EQ(lock.Take(path.c_str(), 1000), TResultLock::FAILED);
  EXPECT_EQ(lock.error(), ERROR_INVALID_HANDLE);
}

}  // namespace
