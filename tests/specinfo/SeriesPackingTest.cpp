// The report's packed series: base64 against the standard's own examples,
// the deflated bytes against zlib's inflate, and the byte planes against
// values worked by hand and the precision each width keeps.
#include "specinfo/SeriesPacking.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>

namespace {

// RFC 4648, section 10.
TEST(SeriesPacking, Base64OfTheStandardsExamples) {
  const char* const cases[][2] = {{"", ""},
                                  {"f", "Zg=="},
                                  {"fo", "Zm8="},
                                  {"foo", "Zm9v"},
                                  {"foob", "Zm9vYg=="},
                                  {"fooba", "Zm9vYmE="},
                                  {"foobar", "Zm9vYmFy"}};
  for (const auto& c : cases) EXPECT_EQ(Base64(c[0]), c[1]) << c[0];
  // All 64 digits and a byte above 127.
  EXPECT_EQ(Base64(std::string("\x00\x10\x83\x10\x51\x87\x20\x92\x8b\x30\xd3\x8f\x41\x14\x93\x51\x55\x97"
                               "\x61\x96\x9b\x71\xd7\x9f\x82\x18\xa3\x92\x59\xa7\xa2\x9a\xab\xb2\xdb\xaf"
                               "\xc3\x1c\xb3\xd3\x5d\xb7\xe3\x9e\xbb\xf3\xdf\xbf",
                               48)),
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
}

TEST(SeriesPacking, DeflatedBytesInflateToTheSame) {
  std::string bytes;
  for (int i = 0; i < 100000; ++i) bytes += static_cast<char>((i * 7919) % 251);
  const std::string packed = Deflated(bytes);
  ASSERT_FALSE(packed.empty());
  EXPECT_LT(packed.size(), bytes.size());
  std::string back(bytes.size(), '\0');
  uLongf size = static_cast<uLongf>(back.size());
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(&back[0]), &size,
                       reinterpret_cast<const Bytef*>(packed.data()), static_cast<uLong>(packed.size())),
            Z_OK);
  EXPECT_EQ(size, bytes.size());
  EXPECT_EQ(back, bytes);
}

// 1.0f is 3F800000; 1 + 2^-8 is 3F808000, half way between the two values
// that two bytes keep, and rounds up to 3F81.
TEST(SeriesPacking, PlanesWorkedByHand) {
  std::string blob;
  AppendPlanes(blob, {1.0f, 1.00390625f, -2.0f}, 2);
  EXPECT_EQ(blob, std::string("\x3F\x3F\xC0\x80\x81\x00", 6));
  blob.clear();
  AppendPlanes(blob, {1.0f}, 4);
  EXPECT_EQ(blob, std::string("\x3F\x80\x00\x00", 4));
}

// The values back from their planes, as the page's script reads them.
std::vector<float> Unpacked(const std::string& blob, size_t count, int bytes) {
  std::vector<float> values(count);
  for (size_t i = 0; i < count; ++i) {
    uint32_t bits = 0;
    for (int plane = 0; plane < bytes; ++plane)
      bits |= static_cast<uint32_t>(static_cast<unsigned char>(blob[plane * count + i])) << (24 - 8 * plane);
    memcpy(&values[i], &bits, sizeof bits);
  }
  return values;
}

struct WidthCase {
  const char* name;
  int bytes;
  double relative;  // the largest error, relative to the value: half the last bit kept
};

void PrintTo(const WidthCase& c, std::ostream* os) { *os << c.name; }

class PlaneWidths : public ::testing::TestWithParam<WidthCase> {};

TEST_P(PlaneWidths, KeepTheirPrecisionAndNoMore) {
  const WidthCase& c = GetParam();
  std::vector<float> values;
  for (int i = 0; i < 5000; ++i)
    values.push_back(
        static_cast<float>((i % 2 ? -1.0 : 1.0) * std::exp(0.013 * i - 30.0) * (1.0 + 0.37 * (i % 7))));
  values.push_back(0.0f);
  std::string blob;
  AppendPlanes(blob, values, c.bytes);
  ASSERT_EQ(blob.size(), values.size() * c.bytes);
  const std::vector<float> back = Unpacked(blob, values.size(), c.bytes);
  double worst = 0.0;
  for (size_t i = 0; i < values.size(); ++i) {
    if (values[i] == 0.0f) {
      EXPECT_EQ(back[i], 0.0f);
      continue;
    }
    worst = std::max(worst, std::fabs(static_cast<double>(back[i]) - values[i]) / std::fabs(values[i]));
  }
  EXPECT_LE(worst, c.relative);
  // Not more precise than the width allows, or the bytes were not dropped.
  if (c.bytes < 4) {
    EXPECT_GT(worst, c.relative / 4);
  }
}

INSTANTIATE_TEST_SUITE_P(Widths, PlaneWidths,
                         ::testing::Values(WidthCase{"Four", 4, 0.0},
                                           WidthCase{"Three", 3, std::ldexp(1.0, -16)},
                                           WidthCase{"Two", 2, std::ldexp(1.0, -8)}),
                         [](const ::testing::TestParamInfo<WidthCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
