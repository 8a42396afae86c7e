// The files a preview writes, --out and --html, judged before anything is
// written as fonsub judges its result: by what the files are, not by how
// their names are spelled. Neither may be one of the call's three files,
// the --out file's backup (which its save replaces) may not be one either,
// the --out file may not be its own backup, and the two may not be one.
// Both are written beside their names and then take them, so that even a
// name that comes to lead to an input after the checks only loses its own
// entry, never the input's content.
#pragma once

#include <optional>
#include <string>

#include "spectrum/SaveTarget.h"

// Two names of one file: `written` the one specinfo would write (or whose
// backup it would replace), `other` the file it must not touch.
struct TFileClash {
  std::string written;
  std::string other;
};

// The first clash of the files to write with the call's files `inputs`
// (Back0, BackAdsElem, BackAdsComp) and with each other; nothing when there
// is none. `out` is the target of --out (its entries noted as checked), or
// null; `html` the path of --html, or empty.
std::optional<TFileClash> FindClash(const std::string (&inputs)[3], TSaveTarget* out,
                                    const std::string& html);

// Writes `bytes` to a new file beside `path` and then gives it that name,
// in place of whatever entry had it (a link is replaced, not followed).
// False, with the reason as the last error, when it cannot; nothing is then
// left of the new file.
bool WriteReplacing(const std::string& path, const std::string& bytes);
