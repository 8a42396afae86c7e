// A fresh folder for one test, removed with everything in it afterwards,
// and small helpers for the files in it.
#pragma once

#include <map>
#include <string>
#include <vector>

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // The full path of `name` inside the folder.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& bytes);
bool PathExists(const std::string& path);
void MakeReadOnly(const std::string& path);
// The names in a folder, "." and ".." left out, in no particular order.
std::vector<std::string> ListFolder(const std::string& path);
// Every entry below `root`, by its path: a file's bytes (and whether it is
// read-only), a link's target, "folder", or "special" for anything else (a
// pipe is never read).
std::map<std::string, std::string> SnapshotFolder(const std::string& root);
