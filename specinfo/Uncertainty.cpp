/*
 * Works out which old channels feed a new channel and sums contents or variances through that map.
 * A map keeps its shares in one flat list, and first[j] to first[j + 1] bounds those of new
 * channel j. AlignmentMap chooses between the identity and the re-binning map; the Mapped
 * functions then read one new channel, while RegionWeights folds a range of them into one weight
 * per old channel for the Weighted functions. A map or weight list has to be used with the
 * spectrum it was made from, since its indices are that spectrum's channels.
 */
#include "specinfo/Uncertainty.h"

#include "energy/Rebin.h"
#include "spectrum/ChannelValues.h"

TChannelMap RebinningMap(const TSpectrum& input, const TSpectrumHeader& target) {
  // The records form is turned away here as well, so such a spectrum gets the identity map without
  // a re-binning being tried.
  if (!Rebinnable(input) || (input.header.flags & HF_RECORDS)) return IdentityMap(input);
  // The re-binning changes the spectrum it is given, so it runs on a copy and only the map is
  // kept.
  TSpectrum copy(input);
  TSpectrum work;
  TChannelMap map;
  // A map from a re-binning that ended in another way than RB_DONE is dropped, and a fresh
  // identity map takes its place.
  if (RebinSpectrum(&copy, target, 0, &work, &map) != RB_DONE) return IdentityMap(input);
  return map;
}

TChannelMap IdentityMap(const TSpectrum& input) {
  TChannelMap map;
  // The leading 0 gives first one entry more than there are new channels, so that first[j + 1]
  // exists for the last channel too.
  map.first.push_back(0);
  map.oldChannels = TChannelValues(input).count;
  // A negative channel count is taken as 0, which leaves first with its single leading 0 and no
  // shares.
  const int32_t n = input.header.nChannels > 0 ? input.header.nChannels : 0;
  for (int32_t i = 0; i < n; ++i) {
    // Channels without contents take no share.
    if (i < map.oldChannels) map.shares.push_back({i, 1.0f});
    // Pushed for channels without a share too, which gives them an empty range. With 3 channels of
    // which 2 have contents, first becomes 0, 1, 2, 2, and channel 2 sums to 0.
    map.first.push_back(static_cast<int32_t>(map.shares.size()));
  }
  return map;
}

TChannelMap AlignmentMap(const TSpectrum& input, const TSpectrumHeader& target) {
  return input.SameCalibration(target, true) ? IdentityMap(input) : RebinningMap(input, target);
}

// There is no range check: j must be at least 0 and j + 1 a valid index into map.first. An empty
// range gives 0.
double MappedValue(const TChannelMap& map, const TSpectrum& old, int32_t j) {
  double sum = 0.0;
  for (int32_t s = map.first[j]; s < map.first[j + 1]; ++s)
    sum += static_cast<double>(map.shares[s].fraction) * old.GetValue(map.shares[s].channel);
  return sum;
}

namespace {

// sum(fraction^2 * variance(old)) for new channel j.
double MappedVarianceOf(double (*variance)(float), const TChannelMap& map, const TSpectrum& old, int32_t j) {
  double sum = 0.0;
  for (int32_t s = map.first[j]; s < map.first[j + 1]; ++s) {
    const double f = map.shares[s].fraction;
    // The fraction is squared because scaling a count by f scales its variance by f * f. Fractions
    // 0.25 and 0.75 of contents 100 and 40 give a value of 55 but a variance of 0.0625 * 100 +
    // 0.5625 * 40 = 28.75.
    sum += f * f * variance(old.GetValue(map.shares[s].channel));
  }
  return sum;
}

}  // namespace

double MappedVariance(const TChannelMap& map, const TSpectrum& old, int32_t j) {
  return MappedVarianceOf(CountVariance, map, old, j);
}

double MappedSingleChannelVariance(const TChannelMap& map, const TSpectrum& old, int32_t j) {
  return MappedVarianceOf(SingleChannelVariance, map, old, j);
}

// Fractions are added up before anything is squared. An old channel split 0.25 and 0.75 between
// two new channels of the range gets weight 1 and adds its full variance; summing the variances of
// the two new channels would count only 0.625 of it.
std::vector<double> RegionWeights(const TChannelMap& map, int32_t from, int32_t to) {
  std::vector<double> weights(static_cast<size_t>(map.oldChannels), 0.0);
  // The range is cut to the channels that exist. If nothing is left of it, the weights stay 0, and
  // so do the value and variance taken from them.
  if (from < 0) from = 0;
  if (to > map.NewChannels()) to = map.NewChannels();
  for (int32_t j = from; j < to; ++j)
    for (int32_t s = map.first[j]; s < map.first[j + 1]; ++s)
      weights[map.shares[s].channel] += map.shares[s].fraction;
  return weights;
}

// The length of the weight list sets how many old channels are read, so the list must come from a
// map of this same spectrum.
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
