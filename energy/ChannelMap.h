// Where the channels of a re-binned spectrum come from: per new channel the
// old channels it takes and the fraction of each, as the re-binning
// multiplies their contents. The re-binning fills it in the same walk that
// works out the new channels (RebinSpectrum).
#pragma once

#include <cstdint>
#include <vector>

// The share of one old channel in a new channel.
struct TShare {
  int32_t channel;  // old channel
  float fraction;   // as the re-binning multiplies its content
};

// Per new channel the old channels it takes and their fractions. Old
// channels without contents (outside the spectrum) take no share.
struct TChannelMap {
  std::vector<int32_t> first;  // new channel j takes shares[first[j]] up to shares[first[j + 1]]
  std::vector<TShare> shares;
  int32_t oldChannels = 0;  // old channels with contents
  bool capped = false;      // the re-binning stopped at the most channels a spectrum holds

  int32_t NewChannels() const { return static_cast<int32_t>(first.size()) - 1; }
  // The sum of the fractions of new channel j: 0 where no old channel reaches.
  double Coverage(int32_t j) const {
    double sum = 0.0;
    for (int32_t s = first[j]; s < first[j + 1]; ++s) sum += shares[s].fraction;
    return sum;
  }
};
