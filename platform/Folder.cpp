// What the folder calls share on every system.
#include "platform/Folder.h"

#include <utility>

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

void TFolder::Split(const std::string& path, std::string* folder, std::string* name) {
  // Scans back to just after the last separator. The folder part keeps that separator, so the two
  // parts joined give the path again; "DATA/" gives an empty name.
  size_t at = path.size();
  while (at > 0 && !IsSeparator(path[at - 1])) --at;
  // A drive without a folder ("C:R.SPE") names the drive's current folder.
  if (at == 0 && path.size() >= 2 && path[1] == ':') at = 2;
  *folder = path.substr(0, at);
  *name = path.substr(at);
}

// The members' initial values already mark this object as holding nothing, so the assignment has
// no earlier lock to give up.
TFolderLock::TFolderLock(TFolderLock&& other) noexcept { *this = std::move(other); }

TFolderLock& TFolderLock::operator=(TFolderLock&& other) noexcept {
  if (this != &other) {
    Release();
    folder_ = other.folder_;
    native_ = other.native_;
    name_ = std::move(other.name_);
    // Ownership moves with the handle; left in both objects, it would be released twice.
    other.native_ = kNone;
  }
  return *this;
}

TFolder::TFolder(TFolder&& other) noexcept { *this = std::move(other); }

TFolder& TFolder::operator=(TFolder&& other) noexcept {
  if (this != &other) {
    // The folder held until now is closed first, or its handle would be lost when overwritten.
    if (native_ != kNone) Close(native_);
    path_ = std::move(other.path_);
    native_ = other.native_;
    other.native_ = kNone;
  }
  return *this;
}

TFolder::~TFolder() {
  if (native_ != kNone) Close(native_);
}

TStatus TFolder::Rename(const std::string& from, const TFileIdentity& expected, const std::string& to) const {
  return Move(from, expected, to, false);
}

TStatus TFolder::Replace(const std::string& from, const TFileIdentity& expected,
                         const std::string& to) const {
  return Move(from, expected, to, true);
}
