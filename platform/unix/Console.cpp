// The console edges on Linux: arguments and the terminal speak UTF-8.
#include "platform/Console.h"

#include <iconv.h>

#include <cerrno>

#include "platform/unix/Terminal.h"

namespace {

// `text` from UTF-8 to Windows-1251; '?' for what has no form there, and for
// bytes that are not UTF-8.
std::string Utf8ToCp1251(const std::string& text) {
  iconv_t cd = iconv_open("CP1251", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return text;
  std::string out;
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  char buffer[256];
  while (inLeft > 0) {
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer, outPtr);
    if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
      // One character that cannot be converted, or a broken sequence: skip
      // its bytes and stand a '?' in for it.
      out += '?';
      ++in;
      --inLeft;
      while (inLeft > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80) ++in, --inLeft;
    }
  }
  iconv_close(cd);
  return out;
}

}  // namespace

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(Utf8ToCp1251(argv[i] ? argv[i] : ""));
  return arguments;
}

void WriteConsoleText(FILE* stream, const std::string& text) { fputs(Cp1251ToUtf8(text.c_str()).c_str(), stream); }
