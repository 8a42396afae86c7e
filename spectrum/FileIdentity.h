// Whether two names lead to one file: by the file system's identity of the
// file (its volume and its index there), after links, not by how the names
// are spelled.
#pragma once

#include "platform/Platform.h"

struct TFileIdentity {
  bool known = false;  // false when the name leads to no file that opened
  DWORD volume = 0;
  DWORD indexHigh = 0;
  DWORD indexLow = 0;
};

// The identity of the file `name` leads to; not known for a null name or a
// file that cannot be opened (a folder, a missing file). The file is opened
// without asking for its contents and closed again.
TFileIdentity FileIdentityOf(const char* name);

// True when both identities are known and equal.
bool SameFile(const TFileIdentity& a, const TFileIdentity& b);
