// The background for the sample's number of adsorbers, channel by channel.
#pragma once

#include <cstdint>

#include "platform/Platform.h"

#include "spectrum/Spectrum.h"

// Refills `backAdsComp` with k3 * (a + (b - a) * r), a = back0 * k2,
// b = backAdsElem, in every channel that all three spectra have. The three
// are expected to share one calibration. False when a channel could not be
// stored for want of memory (reaching the most channels a spectrum holds is
// no failure).
bool CombineChannels(const TSpectrum* back0, const TSpectrum* backAdsElem, TSpectrum* backAdsComp, double k2,
                     double k3, double r);

// The factors of the combination, fixed before any spectrum changes:
// k3 = t3 / t2, k2 = t2 / t1, r = nAdsSample / nAdsBgd.
struct TFactors {
  double k2;
  double k3;
  double r;
};
TFactors ComputeFactors(const TSpectrum& back0, const TSpectrum& backAdsElem, const TSpectrum& backAdsComp,
                        int32_t nAdsSample, int32_t nAdsBgd);

// Re-bins `back0` and `backAdsElem`, each where its calibration differs from
// that of `backAdsComp`, onto that calibration. `owner` owns the box of a
// re-binning that fails. False, after that box, when one failed: the inputs
// are then not fit to combine.
bool AlignInputs(TSpectrum* back0, TSpectrum* backAdsElem, const TSpectrum& backAdsComp, HWND owner);

// Brings `back0` and `backAdsElem` onto the calibration of `backAdsComp`
// where theirs differs, refills `backAdsComp` with
//   k3 * (a + (b - a) * r),  a = back0 * k2, b = backAdsElem,
// k3 = t3 / t2, k2 = t2 / t1, r = nAdsSample / nAdsBgd, and saves it into
// `target`, the previous file kept under ".BAK". A run that cannot finish
// (a re-binning that fails, memory that runs out, a save that fails)
// writes nothing, or undoes its save, and says so in a message box. The
// spectra stay the caller's.
void CombineBackground(TSpectrum* back0, TSpectrum* backAdsElem, TSpectrum* backAdsComp, TSaveTarget* target,
                       int32_t nAdsSample, int32_t nAdsBgd);
