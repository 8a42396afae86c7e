// The floor of the procedure: only the file work it cannot do without, and
// nothing else. It reads the three spectrum files whole, moves the third to
// its ".BAK" name, writes a new file of the same size in its place, flushes
// it to the disk and closes it. Timed beside the program on the same files,
// it shows what the program's own work adds to process start-up and I/O.
//
//   floor Back0 BackAdsElem BackAdsComp [counts...]
//
// Counts are accepted and ignored, so that the two take the same command
// line. Exits with 1 when a file call fails.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The whole file at `path` into `content`.
bool ReadWhole(const char* path, std::string* content) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0;
  if (ok) {
    content->resize(static_cast<size_t>(st.st_size));
    ok = read(fd, &(*content)[0], content->size()) == static_cast<ssize_t>(content->size());
  }
  return close(fd) == 0 && ok;
}

// The path with its extension, if any, replaced by ".BAK".
std::string BackupName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  size_t dot = path.find_last_of('.');
  size_t end = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? dot : path.size();
  return path.substr(0, end) + ".BAK";
}

bool WriteNew(const char* path, const std::string& content) {
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
  ok = fsync(fd) == 0 && ok;
  return close(fd) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: floor Back0 BackAdsElem BackAdsComp [counts...]\n");
    return 2;
  }
  std::string contents[3];
  for (int i = 0; i < 3; ++i) {
    if (!ReadWhole(argv[1 + i], &contents[i])) {
      perror(argv[1 + i]);
      return 1;
    }
  }
  const char* result = argv[3];
  if (rename(result, BackupName(result).c_str()) != 0 || !WriteNew(result, contents[2])) {
    perror(result);
    return 1;
  }
  return 0;
}
