// Copying a spectrum and rebuilding it channel by channel.
#include <cstdlib>
#include <cstring>

#include "spectrum/ChannelStorage.h"
#include "spectrum/Spectrum.h"

namespace {

// Growth of the plain-form storage, in cells.
const int32_t kGrowthStep = STORAGE_STEP;

// The capacity that Clear and one Append per channel leave for `channels`
// channels: the first storage of 100 cells, grown 100 at a time while it is
// full.
int32_t GrownCapacity(int32_t channels) {
  if (channels <= kGrowthStep) return kGrowthStep;
  return (channels + kGrowthStep - 1) / kGrowthStep * kGrowthStep;
}

// Cell `i` of a block being appended: the value, and attr 0. All 8 bytes
// from the cell's start are written: the 3 past its end, 0, belong to the
// next cell, which is written after it. One store in place of two.
inline void PutCellSpilling(TChannelCell* cell, float value) {
  uint64_t bytes = 0;
  memcpy(&bytes, &value, sizeof value);
  memcpy(cell, &bytes, sizeof bytes);
}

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

bool TSpectrum::ClearWithRoom(int32_t channels) {
  if (status != ST_OK || (header.flags & HF_RECORDS)) return false;
  const int32_t room = GrownCapacity(channels < MAX_CHANNELS ? channels : MAX_CHANNELS);
  // Not zeroed here: the channels to come are written over it, and
  // FitStorage zeroes what is left past them.
  void* storage = ResizeItems(nullptr, room, sizeof(TChannelCell));
  if (!storage) return false;
  free(cells);
  cells = static_cast<TChannelCell*>(storage);
  capacity = room;
  header.nChannels = 0;
  return true;
}

void TSpectrum::ClearKeepingStorage() {
  if (status != ST_OK || (header.flags & HF_RECORDS)) return;
  header.nChannels = 0;
}

void TSpectrum::FitStorage() {
  if (status != ST_OK || (header.flags & HF_RECORDS) || !cells) return;
  const int32_t count = header.nChannels;
  const int32_t fitted = GrownCapacity(count);
  // Within its block of memory a change of capacity moves nothing; should
  // the allocator refuse even that, the block serves as it is.
  if (fitted != capacity) {
    void* resized = ResizeItems(cells, fitted, sizeof(TChannelCell));
    if (resized) {
      cells = static_cast<TChannelCell*>(resized);
      capacity = fitted;
    }
  }
  // Past the channels every byte is 0, as Clear and the growth leave it.
  if (capacity > count)
    memset(cells + count, 0, static_cast<size_t>(capacity - count) * sizeof(TChannelCell));
}

void TSpectrum::TakeStorage(TSpectrum* source) {
  if (source == this) return;
  free(cells);
  free(records);
  cells = source->cells;
  records = source->records;
  capacity = source->capacity;
  source->cells = nullptr;
  source->records = nullptr;
  source->capacity = 0;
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
  void* larger = ResizeItems(cells, grown, sizeof(TChannelCell));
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
    TChannelCell* out = cells + first;
    const float* in = values + appended;
    int32_t i = 0;
    for (; i + 4 < room; i += 4) {
      PutCellSpilling(out + i, in[i]);
      PutCellSpilling(out + i + 1, in[i + 1]);
      PutCellSpilling(out + i + 2, in[i + 2]);
      PutCellSpilling(out + i + 3, in[i + 3]);
    }
    for (; i + 1 < room; ++i) PutCellSpilling(out + i, in[i]);
    // The last cell of the block: nothing past it is written.
    if (room > 0) {
      out[room - 1].value = in[room - 1];
      out[room - 1].attr = 0;
    }
    header.nChannels = first + room;
    appended += room;
  }
  return appended;
}
