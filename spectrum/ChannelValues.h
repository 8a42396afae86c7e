// The plain-form contents of a spectrum as GetValue gives them, taken once:
// for loops over the channels of a spectrum that they do not change, so
// that nothing is read from the spectrum again at every step.
#pragma once

#include <cstdint>

#include "spectrum/Spectrum.h"

// Values worked out between two calls of AppendValues by the loops that
// rebuild a spectrum: few enough for the stack (1 KiB), enough that the
// calls cost little per value.
const int32_t APPEND_BLOCK_SIZE = 256;

struct TChannelValues {
  explicit TChannelValues(const TSpectrum& s)
      : cells(s.IsValid() && !(s.header.flags & HF_RECORDS) ? s.cells : nullptr),
        count(cells && s.header.nChannels > 0 ? s.header.nChannels : 0),
        nChannels(s.header.nChannels) {}

  // What GetValue(index) gives: the contents of a channel, or 0 where there
  // is none. As `count` is never negative, one unsigned comparison tells
  // both a negative index and one past the end.
  float Get(int32_t index) const {
    return static_cast<uint32_t>(index) < static_cast<uint32_t>(count) ? cells[index].value : 0.0f;
  }

  const TChannelCell* cells;  // null where GetValue gives 0 for every channel
  int32_t count;              // the channels with contents, never negative
  int32_t nChannels;          // the header's count, whether or not they have contents
};
