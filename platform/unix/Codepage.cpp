// The Windows-1251 code page: upper-casing, case-blind comparison and the
// conversion to UTF-8 for the terminal.
#include <cstdint>
#include <string>

#include "platform/Platform.h"
#include "platform/unix/Terminal.h"

namespace {

// Unicode code points of the bytes 0x80 to 0xFF. 0x98 is unassigned in the
// code page and passes through as U+0098, as the system's conversion does.
const uint16_t kHighHalf[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

uint32_t CodePoint(unsigned char byte) {
  if (byte < 0x80) return byte;
  if (byte >= 0xC0) return 0x0410 + (byte - 0xC0);
  return kHighHalf[byte - 0x80];
}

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

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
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

std::string Cp1251ToUtf8(const char* text) {
  std::string out;
  if (!text) return out;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
    AppendUtf8(out, CodePoint(*p));
  return out;
}
