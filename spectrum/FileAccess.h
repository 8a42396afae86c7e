// Opening, reading, writing, closing and testing files by their platform
// handle. The invalid handle stands for "no file" everywhere: every helper
// accepts it, so the result of a failed open needs no test by its caller.
#pragma once

#include <cstdint>

#include "platform/Platform.h"
#include "spectrum/MessageText.h"

// Modes of OpenFileChecked, independent bits; other bits are ignored.
enum : uint32_t {
  FM_READ = 1,       // read access only (unless FM_CREATE); read-only when created
  FM_CREATE = 2,     // create anew, or cut an existing file to length 0
  FM_TEMPORARY = 4,  // temporary, deleted when its last handle is closed
  FM_HIDDEN = 8,     // hidden when created
};

// Opens `name` in `mode`. On failure returns INVALID_HANDLE_VALUE and, when
// `owner` is given, tells the user why in a message box; without an owner it
// stays silent.
HANDLE OpenFileChecked(const char* name, uint32_t mode, HWND owner);

// The system's text for `error`, its own line ending included, into the
// field `text`: whole when it fits, else cut after a whole word with "..."
// (FitText); "Нет сообщения" when the system has none.
void SystemText(DWORD error, char (&text)[SYSTEM_TEXT_SIZE]);

// Reads up to `count` bytes with one platform read; returns how many arrived
// (fewer at the end of the file or when the read failed, 0 for no file).
uint32_t ReadBytes(HANDLE file, void* buffer, uint32_t count);

// Writes `count` bytes with one platform write; true when all were written.
bool WriteBytes(HANDLE file, const void* buffer, uint32_t count);

// Closes the file; true when it was closed or there was no file.
bool CloseFile(HANDLE file);

// Whether a file (not a folder) of that name exists, whatever its attributes
// and whether another program has it open. A name the system cannot answer
// for (a query that fails for another reason than a missing file or folder)
// counts as existing, so that no caller takes it for free space to create.
bool FileExists(const char* name);
