// GetFullPathNameA: the full name of a file, one spelling per folder.
//
// As on Windows, "." and ".." are folded in the text and the last component
// is not looked at. On Linux the folder is then resolved through its links
// (realpath), so that two spellings of one folder give one name; a folder
// that does not exist keeps its folded spelling.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Console.h"
#include "platform/unix/Internal.h"

namespace {

// The current folder, or an empty text when it cannot be had.
std::string CurrentFolder() {
  std::vector<char> buffer(256);
  for (;;) {
    if (sys::getcwd(buffer.data(), buffer.size())) return buffer.data();
    if (errno != ERANGE) return std::string();
    buffer.resize(buffer.size() * 2);
  }
}

std::string Join(const std::vector<std::string>& components) {
  std::string path;
  for (const std::string& component : components) path += "/" + component;
  return path.empty() ? "/" : path;
}

}  // namespace

DWORD GetFullPathNameA(LPCSTR name, DWORD size, LPSTR buffer, LPSTR* filePart) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!*name) {
    SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  std::string path = Utf8FromCp1251(name);
  if (path[0] != '/') {
    std::string current = CurrentFolder();
    if (current.empty()) {
      SetLastError(platform_unix::ErrorFromErrno(errno));
      return 0;
    }
    path = current + "/" + path;
  }

  std::vector<std::string> components;
  size_t begin = 0;
  while (begin <= path.size()) {
    size_t end = path.find('/', begin);
    if (end == std::string::npos) end = path.size();
    std::string component = path.substr(begin, end - begin);
    if (component == "..") {
      if (!components.empty()) components.pop_back();
    } else if (!component.empty() && component != ".") {
      components.push_back(component);
    }
    begin = end + 1;
  }
  // A name ending with a separator names a folder: no file part.
  const bool folderOnly = path.back() == '/' || components.empty();
  std::string last;
  if (!folderOnly) {
    last = components.back();
    components.pop_back();
  }
  std::string folder = Join(components);
  if (char* resolved = sys::realpath(folder.c_str(), nullptr)) {
    folder = resolved;
    free(resolved);
  }
  std::string full = folder;
  if (!folderOnly)
    full += (full.back() == '/' ? "" : "/") + last;
  else if (full.back() != '/')
    full += "/";

  std::string text = platform_unix::Cp1251FromUtf8(full);
  const DWORD length = static_cast<DWORD>(text.size());
  if (!buffer || size <= length) return length + 1;
  memcpy(buffer, text.c_str(), text.size() + 1);
  if (filePart) *filePart = folderOnly ? nullptr : buffer + text.rfind('/') + 1;
  SetLastError(ERROR_SUCCESS);
  return length;
}
