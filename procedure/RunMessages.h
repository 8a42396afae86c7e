// Every box of a run: the call that is wrong (the usage, the report of the
// checks, a result another run works on), and, for a run that passed its
// checks, why it stopped without writing its result, or what became of the
// file.
#pragma once

#include "platform/Platform.h"
#include "procedure/CallCheck.h"
#include "spectrum/SaveOutcome.h"

// A call with other than four or five arguments: the usage text.
void ShowUsage();

// The report of the checks that failed.
void ShowReport(const TCallCheck& check);

// Another run holds the lock of the result `path`, and did not let go in
// time.
void ShowBusy(const char* path);

// The lock of the result `path` could not be taken, for the system's
// reason `error`.
void ShowLockFailed(const char* path, DWORD error);

// The result `path` was not saved: which step failed, the system's reason,
// and where the previous content is.
void ShowSaveFailure(const TSaveOutcome& outcome, const char* path);

// Memory ran out while the background was computed; `path` is unchanged.
void ShowOutOfMemory(const char* path);

// A background could not be re-binned (its own box told why): the result
// was not computed and `path` is unchanged.
void ShowNotComputed(const char* path);
