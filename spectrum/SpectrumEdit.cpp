// Copying a spectrum and rebuilding it channel by channel.
#include <cstdlib>
#include <cstring>

#include "spectrum/Spectrum.h"

namespace {

// Growth of the plain-form storage, in cells.
const int32_t kGrowthStep = 100;

}  // namespace

TSpectrum::TSpectrum(const TSpectrum& source) {
  Reset();
  CopyHeader(&source);
  // Not valid when the source is not, or when there was no storage for it.
  if (!IsValid()) return;
  SetFileName(source.fileName);
  // The attr bytes are not carried: they stay 0 from the zeroed storage.
  const int32_t count = header.nChannels;
  if (header.flags & HF_RECORDS) {
    for (int32_t i = 0; i < count; ++i)
      memcpy(records[i].words, source.records[i].words, sizeof records[i].words);
  } else {
    for (int32_t i = 0; i < count; ++i) cells[i].value = source.GetValue(i);
  }
}

void TSpectrum::CopyHeader(const TSpectrum* source) {
  if (!source || !source->IsValid()) return;
  header = source->header;
  // Without storage for its channels the spectrum cannot be valid.
  status = AllocateStorage() ? ST_OK : ST_REFUSED;
}

void TSpectrum::Clear() {
  if (status != ST_OK) return;
  header.nChannels = 0;
  // Should this fail, the spectrum stays valid with no channels and no
  // storage; the next Append allocates it.
  AllocateStorage();
}

bool TSpectrum::GrowStorage() {
  int32_t grown = capacity + kGrowthStep;
  while (grown <= header.nChannels) grown += kGrowthStep;
  // realloc keeps the cells and, where the block can grow where it lies,
  // copies nothing: growing 100 cells at a time, a copy at every step
  // would cost time in proportion to the square of the channel count.
  void* larger = realloc(cells, static_cast<size_t>(grown) * sizeof(TChannelCell));
  if (!larger) return false;
  cells = static_cast<TChannelCell*>(larger);
  memset(cells + capacity, 0, static_cast<size_t>(grown - capacity) * sizeof(TChannelCell));
  capacity = grown;
  return true;
}
