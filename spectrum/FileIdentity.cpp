/*
 * Reduces a name to the volume serial number and file index that the system reports for its opened
 * handle, and compares two such results.
 */
#include "spectrum/FileIdentity.h"

TFileIdentity FileIdentityOf(const char* name) {
  TFileIdentity identity;
  if (!name) return identity;
  // No access asked for: the file's information only, whoever holds it.
  HANDLE file = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return identity;
  BY_HANDLE_FILE_INFORMATION information;
  if (GetFileInformationByHandle(file, &information)) {
    identity.known = true;
    identity.volume = information.dwVolumeSerialNumber;
    identity.indexHigh = information.nFileIndexHigh;
    identity.indexLow = information.nFileIndexLow;
  }
  CloseHandle(file);
  return identity;
}

// Two unknown identities never match, although their zero fields are equal, so two missing files
// are not taken for one.
bool SameFile(const TFileIdentity& a, const TFileIdentity& b) {
  return a.known && b.known && a.volume == b.volume && a.indexHigh == b.indexHigh && a.indexLow == b.indexLow;
}
