// The boxes with which a run that passed its checks tells why it stopped
// without writing its result, or what became of the file.
#pragma once

#include "spectrum/SaveOutcome.h"

// The result `path` was not saved: which step failed, the system's reason,
// and where the previous content is.
void ShowSaveFailure(const TSaveOutcome& outcome, const char* path);

// Memory ran out while the background was computed; `path` is unchanged.
void ShowOutOfMemory(const char* path);

// A background could not be re-binned (its own box told why): the result
// was not computed and `path` is unchanged.
void ShowNotComputed(const char* path);
