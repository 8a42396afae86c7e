// The contents of a spectrum between two channel positions: the arithmetic
// of TSpectrum::Integrate, here inline so that the re-binning, which calls it
// once per new channel, can inline it.
#pragma once

#include <cmath>
#include <cstdint>

#include "spectrum/ChannelValues.h"

// The bound of IndexAbove on a spectrum of `nChannels` channels: no channel
// past the spectrum's own last one is read, and 64000 channels are always
// covered, as positions beyond a spectrum's end contribute nothing.
inline double IndexLimit(int32_t nChannels) {
  return nChannels >= 64000 ? static_cast<double>(nChannels) + 1.0 : 64000.0;
}

// The index just above a position: the position + 1, limited to [0, limit]
// and truncated, so that index - 1 is the channel that holds the position.
inline int32_t IndexAbove(float position, double limit) {
  double shifted = static_cast<double>(position) + 1.0;
  if (shifted > limit || std::isnan(shifted)) shifted = limit;
  if (shifted < 0.0) shifted = 0.0;
  return static_cast<int32_t>(shifted);
}

// The channels `first` to `last` added up in rising order in single
// precision: sum = sum + GetValue(i), from sum = 0. Only the channels that
// have contents are read: GetValue gives 0 for the others, and adding 0 to a
// sum that starts at +0 changes no bit of it (such a sum is never -0).
inline float SumChannels(const TChannelValues& values, int32_t first, int32_t last) {
  float sum = 0.0f;
  if (first < 0) first = 0;
  if (last > values.count - 1) last = values.count - 1;
  for (int32_t i = first; i <= last; ++i) sum = sum + values.cells[i].value;
  return sum;
}

// The contents between the channel positions `from` and `to`, whose
// IndexAbove are `iFrom` and `iTo`, contents spread evenly over each
// channel; 0 for an empty range.
inline float IntegrateBetween(const TChannelValues& values, float from, int32_t iFrom, float to,
                              int32_t iTo) {
  if (!(to > 0.0f)) return 0.0f;
  if (!(from < to)) return 0.0f;
  // Single precision throughout, in this order: the output file depends on it.
  if (iFrom == iTo) return values.Get(iFrom - 1) * (to - from);
  // Whole channels lie between the two ends only when the ends are two or
  // more channels apart; otherwise the sum is its starting 0.
  const float sum = iTo - iFrom >= 2 ? SumChannels(values, iFrom, iTo - 2) : 0.0f;
  const float part = values.Get(iFrom - 1) * (static_cast<float>(iFrom) - from) + sum;
  return values.Get(iTo - 1) * ((to + 1.0f) - static_cast<float>(iTo)) + part;
}

// The contents between the channel positions `from` and `to`. The indices
// are bounded by the channels that have contents: a spectrum that is not
// valid, or one in the records form, has none, whatever count its header
// claims (up to 2^31 - 1, whose index would not fit 32 bits).
inline float IntegratePositions(const TChannelValues& values, float from, float to) {
  const double limit = IndexLimit(values.count);
  return IntegrateBetween(values, from, IndexAbove(from, limit), to, IndexAbove(to, limit));
}
