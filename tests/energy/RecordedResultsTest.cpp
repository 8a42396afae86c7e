// Guards against change, and explains nothing: the energy-scale code gives,
// bit for bit, the results that it gave before its inner loops were
// rewritten for speed. Each case runs one operation over many arguments on
// a made-up spectrum and folds the bits of every result into one checksum;
// the expected checksums were recorded from the build before the rewrite,
// and are not derived from anything. A change in the order or the
// precision of any step (a sum taken in double, channels added in another
// order, a widened field read differently) changes them. A failure names
// the case whose results changed (the operation, the spectrum, the
// arguments' range) with both checksums; it cannot say which result is
// right: the tests of each operation do that.
#include <gtest/gtest.h>
#include <cstring>
#include <random>
#include <string>

#include "benchmarks/SyntheticInputs.h"
#include "energy/Calibration.h"
#include "energy/Enorm.h"
#include "support/HookedTest.h"
#include "support/SpectrumFile.h"

namespace {

// FNV-1a over the bytes of each value folded in.
class Checksum {
 public:
  template <typename T>
  void Add(T value) {
    unsigned char bytes[sizeof value];
    memcpy(bytes, &value, sizeof value);
    for (unsigned char b : bytes) hash_ = (hash_ ^ b) * 0x100000001b3ull;
  }
  void AddBytes(const void* data, size_t size) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) hash_ = (hash_ ^ p[i]) * 0x100000001b3ull;
  }
  uint64_t value() const { return hash_; }

 private:
  uint64_t hash_ = 0xcbf29ce484222325ull;
};

// A uniform double in [lo, hi) from the raw bits of the generator, so that
// the arguments do not depend on a library's distributions.
double Uniform(std::mt19937& gen, double lo, double hi) {
  return lo + (hi - lo) * (static_cast<double>(gen()) / 4294967296.0);
}

// The kind of a made-up set, in the words of a failure message.
const char* KindName(TSyntheticKind kind) {
  switch (kind) {
    case TSyntheticKind::Linear: return "straight-line";
    case TSyntheticKind::Wide: return "wide straight-line";
    case TSyntheticKind::Quadratic: return "quadratic";
    case TSyntheticKind::Correction: return "corrected";
  }
  return "unknown";
}

// Passes when the checksum of the case `what` is still the recorded one;
// otherwise says which case changed, with both checksums.
::testing::AssertionResult StaysAsRecorded(const std::string& what, uint64_t expected, uint64_t got) {
  if (got == expected) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "the results of " << what << " are not the recorded ones: checksum expected " << expected
         << ", got " << got;
}

std::unique_ptr<TSpectrum> Synthetic(TSyntheticKind kind, int which, int32_t nChannels) {
  const TSpectrumHeader header = SyntheticHeader(kind, which, nChannels);
  std::vector<float> values;
  for (const TChannelCell& cell : SyntheticCells(which, nChannels, header.acqTime / 3600.0))
    values.push_back(+cell.value);  // by value: the field is packed
  return MakeSpectrum(header, values);
}

// Ranges of every width, from below position 0 to past the spectrum's end
// and past position 64000; a few of them empty or reversed.
uint64_t IntegrateChecksum(const TSpectrum& s, bool inEnergy, double lo, double hi, uint32_t seed) {
  std::mt19937 gen(seed);
  const double widths[] = {0.3, 1.0, 3.0, 40.0, 2000.0};
  Checksum sum;
  for (int i = 0; i < 20000; ++i) {
    const float from = static_cast<float>(Uniform(gen, lo, hi));
    const float to = static_cast<float>(from + Uniform(gen, -0.05, 1.0) * widths[i % 5]);
    sum.Add(s.Integrate(from, to, inEnergy));
  }
  return sum.value();
}

TEST(RecordedResults, IntegrateOverPositionsStaysAsRecorded) {
  struct Case {
    int32_t nChannels;
    double lo, hi;  // where the ranges start
    uint64_t expected;
  } cases[] = {
      {65535, -5.0, 65540.0, 13036969353849324494ull},  // over 64000 channels: up to the spectrum's own end
      {65535, 63900.0, 65540.0, 15074349126058797503ull},
      {4096, -5.0, 4200.0, 14156600806062562776ull},
      {4096, 3900.0, 4200.0, 13022417272909485025ull},  // across the last channel
  };
  for (const Case& c : cases) {
    auto s = Synthetic(TSyntheticKind::Linear, 0, c.nChannels);
    const std::string what =
        (::testing::Message() << "Integrate over positions, ranges starting from " << c.lo << " to " << c.hi
                              << " in a straight-line spectrum of " << c.nChannels << " channels")
            .GetString();
    EXPECT_TRUE(StaysAsRecorded(what, c.expected, IntegrateChecksum(*s, false, c.lo, c.hi, 7)));
  }
}

TEST(RecordedResults, IntegrateOverEnergiesStaysAsRecorded) {
  struct Case {
    TSyntheticKind kind;
    uint64_t expected;
  } cases[] = {
      {TSyntheticKind::Quadratic, 13362964133786510468ull},
      {TSyntheticKind::Correction, 17745849283937846790ull},
  };
  for (const Case& c : cases) {
    auto s = Synthetic(c.kind, 0, 16384);
    EXPECT_TRUE(
        StaysAsRecorded(std::string("Integrate over energies, ranges starting from -10 to 3100 keV in a ") +
                            KindName(c.kind) + " spectrum of 16384 channels",
                        c.expected, IntegrateChecksum(*s, true, -10.0, 3100.0, 11)));
  }
}

// Both conversions of every spectrum of every kind of set, at positions
// and energies from below the first channel to past the last; recorded.
TEST(RecordedResults, ConversionsStayAsRecorded) {
  struct Case {
    TSyntheticKind kind;
    uint64_t expected;
  } cases[] = {
      {TSyntheticKind::Linear, 14543848094168604421ull},
      {TSyntheticKind::Quadratic, 16347228104615531928ull},
      {TSyntheticKind::Correction, 1982407569167347398ull},
  };
  for (const Case& c : cases) {
    Checksum sum;
    std::mt19937 gen(3);
    for (int which = 0; which < 3; ++which) {
      TSpectrum s(nullptr);
      s.header = SyntheticHeader(c.kind, which, 16384);
      for (int i = 0; i < 5000; ++i) {
        sum.Add(s.ChannelToEnergy(Uniform(gen, -100.0, 17000.0), 0));
        sum.Add(s.EnergyToChannel(Uniform(gen, -50.0, 3300.0), 0));
        sum.Add(s.ChannelToEnergy(Uniform(gen, -100.0, 17000.0), CAL_SKIP_BASE));
        sum.Add(s.EnergyToChannel(Uniform(gen, -50.0, 3300.0), CAL_CLAMP));
      }
    }
    EXPECT_TRUE(StaysAsRecorded(std::string("ChannelToEnergy and EnergyToChannel of the three ") +
                                    KindName(c.kind) + " spectra of 16384 channels",
                                c.expected, sum.value()));
  }
}

// The whole re-binned spectrum, header and channels, of each spectrum of a
// set onto the calibration of the set's result spectrum; recorded.
TEST(RecordedResults, NormalizeStaysAsRecorded) {
  struct Case {
    TSyntheticKind kind;
    int32_t nChannels;
    uint64_t expected;
  } cases[] = {
      {TSyntheticKind::Linear, 65535, 12013983597139472113ull},
      {TSyntheticKind::Wide, 16384, 12726518709872160765ull},
      {TSyntheticKind::Quadratic, 16384, 15798851908320396253ull},
      {TSyntheticKind::Correction, 16384, 16176756579125527680ull},
  };
  platform_hooks::RecordBoxes(true);
  for (const Case& c : cases) {
    Checksum sum;
    const TSpectrumHeader target = SyntheticHeader(c.kind, 2, c.nChannels);
    for (int which = 0; which < 2; ++which) {
      auto s = Synthetic(c.kind, which, c.nChannels);
      s->header.markChannel = static_cast<float>(c.nChannels) / 3.0f;
      TEnorm norm(nullptr, 0);
      ASSERT_EQ(norm.Normalize(s.get(), target), 1);
      sum.AddBytes(&s->header, sizeof s->header);
      sum.AddBytes(s->cells, static_cast<size_t>(s->header.nChannels) * sizeof(TChannelCell));
    }
    EXPECT_TRUE(StaysAsRecorded(std::string("Normalize of the two ") + KindName(c.kind) + " spectra of " +
                                    std::to_string(c.nChannels) + " channels onto their set's result",
                                c.expected, sum.value()));
  }
  platform_hooks::ResetHooks();
}

}  // namespace
