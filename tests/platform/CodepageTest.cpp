#include <gtest/gtest.h>
#include <iconv.h>
#include <clocale>
#include <cstring>
#include <cwctype>
#include <string>

#include "platform/Console.h"
#include "platform/Platform.h"
#include "platform/unix/Internal.h"

namespace {

// One byte of Windows-1251 as a code point, by the C library's converter;
// 0 when it has none for the byte.
uint32_t Decode(unsigned char byte) {
  iconv_t cd = iconv_open("UTF-32LE", "CP1251");
  char in[1] = {static_cast<char>(byte)};
  uint32_t out = 0;
  char* inPtr = in;
  char* outPtr = reinterpret_cast<char*>(&out);
  size_t inLeft = 1, outLeft = sizeof out;
  size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  return rc == static_cast<size_t>(-1) ? 0 : out;
}

// A code point as its Windows-1251 byte; -1 when the code page has none.
int Encode(uint32_t cp) {
  iconv_t cd = iconv_open("CP1251", "UTF-32LE");
  char out[4];
  char* inPtr = reinterpret_cast<char*>(&cp);
  char* outPtr = out;
  size_t inLeft = sizeof cp, outLeft = sizeof out;
  size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  return rc == static_cast<size_t>(-1) || outPtr - out != 1 ? -1 : static_cast<unsigned char>(out[0]);
}

std::string Utf8(uint32_t cp) {
  iconv_t cd = iconv_open("UTF-8", "UTF-32LE");
  char out[8];
  char* inPtr = reinterpret_cast<char*>(&cp);
  char* outPtr = out;
  size_t inLeft = sizeof cp, outLeft = sizeof out;
  iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  return std::string(out, outPtr);
}

TEST(Codepage, RussianLiteralsAreStoredInWindows1251) {
  const char text[] = "Ошибка вызова ё";
  EXPECT_EQ(std::string(text), "\xCE\xF8\xE8\xE1\xEA\xE0 \xE2\xFB\xE7\xEE\xE2\xE0 \xB8");
}

TEST(Codepage, TerminalTextAgreesWithTheLibraryConverterForEveryByte) {
  for (int byte = 1; byte < 256; ++byte) {
    uint32_t cp = Decode(static_cast<unsigned char>(byte));
    if (cp == 0) continue;  // unassigned in the library's table (0x98)
    char text[2] = {static_cast<char>(byte), 0};
    EXPECT_EQ(Utf8FromCp1251(text), Utf8(cp)) << "byte " << byte;
  }
  EXPECT_EQ(Utf8FromCp1251("\x98"), "\xC2\x98");
}

// Every byte of the code page goes to UTF-8 and comes back as itself, the
// one the code page leaves unassigned included.
TEST(Codepage, EveryByteRoundTrips) {
  for (int byte = 1; byte < 256; ++byte) {
    const std::string text(1, static_cast<char>(byte));
    EXPECT_EQ(platform_unix::Cp1251FromUtf8(Utf8FromCp1251(text)), text) << "byte " << byte;
  }
}

// A UTF-8 text becomes Windows-1251 character by character; what has no
// form there, or would not come back as itself, becomes one '?' each, so
// that a name holding it can never open another file. The C library's
// converter drops the Unicode tag characters without a word: "R" + U+E0041
// + ".SPE" must not become "R.SPE".
TEST(Codepage, Utf8ThatDoesNotRoundTripBecomesAQuestionMark) {
  struct Case {
    const char* utf8;
    const char* cp1251;
  } cases[] = {
      {u8"Фон.СПЕ", "\xD4\xEE\xED.\xD1\xCF\xC5"},
      {"R\xF3\xA0\x81\x81.SPE", "R?.SPE"},  // U+E0041, a tag character
      {"a\xF3\xA0\x80\x81"
       "b",
       "a?b"},                   // U+E0001
      {"\xE2\x82\xAC", "\x88"},  // the euro sign has its byte
      {"\xE4\xB8\xAD"
       ".SPE",
       "?.SPE"},             // a character the code page lacks
      {"\xC2\x98", "\x98"},  // the unassigned byte's own code point
      {"a\xFF"
       "b",
       "a?b"},          // a byte that is not UTF-8
      {"a\xD0", "a?"},  // a sequence cut short
      {"\xEF\xBB\xBF"
       "a",
       "?a"},  // U+FEFF, which the converter may drop too
  };
  for (const Case& c : cases) EXPECT_EQ(platform_unix::Cp1251FromUtf8(c.utf8), c.cp1251) << c.utf8;
}

TEST(Codepage, CharUpperAMapsEveryByteAsUnicodeDoesWithinTheCodePage) {
  ASSERT_NE(setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  int changed = 0;
  for (int byte = 1; byte < 256; ++byte) {
    uint32_t cp = Decode(static_cast<unsigned char>(byte));
    int expected = byte;
    if (cp != 0) {
      int upper = Encode(static_cast<uint32_t>(towupper(static_cast<wint_t>(cp))));
      if (upper > 0) expected = upper;
    }
    char text[2] = {static_cast<char>(byte), 0};
    CharUpperA(text);
    EXPECT_EQ(static_cast<unsigned char>(text[0]), expected) << "byte " << byte;
    changed += expected != byte;
  }
  EXPECT_EQ(changed, 26 + 32 + 15);  // Latin, Russian, and the other Cyrillic pairs
  setlocale(LC_CTYPE, "C");
}

TEST(Codepage, CharUpperAStopsAtTheNul) {
  char text[] = "abв\0где";
  CharUpperA(text);
  EXPECT_EQ(0, memcmp(text, "ABВ\0где", sizeof text));
}

TEST(Codepage, LstrcmpiAIgnoresCaseOfLatinAndCyrillicLetters) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {".bak", ".BAK", 0}, {".Bak", ".bAK", 0}, {"ёлка", "ЁЛКА", 0}, {"ї", "Ї", 0},
      {".SPE", ".BAK", 1}, {".BA", ".BAK", -1}, {"", "", 0},         {"а", "б", -1},
  };
  for (const Case& c : cases) {
    int result = lstrcmpiA(c.a, c.b);
    EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " vs " << c.b;
  }
}

}  // namespace
