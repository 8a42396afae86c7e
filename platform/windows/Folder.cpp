// The folder calls on Windows. The folder is held open without sharing its
// deletion, so that it can be neither renamed nor removed while the
// program works in it. Its entries are reached through its path; an entry
// that is to be renamed or removed is opened first (without following a
// link, and without sharing its deletion, so that nobody else can rename or
// remove it meanwhile), checked through that handle to be the entry the
// caller expects, and renamed or removed through the same handle. A rename
// never replaces an existing name.
//
// The lock is a lock file opened without sharing and deleted when its
// handle is closed: another process cannot open it while it is held, and
// the system closes it, and so frees the lock and removes the file, when
// the process ends however it ends.
#if !defined(_WIN32_WINNT) || _WIN32_WINNT < 0x0600
#undef _WIN32_WINNT
#define _WIN32_WINNT 0x0600
#endif

#include "platform/Folder.h"

#include <new>
#include <vector>

namespace {

// How long a waiter for a lock sleeps between attempts.
const DWORD kLockRetryMs = 50;

const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// What an entry that is renamed or removed shares meanwhile: not its deletion.
const DWORD kShareButDeletion = FILE_SHARE_READ | FILE_SHARE_WRITE;

TError LastError() { return TError{GetLastError()}; }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

HANDLE Handle(intptr_t native) { return reinterpret_cast<HANDLE>(native); }

bool IsMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// The path of the entry `name` of the folder `folder`; false (with the
// reason as the last error) for one that is not a single valid name.
bool EntryPath(const std::string& folder, const std::string& name, std::string* path) {
  if (name.empty() || name == "." || name == ".." || name.find_first_of("\\/:") != std::string::npos) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  *path = folder.empty() ? std::string(".\\") : folder;
  if (!IsSeparator(path->back()) && path->back() != ':') *path += '\\';
  if (path->back() == ':') *path += ".\\";
  *path += name;
  return true;
}

// Opens the entry itself (a link as a link, a folder as a folder) with
// `access`.
HANDLE OpenEntry(const std::string& path, DWORD access, DWORD share) {
  return CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// The entry open as `file`, checked against `expected`: ERROR_FILE_INVALID
// when it is another.
TStatus Check(HANDLE file, const TFileIdentity& expected, BY_HANDLE_FILE_INFORMATION* information) {
  if (!GetFileInformationByHandle(file, information)) return LastError();
  if (!StillTheSame(expected, IdentityOfHandle(file))) return TError{ERROR_FILE_INVALID};
  return TStatus();
}

}  // namespace

void TFolderLock::Release() {
  if (native_ == kNone) return;
  // Deleted on close.
  CloseHandle(Handle(native_));
  native_ = kNone;
}

void TFolder::Close(intptr_t native) { CloseHandle(Handle(native)); }

TErrorOr<TFolder> TFolder::Open(const std::string& path) {
  try {
    std::string opened = path.empty() ? std::string(".") : path;
    if (opened.back() == ':') opened += '.';
    // Its deletion not shared: neither renamed nor removed while it is open.
    HANDLE folder = CreateFileA(opened.c_str(), FILE_LIST_DIRECTORY, kShareButDeletion, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) return LastError();
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(folder, &information) ||
        !(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      CloseHandle(folder);
      return TError{ERROR_PATH_NOT_FOUND};
    }
    TFolder result;
    result.native_ = reinterpret_cast<intptr_t>(folder);
    result.path_ = path;
    return TErrorOr<TFolder>(std::move(result));
  } catch (const std::bad_alloc&) {
    return TError{ERROR_NOT_ENOUGH_MEMORY};
  }
}

TFileIdentity TFolder::Identity(const std::string& name, bool followLinks) const {
  try {
    std::string path;
    if (!EntryPath(path_, name, &path)) return TFileIdentity();
    HANDLE file =
        CreateFileA(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      TFileIdentity identity;
      identity.exists = !IsMissing(GetLastError());
      return identity;
    }
    const TFileIdentity identity = IdentityOfHandle(file);
    CloseHandle(file);
    return identity;
  } catch (const std::bad_alloc&) {
    TFileIdentity unknown;
    unknown.exists = true;
    return unknown;
  }
}

TErrorOr<HANDLE> TFolder::OpenForReading(const std::string& name) const {
  try {
    std::string path;
    if (!EntryPath(path_, name, &path)) return LastError();
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_READONLY, nullptr);
    if (file == INVALID_HANDLE_VALUE) return LastError();
    return file;
  } catch (const std::bad_alloc&) {
    return TError{ERROR_NOT_ENOUGH_MEMORY};
  }
}

TErrorOr<HANDLE> TFolder::CreateNew(const std::string& name, const std::string& /*like*/) const {
  try {
    std::string path;
    if (!EntryPath(path_, name, &path)) return LastError();
    // Its permissions are its folder's, as for any new file.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return LastError();
    return file;
  } catch (const std::bad_alloc&) {
    return TError{ERROR_NOT_ENOUGH_MEMORY};
  }
}

TStatus TFolder::Remove(const std::string& name, const TFileIdentity& expected) const {
  try {
    std::string path;
    if (!EntryPath(path_, name, &path)) return LastError();
    HANDLE file = OpenEntry(path, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, kShareButDeletion);
    // Wine refuses the right to write the attributes of a read-only file,
    // yet changes them through a handle that may delete it.
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED)
      file = OpenEntry(path, DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE, kShareButDeletion);
    if (file == INVALID_HANDLE_VALUE) return IsMissing(GetLastError()) ? TStatus() : TStatus(LastError());
    BY_HANDLE_FILE_INFORMATION information;
    TStatus status = Check(file, expected, &information);
    const DWORD attributes = information.dwFileAttributes;
    // A folder is never removed; nor is a read-only file with other names,
    // whose attribute would change for them too.
    const bool protectedFile = attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM);
    if (status && (attributes & FILE_ATTRIBUTE_DIRECTORY)) status = TError{ERROR_ACCESS_DENIED};
    if (status && protectedFile && information.nNumberOfLinks > 1) status = TError{ERROR_ACCESS_DENIED};
    FILE_BASIC_INFO basic = {};
    if (status && protectedFile) {
      basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
      if (!SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic)) status = LastError();
    }
    if (status) {
      FILE_DISPOSITION_INFO disposition = {TRUE};
      if (!SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition)) {
        status = LastError();
        // What could not go keeps its attributes.
        if (protectedFile) {
          basic.FileAttributes = attributes;
          SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic);
        }
      }
    }
    CloseHandle(file);
    return status;
  } catch (const std::bad_alloc&) {
    return TError{ERROR_NOT_ENOUGH_MEMORY};
  }
}

TStatus TFolder::Move(const std::string& from, const TFileIdentity& expected, const std::string& to,
                      bool replace) const {
  try {
    std::string fromPath, toPath;
    if (!EntryPath(path_, from, &fromPath) || !EntryPath(path_, to, &toPath)) return LastError();
    // The new name in full, as the system wants it.
    const std::string full = FullName(toPath.c_str());
    if (full.empty()) return LastError();
    const int wideLength = MultiByteToWideChar(CP_ACP, 0, full.c_str(), -1, nullptr, 0);
    if (wideLength <= 0) return LastError();
    std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + static_cast<size_t>(wideLength) * sizeof(WCHAR));
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = replace ? TRUE : FALSE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>((wideLength - 1) * sizeof(WCHAR));
    MultiByteToWideChar(CP_ACP, 0, full.c_str(), -1, rename->FileName, wideLength);

    HANDLE file = OpenEntry(fromPath, DELETE | SYNCHRONIZE | FILE_READ_ATTRIBUTES, kShareButDeletion);
    if (file == INVALID_HANDLE_VALUE) return LastError();
    BY_HANDLE_FILE_INFORMATION information;
    TStatus status = Check(file, expected, &information);
    if (status &&
        !SetFileInformationByHandle(file, FileRenameInfo, rename, static_cast<DWORD>(buffer.size())))
      status = LastError();
    CloseHandle(file);
    return status;
  } catch (const std::bad_alloc&) {
    return TError{ERROR_NOT_ENOUGH_MEMORY};
  }
}

TErrorOr<TFolderLock> TFolder::Lock(const std::string& name, DWORD milliseconds) const {
  try {
    std::string path;
    if (!EntryPath(path_, name, &path)) return LastError();
    const DWORD start = GetTickCount();
    for (;;) {
      HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
      if (file != INVALID_HANDLE_VALUE) {
        TFolderLock lock;
        lock.native_ = reinterpret_cast<intptr_t>(file);
        return TErrorOr<TFolderLock>(std::move(lock));
      }
      const DWORD error = GetLastError();
      // Held by another process (or being deleted as it lets go); refused
      // access to a lock file that is not there means the folder refuses it.
      const bool held =
          error == ERROR_SHARING_VIOLATION ||
          (error == ERROR_ACCESS_DENIED && GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES);
      if (!held) return TError{error};
      if (GetTickCount() - start >= milliseconds) return TError{ERROR_BUSY};
      Sleep(kLockRetryMs);
    }
  } catch (const std::bad_alloc&) {
    return TError{ERROR_NOT_ENOUGH_MEMORY};
  }
}
