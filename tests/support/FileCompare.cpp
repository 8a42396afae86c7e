/*
 * Turns a byte mismatch between two strings into a sentence that names the place. FirstDifference
 * scans to the first unequal byte, then looks that offset up in kFields or, past the header, works
 * out a channel number. Value formats the same stretch of both strings, so the two sides can be
 * read against each other. SameFileBytes wraps the sentence for gtest and takes an empty one as
 * equality.
 */
#include "support/FileCompare.h"

#include <cstddef>
#include <cstring>
#include <sstream>

#include "spectrum/ChannelData.h"
#include "spectrum/SpectrumHeader.h"

namespace {

struct Field {
  const char* name;
  size_t offset, size;
  char kind;  // 'i' signed integer, 'u' unsigned, 'f' f32, 'd' f64, 't' text, 'b' bytes
};

// Offset and size come from TSpectrumHeader itself, so a row stays right when the layout moves;
// only the kind letter is kept by hand.
#define FIELD(name, kind) \
  { #name, offsetof(TSpectrumHeader, name), sizeof(TSpectrumHeader::name), kind }
const Field kFields[] = {
    FIELD(flags, 'u'),       FIELD(nChannels, 'i'),   FIELD(text1, 't'),       FIELD(text2, 't'),
    FIELD(acqTime, 'd'),     FIELD(axisExp, 'i'),     FIELD(axisMode, 'u'),    FIELD(corrTerms, 'u'),
    FIELD(corrLo, 'f'),      FIELD(corrHi, 'f'),      FIELD(corrLoSlope, 'f'), FIELD(corrLoBase, 'f'),
    FIELD(corrHiSlope, 'f'), FIELD(corrHiBase, 'f'),  FIELD(corrPoly, 'b'),    FIELD(calA1, 'f'),
    FIELD(calA0, 'f'),       FIELD(markChannel, 'f'), FIELD(param1, 'f'),      FIELD(calA2, 'f'),
    FIELD(signature, 'u'),   FIELD(calTag, 'u'),
};
#undef FIELD

// The value of `size` bytes at `at` of `bytes`, as `kind` reads it, or
// "(none)" past the end.
std::string Value(const std::string& bytes, size_t at, size_t size, char kind) {
  // A file cut short inside a field gives "(none)" on its side while the other side still shows a
  // value.
  if (at + size > bytes.size()) return "(none)";
  const char* p = bytes.data() + at;
  std::ostringstream out;
  // 17 significant digits tell any two different doubles apart, so unequal values do not print
  // alike through rounding.
  out.precision(17);
  if (kind == 'f' && size == 4) {
    float v;
    memcpy(&v, p, 4);
    out << v;
  } else if (kind == 'd' && size == 8) {
    double v;
    memcpy(&v, p, 8);
    out << v;
  } else if ((kind == 'i' || kind == 'u') && size <= 4) {
    // Zeroed first because a two-byte field fills only the low half on a little-endian machine: FF
    // FF reads as 65535, and the int16_t cast below makes it -1.
    uint32_t v = 0;
    memcpy(&v, p, size);
    if (kind == 'i' && size == 4)
      out << static_cast<int32_t>(v);
    else if (kind == 'i' && size == 2)
      out << static_cast<int16_t>(v);
    else
      out << v;
  } else {
    // Text and byte fields show at most their first 16 bytes. The mask undoes sign extension, so a
    // char of E9 prints as e9 and not ffffffe9.
    out << std::hex;
    for (size_t i = 0; i < size && i < 16; ++i) out << (i ? " " : "") << (static_cast<unsigned>(p[i]) & 0xFF);
  }
  return out.str();
}

}  // namespace

std::string FirstDifference(const std::string& expected, const std::string& actual) {
  if (expected == actual) return "";
  // When one string is a prefix of the other, the scan stops at the shorter length.
  size_t at = 0;
  while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
  std::ostringstream out;
  out << "sizes " << expected.size() << " and " << actual.size() << "; first difference at byte " << at;
  if (at < HEADER_SIZE) {
    for (const Field& f : kFields) {
      if (at >= f.offset && at < f.offset + f.size) {
        return out.str() + ", header field " + f.name + ": expected " +
               Value(expected, f.offset, f.size, f.kind) + ", got " + Value(actual, f.offset, f.size, f.kind);
      }
    }
    // Reached for a header byte that no row of kFields covers.
    return out.str() + " of the header: expected " + Value(expected, at, 1, 'b') + ", got " +
           Value(actual, at, 1, 'b');
  }
  // The division rounds down, so a difference anywhere inside a cell is reported under that cell's
  // channel, and start goes back to its first byte.
  const size_t channel = (at - HEADER_SIZE) / sizeof(TChannelCell);
  const size_t start = HEADER_SIZE + channel * sizeof(TChannelCell);
  out << ", channel " << channel << ": expected " << Value(expected, start, 4, 'f') << ", got "
      << Value(actual, start, 4, 'f');
  return out.str();
}

::testing::AssertionResult SameFileBytes(const std::string& expected, const std::string& actual) {
  const std::string difference = FirstDifference(expected, actual);
  if (difference.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << difference;
}
