#include "spectrum/BackupName.h"

#include "platform/Platform.h"

namespace {

const char kDefaultExtension[] = ".BAK";

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

std::string MakeBackupName(const char* path, const char* extension) {
  if (!path) return std::string();
  return StripExtension(path, nullptr) + (extension ? extension : kDefaultExtension);
}

std::string StripExtension(const char* path, const char* extension) {
  if (!path) return std::string();
  std::string text(path);
  // The last four characters, from the end backwards, but not past the
  // last path separator: a dot there belongs to a folder's name.
  size_t end = text.size();
  size_t lowest = end > 4 ? end - 4 : 0;
  for (size_t i = end; i > lowest; --i) {
    char c = text[i - 1];
    if (IsSeparator(c)) break;
    if (c == '.') {
      if (!extension || lstrcmpiA(text.c_str() + i - 1, extension) == 0) text.resize(i - 1);
      break;
    }
  }
  return text;
}
