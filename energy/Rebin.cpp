#include "energy/Rebin.h"

#include "energy/RebinWalk.h"

namespace {

// Told nothing, at no cost: the re-binning of fonsub.
struct TNoMap : TNoShares {
  void EndChannel() {}
};

}  // namespace

bool Rebinnable(const TSpectrum& spectrum) { return spectrum.IsValid() && spectrum.header.nChannels != 0; }

RebinOutcome RebinSpectrum(TSpectrum* spectrum, const TSpectrumHeader& target, uint32_t options,
                           TSpectrum* work) {
  TNoMap none;
  return rebin_walk::Rebin(spectrum, target, options, work, none);
}
