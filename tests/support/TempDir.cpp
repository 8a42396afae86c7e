/*
 * Gives a test its own folder and the file helpers to fill and inspect it. The constructor creates
 * the folder and the destructor deletes it with its contents, so paths into it are valid only
 * while the TempDir lives. SnapshotFolder builds on ListFolder and ReadWholeFile to record a whole
 * tree as a map that can be compared before and after an operation.
 */
#include "support/TempDir.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "fonsub-test-XXXXXX").string();
  // mkdtemp writes the unique name over the X characters in place, so pattern holds the real path
  // afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The calls given this error code report through it instead of throwing, which matters in a
  // destructor.
  std::error_code ignored;
  // Read-only files and folders are made writable again so that they go too.
  for (auto& entry : fs::recursive_directory_iterator(path_, ignored))
    fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
  // The stream closes on return, so a caller can read the file back at once.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool PathExists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a link whose target is gone still counts as existing.
  return lstat(path.c_str(), &st) == 0;
}

void MakeReadOnly(const std::string& path) {
  // Takes away the write bits alone: mode 0644 becomes 0444.
  fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
}

std::vector<std::string> ListFolder(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(path)) names.push_back(entry.path().filename().string());
  return names;
}

std::map<std::string, std::string> SnapshotFolder(const std::string& root) {
  std::map<std::string, std::string> entries;
  for (const std::string& name : ListFolder(root)) {
    const std::string path = root + "/" + name;
    struct stat st;
    // An entry that vanished since the listing is left out.
    if (lstat(path.c_str(), &st) != 0) continue;
    // Since lstat describes the link itself, a link to a folder is recorded and not entered, and a
    // loop of links cannot trap the recursion.
    if (S_ISLNK(st.st_mode)) {
      char target[4096];
      // readlink adds no terminating null, so the length has to come from n; a failure gives an
      // empty target.
      ssize_t n = readlink(path.c_str(), target, sizeof target);
      entries[path] = "link to " + std::string(target, n > 0 ? static_cast<size_t>(n) : 0);
    } else if (S_ISDIR(st.st_mode)) {
      entries[path] = "folder";
      // Keys carry the full path from root, so entries of different subfolders cannot collide.
      for (const auto& entry : SnapshotFolder(path)) entries.insert(entry);
    } else if (S_ISREG(st.st_mode)) {
      entries[path] = ReadWholeFile(path) + ((st.st_mode & S_IWUSR) ? "" : " (read-only)");
    } else {
      entries[path] = "special";
    }
  }
  return entries;
}
