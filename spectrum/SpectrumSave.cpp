// Writing a spectrum back to its file.
#include <new>

#include "platform/Platform.h"
#include "spectrum/Backup.h"
#include "spectrum/FileAccess.h"
#include "spectrum/Spectrum.h"
#include "spectrum/WaitCursor.h"

namespace {

const char kBackupExtension[] = ".BAK";

}  // namespace

bool TSpectrum::Save() {
  TSaveOutcome outcome;
  return Save(&outcome);
}

bool TSpectrum::Save(TSaveOutcome* outcome) {
  TSaveOutcome& out = *outcome;
  out = TSaveOutcome();
  if (status != ST_OK || !fileName) {
    out.failedStep = SaveStep::Refused;
    out.error = ERROR_INVALID_PARAMETER;
    SetLastError(out.error);
    return false;
  }
  WaitCursor wait;
  // Everything the undo needs is at hand before the first file changes.
  out.backupName = MakeBackupName(fileName, kBackupExtension);
  auto fail = [&out](SaveStep step, DWORD error) {
    if (out.failedStep != SaveStep::None) return;
    out.failedStep = step;
    out.error = error;
  };

  // An existing file goes to its ".BAK" name first; when it cannot, nothing
  // is created and the file stays as it was.
  if (FileExists(fileName)) {
    DWORD error = ERROR_SUCCESS;
    if (MoveToBackup(fileName, out.backupName.c_str(), &error))
      out.backupTaken = true;
    else
      fail(SaveStep::Backup, error);
  }
  // Created only where no file is: a file the system did not report, or one
  // made meanwhile, is never cut to length 0.
  HANDLE file = INVALID_HANDLE_VALUE;
  if (out.Saved()) {
    // Memory that runs out here must not skip the undo below.
    try {
      file = CreateNewFileChecked(fileName, nullptr);
      if (file == INVALID_HANDLE_VALUE) fail(SaveStep::Create, GetLastError());
    } catch (const std::bad_alloc&) {
      fail(SaveStep::Create, ERROR_NOT_ENOUGH_MEMORY);
    }
  }
  if (out.Saved() && !WriteBytes(file, &header, HEADER_SIZE)) fail(SaveStep::Write, GetLastError());

  const bool recordsForm = header.flags & HF_RECORDS;
  const uint32_t cellSize = recordsForm ? sizeof(TChannelRecord) : sizeof(TChannelCell);
  // The loader accepts no block larger than 32 bits can count.
  const uint32_t size = static_cast<uint32_t>(header.nChannels) * cellSize;
  if (out.Saved() && size != 0) {
    const void* block = recordsForm ? static_cast<const void*>(records) : static_cast<const void*>(cells);
    if (!WriteBytes(file, block, size)) fail(SaveStep::Write, GetLastError());
  }
  // A file is saved only once its data is on the disk and it is closed.
  if (out.Saved() && file != INVALID_HANDLE_VALUE && !FlushFileBuffers(file))
    fail(SaveStep::Flush, GetLastError());
  if (file != INVALID_HANDLE_VALUE && !CloseFile(file)) fail(SaveStep::Close, GetLastError());

  if (!out.Saved() && out.failedStep != SaveStep::Backup) {
    // Undo: the partial file goes and the previous content comes back to
    // its own name. A file this save did not create is left alone.
    if (file != INVALID_HANDLE_VALUE) DeleteFileA(fileName);
    DWORD error = ERROR_SUCCESS;
    out.restored = !out.backupTaken || RestoreFromBackup(fileName, out.backupName.c_str(), &error);
  } else if (!out.Saved()) {
    out.restored = true;  // nothing was moved
  }
  // The failing step's reason stays the last error for the caller.
  if (!out.Saved()) SetLastError(out.error);
  return out.Saved();
}
