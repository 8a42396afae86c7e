// Whether two names lead to one file: by the file system's identity of the
// file (its volume and its index there), not by how the names are spelled.
#pragma once

#include <string>

#include "platform/Platform.h"

struct TFileIdentity {
  bool exists = false;  // the name leads to a file, folder or link
  bool known = false;   // and the system told its identity
  DWORD volume = 0;
  DWORD indexHigh = 0;
  DWORD indexLow = 0;
};

// `name` as a full path, or empty when the system cannot give it (the last
// error then says why).
std::string FullName(const char* name);

// The identity the system gives for an open file. An index of 0 is none:
// some file systems have no file numbers.
TFileIdentity IdentityOfHandle(HANDLE file);

// The identity of the file `name` leads to, after links. The file is opened
// without asking for its contents and closed again.
TFileIdentity FileIdentityOf(const char* name);

// True when both identities are known and equal.
bool SameFile(const TFileIdentity& a, const TFileIdentity& b);

// Whether the files `a` (named `nameA`) and `b` (named `nameB`) are one:
// by their identities where the system knows both, else, where both exist,
// by their full names without regard to case.
bool SameFileOrName(const TFileIdentity& a, const char* nameA, const TFileIdentity& b, const char* nameB);

// True when `now` is still the entry `checked`: both absent, or both
// present with the same identity (or one the system cannot tell).
bool StillTheSame(const TFileIdentity& checked, const TFileIdentity& now);
