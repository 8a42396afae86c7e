// Writing a spectrum back to its file.
//
// The new content is written to a file of its own in the file's folder,
// flushed to the disk and closed; only then does an older backup go, the
// previous file move to its backup name and the new file take its name.
// At every moment the previous content is at the file's name or at its
// backup name, and the new content is whole or absent: a crash leaves at
// most the new content under its own name (removed by the next save). A
// failure before the previous file moved leaves the file as it was; one
// after it moves the previous file back.
#include <new>

#include "platform/Platform.h"
#include "spectrum/FileAccess.h"
#include "spectrum/SaveTarget.h"
#include "spectrum/Spectrum.h"
#include "spectrum/WaitCursor.h"

namespace {

// Writes the header and the channel block to `file`; the failing step and
// its reason in `out`.
void WriteContent(HANDLE file, const TSpectrum& spectrum, TSaveOutcome& out) {
  auto fail = [&out](SaveStep step) {
    out.failedStep = step;
    out.error = GetLastError();
  };
  const TSpectrumHeader& header = spectrum.header;
  if (!WriteBytes(file, &header, HEADER_SIZE)) return fail(SaveStep::Write);
  const bool recordsForm = header.flags & HF_RECORDS;
  const uint32_t cellSize = recordsForm ? sizeof(TChannelRecord) : sizeof(TChannelCell);
  // The loader accepts no block larger than 32 bits can count.
  const uint32_t size = static_cast<uint32_t>(header.nChannels) * cellSize;
  const void* block =
      recordsForm ? static_cast<const void*>(spectrum.records) : static_cast<const void*>(spectrum.cells);
  if (size != 0 && !WriteBytes(file, block, size)) return fail(SaveStep::Write);
  // Saved only once the data is on the disk.
  if (!FlushFileBuffers(file)) return fail(SaveStep::Flush);
}

}  // namespace

bool TSpectrum::Save() {
  TSaveOutcome outcome;
  return Save(&outcome);
}

bool TSpectrum::Save(TSaveOutcome* outcome) {
  if (status != ST_OK || !fileName) return Save(nullptr, outcome);
  TErrorOr<TSaveTarget> target = OpenSaveTarget(fileName);
  if (!target) {
    *outcome = TSaveOutcome();
    outcome->failedStep = SaveStep::Create;
    outcome->error = target.error();
    SetLastError(outcome->error);
    return false;
  }
  NoteEntries(*target);
  return Save(&*target, outcome);
}

bool TSpectrum::Save(TSaveTarget* target, TSaveOutcome* outcome) {
  TSaveOutcome& out = *outcome;
  out = TSaveOutcome();
  if (status != ST_OK || !fileName || !target) {
    out.failedStep = SaveStep::Refused;
    out.error = ERROR_INVALID_PARAMETER;
    SetLastError(out.error);
    return false;
  }
  WaitCursor wait;
  const TFolder& folder = target->folder;
  // Everything the messages and the undo need is at hand before the first
  // file changes: memory that runs out later cannot skip the undo.
  try {
    out.backupName = target->backupPath;
  } catch (const std::bad_alloc&) {
    out.failedStep = SaveStep::Refused;
    out.error = ERROR_NOT_ENOUGH_MEMORY;
    SetLastError(out.error);
    return false;
  }
  auto fail = [&out](SaveStep step, DWORD error) {
    out.failedStep = step;
    out.error = error;
  };

  // A file that is its own backup (named like it, or a link to it) would
  // be removed as its own older backup: refused.
  if (CheckTarget(*target, nullptr, 0).isOwnBackup) {
    out.failedStep = SaveStep::Backup;
    out.error = ERROR_FILE_EXISTS;
    out.restored = true;
    SetLastError(out.error);
    return false;
  }
  TErrorOr<HANDLE> created = CreateNewContent(*target);
  if (!created) {
    fail(SaveStep::Create, created.error());
  } else {
    const HANDLE file = *created;
    const TFileIdentity written = IdentityOfHandle(file);
    WriteContent(file, *this, out);
    if (!CloseFile(file) && out.Saved()) fail(SaveStep::Close, GetLastError());
    if (out.Saved()) {
      // Where there is a previous file, an older backup goes and the
      // previous file takes its place: each only when it is still the
      // entry that was checked.
      if (target->file.exists) {
        TStatus kept = folder.Remove(target->backupName, target->backup);
        if (kept) kept = folder.Rename(target->name, target->file, target->backupName);
        if (!kept) fail(SaveStep::Backup, kept.error());
      }
    }
    if (out.Saved()) {
      TStatus replaced = folder.Rename(target->newName, written, target->name);
      if (!replaced) {
        fail(SaveStep::Replace, replaced.error());
        // The previous file comes back to its own name.
        out.restored = !target->file.exists || folder.Rename(target->backupName, target->file, target->name);
      }
    }
    if (!out.Saved()) folder.Remove(target->newName, written);
  }
  if (out.Saved()) {
    // What the folder now holds is what a later save on this target expects.
    NoteEntries(*target);
  } else {
    if (out.failedStep != SaveStep::Replace) out.restored = true;
    // The failing step's reason stays the last error for the caller.
    SetLastError(out.error);
  }
  return out.Saved();
}
