#include "procedure/ResultLock.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "spectrum/Backup.h"
#include "spectrum/TrimText.h"

namespace {

// How often a mutex that refused access is asked for again.
const DWORD kRetryMilliseconds = 50;

// 64-bit FNV-1a: a short, fixed-length name for a path of any length.
uint64_t Hash(const std::string& text) {
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

// `name` as an absolute path with "." and ".." folded (and, where the
// system resolves them, links in its folders); the name itself when the
// system cannot tell.
std::string FullPath(const std::string& name) {
  std::vector<char> buffer(MAX_PATH);
  for (int attempt = 0; attempt < 2; ++attempt) {
    DWORD length = GetFullPathNameA(name.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    if (length == 0) return name;
    if (length < buffer.size()) return std::string(buffer.data(), length);
    buffer.resize(length + 1);
  }
  return name;
}

}  // namespace

std::string ResultLockName(const char* path) {
  std::vector<char> trimmed(path, path + strlen(path) + 1);
  TrimText(trimmed.data(), false, false);
  std::string key = FullPath(MakeBackupName(trimmed.data(), ".BAK"));
  // Windows compares names without regard to case.
  CharUpperA(&key[0]);
  char name[64];
  snprintf(name, sizeof name, "Global\\fonsub-result-%016llx", static_cast<unsigned long long>(Hash(key)));
  return name;
}

TResultLock::Result TResultLock::Take(const char* path, DWORD milliseconds) {
  Release();
  const std::string name = ResultLockName(path);
  // In the machine's namespace, so that runs of other users take turns
  // too. A mutex another user's run holds may refuse this user access
  // while it lives: that run is waited for like any other.
  const DWORD start = GetTickCount();
  for (;;) {
    mutex_ = CreateMutexA(nullptr, FALSE, name.c_str());
    if (mutex_) break;
    error_ = GetLastError();
    if (error_ != ERROR_ACCESS_DENIED) return FAILED;
    const DWORD waited = GetTickCount() - start;
    if (waited >= milliseconds) return BUSY;
    Sleep(kRetryMilliseconds);
  }
  const DWORD waited = GetTickCount() - start;
  switch (WaitForSingleObject(mutex_, waited < milliseconds ? milliseconds - waited : 0)) {
    case WAIT_OBJECT_0:
    case WAIT_ABANDONED:  // a run that ended without releasing it
      owned_ = true;
      return TAKEN;
    case WAIT_TIMEOUT: return BUSY;
    default: error_ = GetLastError(); return FAILED;
  }
}

void TResultLock::Release() {
  if (owned_) ReleaseMutex(mutex_);
  owned_ = false;
  if (mutex_) CloseHandle(mutex_);
  mutex_ = nullptr;
}
