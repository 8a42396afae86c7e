// Where a spectrum file is saved: its folder, held open from the checks of
// a call to the end of its save so that every step acts in the folder that
// was checked, the names the save uses there, and what those names were
// when they were last checked.
//
// In the folder of the file "R.SPE" the save uses:
//   R.SPE              the file
//   R.BAK              its backup (".BAK" in place of the extension)
//   R.SPE.fonsub-new   the new content while it is written; a leftover
//                      of a run that crashed is removed by the next save
//   R.BAK.fonsub-lock  the lock that one run at a time holds while it
//                      reads and saves the file (keyed on the backup name,
//                      so that results that share one take turns)
#pragma once

#include <string>

#include "platform/ErrorOr.h"
#include "platform/FileIdentity.h"
#include "platform/Folder.h"

struct TSaveTarget {
  std::string path;        // the file's path, without the blanks around it
  std::string backupPath;  // the path of its backup
  TFolder folder;
  std::string name, backupName, newName, lockName;  // names in the folder
  // The entries `name` and `backupName` themselves (a link as a link), as
  // they were checked: the save renames and removes only these.
  TFileIdentity file, backup;
};

// The save target of the file `path` (blanks around it do not count), its
// folder opened. Nothing is checked yet.
TErrorOr<TSaveTarget> OpenSaveTarget(const char* path);

// Notes what the entries of the file and of its backup are now: what the
// save will expect them to be.
void NoteEntries(TSaveTarget& target);

// Creates the file for the new content beside the file (`newName`), after
// removing what a run that crashed left under that name; it takes the
// file's permissions (TFolder::CreateNew).
TErrorOr<HANDLE> CreateNewContent(const TSaveTarget& target);

// What the file and its backup are, against the files `inputs` (`count` of
// them) and against each other, judged by what the files are (names only
// where the system cannot tell): bit i of `resultIs` when the file is
// inputs[i], of `backupIs` when its backup is; `isOwnBackup` when the file
// is its own backup (named alike in any case of the letters, or one file
// under both names), which the save refuses, since it would remove the file
// as its own older backup.
struct TTargetClashes {
  unsigned resultIs = 0, backupIs = 0;
  bool isOwnBackup = false;
  TFileIdentity result, backup;  // the files the two names lead to
};
TTargetClashes CheckTarget(const TSaveTarget& target, const char* const* inputs, int count);
