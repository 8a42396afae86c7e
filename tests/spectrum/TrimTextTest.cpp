/*
 * Trims a fresh copy of each text in place under the given options and compares what is left up to
 * the NUL.
 */
#include "spectrum/TrimText.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(TrimText, StartAndEndAreTreatedAsEachOptionSays) {
  // Without lineBreaks a leading \r still goes but \n stops the trimming: "\r\n name" leaves "\n
  // name", and the \r before a final \n stays.
  struct Case {
    const char* text;
    bool lineBreaks;
    bool inner;
    const char* trimmed;
  } cases[] = {
      {" \t\rname \t", false, false, "name"},
      {"\nname\r\n", false, false, "\nname\r\n"},
      {"\nname\r\n", true, false, "name"},
      {"\r\n name", false, false, "\n name"},
      {"a b\tc", false, false, "a b\tc"},
      {"a b\tc", true, true, "abc"},
      {" a \r\n b ", false, true, "a\r\nb"},
      {" a \r\n b ", true, true, "ab"},
      {" \t ", false, false, ""},
      {"", true, true, ""},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    TrimText(text.data(), c.lineBreaks, c.inner);
    EXPECT_STREQ(text.c_str(), c.trimmed) << '"' << c.text << "\" " << c.lineBreaks << c.inner;
  }
  TrimText(nullptr, true, true);  // nothing to do, and no crash
}

}  // namespace
