// A folder held open, in which files are created, read, renamed and removed
// by their names in it. Every step acts in the folder that was opened,
// whatever later becomes of the path that led to it (a link to a folder
// re-pointed, a folder renamed), and a step that renames or removes an
// entry first checks that the entry is still the one the caller expects,
// so that it never acts on a file that took another's place.
//
// Names given to the folder's calls are single names in it (no separator),
// Windows-1251 like every text of the program. On Linux the folder is an
// open descriptor and every call is made relative to it (openat, renameat2,
// unlinkat); on Windows the folder is held open so that it cannot be
// renamed or removed, each entry is reached through the folder's path and
// is checked through an open handle right before it is renamed or removed,
// and renames and removals act through that handle.
#pragma once

#include <string>

#include "platform/ErrorOr.h"
#include "platform/FileIdentity.h"
#include "platform/Platform.h"

// A lock held on a lock file in a folder, so that one process at a time
// works on what the lock stands for. Released, and its file removed, when
// destroyed or released; the system frees it when the process ends, however
// it ends. The folder that made it must outlive it.
class TFolderLock {
 public:
  TFolderLock() = default;
  TFolderLock(TFolderLock&& other) noexcept;
  TFolderLock& operator=(TFolderLock&& other) noexcept;
  TFolderLock(const TFolderLock&) = delete;
  TFolderLock& operator=(const TFolderLock&) = delete;
  ~TFolderLock() { Release(); }

  void Release();

 private:
  friend class TFolder;
  static constexpr intptr_t kNone = -1;
  intptr_t folder_ = kNone;  // the folder's descriptor (Linux)
  intptr_t native_ = kNone;  // the lock file's descriptor or handle
  std::string name_;         // the lock file's name on the file system (Linux)
};

class TFolder {
 public:
  TFolder() = default;
  TFolder(TFolder&& other) noexcept;
  TFolder& operator=(TFolder&& other) noexcept;
  TFolder(const TFolder&) = delete;
  TFolder& operator=(const TFolder&) = delete;
  ~TFolder();

  // Opens the folder `path` ("" for the current folder). The folder needs
  // to be searchable only, not readable.
  static TErrorOr<TFolder> Open(const std::string& path);

  // What the entry `name` is: the file it leads to (`followLinks`), or the
  // entry itself (a link as a link).
  TFileIdentity Identity(const std::string& name, bool followLinks) const;

  // Opens the file `name` (after links) for reading, as CreateFileA does
  // with GENERIC_READ and OPEN_EXISTING; INVALID_HANDLE_VALUE with the
  // reason when it cannot.
  TErrorOr<HANDLE> OpenForReading(const std::string& name) const;

  // Creates the file `name` for reading and writing, never over an entry
  // of that name nor through a link. Where a file `like` is in the folder
  // (after links), the new file takes its permission bits and, where the
  // system allows, its group (Linux; on Windows a new file takes its
  // folder's permissions); it is never read-only.
  TErrorOr<HANDLE> CreateNew(const std::string& name, const std::string& like) const;

  // Removes the entry `name` itself (a link, not what it leads to), when it
  // is still `expected`. Nothing to remove is no failure. A read-only file
  // goes too, without any attribute of it being changed where the system
  // needs none for that (Linux); on Windows its read-only attribute is
  // cleared through the checked handle, but not for a file with other
  // names (hard links), which would then change for them too.
  // ERROR_FILE_INVALID when another entry took its place.
  TStatus Remove(const std::string& name, const TFileIdentity& expected) const;

  // Renames the entry `from` itself to `to`, when it is still `expected`;
  // never over an existing `to` (ERROR_ALREADY_EXISTS). ERROR_FILE_INVALID
  // when another entry took the place of `from`.
  TStatus Rename(const std::string& from, const TFileIdentity& expected, const std::string& to) const;

  // Renames the entry `from` itself to `to`, when it is still `expected`,
  // in the place of whatever entry `to` is (a link is replaced, never
  // followed; a folder is not replaced).
  TStatus Replace(const std::string& from, const TFileIdentity& expected, const std::string& to) const;

  // Takes the lock `name`: a lock file of that name in the folder, which
  // only a user who may change the folder can make or open. Waits up to
  // `milliseconds` for a process that holds it; ERROR_BUSY when it still
  // holds it then.
  TErrorOr<TFolderLock> Lock(const std::string& name, DWORD milliseconds) const;

  // A path split into the folder it is in and its own name: "C:\DATA\R.SPE"
  // into "C:\DATA\" and "R.SPE", "R.SPE" into "" and "R.SPE". Either
  // separator counts, '\' and '/'.
  static void Split(const std::string& path, std::string* folder, std::string* name);

 private:
  static constexpr intptr_t kNone = -1;
  // Closes the folder's descriptor or handle.
  static void Close(intptr_t native);
  TStatus Move(const std::string& from, const TFileIdentity& expected, const std::string& to,
               bool replace) const;
  std::string path_;         // as opened; Windows reaches the entries through it
  intptr_t native_ = kNone;  // the folder's descriptor (Linux) or handle (Windows)
};
