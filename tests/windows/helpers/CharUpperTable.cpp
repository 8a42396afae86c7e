// Prints what CharUpperA makes of each of the 256 bytes, one line per byte:
// the byte and its upper case in hexadecimal. Built for Windows against the
// system's CharUpperA and for Linux against the stand-in, so that the two
// tables can be compared. On Windows the ANSI code page must be 1251.
#include <cstdio>

#include "platform/Platform.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

int main() {
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);  // line feeds only, as on Linux
  if (GetACP() != 1251) {
    fprintf(stderr, "the ANSI code page is %u, not 1251\n", GetACP());
    return 2;
  }
#endif
  for (int byte = 0; byte < 256; ++byte) {
    char text[2] = {static_cast<char>(byte), '\0'};
    CharUpperA(text);
    printf("%02X %02X\n", byte, static_cast<unsigned char>(text[0]));
  }
  return 0;
}
