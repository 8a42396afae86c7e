// Made-up input sets for the benchmarks and for the checks that the program
// keeps writing the same bytes: the three spectra of one call (the
// background without charcoal, the one with charcoal, and the spectrum the
// procedure rewrites), each with its own energy calibration, so that both
// inputs are re-binned. The contents are a falling continuum with lines and
// noise from a fixed seed, with fractional values, so that any change in the
// order or the precision of the sums shows in the result's bits.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "spectrum/ChannelData.h"
#include "spectrum/SpectrumHeader.h"

// The shapes of calibration that an input set can have.
enum class TSyntheticKind {
  Linear,      // straight lines, a little different in offset and slope
  Wide,        // straight lines; the result's channels hold about 2.5 old ones
  Quadratic,   // quadratics
  Correction,  // the piecewise correction with each axis transform
};

// The energy covered by every spectrum of a set, in keV.
const double SYNTHETIC_RANGE = 3072.0;

// The calibration of spectrum `which` (0: without charcoal, 1: with
// charcoal, 2: the result) of a set of `nChannels` channels.
inline void SetSyntheticCalibration(TSpectrumHeader& header, TSyntheticKind kind, int which,
                                    int32_t nChannels) {
  const double n = nChannels;
  const double perChannel = SYNTHETIC_RANGE / n;
  switch (kind) {
    case TSyntheticKind::Linear:
    case TSyntheticKind::Wide: {
      const double offsets[3] = {-1.2, -1.0, -0.9};
      const double slopes[3] = {1.0, 1.0004, kind == TSyntheticKind::Wide ? 2.5 : 1.0007};
      header.calA0 = static_cast<float>(offsets[which]);
      header.calA1 = static_cast<float>(perChannel * slopes[which]);
      return;
    }
    case TSyntheticKind::Quadratic: {
      const double curvatures[3] = {0.10, 0.105, 0.11};
      header.calA0 = static_cast<float>(-1.0 + 0.2 * which);
      header.calA1 = static_cast<float>(perChannel * 0.9);
      header.calA2 = static_cast<float>(SYNTHETIC_RANGE * curvatures[which] / (n * n));
      return;
    }
    case TSyntheticKind::Correction: break;
  }
  // The correction: a straight piece below the first third of the
  // base-calibrated range, another above the second third, a quadratic
  // between them that meets both, and then the axis transform. Without
  // charcoal: twice the corrected value; with charcoal: 64 times its square
  // root; the result: 1024 times its decimal logarithm, from 0 keV (a
  // corrected value of 1) up to past the others' last channels.
  const int16_t axisExps[3] = {1, 6, 10};
  const uint8_t axisModes[3] = {0, 4, 2};
  const double starts[3] = {0.0, 0.0, 1.0};
  const double tops[3] = {SYNTHETIC_RANGE / 2.0, (SYNTHETIC_RANGE / 64.0) * (SYNTHETIC_RANGE / 64.0),
                          std::pow(10.0, 3200.0 / 1024.0)};
  const double start = starts[which], span = tops[which] - start;
  const double lo = start + span / 3.0, hi = start + 2.0 * span / 3.0;
  const double m = (lo + hi) / 2.0, half = (hi - lo) / 2.0;
  const double curve = 0.01 / half;  // the polynomial departs by 1 % of the half-width from a line
  // P(c) = curve c^2 + c + m meets the low piece at c = -half and the high
  // one at c = +half, each with the same slope.
  const double loSlope = 1.0 - 2.0 * curve * half, hiSlope = 1.0 + 2.0 * curve * half;
  const double base = m - curve * half * half;
  header.axisExp = axisExps[which];
  header.axisMode = axisModes[which];
  header.corrTerms = 3;
  header.corrLo = static_cast<float>(lo);
  header.corrHi = static_cast<float>(hi);
  header.corrLoSlope = static_cast<float>(loSlope);
  header.corrLoBase = static_cast<float>(base);
  header.corrHiSlope = static_cast<float>(hiSlope);
  header.corrHiBase = static_cast<float>(base);
  header.corrPoly[0] = static_cast<float>(curve);
  header.corrPoly[1] = 1.0f;
  header.corrPoly[2] = static_cast<float>(m);
  // Position 0 has the corrected value `start`, the last position `top`.
  const double first = (start - base) / loSlope + m;
  const double last = (tops[which] - base) / hiSlope + m;
  header.calA0 = static_cast<float>(first);
  header.calA1 = static_cast<float>((last - first) / n);
}

// The header of spectrum `which` of a set: acquisition times of 10, 5 and
// 1 hours, two adsorbers in "Параметр 1".
inline TSpectrumHeader SyntheticHeader(TSyntheticKind kind, int which, int32_t nChannels) {
  TSpectrumHeader header;
  memset(&header, 0, sizeof header);
  header.signature = SPECTRUM_SIGNATURE;
  header.nChannels = nChannels;
  const double hours[3] = {10.0, 5.0, 1.0};
  header.acqTime = hours[which] * 3600.0;
  header.param1 = 2.0f;
  header.calTag = 1;
  SetSyntheticCalibration(header, kind, which, nChannels);
  return header;
}

// The contents of spectrum `which`: counts per hour along the channel
// axis, times the acquisition time, each channel varied by up to 20 % by
// noise from the seed of the spectrum. Only std::mt19937, whose sequence
// the language fixes, draws the noise.
inline std::vector<TChannelCell> SyntheticCells(int which, int32_t nChannels, double hours) {
  const double peaks[] = {0.05, 0.1, 0.16, 0.2, 0.3, 0.48, 0.62, 0.85};
  std::mt19937 gen(20261216u + static_cast<uint32_t>(which));
  std::vector<TChannelCell> cells(static_cast<size_t>(nChannels));
  const double sigma = 0.0008 * nChannels + 1.0;
  for (int32_t i = 0; i < nChannels; ++i) {
    const double u = static_cast<double>(i) / nChannels;
    double rate = 4096.0 / nChannels * (200.0 * std::exp(-6.0 * u) + 5.0);
    for (double peak : peaks) {
      const double d = (i - peak * nChannels) / sigma;
      if (std::fabs(d) < 8.0) rate += 400.0 / sigma * std::exp(-0.5 * d * d);
    }
    const double noise = 0.8 + 0.4 * static_cast<double>(gen() >> 8) / 16777216.0;
    cells[static_cast<size_t>(i)] = TChannelCell{static_cast<float>(rate * hours * noise), 0};
  }
  return cells;
}

// The bytes of the file of spectrum `which` of a set.
inline std::string SyntheticFile(TSyntheticKind kind, int which, int32_t nChannels) {
  const TSpectrumHeader header = SyntheticHeader(kind, which, nChannels);
  const std::vector<TChannelCell> cells = SyntheticCells(which, nChannels, header.acqTime / 3600.0);
  std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
  bytes.append(reinterpret_cast<const char*>(cells.data()), cells.size() * sizeof(TChannelCell));
  return bytes;
}
