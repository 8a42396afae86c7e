#include "spectrum/MessageText.h"

#include <cstring>
#include <vector>

void FormatMessageText(char* message, size_t size, const char* format,
                       std::initializer_list<TMessagePart> parts) {
  if (size == 0) return;
  const TMessagePart* part = parts.begin();
  const size_t count = parts.size();
  // How much of each text is shown; the names share what the format's own
  // words and the whole texts leave.
  std::vector<size_t> shown(count);
  std::vector<bool> open(count);
  size_t fixed = strlen(format) - 2 * count;
  size_t names = 0;
  for (size_t i = 0; i < count; ++i) {
    shown[i] = part[i].text ? strlen(part[i].text) : 0;
    open[i] = part[i].isName;
    if (part[i].isName)
      ++names;
    else
      fixed += shown[i];
  }
  size_t room = size - 1 > fixed ? size - 1 - fixed : 0;
  // A name shorter than an even share keeps its length and leaves the rest
  // to the longer ones; those are cut to the share.
  while (names > 0) {
    const size_t share = room / names;
    bool settled = false;
    for (size_t i = 0; i < count; ++i) {
      if (open[i] && shown[i] <= share) {
        open[i] = false;
        room -= shown[i];
        --names;
        settled = true;
      }
    }
    if (settled) continue;
    for (size_t i = 0; i < count; ++i)
      if (open[i]) shown[i] = share;
    break;
  }

  size_t at = 0;
  auto put = [&](const char* text, size_t length) {
    const size_t n = length < size - 1 - at ? length : size - 1 - at;
    memcpy(message + at, text, n);
    at += n;
  };
  size_t next = 0;
  for (const char* p = format; *p; ++p) {
    if (p[0] == '%' && p[1] == 's' && next < count) {
      put(part[next].text ? part[next].text : "", shown[next]);
      ++next;
      ++p;
    } else {
      put(p, 1);
    }
  }
  message[at] = '\0';
}
