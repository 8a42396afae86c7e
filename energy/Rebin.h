// Re-binning a spectrum, in place, onto the energy calibration of another
// header: the arithmetic alone, without any platform call. TEnorm shows its
// failures in a message box; the preview tells them in its own words.
#pragma once

#include <cstdint>

#include "energy/ChannelMap.h"
#include "spectrum/Spectrum.h"

// Option bits of the re-binning (and of TEnorm).
enum : uint32_t {
  NF_IDENTITY_CAL = 4,  // the result gets the identity base calibration (1, 0, 0)
};

// How a re-binning ended.
enum RebinOutcome : int {
  RB_DONE = 0,   // re-binned; ending at MAX_CHANNELS channels is a success
  RB_UNUSABLE,   // the spectrum is not valid or has no channels
  RB_NO_MEMORY,  // the storage for the new channels could not be had
};

// Whether a spectrum can be re-binned at all: valid, with channels.
bool Rebinnable(const TSpectrum& spectrum);

// Re-bins `spectrum` onto the calibration of `target`: afterwards channel j
// holds what the spectrum counted between the energies of the target's
// positions j and j + 1. `options` are TEnorm's. `work` is an empty
// spectrum that the caller owns: it receives the spectrum's header as it
// was and, while the new channels are worked out, may take over its old
// channels, which it then keeps until it goes. On any outcome but RB_DONE
// the spectrum is exactly as it was.
RebinOutcome RebinSpectrum(TSpectrum* spectrum, const TSpectrumHeader& target, uint32_t options,
                           TSpectrum* work);

// The same, and from the same walk the old channels and fractions behind
// each new channel into `map` (no channel when the channels are left
// alone, in the records form, or the re-binning failed).
RebinOutcome RebinSpectrum(TSpectrum* spectrum, const TSpectrumHeader& target, uint32_t options,
                           TSpectrum* work, TChannelMap* map);
