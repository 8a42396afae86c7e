/*
 * Converts Windows-1251 bytes to UTF-8, through UTF-16 with the Windows API and through iconv
 * elsewhere. Both versions take the length from the string, so a zero byte inside the text does
 * not end the conversion.
 */
#include "specinfo/Utf8.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

#ifdef _WIN32

std::string Utf8FromCp1251(const std::string& text) {
  // MultiByteToWideChar treats a source length of 0 as an error, so an empty text never reaches
  // it.
  if (text.empty()) return text;
  const int size = static_cast<int>(text.size());
  // A call with no output buffer only returns the length needed; the second call fills a string of
  // that size. The length is given explicitly, so no terminating zero is counted or written.
  const int wideLength = MultiByteToWideChar(1251, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<size_t>(wideLength), L'\0');
  MultiByteToWideChar(1251, 0, text.data(), size, &wide[0], wideLength);
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, &out[0], length, nullptr, nullptr);
  return out;
}

#else

std::string Utf8FromCp1251(const std::string& text) {
  iconv_t cd = iconv_open("UTF-8", "CP1251");
  // Without a converter the text goes back unconverted, still in Windows-1251.
  if (cd == reinterpret_cast<iconv_t>(-1)) return text;
  std::string out;
  // iconv takes a pointer to non-const char, but it only moves this pointer along and does not
  // write to the text.
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  char buffer[512];
  while (inLeft > 0) {
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    // The call advances both pointers and lowers both counts. It also returns -1 when the buffer
    // is full; output was written then, so the loop simply goes on with an emptied buffer.
    const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer, outPtr);
    // The one byte Windows-1251 leaves undefined (0x98) becomes '?'.
    if (rc == static_cast<size_t>(-1) && outPtr == buffer) {
      // Reached only when a round wrote nothing. For 'A', 0x98, 'B' the first round writes A and
      // stops, the second writes nothing and puts '?' for the bad byte, and the third writes B.
      // Without stepping over that byte the loop would not end.
      out += '?';
      ++in;
      --inLeft;
    }
  }
  iconv_close(cd);
  return out;
}

#endif
