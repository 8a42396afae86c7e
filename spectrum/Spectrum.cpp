// The members of a spectrum and the small operations everything relies on.
#include "spectrum/Spectrum.h"

#include <cstdlib>
#include <cstring>

#include "spectrum/ChannelStorage.h"
#include "spectrum/TrimText.h"

void TSpectrum::Reset() {
  fileName = nullptr;
  memset(displayName, 0, sizeof displayName);
  cells = nullptr;
  records = nullptr;
  capacity = 0;
  status = ST_NOT_OPENED;
}

TSpectrum::TSpectrum() {
  Reset();
  memset(&header, 0, sizeof header);
}

TSpectrum::~TSpectrum() {
  delete[] fileName;
  free(cells);
  free(records);
}

bool TSpectrum::SetFileName(const char* path) {
  if (!path) return false;
  size_t length = strlen(path);
  char* copy = new char[length + 1];
  memcpy(copy, path, length + 1);
  TrimText(copy, false, false);
  if (!*copy) {
    delete[] copy;
    return false;
  }
  delete[] fileName;
  fileName = copy;
  return true;
}

bool TSpectrum::AllocateStorage() {
  free(cells);
  free(records);
  cells = nullptr;
  records = nullptr;
  const int32_t count = header.nChannels;  // by value: the field is packed
  capacity = count >= 1 ? count : STORAGE_STEP;
  // Every byte zero, the attr bytes included. The storage comes from the C
  // heap so that Append can grow it in place.
  if (header.flags & HF_RECORDS)
    records = static_cast<TChannelRecord*>(AllocateItems(capacity, sizeof(TChannelRecord)));
  else
    cells = static_cast<TChannelCell*>(AllocateItems(capacity, sizeof(TChannelCell)));
  if (cells || records) return true;
  capacity = 0;
  return false;
}
