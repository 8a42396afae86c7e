// The members of a spectrum and the small operations everything relies on.
#include "spectrum/Spectrum.h"

#include <cstring>
#include <new>

#include "spectrum/TrimText.h"

void TSpectrum::Reset() {
  fileName = nullptr;
  memset(displayName, 0, sizeof displayName);
  cells = nullptr;
  records = nullptr;
  capacity = 0;
  status = ST_NOT_OPENED;
}

TSpectrum::~TSpectrum() {
  delete[] fileName;
  delete[] cells;
  delete[] records;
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
  delete[] cells;
  delete[] records;
  cells = nullptr;
  records = nullptr;
  capacity = header.nChannels >= 1 ? header.nChannels : 100;
  // Value-initialised: every byte zero, the attr bytes included.
  if (header.flags & HF_RECORDS)
    records = new (std::nothrow) TChannelRecord[capacity]();
  else
    cells = new (std::nothrow) TChannelCell[capacity]();
  if (cells || records) return true;
  capacity = 0;
  return false;
}

float TSpectrum::GetValue(int32_t index) const {
  if (index < 0 || status != ST_OK) return 0.0f;
  // The records form defines no word as the channel's contents.
  if (header.flags & HF_RECORDS) return 0.0f;
  if (index >= header.nChannels || !cells) return 0.0f;
  return cells[index].value;
}
