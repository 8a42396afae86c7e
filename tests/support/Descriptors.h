// The file descriptors this process holds, for tests that check that a
// failed or finished operation leaves no file open.
#pragma once

#include <filesystem>

// How many descriptors the process holds now: a handle left open shows as
// one more than before. The listing's own descriptor is counted each time
// alike, so only differences mean anything.
inline int OpenDescriptors() {
  int count = 0;
  for (auto it = std::filesystem::directory_iterator("/proc/self/fd");
       it != std::filesystem::directory_iterator(); ++it)
    ++count;
  return count;
}
