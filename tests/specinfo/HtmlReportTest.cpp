// What the browser test cannot see from outside: the report carries the
// charting library byte for byte, and no name in it can break the page.
#include "specinfo/HtmlReport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>

#include "specinfo/Lines.h"

#include "support/SpectrumFile.h"
#include "support/TempDir.h"

namespace {

TPreview SmallPreview() {
  auto back0 = MakeSpectrum(GoodHeader(), {4, 5, 6});
  auto elem = MakeSpectrum(GoodHeader(), {7, 8, 9});
  auto comp = MakeSpectrum(GoodHeader(), {0, 0, 0});
  return MakePreview(*back0, *elem, *comp, "1", nullptr);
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

// What the page's script reads back from the packed series block: base64,
// zlib, then byte planes, here undone by hand and by zlib's inflate.
std::string FromBase64(const std::string& text) {
  const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  uint32_t group = 0;
  int bits = 0;
  for (char c : text) {
    const size_t digit = digits.find(c);
    if (digit == std::string::npos) continue;  // padding
    group = (group << 6) | static_cast<uint32_t>(digit);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((group >> bits) & 0xFF);
    }
  }
  return out;
}

TEST(HtmlReport, SeriesBlockHoldsTheBoundariesAndTheResultExactly) {
  const TPreview p = SmallPreview();
  const std::string paths[R_COUNT] = {"a", "b", "c"};
  const std::string page = HtmlReport(p, paths, TextsFor(TEXTS_ENGLISH), TEXTS_ENGLISH);
  // The layout names the boundaries first, one more than channels, then the result.
  EXPECT_NE(page.find("\"series\":[{\"name\":\"x\",\"count\":4,\"bytes\":4},"
                      "{\"name\":\"result\",\"count\":3,\"bytes\":4},"),
            std::string::npos);
  const std::string open = "<script type=\"text/plain\" id=\"series\">";
  const size_t start = page.find(open);
  ASSERT_NE(start, std::string::npos);
  const size_t end = page.find("</script>", start);
  const std::string packed = FromBase64(page.substr(start + open.size(), end - start - open.size()));
  std::string bytes(4096, '\0');
  uLongf size = static_cast<uLongf>(bytes.size());
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(&bytes[0]), &size,
                       reinterpret_cast<const Bytef*>(packed.data()), static_cast<uLong>(packed.size())),
            Z_OK);
  auto value = [&](size_t offset, size_t count, size_t i) {
    uint32_t bits = 0;
    for (size_t plane = 0; plane < 4; ++plane)
      bits |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[offset + plane * count + i]))
              << (24 - 8 * plane);
    float f;
    memcpy(&f, &bits, sizeof f);
    return f;
  };
  // GoodHeader: 1 keV per channel from 0; r = 1 and equal times: the result
  // is BackAdsElem's 7, 8, 9.
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(value(0, 4, i), static_cast<float>(i)) << i;
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(value(16, 3, i), 7.0f + static_cast<float>(i)) << i;
}

TEST(HtmlReport, EmptyRegionAndLinesTableSayWhatTheTextSays) {
  TPreview p = SmallPreview();
  AddRegion(p, 1.2, 1.3);
  AddLines(p, {{"Mid", 1.5}}, 0.0);
  const std::string paths[R_COUNT] = {"a", "b", "c"};
  const std::string page = HtmlReport(p, paths, TextsFor(TEXTS_ENGLISH), TEXTS_ENGLISH);
  EXPECT_NE(page.find("<td class=\"num\" data-key=\"region-0\">no channel</td>"), std::string::npos);
  // The window takes all 3 channels: 7 + 8 + 9 = 24 counts, variance 24
  // (sigma 4.899), against 0 now: 24.0 ± 4.9, a change of 24 / 4.899.
  EXPECT_NE(page.find("<tr data-low=\"0\" data-high=\"3\"><td>Mid</td><td class=\"num\">1.5</td>"
                      "<td class=\"num\">0 .. 3</td><td class=\"num\">0..2</td>"
                      "<td class=\"num\">24.0 \xC2\xB1 4.9</td><td class=\"num\">0.0</td>"
                      "<td class=\"num\">+4.9</td></tr>"),
            std::string::npos);
}

}  // namespace
