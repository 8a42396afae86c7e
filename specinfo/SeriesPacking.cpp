/*
 * Packs float series into compact text in three steps that callers chain: AppendPlanes collects
 * bytes in a blob, Deflated compresses it, Base64 makes it printable. AppendPlanes adds no lengths
 * or separators, so a reader must know each series' size, byte count and order.
 */
#include "specinfo/SeriesPacking.h"

#include <zlib.h>

#include <cstdint>
#include <cstring>

namespace {

const char kBase64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

uint32_t BitsOf(float value) {
  uint32_t bits;
  memcpy(&bits, &value, sizeof bits);
  return bits;
}

}  // namespace

// With `bytes` 2, 0x3F7FFFFF plus 0x8000 is 0x3F807FFF, whose kept bytes 3F 80 read back as 1.0.
void AppendPlanes(std::string& blob, const std::vector<float>& values, int bytes) {
  const int dropped = 4 - bytes;
  std::vector<uint32_t> kept(values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    uint32_t bits = BitsOf(values[i]);
    // Round to nearest: half of the dropped part's unit, carried into the
    // kept bytes (into the exponent when the mantissa overflows, as it
    // should). Infinities and NaN stay as they are.
    const bool finite = (bits & 0x7F800000u) != 0x7F800000u;
    // The test for dropped > 0 also prevents a shift by -1 when all four bytes are kept.
    if (dropped > 0 && finite) bits += 1u << (8 * dropped - 1);
    kept[i] = bits;
  }
  for (int plane = 0; plane < bytes; ++plane) {
    const int shift = 24 - 8 * plane;
    for (uint32_t bits : kept) blob += static_cast<char>((bits >> shift) & 0xFFu);
  }
}

std::string Deflated(const std::string& bytes) {
  // `size` is the capacity going in and the compressed length coming out.
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                static_cast<uLong>(bytes.size()), Z_BEST_COMPRESSION) != Z_OK)
    return "";
  out.resize(size);
  return out;
}

std::string Base64(const std::string& bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t left = bytes.size() - i;
    // Through unsigned char first, since a negative char would smear sign bits over the group. A
    // lone byte 4D gives "TQ==".
    uint32_t group = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
    if (left > 1) group |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    if (left > 2) group |= static_cast<unsigned char>(bytes[i + 2]);
    out += kBase64Digits[(group >> 18) & 63];
    out += kBase64Digits[(group >> 12) & 63];
    out += left > 1 ? kBase64Digits[(group >> 6) & 63] : '=';
    out += left > 2 ? kBase64Digits[group & 63] : '=';
  }
  return out;
}
