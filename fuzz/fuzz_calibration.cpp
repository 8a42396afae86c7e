// The energy calibration and the re-binning, driven by a pair of arbitrary
// calibrations (see CalibrationInput.h): both conversions with every option
// on both headers, the comparison both ways, Integrate, and TEnorm::Normalize
// of a small spectrum onto the target. Every loop must end (run with
// -timeout=10).
//
// Rules checked besides no crash, leak, hang or undefined behaviour:
// CAL_CLAMP keeps a position within the channels; without a correction,
// CAL_SKIP_BASE leaves both conversions the identity; the comparison is
// symmetric, reflexive where every compared value is finite, and a match with
// the base calibration is a match without it; Integrate of an empty range
// is 0; Normalize re-bins a spectrum with channels into 1 to 65535 channels,
// takes over exactly the target's calibration and changes no other header
// field but the channel count and the mark, refuses a spectrum without
// channels, or one whose storage it cannot get, with one box and no change,
// and keeps no work copy.
//
// The re-binning gets storage for at most kMaxResultChannels channels. A
// target whose channels are far narrower than the spectrum's, or whose
// energy never reaches the spectrum's end, makes up to 65535 channels, and
// the storage grows 100 channels at a time: under AddressSanitizer, whose
// realloc moves the block every time, that is some 170 MB copied for one
// input, and the fuzzer ran 7 to 20 inputs a second. Such a target now
// meets a refusal, as when memory runs out, which the re-binning must
// answer with its box and the spectrum exactly as it was; the end at 65535
// channels is the unit tests' to check.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "CalibrationInput.h"
#include "FuzzFiles.h"
#include "StorageCeiling.h"
#include "energy/Calibration.h"
#include "energy/Enorm.h"
#include "platform/unix/TestHooks.h"
#include "spectrum/ChannelData.h"
#include "spectrum/Spectrum.h"

namespace {

const size_t kMaxResultChannels = 1024;

// A valid plain-form spectrum in memory with `header` and `values`.
std::unique_ptr<TSpectrum> MakeSpectrum(TSpectrumHeader header, const std::vector<float>& values) {
  auto spectrum = std::make_unique<TSpectrum>(nullptr);
  header.nChannels = static_cast<int32_t>(values.size());
  spectrum->header = header;
  if (!spectrum->AllocateStorage()) fuzz::Fail("no storage for %zu channels", values.size());
  for (size_t i = 0; i < values.size(); ++i) spectrum->cells[i].value = values[i];
  spectrum->status = ST_OK;
  return spectrum;
}

bool Same(double a, double b) { return memcmp(&a, &b, sizeof a) == 0; }

void CheckConversions(const TSpectrum& s, const double (&points)[4]) {
  const int32_t n = s.header.nChannels;
  for (int options = 0; options < 4; ++options) {
    for (double p : points) {
      const double e = s.ChannelToEnergy(p, options);
      const double x = s.EnergyToChannel(p, options);
      const double back = s.EnergyToChannel(e, options);
      if (options & CAL_CLAMP) {
        for (double v : {x, back}) {
          if (std::isnan(v)) continue;
          if (n == 0 ? v != -1.0 : (v < 0.0 || v > n - 1.0)) fuzz::Fail("a clamped position %g outside", v);
        }
      }
      if ((options & CAL_SKIP_BASE) && s.header.corrTerms == 0) {
        if (!Same(e, p)) fuzz::Fail("CAL_SKIP_BASE without a correction changed a position");
        if (!(options & CAL_CLAMP) && !Same(x, p))
          fuzz::Fail("CAL_SKIP_BASE without a correction changed an energy");
      }
    }
  }
}

// Whether a value that SameCalibration compares is not finite: a NaN
// differs from everything, and two equal infinities differ by NaN.
bool ComparesNonFinite(const TSpectrumHeader& h) {
  const int n = h.corrTerms < 4 ? h.corrTerms : 4;
  float values[10];
  memcpy(values, reinterpret_cast<const char*>(&h) + offsetof(TSpectrumHeader, corrLo), sizeof values);
  for (int i = 0; i < 6 + n; ++i)
    if (!std::isfinite(values[i])) return true;
  return !std::isfinite(h.calA1) || !std::isfinite(h.calA0) || !std::isfinite(h.calA2);
}

void CheckComparison(const TSpectrum& a, const TSpectrum& b) {
  for (bool base : {false, true}) {
    const bool ab = a.SameCalibration(b.header, base);
    if (ab != b.SameCalibration(a.header, base)) fuzz::Fail("the comparison is not symmetric");
    if (base && ab && !a.SameCalibration(b.header, false)) fuzz::Fail("same with the base but not without");
  }
  for (const TSpectrum* s : {&a, &b})
    if (!ComparesNonFinite(s->header) && !s->SameCalibration(s->header, true))
      fuzz::Fail("not the same as itself");
}

void CheckIntegrate(const TSpectrum& s, const double (&points)[4]) {
  for (bool inEnergy : {false, true}) {
    for (double p : points) {
      const float f = static_cast<float>(std::isfinite(p) ? std::fmax(-1e30, std::fmin(1e30, p)) : p);
      if (s.Integrate(f, f, inEnergy) != 0.0f) fuzz::Fail("an empty range holds something");
      volatile float sink = s.Integrate(f, static_cast<float>(std::fabs(points[3])), inEnergy);
      (void)sink;
    }
  }
}

// Header bytes that the re-binning changes: the calibration block, calA1,
// calA0, calA2, nChannels and markChannel.
bool RebinnedField(size_t at) {
  auto in = [at](size_t offset, size_t width) { return at >= offset && at < offset + width; };
  return in(CAL_BLOCK_OFFSET, CAL_BLOCK_SIZE + 8) || in(offsetof(TSpectrumHeader, calA2), 4) ||
         in(offsetof(TSpectrumHeader, nChannels), 4) || in(offsetof(TSpectrumHeader, markChannel), 4);
}

// The channels' values, bit for bit.
std::vector<uint32_t> ValueBits(const TSpectrum& s) {
  std::vector<uint32_t> bits(static_cast<size_t>(s.header.nChannels));
  for (size_t i = 0; i < bits.size(); ++i) memcpy(&bits[i], &s.cells[i].value, sizeof bits[i]);
  return bits;
}

void CheckNormalize(TSpectrum* s, const TSpectrumHeader& target, uint32_t options) {
  const TSpectrumHeader before = s->header;
  const std::vector<uint32_t> valuesBefore = ValueBits(*s);
  TEnorm norm(nullptr, options);
  fuzz::SetStorageCeiling(kMaxResultChannels * sizeof(TChannelCell));
  const int result = norm.Normalize(s, target);
  const bool refused = fuzz::StorageCeilingRefused();
  fuzz::SetStorageCeiling(0);
  const size_t boxes = platform_hooks::TakeBoxes().size();
  if (norm.work) fuzz::Fail("a work copy was kept");
  if (before.nChannels == 0 || refused) {
    if (result != 0 || boxes != 1 || memcmp(&before, &s->header, sizeof before) != 0 ||
        ValueBits(*s) != valuesBefore)
      fuzz::Fail("a spectrum %s was not refused with one box and no change",
                 refused ? "without storage for its result" : "without channels");
    return;
  }
  if (result != 1 || boxes != 0) fuzz::Fail("a spectrum with channels was refused");
  const TSpectrumHeader& after = s->header;
  if (after.nChannels < 1 || after.nChannels > MAX_CHANNELS) fuzz::Fail("%d channels", +after.nChannels);
  const char* raw = reinterpret_cast<const char*>(&after);
  if (memcmp(raw + CAL_BLOCK_OFFSET, reinterpret_cast<const char*>(&target) + CAL_BLOCK_OFFSET,
             CAL_BLOCK_SIZE) != 0)
    fuzz::Fail("the calibration block is not the target's");
  const bool identity = options & NF_IDENTITY_CAL;
  const float a1 = identity ? 1.0f : target.calA1, a0 = identity ? 0.0f : target.calA0,
              a2 = identity ? 0.0f : target.calA2;
  const float got[3] = {after.calA1, after.calA0, after.calA2}, want[3] = {a1, a0, a2};
  if (memcmp(got, want, sizeof got) != 0) fuzz::Fail("the base calibration is not the target's");
  for (size_t at = 0; at < sizeof before; ++at)
    if (!RebinnedField(at) && raw[at] != reinterpret_cast<const char*>(&before)[at])
      fuzz::Fail("header byte %zu changed", at);
  if (!(before.markChannel > 0.0f) && memcmp(&before.markChannel, &after.markChannel, 4) != 0)
    fuzz::Fail("a mark that is not positive changed");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform_hooks::RecordBoxes(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const CalibrationInput input =
      DecodeCalibrationInput(std::string(reinterpret_cast<const char*>(data), size));
  auto spectrum = MakeSpectrum(input.spectrum, input.values);
  auto target = MakeSpectrum(input.target, {});

  CheckConversions(*spectrum, input.points);
  CheckConversions(*target, input.points);
  CheckComparison(*spectrum, *target);
  CheckIntegrate(*spectrum, input.points);

  // The result re-binned once more: its storage has the same ceiling.
  CheckNormalize(spectrum.get(), input.target, input.options);
  CheckNormalize(spectrum.get(), input.target, input.options);
  CheckIntegrate(*spectrum, input.points);
  return 0;
}
