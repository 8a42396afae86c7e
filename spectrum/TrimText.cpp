/*
 * Trims a text inside its own buffer by shifting the kept part to the front, so the result never
 * needs more room; the path variant runs the same trimming on a private copy and leaves the
 * caller's text alone.
 */
#include "spectrum/TrimText.h"

#include <cstring>
#include <vector>

namespace {

bool IsBlank(char c, bool lineBreaks) {
  return c == ' ' || c == '\t' || (lineBreaks && (c == '\r' || c == '\n'));
}

}  // namespace

void TrimText(char* text, bool lineBreaks, bool inner) {
  if (!text) return;
  // A carriage return goes at the start even without `lineBreaks`.
  size_t start = 0;
  while (IsBlank(text[start], lineBreaks) || text[start] == '\r') ++start;
  size_t length = strlen(text + start);
  // Source and destination overlap, hence memmove; the extra byte carries the NUL along.
  memmove(text, text + start, length + 1);
  while (length > 0 && IsBlank(text[length - 1], lineBreaks)) text[--length] = '\0';
  if (!inner) return;
  char* out = text;
  for (const char* in = text; *in; ++in)
    if (!IsBlank(*in, lineBreaks)) *out++ = *in;
  *out = '\0';
}

std::string TrimmedPath(const char* path) {
  if (!path) return std::string();
  std::vector<char> text(path, path + strlen(path) + 1);
  TrimText(text.data(), false, false);
  return text.data();
}
