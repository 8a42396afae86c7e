// The Windows-1251 code page: upper-casing and case-blind comparison.
#include "platform/Platform.h"

namespace {

// The upper-case byte of a byte, where the code page has one.
unsigned char Upper(unsigned char byte) {
  if (byte >= 'a' && byte <= 'z') return byte - 'a' + 'A';
  if (byte >= 0xE0) return byte - 0x20;  // а..я
  switch (byte) {
    case 0x83: return 0x81;  // ѓ
    case 0x90: return 0x80;  // ђ
    case 0x9A: return 0x8A;  // љ
    case 0x9C: return 0x8C;  // њ
    case 0x9D: return 0x8D;  // ќ
    case 0x9E: return 0x8E;  // ћ
    case 0x9F: return 0x8F;  // џ
    case 0xA2: return 0xA1;  // ў
    case 0xB3: return 0xB2;  // і
    case 0xB4: return 0xA5;  // ґ
    case 0xB8: return 0xA8;  // ё
    case 0xBA: return 0xAA;  // є
    case 0xBC: return 0xA3;  // ј
    case 0xBE: return 0xBD;  // ѕ
    case 0xBF: return 0xAF;  // ї
    default: return byte;
  }
}

}  // namespace

LPSTR CharUpperA(LPSTR text) {
  if (!text) return text;
  for (unsigned char* p = reinterpret_cast<unsigned char*>(text); *p; ++p) *p = Upper(*p);
  return text;
}

int lstrcmpiA(LPCSTR a, LPCSTR b) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(a ? a : "");
  const unsigned char* q = reinterpret_cast<const unsigned char*>(b ? b : "");
  for (;; ++p, ++q) {
    unsigned char x = Upper(*p), y = Upper(*q);
    if (x != y) return x < y ? -1 : 1;
    if (!x) return 0;
  }
}
