// The clock calls that waiting needs.
#include <chrono>
#include <thread>

#include "platform/Platform.h"

void Sleep(DWORD milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

// The count wraps to 0 after 2^32 ms, about 49.7 days, so compare times by unsigned difference.
DWORD GetTickCount() {
  auto since = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}
