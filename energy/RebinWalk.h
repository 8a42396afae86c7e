// The walk of the re-binning over the new channel boundaries, written once
// for every listener: fonsub's re-binning hears nothing (TNoMap) and pays
// nothing for it; the preview's records the map of old channels and
// fractions behind each new channel. Each instantiation has a translation
// unit of its own (Rebin.cpp, RebinMap.cpp), so that the compiler inlines
// the walk into each as it would a walk used once.
#pragma once

#include <cstring>

#include "energy/Boundaries.h"
#include "energy/Calibration.h"
#include "energy/Conversion.h"
#include "energy/Integrate.h"
#include "energy/Rebin.h"
#include "spectrum/ChannelValues.h"
#include "spectrum/Float32.h"

namespace rebin_walk {

// Appends to the cleared `spectrum` one new channel per boundary from
// position `first` of the old axis, up to the first boundary past the old
// end (`old`'s count) or the most channels the spectrum can hold. Each
// boundary ends one new channel and starts the next: it is worked out once,
// with the contents of the old channel that holds it. The new channels are
// worked out a block at a time and appended together; `shares` hears where
// each comes from (also of the channels of a last block that a full
// spectrum did not take). False when the storage failed.
template <typename TPosition, typename TShares>
bool AppendRebinned(const TPosition& position, const TChannelValues& old, double first, TSpectrum* spectrum,
                    TShares& shares) {
  const TBoundaryBounds bounds = {static_cast<double>(old.nChannels), IndexLimit(old.nChannels)};
  TRangeEnd from = MakeRangeEnd(old, ToFloat32(first), bounds.limit);
  TBoundaryBlock ends;
  float block[APPEND_BLOCK_SIZE];
  // The new position, counted exactly in a double. The loop ends once the
  // spectrum is full, long before k reaches 2^17.
  double k = 1.0;
  for (bool ended = false; !ended;) {
    const int32_t count = FillBoundaries(position, k, bounds, &ends, &ended);
    k += count;
    for (int32_t j = 0; j < count; ++j) {
      const TRangeEnd to = {ends.position[j], ends.index[j], ends.indexAsFloat[j],
                            old.Get(ends.index[j] - 1)};
      block[j] = IntegrateBetween(old, from, to, shares);
      shares.EndChannel();
      from = to;
    }
    // Once the spectrum holds the most channels it can, further steps
    // change nothing: stop there, also for a target whose energy never
    // reaches the end of the old axis. Any other shortfall is the storage's.
    if (spectrum->AppendValues(block, count) < count) return spectrum->header.nChannels >= MAX_CHANNELS;
  }
  return true;
}

// Whether the new channels can be written over the old ones as they are
// worked out: both calibrations straight lines, rising, and boundary k of
// the new axis at least half a channel above position k of the old one for
// every k up to the old end. Every old channel that a later boundary needs
// then lies past the new channels written (a position in single precision
// is off by far less than that half). Linear in k: its two ends tell.
inline bool RebinsInPlace(const TConversion& newScale, const TConversion& oldScale, int32_t oldChannels) {
  if (!TStraightPosition::Applies(newScale, oldScale)) return false;
  if (newScale.CalA2() != 0.0 || !(newScale.CalA1() > 0.0)) return false;
  if (oldChannels < 1 || oldChannels > MAX_CHANNELS) return false;
  const TStraightPosition position(newScale, oldScale);
  const double last = static_cast<double>(oldChannels);
  return position(1.0) - 1.0 >= 0.5 && position(last) - last >= 0.5;
}

// About how many new channels cover the old axis: the new position of the
// old end, bounded to what a spectrum can hold. Only the room made for them
// at once depends on it.
inline int32_t ExpectedChannels(const TConversion& newScale, const TConversion& oldScale,
                                int32_t oldChannels) {
  const double end = newScale.ToChannel(oldScale.ToEnergy(static_cast<double>(oldChannels), 0), 0);
  if (!(end > 0.0)) return 0;
  if (!(end < MAX_CHANNELS)) return MAX_CHANNELS;
  return static_cast<int32_t>(end) + 1;
}

// The re-binning, with `shares` told where each new channel comes from
// (Part, Whole, and EndChannel after each new channel).
template <typename TShares>
RebinOutcome Rebin(TSpectrum* spectrum, const TSpectrumHeader& target, uint32_t options, TSpectrum* work,
                   TShares& shares) {
  if (!Rebinnable(*spectrum)) return RB_UNUSABLE;
  // The work copy: the spectrum as it was, whose channels are taken over
  // rather than copied (the spectrum is cleared below in any case), or left
  // where they are when they are rebuilt in place.
  work->header = spectrum->header;
  work->status = ST_OK;

  TSpectrumHeader header = spectrum->header;
  const int markOptions = (options & NF_IDENTITY_CAL) ? CAL_SKIP_BASE : 0;
  double markEnergy = 0.0;
  const float mark = header.markChannel;
  if (mark > 0.0f) markEnergy = spectrum->ChannelToEnergy(mark, markOptions);

  memcpy(reinterpret_cast<char*>(&header) + CAL_BLOCK_OFFSET,
         reinterpret_cast<const char*>(&target) + CAL_BLOCK_OFFSET, CAL_BLOCK_SIZE);
  if (options & NF_IDENTITY_CAL) {
    header.calA1 = 1.0f;
    header.calA0 = 0.0f;
    header.calA2 = 0.0f;
  } else {
    header.calA1 = target.calA1;
    header.calA0 = target.calA0;
    header.calA2 = target.calA2;
  }

  // Positions on the old axis (the work copy) of the new channel boundaries,
  // converted by both calibrations with their fields read once.
  const TConversion newScale(header);
  const TConversion oldScale(work->header);
  const double first = oldScale.ToChannel(newScale.ToEnergy(0.0, 0), 0);
  const int32_t oldChannels = work->header.nChannels;
  if (!(header.flags & HF_RECORDS) && RebinsInPlace(newScale, oldScale, oldChannels)) {
    // Nothing is allocated, so nothing can fail from here on; every
    // channel is read before a new one is written over it.
    const TChannelValues oldValues(*spectrum);
    spectrum->header = header;
    spectrum->ClearKeepingStorage();
    AppendRebinned(TStraightPosition(newScale, oldScale), oldValues, first, spectrum, shares);
    spectrum->FitStorage();
  } else if (!(header.flags & HF_RECORDS)) {
    work->TakeStorage(spectrum);
    if (!spectrum->ClearWithRoom(ExpectedChannels(newScale, oldScale, oldChannels))) {
      spectrum->TakeStorage(work);
      return RB_NO_MEMORY;
    }
    spectrum->header = header;
    spectrum->header.nChannels = 0;
    const TChannelValues oldValues(*work);
    const bool walked =
        TStraightPosition::Applies(newScale, oldScale)
            ? AppendRebinned(TStraightPosition(newScale, oldScale), oldValues, first, spectrum, shares)
            : AppendRebinned(TAnyPosition(newScale, oldScale), oldValues, first, spectrum, shares);
    if (!walked) {
      // As it was: its header and its channels back.
      spectrum->header = work->header;
      spectrum->TakeStorage(work);
      return RB_NO_MEMORY;
    }
    spectrum->FitStorage();
  } else {
    spectrum->header = header;
  }

  if (markEnergy > 0.0) spectrum->header.markChannel = ToFloat32(spectrum->EnergyToChannel(markEnergy, 0));
  return RB_DONE;
}

}  // namespace rebin_walk
