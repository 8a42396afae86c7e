// The preview as one self-contained HTML page: the table of the call, the
// factors, the sums and the warnings, and an interactive plot of the result
// with its uncertainty band beside the inputs and the result file's current
// content. The charting library is inside the page: it opens offline.
#pragma once

#include <string>

#include "specinfo/Preview.h"
#include "specinfo/Texts.h"

// The page, UTF-8.
std::string HtmlReport(const TPreview& preview, const std::string (&paths)[R_COUNT], const TTexts& texts,
                       Language language);
