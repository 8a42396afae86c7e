// What the browser test cannot see from outside: the report carries the
// charting library byte for byte, and no name in it can break the page.
#include "specinfo/HtmlReport.h"

#include <gtest/gtest.h>

#include "support/SpectrumFile.h"
#include "support/TempDir.h"

namespace {

TPreview SmallPreview() {
  auto back0 = MakeSpectrum(GoodHeader(), {4, 5, 6});
  auto elem = MakeSpectrum(GoodHeader(), {7, 8, 9});
  auto comp = MakeSpectrum(GoodHeader(), {0, 0, 0});
  return MakePreview(*back0, *elem, *comp, "1", nullptr, false, 0, 0);
}

TEST(HtmlReport, CarriesTheVendoredLibraryWhole) {
  const TPreview p = SmallPreview();
  const std::string paths[R_COUNT] = {"a", "b", "c"};
  const std::string page = HtmlReport(p, paths, TextsFor(TEXTS_ENGLISH), TEXTS_ENGLISH);
  const std::string library = ReadWholeFile(FONSUB_EXAMPLES "/../third_party/uplot/uPlot.iife.min.js");
  ASSERT_GT(library.size(), 10000u);
  EXPECT_NE(page.find("<script>" + library + "</script>"), std::string::npos);
  EXPECT_NE(page.find(ReadWholeFile(FONSUB_EXAMPLES "/../third_party/uplot/uPlot.min.css")),
            std::string::npos);
  // Nothing is fetched at view time: no script, style or image from elsewhere.
  EXPECT_EQ(page.find(" src="), std::string::npos);
  EXPECT_EQ(page.find("<link"), std::string::npos);
}

TEST(HtmlReport, NamesAreEscapedAndUtf8) {
  const TPreview p = SmallPreview();
  const std::string paths[R_COUNT] = {"a</script><b>&.spe", "Фон угля.spe", "c\"d.spe"};
  const std::string page = HtmlReport(p, paths, TextsFor(TEXTS_RUSSIAN), TEXTS_RUSSIAN);
  EXPECT_NE(page.find("a&lt;/script&gt;&lt;b&gt;&amp;.spe"), std::string::npos);
  EXPECT_EQ(page.find("<b>&"), std::string::npos);
  EXPECT_NE(page.find("\xD0\xA4\xD0\xBE\xD0\xBD \xD1\x83\xD0\xB3\xD0\xBB\xD1\x8F.spe"),
            std::string::npos);  // Фон угля
  EXPECT_NE(page.find("c&quot;d.spe"), std::string::npos);
  EXPECT_NE(page.find("<html lang=\"ru\">"), std::string::npos);
  EXPECT_EQ(page.find("@TABLE@"), std::string::npos);
}

}  // namespace
