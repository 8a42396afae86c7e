/*
 * Gives a fuzz target a scratch folder and small file helpers. The first FreshFolder call picks
 * the path, which later calls and the exit handler share. Helpers that change files end the
 * process through Fail, while Fetch and Exists report absence to the caller.
 */
#include "FuzzFiles.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace fuzz {
namespace {

// Constructed before atexit registers RemoveFolder, so the string is still alive when that handler
// runs.
std::string& Folder() {
  static std::string folder;
  return folder;
}

void RemoveFolder() {
  std::error_code ignored;
  if (!Folder().empty()) fs::remove_all(Folder(), ignored);
}

void MakeWritable(const fs::path& root) {
  std::error_code ignored;
  for (auto& entry : fs::recursive_directory_iterator(root, ignored))
    fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
}

}  // namespace

const std::string& FreshFolder() {
  std::string& folder = Folder();
  if (folder.empty()) {
    const char* tmp = getenv("TMPDIR");
    std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (tmp && *tmp ? tmp : "/tmp");
    std::string pattern = base + "/fonsub-fuzz-XXXXXX";
    // mkdtemp replaces the X's in place, so pattern then holds the real path.
    if (!mkdtemp(pattern.data())) Fail("cannot make a folder in %s", base.c_str());
    folder = pattern;
    atexit(RemoveFolder);
    return folder;
  }
  // A folder left without write permission would refuse the removal of its entries.
  MakeWritable(folder);
  std::error_code error;
  for (auto& entry : fs::directory_iterator(folder, error)) fs::remove_all(entry.path(), error);
  if (error) Fail("cannot empty %s", folder.c_str());
  return folder;
}

void Store(const std::string& path, const void* bytes, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
  if (!out) Fail("cannot write %s", path.c_str());
}

bool Fetch(const std::string& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), {});
  return true;
}

bool Exists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a dangling link counts as existing.
  return lstat(path.c_str(), &st) == 0;
}

void MakeFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0777) != 0) Fail("cannot make %s", path.c_str());
}

void MakeReadOnly(const std::string& path) {
  struct stat st;
  // Clears all three write bits: mode 0644 becomes 0444.
  if (stat(path.c_str(), &st) != 0 || chmod(path.c_str(), st.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH)) != 0)
    Fail("cannot make %s read-only", path.c_str());
}

int OpenDescriptors() {
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return -1;
  // Counts ".", ".." and the listing's own descriptor too, a constant surplus that cancels when
  // two results are compared.
  int count = 0;
  while (readdir(dir)) ++count;
  closedir(dir);
  return count;
}

void Fail(const char* format, ...) {
  va_list args;
  va_start(args, format);
  fprintf(stderr, "fuzz check failed: ");
  vfprintf(stderr, format, args);
  fprintf(stderr, "\n");
  va_end(args);
  // abort skips atexit handlers, so the folder's files remain after a failed check.
  abort();
}

}  // namespace fuzz
