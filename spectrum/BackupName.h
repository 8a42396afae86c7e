// The name under which the previous content of a file is kept when the file
// is written anew: the same path with ".BAK" in place of its extension.
#pragma once

#include <string>

// `path` without its extension (StripExtension with none given), followed by
// `extension`, or by ".BAK" when `extension` is null. Empty for a null path.
std::string MakeBackupName(const char* path, const char* extension);

// `path` cut at its extension: a '.' among its last four characters, never
// one in a folder name. With `extension` given, the cut is made only when
// the text from the '.' on equals it, without regard to case. Empty for a
// null path.
std::string StripExtension(const char* path, const char* extension);
