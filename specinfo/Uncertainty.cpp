#include "specinfo/Uncertainty.h"

#include "energy/Conversion.h"
#include "energy/Integrate.h"
#include "spectrum/ChannelValues.h"
#include "spectrum/Float32.h"

namespace {

void AddShare(TChannelMap& map, int32_t channel, float fraction) {
  // Channels outside the old spectrum contribute nothing.
  if (channel < 0 || channel >= map.oldChannels) return;
  map.shares.push_back({channel, fraction});
}

// The shares of the range between positions `from` and `to`, in the terms
// in which the re-binning integrates it.
void AddRange(TChannelMap& map, float from, int32_t iFrom, float to, int32_t iTo) {
  if (!(to > 0.0f) || !(from < to)) return;
  if (iFrom == iTo) {
    AddShare(map, iFrom - 1, to - from);
    return;
  }
  AddShare(map, iFrom - 1, static_cast<float>(iFrom) - from);
  for (int32_t i = iFrom; i <= iTo - 2; ++i) AddShare(map, i, 1.0f);
  AddShare(map, iTo - 1, (to + 1.0f) - static_cast<float>(iTo));
}

}  // namespace

double TChannelMap::Coverage(int32_t j) const {
  double sum = 0.0;
  for (int32_t s = first[j]; s < first[j + 1]; ++s) sum += shares[s].fraction;
  return sum;
}

TChannelMap RebinningMap(const TSpectrum& input, const TSpectrumHeader& target) {
  TChannelMap map;
  map.first.push_back(0);
  const TChannelValues values(input);
  map.oldChannels = values.count;
  // The re-binning refuses a spectrum that is not valid or has no channels,
  // and leaves the channels of the records form as they are.
  if (!input.IsValid() || input.header.nChannels == 0 || (input.header.flags & HF_RECORDS))
    return IdentityMap(input);
  const TConversion newScale(target);
  const TConversion oldScale(input.header);
  const double oldEnd = static_cast<double>(input.header.nChannels);
  const double limit = IndexLimit(values.nChannels);
  float from = ToFloat32(oldScale.ToChannel(newScale.ToEnergy(0.0, 0), 0));
  int32_t iFrom = IndexAbove(from, limit);
  for (int32_t k = 1;; ++k) {
    if (map.NewChannels() == MAX_CHANNELS) {
      map.capped = true;
      break;
    }
    const double next = oldScale.ToChannel(newScale.ToEnergy(k, 0), 0);
    const float to = ToFloat32(next);
    const int32_t iTo = IndexAbove(to, limit);
    AddRange(map, from, iFrom, to, iTo);
    map.first.push_back(static_cast<int32_t>(map.shares.size()));
    from = to;
    iFrom = iTo;
    if (!(oldEnd > next)) break;
  }
  return map;
}

TChannelMap IdentityMap(const TSpectrum& input) {
  TChannelMap map;
  map.first.push_back(0);
  const TChannelValues values(input);
  map.oldChannels = values.count;
  const int32_t n = input.header.nChannels > 0 ? input.header.nChannels : 0;
  for (int32_t i = 0; i < n; ++i) {
    AddShare(map, i, 1.0f);
    map.first.push_back(static_cast<int32_t>(map.shares.size()));
  }
  return map;
}

TChannelMap AlignmentMap(const TSpectrum& input, const TSpectrumHeader& target) {
  return input.SameCalibration(target, true) ? IdentityMap(input) : RebinningMap(input, target);
}

double MappedValue(const TChannelMap& map, const TSpectrum& old, int32_t j) {
  double sum = 0.0;
  for (int32_t s = map.first[j]; s < map.first[j + 1]; ++s)
    sum += static_cast<double>(map.shares[s].fraction) * old.GetValue(map.shares[s].channel);
  return sum;
}

double MappedVariance(const TChannelMap& map, const TSpectrum& old, int32_t j) {
  double sum = 0.0;
  for (int32_t s = map.first[j]; s < map.first[j + 1]; ++s) {
    const double f = map.shares[s].fraction;
    sum += f * f * CountVariance(old.GetValue(map.shares[s].channel));
  }
  return sum;
}

double MappedSingleChannelVariance(const TChannelMap& map, const TSpectrum& old, int32_t j) {
  double sum = 0.0;
  for (int32_t s = map.first[j]; s < map.first[j + 1]; ++s) {
    const double f = map.shares[s].fraction;
    sum += f * f * SingleChannelVariance(old.GetValue(map.shares[s].channel));
  }
  return sum;
}

std::vector<double> RegionWeights(const TChannelMap& map, int32_t from, int32_t to) {
  std::vector<double> weights(static_cast<size_t>(map.oldChannels), 0.0);
  if (from < 0) from = 0;
  if (to > map.NewChannels()) to = map.NewChannels();
  for (int32_t j = from; j < to; ++j)
    for (int32_t s = map.first[j]; s < map.first[j + 1]; ++s)
      weights[map.shares[s].channel] += map.shares[s].fraction;
  return weights;
}

double WeightedValue(const std::vector<double>& weights, const TSpectrum& old) {
  double sum = 0.0;
  for (size_t i = 0; i < weights.size(); ++i) sum += weights[i] * old.GetValue(static_cast<int32_t>(i));
  return sum;
}

double WeightedVariance(const std::vector<double>& weights, const TSpectrum& old) {
  double sum = 0.0;
  for (size_t i = 0; i < weights.size(); ++i)
    sum += weights[i] * weights[i] * CountVariance(old.GetValue(static_cast<int32_t>(i)));
  return sum;
}
