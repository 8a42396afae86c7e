// A test with the platform stand-in's hooks in a known state: no fault armed,
// the system's own calls in the table, boxes recorded instead of printed,
// and a fresh folder for its files.
#pragma once

#include <gtest/gtest.h>

#include "platform/unix/TestHooks.h"
#include "support/SyscallFaults.h"
#include "support/TempDir.h"

class HookedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_faults::DisarmSyscallFault();
    platform_hooks::ResetHooks();
    platform_hooks::RecordBoxes(true);
  }
  void TearDown() override {
    test_faults::DisarmSyscallFault();
    platform_hooks::ResetHooks();
  }

  TempDir dir;
};
