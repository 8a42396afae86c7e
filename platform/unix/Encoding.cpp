// Windows-1251, the code page of every text inside the program, and UTF-8,
// the encoding of names and of the terminal on Linux, by the C library's
// converter.
#include <iconv.h>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "platform/unix/Internal.h"

namespace {

// Converts `text` with a new converter from `from` to `to`. A byte sequence
// that has no form in `to` is handed to `stand_in`, which appends what
// takes its place and tells how many bytes of the input it stood for.
template <typename StandIn>
std::string Convert(const char* to, const char* from, const std::string& text, StandIn standIn) {
  std::string out;
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return text;
  // Closed on every way out, also when memory for the text runs out.
  struct Closer {
    iconv_t cd;
    ~Closer() { iconv_close(cd); }
  } closer{cd};
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  char buffer[256];
  while (inLeft > 0) {
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer, outPtr);
    if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
      size_t used = standIn(out, in, inLeft);
      in += used;
      inLeft -= used;
    }
  }
  return out;
}

}  // namespace

// A byte that the code page leaves unassigned (0x98) passes through as the
// code point of the same number, as the system's own conversion does.
std::string Cp1251ToUtf8(const char* text) {
  if (!text) return std::string();
  return Convert("UTF-8", "CP1251", text, [](std::string& out, const char* in, size_t) {
    unsigned char byte = static_cast<unsigned char>(*in);
    out += static_cast<char>(0xC0 | (byte >> 6));
    out += static_cast<char>(0x80 | (byte & 0x3F));
    return size_t{1};
  });
}

namespace platform_unix {

// '?' for a character with no Windows-1251 form, and for bytes that are not
// UTF-8.
std::string Utf8ToCp1251(const std::string& text) {
  return Convert("CP1251", "UTF-8", text, [](std::string& out, const char* in, size_t left) {
    out += '?';
    size_t used = 1;
    while (used < left && (static_cast<unsigned char>(in[used]) & 0xC0) == 0x80) ++used;
    return used;
  });
}

std::string TerminalText(const char* text) {
  std::string out = Cp1251ToUtf8(text);
  for (size_t at = out.find("\r\n"); at != std::string::npos; at = out.find("\r\n", at)) out.erase(at, 1);
  return out;
}

bool FileSystemName(LPCSTR name, std::string* path) {
  if (strpbrk(name, "?*")) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  // The system's calls throw nothing: memory that runs out fails the call.
  try {
    *path = Cp1251ToUtf8(name);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  return true;
}

}  // namespace platform_unix
