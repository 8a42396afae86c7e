// The two languages' texts side by side: every text filled in, and every
// printf format of one language taking the same arguments as the other's.
// The code passes one argument list to whichever language is chosen; a %d
// in one table against a %.9g in the other would read its argument wrongly.
#include "specinfo/Texts.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// TTexts holds nothing but texts, one pointer after another: it can be
// walked as an array of them, every field counted, new ones included.
const size_t kTexts = sizeof(TTexts) / sizeof(const char*);
static_assert(sizeof(TTexts) % sizeof(const char*) == 0, "TTexts holds texts only");

const char* TextAt(const TTexts& texts, size_t i) { return reinterpret_cast<const char* const*>(&texts)[i]; }

// The conversions of a printf format, in their order, each
// as written from its '%' to its conversion letter ("%%" is none).
std::vector<std::string> Conversions(const char* format) {
  std::vector<std::string> found;
  for (const char* p = format; *p; ++p) {
    if (*p != '%') continue;
    const char* start = p++;
    if (*p == '%') continue;
    while (*p && std::string("-+ #0123456789.*hlLqjzt").find(*p) != std::string::npos) ++p;
    if (!*p) {
      found.push_back(std::string(start) + " (unfinished)");
      break;
    }
    found.emplace_back(start, p + 1);
  }
  return found;
}

TEST(Conversions, AreFoundInTheirOrderWithFlagsWidthAndPrecision) {
  EXPECT_EQ(Conversions("plain"), std::vector<std::string>{});
  EXPECT_EQ(Conversions("%d / %.10g = %s%%, %-5lu"),
            (std::vector<std::string>{"%d", "%.10g", "%s", "%-5lu"}));
  EXPECT_EQ(Conversions("100%"), std::vector<std::string>{"% (unfinished)"});
}

TEST(Texts, BothLanguagesFillEveryTextAndTakeTheSameArguments) {
  const TTexts& russian = TextsFor(TEXTS_RUSSIAN);
  const TTexts& english = TextsFor(TEXTS_ENGLISH);
  ASSERT_GT(kTexts, 100u);
  for (size_t i = 0; i < kTexts; ++i) {
    const char* ru = TextAt(russian, i);
    const char* en = TextAt(english, i);
    ASSERT_NE(ru, nullptr) << "Russian text " << i << " is missing";
    ASSERT_NE(en, nullptr) << "English text " << i << " is missing";
    EXPECT_EQ(Conversions(ru), Conversions(en)) << "text " << i << ", in English: " << en;
  }
}

}  // namespace
