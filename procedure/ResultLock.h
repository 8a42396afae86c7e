// One run at a time for each result file: a run holds the lock of its
// result from before it reads the result until it has saved it, so that no
// other run moves or deletes what it read. The lock is a named mutex of the
// system, held by the process: it leaves nothing behind, also when the
// process ends without releasing it.
#pragma once

#include <string>

#include "platform/Platform.h"

class TResultLock {
 public:
  enum Result { TAKEN, BUSY, FAILED };

  TResultLock() = default;
  TResultLock(const TResultLock&) = delete;
  TResultLock& operator=(const TResultLock&) = delete;
  ~TResultLock() { Release(); }

  // Takes the lock of the result `path` (blanks around it do not count),
  // waiting up to `milliseconds` for another run that holds it. BUSY when
  // that run did not finish in time; FAILED, with the system's reason in
  // error(), when the lock could not be made.
  Result Take(const char* path, DWORD milliseconds);
  void Release();
  DWORD error() const { return error_; }

 private:
  HANDLE mutex_ = nullptr;
  bool owned_ = false;
  DWORD error_ = ERROR_SUCCESS;
};

// The name of the lock of the result `path`: every spelling of the result
// that has the same backup file gives the same name, so results that share
// a backup name take turns too.
std::string ResultLockName(const char* path);
