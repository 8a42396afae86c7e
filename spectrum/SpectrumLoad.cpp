// Loading a spectrum file into memory.
#include <cstring>
#include <string>

#include "spectrum/FileAccess.h"
#include "spectrum/Spectrum.h"
#include "spectrum/TrimText.h"
#include "spectrum/WaitCursor.h"

namespace {

// The largest channel block: 2^32 - 1 less the header.
const uint64_t kMaxDataSize = 0xFFFFF3FFu;

// Upper-cases a text in place up to its NUL, never past the end of its
// field, so that a text without a NUL cannot change the fields after it.
template <size_t N>
void UpperCaseField(char (&field)[N]) {
  char text[N + 1];
  size_t length = strnlen(field, N);
  memcpy(text, field, length);
  text[length] = '\0';
  CharUpperA(text);
  memcpy(field, text, length);
}

// Whether the open file holds at least `size` bytes. A size the system
// cannot tell counts as too small: the loader then allocates nothing.
bool FileHolds(HANDLE file, uint64_t size) {
  DWORD high = 0;
  SetLastError(ERROR_SUCCESS);
  DWORD low = GetFileSize(file, &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) return false;
  return ((static_cast<uint64_t>(high) << 32) | low) >= size;
}

}  // namespace

// The spectrum is read from the name it would be saved under: the path
// without the blanks around it.
TSpectrum::TSpectrum(const char* path) : TSpectrum() {
  Load(path, OpenFileChecked(TrimmedPath(path).c_str(), FM_READ, nullptr));
}

void TSpectrum::Load(const char* path, HANDLE file) {
  // The file is closed on every way out, memory that runs out included.
  try {
    SetFileName(path);
  } catch (...) {
    CloseFile(file);
    throw;
  }
  WaitCursor wait;

  // Only a file on a disk is read: a pipe or a device may never end, or
  // never answer.
  if (file != INVALID_HANDLE_VALUE && GetFileType(file) != FILE_TYPE_DISK) {
    CloseFile(file);
    file = INVALID_HANDLE_VALUE;
  }
  if (file == INVALID_HANDLE_VALUE) {
    status = ST_NOT_OPENED;
    return;
  }
  status = ST_BAD_FORMAT;
  if (ReadBytes(file, &header, sizeof header) == sizeof header && header.signature == SPECTRUM_SIGNATURE) {
    status = ST_REFUSED;
    if (!(header.flags & HF_REFUSE) && header.nChannels >= 0) {
      bool recordsForm = header.flags & HF_RECORDS;
      uint64_t cellSize = recordsForm ? sizeof(TChannelRecord) : sizeof(TChannelCell);
      uint64_t dataSize = static_cast<uint64_t>(header.nChannels) * cellSize;
      if (dataSize <= kMaxDataSize) {
        // A header that claims more channels than the file holds is found
        // out before anything is allocated for them.
        if (!FileHolds(file, HEADER_SIZE + dataSize)) {
          status = ST_BAD_FORMAT;
        } else if (AllocateStorage()) {
          status = ST_OK;
          void* storage = recordsForm ? static_cast<void*>(records) : static_cast<void*>(cells);
          if (ReadBytes(file, storage, static_cast<uint32_t>(dataSize)) < dataSize) status = ST_BAD_FORMAT;
        }
      }
    }
  }
  if (status == ST_OK && !(static_cast<double>(header.calA1) >= CAL_MIN_A1)) status = ST_BAD_CALIBRATION;
  CloseFile(file);
  if (status == ST_OK) {
    UpperCaseField(header.text1);
    UpperCaseField(header.text2);
  }
}
