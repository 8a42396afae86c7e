/*
 * Reads the arguments in two passes and then checks that they go together. The first pass looks
 * only for the language; the second sorts the arguments into options and operands and stops at the
 * first error. The closing checks refuse preview options in a call without --preview. Problems
 * come back as text in error, not as exceptions, so a caller has to test that field before using
 * the others.
 */
#include "specinfo/CommandLine.h"

#include "specinfo/Format.h"

namespace {

// "E1:E2" with E1 < E2.
bool ReadRegion(const std::string& text, double& low, double& high) {
  // The split is at the first colon. low and high may already be overwritten when the result is
  // false, so the caller drops them then.
  const size_t colon = text.find(':');
  return colon != std::string::npos && ReadNumber(text.substr(0, colon), low) &&
         ReadNumber(text.substr(colon + 1), high) && low < high;
}

// A lone "-" and "-3" are operands, but "-.5" counts as an option: only a digit right after the
// minus exempts it.
bool IsOption(const std::string& a) { return a.size() > 1 && a[0] == '-' && !(a[1] >= '0' && a[1] <= '9'); }

}  // namespace

TCommandLine ReadCommandLine(const std::vector<std::string>& arguments, Language language) {
  TCommandLine c;
  c.language = language;
  // The language first, so that every message is in it.
  for (size_t i = 0; i + 1 < arguments.size() && arguments[i] != "--"; ++i) {
    if (arguments[i] == "--lang" && arguments[i + 1] == "en") c.language = TEXTS_ENGLISH;
    if (arguments[i] == "--lang" && arguments[i + 1] == "ru") c.language = TEXTS_RUSSIAN;
  }
  const TTexts& texts = TextsFor(c.language);
  bool options = true;
  for (size_t i = 0; i < arguments.size() && c.error.empty(); ++i) {
    const std::string& a = arguments[i];
    if (!options || !IsOption(a)) {
      c.operands.push_back(a);
      continue;
    }
    const bool takesValue = a == "--lang" || a == "--region" || a == "--html" || a == "--out" ||
                            a == "--window" || a == "--lines";
    // This test lets the branches below take arguments[++i] without checking the bounds again.
    if (takesValue && i + 1 >= arguments.size()) {
      AppendFormat(c.error, texts.missingValue, a.c_str());
      break;
    }
    if (a == "--") {
      options = false;
    } else if (a == "-h" || a == "--help") {
      c.help = true;
    } else if (a == "--csv") {
      c.csv = true;
    } else if (a == "--preview") {
      c.preview = true;
    } else if (a == "--lang") {
      const std::string& v = arguments[++i];
      if (v != "ru" && v != "en") AppendFormat(c.error, texts.unknownOption, (a + " " + v).c_str());
    } else if (a == "--csv-sums") {
      c.csvSums = true;
    } else if (a == "--region") {
      const std::string& v = arguments[++i];
      TCommandLine::TRegion region{0.0, 0.0};
      if (ReadRegion(v, region.low, region.high))
        c.regions.push_back(region);
      else
        AppendFormat(c.error, texts.badRegion, v.c_str());
    } else if (a == "--window") {
      const std::string& v = arguments[++i];
      // Zero is refused because a window above 0 is how the closing checks see that the option was
      // given.
      if (!ReadNumber(v, c.window) || !(c.window > 0.0)) AppendFormat(c.error, texts.badWindow, v.c_str());
    } else if (a == "--lines") {
      c.lines = arguments[++i];
    } else if (a == "--html") {
      c.html = arguments[++i];
    } else if (a == "--out") {
      c.out = arguments[++i];
    } else {
      AppendFormat(c.error, texts.unknownOption, a.c_str());
    }
  }
  // Help leaves before the closing checks, so "--help" alone is not refused for naming no files.
  if (!c.error.empty() || c.help) return c;
  if (c.preview) {
    if (c.operands.size() < 4 || c.operands.size() > 5) c.error = texts.previewArguments;
    if (c.csv && c.csvSums) c.error = texts.csvChoice;
  } else if (c.operands.empty()) {
    c.error = texts.noFiles;
  } else if (!c.regions.empty() || !c.html.empty() || !c.out.empty() || c.window > 0.0 || !c.lines.empty() ||
             c.csvSums) {
    // These belong to the preview.
    c.error = texts.previewArguments;
  }
  return c;
}
