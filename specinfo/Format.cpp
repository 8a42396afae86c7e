/*
 * Formats, quotes, trims and reads short texts without keeping any state; AppendFormat measures
 * its text in a trial run before it writes.
 */
#include "specinfo/Format.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

void AppendFormat(std::string& out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  // The measuring call uses up args, so the writing call needs a copy made beforehand.
  va_copy(again, args);
  const int length = vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (length > 0) {
    std::vector<char> text(static_cast<size_t>(length) + 1);
    vsnprintf(text.data(), text.size(), format, again);
    out.append(text.data(), static_cast<size_t>(length));
  }
  va_end(again);
}

std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string TrimmedLine(const std::string& text) {
  const size_t start = text.find_first_not_of(' ');
  std::string line = start == std::string::npos ? "" : text.substr(start);
  while (!line.empty() && line.back() == '\n') line.pop_back();
  return line;
}

bool ReadNumber(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = strtod(text.c_str(), &end);
  // Anything left after the number fails the first test; "inf", "nan" and an overflowing "1e999"
  // fail the second. value is overwritten even then.
  return *end == '\0' && std::isfinite(value);
}
