// The contents of a spectrum between two channel positions: the arithmetic
// of TSpectrum::Integrate, here inline so that the re-binning, which calls it
// once per new channel, can inline it.
#pragma once

#include <cmath>
#include <cstdint>

#include "spectrum/ChannelValues.h"

// The bound on the work of one Integrate: channels up to 63999 are read
// for a spectrum of any count, positions beyond its end contributing nothing.
const int32_t INTEGRATE_MIN_LIMIT = 64000;

// The bound of IndexAbove on a spectrum of `nChannels` channels: a longer
// spectrum is read up to its own last channel.
inline double IndexLimit(int32_t nChannels) {
  return nChannels >= INTEGRATE_MIN_LIMIT ? static_cast<double>(nChannels) + 1.0 : INTEGRATE_MIN_LIMIT;
}

// The index just above a position: the position + 1, limited to [0, limit]
// and truncated, so that index - 1 is the channel that holds the position.
// The first comparison also takes NaN to the limit.
inline int32_t IndexAbove(float position, double limit) {
  const double shifted = static_cast<double>(position) + 1.0;
  const double bounded = shifted < limit ? shifted : limit;
  return static_cast<int32_t>(bounded > 0.0 ? bounded : 0.0);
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

// One end of a range of channel positions with what the integration needs
// of it: the position, the index above it (IndexAbove), as an integer and
// as a float, and the contents of the channel that holds it (Get(index - 1)).
// A loop over neighbouring ranges works each end out once.
struct TRangeEnd {
  float position;
  int32_t index;
  float indexAsFloat;
  float contents;
};

inline TRangeEnd MakeRangeEnd(const TChannelValues& values, float position, double limit) {
  const int32_t index = IndexAbove(position, limit);
  return TRangeEnd{position, index, static_cast<float>(index), values.Get(index - 1)};
}

// Where a range's contents come from, told to `shares` as IntegrateBetween
// takes them: Part(channel, fraction) for a channel it takes a fraction of,
// Whole(first, last) for channels first to last taken whole (the channels
// without contents among them included). TNoShares is told nothing, and
// costs nothing.
struct TNoShares {
  void Part(int32_t, float) {}
  void Whole(int32_t, int32_t) {}
};

// The contents between the channel positions `from` and `to`, contents
// spread evenly over each channel; 0 for an empty range. The old channels
// and fractions behind it go to `shares`, the channel holding `from` first,
// the one holding `to` last.
template <typename TShares>
inline float IntegrateBetween(const TChannelValues& values, const TRangeEnd& from, const TRangeEnd& to,
                              TShares& shares) {
  if (!(to.position > 0.0f)) return 0.0f;
  if (!(from.position < to.position)) return 0.0f;
  // Single precision throughout, in this order: the output file depends on
  // it. With from below to, the index of to is never below that of from.
  const int32_t apart = to.index - from.index;
  if (apart == 0) {
    const float fraction = to.position - from.position;
    shares.Part(from.index - 1, fraction);
    return from.contents * fraction;
  }
  const float firstFraction = from.indexAsFloat - from.position;
  const float lastFraction = (to.position + 1.0f) - to.indexAsFloat;
  shares.Part(from.index - 1, firstFraction);
  // Whole channels lie between the two ends only when the ends are two or
  // more channels apart; otherwise the sum is its starting 0.
  float sum = 0.0f;
  if (apart >= 2) {
    sum = SumChannels(values, from.index, to.index - 2);
    shares.Whole(from.index, to.index - 2);
  }
  shares.Part(to.index - 1, lastFraction);
  const float part = from.contents * firstFraction + sum;
  return to.contents * lastFraction + part;
}

inline float IntegrateBetween(const TChannelValues& values, const TRangeEnd& from, const TRangeEnd& to) {
  TNoShares none;
  return IntegrateBetween(values, from, to, none);
}

// The contents between the channel positions `from` and `to`. The indices
// are bounded by the channels that have contents: a spectrum that is not
// valid, or one in the records form, has none, whatever count its header
// claims (up to 2^31 - 1, whose index would not fit 32 bits).
inline float IntegratePositions(const TChannelValues& values, float from, float to) {
  const double limit = IndexLimit(values.count);
  return IntegrateBetween(values, MakeRangeEnd(values, from, limit), MakeRangeEnd(values, to, limit));
}
