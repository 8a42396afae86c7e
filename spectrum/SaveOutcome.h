// How a save went: which step failed, the system's reason, and where the
// previous content of the file is.
#pragma once

#include <string>

#include "platform/Platform.h"

// The steps of a save, in their order. The new content is written to a file
// of its own beside the file; only once it is whole on the disk does the
// previous file move to its backup name and the new one take its name.
enum class SaveStep {
  None,     // nothing failed
  Refused,  // a spectrum that is not valid, or has no file name: nothing touched
  Create,   // the file for the new content could not be created
  Write,    // the header or the channels could not be written whole
  Flush,    // the written data could not be brought to the disk
  Close,    // the new file could not be closed
  Backup,   // the previous file could not be kept under its backup name
  Replace,  // the new file could not take the file's name
};

struct TSaveOutcome {
  SaveStep failedStep = SaveStep::None;
  DWORD error = ERROR_SUCCESS;  // the system's reason for the failed step
  std::string backupName;       // the path of its backup
  // After a failure: the previous content is at the file's own name (or
  // there was none), as it was before the save; when false, it is under
  // `backupName` (the file's name is free or holds what was there).
  bool restored = false;

  bool Saved() const { return failedStep == SaveStep::None; }
  // The file was not touched at all: the save failed before the previous
  // file was moved.
  bool Unchanged() const { return failedStep != SaveStep::None && failedStep != SaveStep::Replace; }
};
