// The preview in words, and as a table of result channels.
#pragma once

#include <string>

#include "specinfo/Preview.h"
#include "specinfo/Texts.h"

// The names of the three spectra of a call.
extern const char* const kRoleNames[R_COUNT];

// The preview for people: the files, whether fonsub accepts the call and
// why not, the factors, the inputs before and after re-binning, the result's
// channel count and why, the sums with their uncertainties and the warnings.
std::string PreviewText(const TPreview& preview, const std::string (&paths)[R_COUNT], const TTexts& texts);

// One warning in words, without its leading blanks and line feed.
std::string WarningText(const TWarning& warning, const TTexts& texts);

// The warnings as lines for standard error ("specinfo: warning: ..."):
// beside the CSV, which has no room for them.
std::string PreviewWarnings(const TPreview& preview, const TTexts& texts);

// One CSV row per result channel: channel, lower and upper energy, Back0 and
// BackAdsElem re-binned and scaled to the result's time, the result as
// stored and its standard uncertainty.
std::string PreviewCsv(const TPreview& preview);
