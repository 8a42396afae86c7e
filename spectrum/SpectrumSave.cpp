// Writing a spectrum back to its file.
#include "platform/Platform.h"
#include "spectrum/Backup.h"
#include "spectrum/FileAccess.h"
#include "spectrum/Spectrum.h"
#include "spectrum/WaitCursor.h"

bool TSpectrum::Save() {
  if (status != ST_OK || !fileName) return false;
  WaitCursor wait;

  // An existing file goes to its ".BAK" name first; when it cannot, nothing
  // is created and the file stays as it was.
  HANDLE file = CreateWithBackup(fileName, ".BAK", nullptr);
  bool ok = file != INVALID_HANDLE_VALUE;
  if (ok) ok = WriteBytes(file, &header, HEADER_SIZE);

  const bool recordsForm = header.flags & HF_RECORDS;
  const uint32_t cellSize = recordsForm ? sizeof(TChannelRecord) : sizeof(TChannelCell);
  // The loader accepts no block larger than 32 bits can count.
  const uint32_t size = static_cast<uint32_t>(header.nChannels) * cellSize;
  if (ok && size != 0) {
    const void* block = recordsForm ? static_cast<const void*>(records) : static_cast<const void*>(cells);
    ok = WriteBytes(file, block, size);
  }

  // The reason of a failed step stays the last error for the caller to show,
  // whatever the flush and the close leave behind.
  const DWORD error = GetLastError();
  if (file != INVALID_HANDLE_VALUE) {
    FlushFileBuffers(file);
    CloseFile(file);
  }
  if (!ok) SetLastError(error);
  return ok;
}
