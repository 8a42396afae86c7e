// Replaces the nothrow form of operator new[] for the test program. Unarmed
// it does what the standard one does: the plain operator new[], with a null
// result instead of an exception.
#include "support/AllocationFaults.h"

#include <new>

namespace {

bool armed = false;
bool failed = false;

}  // namespace

void FailNextNothrowArrayNew() {
  armed = true;
  failed = false;
}

void DisarmNothrowArrayNew() { armed = false; }

bool NothrowArrayNewFailed() { return failed; }

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  if (armed) {
    armed = false;
    failed = true;
    return nullptr;
  }
  try {
    return ::operator new[](size);
  } catch (...) {
    return nullptr;
  }
}
