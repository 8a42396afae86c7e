// The contents of a spectrum between two channel positions.
#include <cmath>

#include "spectrum/Float32.h"
#include "spectrum/Spectrum.h"

namespace {

// The index just above a position: the position + 1, limited to [0, limit]
// and truncated, so that index - 1 is the channel that holds the position.
int32_t IndexAbove(float position, double limit) {
  double shifted = static_cast<double>(position) + 1.0;
  if (shifted > limit || std::isnan(shifted)) shifted = limit;
  if (shifted < 0.0) shifted = 0.0;
  return static_cast<int32_t>(shifted);
}

}  // namespace

float TSpectrum::Integrate(float from, float to, bool inEnergy) const {
  if (inEnergy) {
    from = ToFloat32(EnergyToChannel(from, 0));
    to = ToFloat32(EnergyToChannel(to, 0));
  }
  if (!(to > 0.0f)) return 0.0f;
  if (!(from < to)) return 0.0f;
  // No channel past the spectrum's own last one is read; 64000 channels are
  // always covered, as positions beyond a spectrum's end contribute nothing.
  // Only channels that hold contents count: a spectrum that is not valid, or
  // one in the records form, has none, whatever its header claims, so that
  // such a header bounds neither the work nor the indices.
  const bool holdsContents = IsValid() && !(header.flags & HF_RECORDS);
  const double channels = holdsContents ? static_cast<double>(header.nChannels) : 0.0;
  const double limit = std::fmax(64000.0, channels + 1.0);
  const int32_t iFrom = IndexAbove(from, limit);
  const int32_t iTo = IndexAbove(to, limit);
  // Single precision throughout, in this order: the output file depends on it.
  if (iFrom == iTo) return GetValue(iFrom - 1) * (to - from);
  float sum = 0.0f;
  for (int32_t i = iFrom; i <= iTo - 2; ++i) sum = sum + GetValue(i);
  const float part = GetValue(iFrom - 1) * (static_cast<float>(iFrom) - from) + sum;
  return GetValue(iTo - 1) * ((to + 1.0f) - static_cast<float>(iTo)) + part;
}
