// Keeping the previous content of a file under a backup name before the file
// is written anew. One generation: an older backup of the same name goes.
#pragma once

#include <string>

#include "platform/Platform.h"

// Creates `path` for writing (as OpenFileChecked in FM_CREATE mode) after
// moving an existing file of that name to its backup name: the path with
// `backupExt` (".BAK" when empty) in place of its extension. A null
// `backupExt` takes no backup. When an existing file cannot be moved to its
// backup name it is left as it is, not created over: the result is then
// INVALID_HANDLE_VALUE, after a warning box when `owner` is given. With a
// backup extension the file is created only where none is (CREATE_NEW), so
// that an existing file that was not kept is never cut to length 0.
HANDLE CreateWithBackup(const char* path, const char* backupExt, HWND owner);

// Moves the existing file `path` to `backupName`, an older file of that name
// deleted quietly first. False, with the system's reason in `error`, when
// the previous content is not safe there; a backup name that is the path
// itself, in any case of its letters, is refused (ERROR_FILE_EXISTS).
bool MoveToBackup(const char* path, const char* backupName, DWORD* error);

// Moves `backupName` back to `path`, which must be free. False, with the
// system's reason in `error`, when it cannot.
bool RestoreFromBackup(const char* path, const char* backupName, DWORD* error);

// `path` without its extension (StripExtension with none given), followed by
// `extension`, or by ".BAK" when `extension` is null. Empty for a null path.
std::string MakeBackupName(const char* path, const char* extension);

// `path` cut at its extension: a '.' among its last four characters, never
// one in a folder name. With `extension` given, the cut is made only when
// the text from the '.' on equals it, without regard to case. Empty for a
// null path.
std::string StripExtension(const char* path, const char* extension);

// Deletes `path`; a read-only or system file only after the user said Yes
// to the question, unless `quiet`. True when there was no such file or it
// was deleted.
bool DeleteFileAsk(const char* path, bool quiet);

// Renames `existingPath` to `newPath`, first deleting quietly a file that
// already has the new name. True when the rename succeeded.
bool MoveFileOver(const char* existingPath, const char* newPath);
