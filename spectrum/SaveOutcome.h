// How a save went: which step failed, the system's reason, and where the
// previous content of the file is.
#pragma once

#include <string>

#include "platform/Platform.h"

// The steps of a save, in their order.
enum class SaveStep {
  None,     // nothing failed
  Refused,  // a spectrum that is not valid, or has no file name: nothing touched
  Backup,   // the previous file could not be kept under its backup name
  Create,   // the new file could not be created
  Write,    // the header or the channels could not be written whole
  Flush,    // the written data could not be brought to the disk
  Close,    // the file could not be closed
};

struct TSaveOutcome {
  SaveStep failedStep = SaveStep::None;
  DWORD error = ERROR_SUCCESS;  // the system's reason for the failed step
  std::string backupName;       // the file's backup name
  bool backupTaken = false;     // the previous file was moved to the backup name
  // After a failure: the previous content is back under the file's own name
  // (or there was none) and no partial file is left. When false, the
  // previous content is under `backupName`.
  bool restored = false;

  bool Saved() const { return failedStep == SaveStep::None; }
};
