/*
 * Turns a path into the names and the open folder that a save works with, and finds out what those
 * names hold. OpenSaveTarget comes first, since the other functions act through the folder it
 * opened. NoteEntries records the entries themselves in the target, whereas CheckTarget follows
 * links and leaves the target as it was.
 */
#include "spectrum/SaveTarget.h"

#include <new>

#include "spectrum/BackupName.h"
#include "spectrum/TrimText.h"

namespace {

const char kNewSuffix[] = ".fonsub-new";
const char kLockSuffix[] = ".fonsub-lock";

}  // namespace

TErrorOr<TSaveTarget> OpenSaveTarget(const char* path) {
  if (!path) return TError{ERROR_INVALID_PARAMETER};
  try {
    TSaveTarget target;
    target.path = TrimmedPath(path);
    target.backupPath = MakeBackupName(target.path.c_str(), nullptr);
    std::string folder, backupFolder;
    TFolder::Split(target.path, &folder, &target.name);
    TFolder::Split(target.backupPath, &backupFolder, &target.backupName);
    // Without this test an empty name would make newName the bare suffix.
    if (target.name.empty()) return TError{ERROR_INVALID_NAME};
    target.newName = target.name + kNewSuffix;
    target.lockName = target.backupName + kLockSuffix;
    TErrorOr<TFolder> opened = TFolder::Open(folder);
    if (!opened) return TError{opened.error()};
    target.folder = std::move(*opened);
    return TErrorOr<TSaveTarget>(std::move(target));
  } catch (const std::bad_alloc&) {
    return TError{ERROR_NOT_ENOUGH_MEMORY};
  }
}

void NoteEntries(TSaveTarget& target) {
  target.file = target.folder.Identity(target.name, false);
  target.backup = target.folder.Identity(target.backupName, false);
}

TErrorOr<HANDLE> CreateNewContent(const TSaveTarget& target) {
  const TFolder& folder = target.folder;
  folder.Remove(target.newName, folder.Identity(target.newName, false));
  return folder.CreateNew(target.newName, target.name);
}

TTargetClashes CheckTarget(const TSaveTarget& target, const char* const* inputs, int count) {
  TTargetClashes clashes;
  clashes.result = target.folder.Identity(target.name, true);
  clashes.backup = target.folder.Identity(target.backupName, true);
  // Input i sets bit i, so i = 2 adds 4; `count` must not exceed the bits of an unsigned.
  for (int i = 0; i < count; ++i) {
    const TFileIdentity input = FileIdentityOf(inputs[i]);
    if (SameFileOrName(clashes.result, target.path.c_str(), input, inputs[i])) clashes.resultIs |= 1u << i;
    if (SameFileOrName(clashes.backup, target.backupPath.c_str(), input, inputs[i]))
      clashes.backupIs |= 1u << i;
  }
  // The name test works even when neither file exists: "R.bak" gets the backup name "R.BAK", equal
  // but for case. The second test finds different names that lead to one file.
  clashes.isOwnBackup =
      lstrcmpiA(target.name.c_str(), target.backupName.c_str()) == 0 ||
      SameFileOrName(clashes.result, target.path.c_str(), clashes.backup, target.backupPath.c_str());
  return clashes;
}
