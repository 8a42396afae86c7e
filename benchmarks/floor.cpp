// The floor of the procedure: only the file work it cannot do without, and
// nothing else. It takes the result's lock (a named socket, as the
// stand-in's mutex), asks the identity of the result, its backup name and
// the two inputs (open, fstat, close each), reads the three spectrum files
// whole, moves the third to its ".BAK" name, writes a new file of the same
// size in its place, flushes it to the disk and closes it. Timed beside the program on the same files,
// it shows what the program's own work adds to process start-up and I/O.
//
//   floor Back0 BackAdsElem BackAdsComp [counts...]
//
// Counts are accepted and ignored, so that the two take the same command
// line. Exits with 1 when a file call fails.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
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

// The identity of the file at `path` (device and inode), as the program
// asks it before anything is written; a missing file has none.
void AskIdentity(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return;
  struct stat st;
  fstat(fd, &st);
  close(fd);
}

// Holds a lock named after `name` for as long as the process lives.
bool TakeLock(const std::string& name) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // An abstract name: a NUL first, freed by the kernel with the process.
  snprintf(address.sun_path + 1, sizeof address.sun_path - 1, "fonsub-floor-%zu",
           std::hash<std::string>()(name));
  return bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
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
  const char* result = argv[3];
  if (!TakeLock(BackupName(result))) {
    perror("lock");
    return 1;
  }
  for (const std::string& path :
       {std::string(result), BackupName(result), std::string(argv[1]), std::string(argv[2])})
    AskIdentity(path);
  std::string contents[3];
  for (int i = 0; i < 3; ++i) {
    if (!ReadWhole(argv[1 + i], &contents[i])) {
      perror(argv[1 + i]);
      return 1;
    }
  }
  if (rename(result, BackupName(result).c_str()) != 0 || !WriteNew(result, contents[2])) {
    perror(result);
    return 1;
  }
  return 0;
}
