// Where the channels of a re-binned spectrum come from, and the standard
// uncertainties that follow from it.
//
// The old channels are independent Poisson counts: the variance of a channel
// is its content, and a negative content counts as a variance of 0.
// Re-binning gives a new channel the sum of old channels times their
// fractions, so its variance is the sum of the squared fractions times the
// old variances. A sum over several new channels is taken from the old
// channels directly (each old channel weighted by the sum of its fractions),
// since neighbouring new channels share old ones.
#pragma once

#include <cstdint>
#include <vector>

#include "energy/ChannelMap.h"
#include "spectrum/Spectrum.h"

// The map of re-binning `input` onto the calibration of `target`, from the
// re-binning itself (RebinSpectrum on a copy); the identity where it leaves
// the channels alone or fails.
TChannelMap RebinningMap(const TSpectrum& input, const TSpectrumHeader& target);

// The map of a spectrum that is not re-binned: channel i is old channel i.
TChannelMap IdentityMap(const TSpectrum& input);

// The map by which the procedure brings `input` onto `target`'s calibration:
// the identity where the calibrations are the same, the re-binning where not.
TChannelMap AlignmentMap(const TSpectrum& input, const TSpectrumHeader& target);

// The variance of an old channel's content under the Poisson model.
inline double CountVariance(float content) { return content > 0.0f ? static_cast<double>(content) : 0.0; }

// What one channel's count tells of its own variance: the count plus 1, the
// variance of the Poisson mean given the count under a flat prior. A channel
// that counted 0 (or less) is not taken as certain: its mean may well be
// near 1. Sums keep CountVariance, which is unbiased and right there; this
// is for single channels, where a sparse spectrum has many counts of 0.
inline double SingleChannelVariance(float content) { return CountVariance(content) + 1.0; }

// sum(fraction * old) and sum(fraction^2 * variance(old)) for new channel j.
double MappedValue(const TChannelMap& map, const TSpectrum& old, int32_t j);
double MappedVariance(const TChannelMap& map, const TSpectrum& old, int32_t j);
// sum(fraction^2 * SingleChannelVariance(old)) for new channel j: the
// variance of a single channel as its own counts tell it.
double MappedSingleChannelVariance(const TChannelMap& map, const TSpectrum& old, int32_t j);

// Per old channel the sum of its fractions over new channels [from, to).
std::vector<double> RegionWeights(const TChannelMap& map, int32_t from, int32_t to);

// sum(weight * old) and sum(weight^2 * variance(old)).
double WeightedValue(const std::vector<double>& weights, const TSpectrum& old);
double WeightedVariance(const std::vector<double>& weights, const TSpectrum& old);
