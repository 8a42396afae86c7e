// What the folder calls share on every system.
#include "platform/Folder.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

void TFolder::Split(const std::string& path, std::string* folder, std::string* name) {
  size_t at = path.size();
  while (at > 0 && !IsSeparator(path[at - 1])) --at;
  // A drive without a folder ("C:R.SPE") names the drive's current folder.
  if (at == 0 && path.size() >= 2 && path[1] == ':') at = 2;
  *folder = path.substr(0, at);
  *name = path.substr(at);
}
