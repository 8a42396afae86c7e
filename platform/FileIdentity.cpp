/*
 * Tells whether names lead to one file by comparing the volume number and file index that the
 * system gives for an open handle. A name is opened, its handle queried and closed, and the
 * comparisons then work on the stored numbers. An identity may be absent, present but unknown, or
 * known, and the comparisons differ in how they take the unknown case: SameFile says no,
 * SameFileOrName turns to the full paths, and StillTheSame says yes.
 */
#include "platform/FileIdentity.h"

#include <vector>

std::string FullName(const char* name) {
  std::vector<char> buffer(MAX_PATH);
  for (int attempt = 0; attempt < 2; ++attempt) {
    DWORD length = GetFullPathNameA(name, static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    if (length == 0) return std::string();
    if (length < buffer.size()) return std::string(buffer.data(), length);
    // When the buffer is too small, the returned length is the size needed, so one retry normally
    // does.
    buffer.resize(length + 1);
  }
  return std::string();
}

TFileIdentity IdentityOfHandle(HANDLE file) {
  TFileIdentity identity;
  // Set before the query, so a handle that gives no information counts as present but unknown.
  identity.exists = true;
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(file, &information)) return identity;
  identity.volume = information.dwVolumeSerialNumber;
  identity.indexHigh = information.nFileIndexHigh;
  identity.indexLow = information.nFileIndexLow;
  identity.known = identity.indexHigh != 0 || identity.indexLow != 0;
  return identity;
}

TFileIdentity FileIdentityOf(const char* name) {
  if (!name) return TFileIdentity();
  // No access asked for: the file's information only, whoever holds it.
  HANDLE file = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    // A name that leads nowhere is no file; one the system refused to open
    // (a folder, a file it keeps to itself) is there, but nameless.
    TFileIdentity identity;
    const DWORD error = GetLastError();
    identity.exists =
        error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND && error != ERROR_INVALID_NAME;
    return identity;
  }
  const TFileIdentity identity = IdentityOfHandle(file);
  CloseHandle(file);
  return identity;
}

bool SameFile(const TFileIdentity& a, const TFileIdentity& b) {
  return a.known && b.known && a.volume == b.volume && a.indexHigh == b.indexHigh && a.indexLow == b.indexLow;
}

bool SameFileOrName(const TFileIdentity& a, const char* nameA, const TFileIdentity& b, const char* nameB) {
  if (!a.exists || !b.exists) return false;
  if (a.known && b.known) return SameFile(a, b);
  const std::string fullA = FullName(nameA), fullB = FullName(nameB);
  // Two names that both fail to resolve give two empty texts, which must not pass for a match.
  return !fullA.empty() && lstrcmpiA(fullA.c_str(), fullB.c_str()) == 0;
}

bool StillTheSame(const TFileIdentity& checked, const TFileIdentity& now) {
  if (checked.exists != now.exists) return false;
  if (!checked.exists || !checked.known || !now.known) return true;
  return SameFile(checked, now);
}
