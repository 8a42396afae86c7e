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
  // A copy of a spectrum that is not valid keeps a defined, all-zero header.
  memset(&header, 0, sizeof header);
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
    // The source is valid and has this form: GetValue(i) is its cell's value.
    for (int32_t i = 0; i < count; ++i) cells[i].value = source.cells[i].value;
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

int32_t TSpectrum::AppendValues(const float* values, int32_t count) {
  if (status != ST_OK || (header.flags & HF_RECORDS)) return 0;
  int32_t appended = 0;
  while (appended < count && header.nChannels <= MAX_CHANNELS - 1) {
    if (capacity <= header.nChannels && !GrowStorage()) break;
    // As many as the storage holds without growing, and the spectrum can
    // take, in one pass that keeps the count out of memory.
    const int32_t first = header.nChannels;
    int32_t room = capacity - first;
    if (room > MAX_CHANNELS - first) room = MAX_CHANNELS - first;
    if (room > count - appended) room = count - appended;
    for (int32_t i = 0; i < room; ++i) {
      cells[first + i].value = values[appended + i];
      cells[first + i].attr = 0;
    }
    header.nChannels = first + room;
    appended += room;
  }
  return appended;
}
