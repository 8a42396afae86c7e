// Holds a file open as another program at the workplace would (a viewer
// that has a spectrum open): for reading, letting others read and write it
// but not move or delete it.
//
//   hold_open FILE READY RELEASE [SECONDS]
//
// Once FILE is open, tries to move it aside, which the hold must refuse,
// and writes to READY the system's answer to that move as FormatMessageA
// gives it (Windows-1251); then waits until RELEASE exists (at most SECONDS,
// 60 by default) and closes FILE. Ends with 0, or with 1 when FILE cannot be
// opened, the move is not refused, or RELEASE does not come in time.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int Fail(const char* what) {
  fprintf(stderr, "hold_open: %s (error %lu)\n", what, GetLastError());
  return 1;
}

bool Exists(const char* name) { return GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5) {
    fprintf(stderr, "usage: hold_open FILE READY RELEASE [SECONDS]\n");
    return 1;
  }
  const char* file = argv[1];
  const DWORD seconds = argc == 5 ? static_cast<DWORD>(atoi(argv[4])) : 60;
  HANDLE held = CreateFileA(file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held == INVALID_HANDLE_VALUE) return Fail("cannot open the file");

  const std::string aside = std::string(file) + ".aside";
  if (MoveFileA(file, aside.c_str())) {
    MoveFileA(aside.c_str(), file);
    CloseHandle(held);
    return Fail("the held file could be moved");
  }
  const DWORD error = GetLastError();
  // The largest buffer FormatMessageA takes under wine.
  static char answer[32 * 1024 - 1];
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                      error, 0, answer, sizeof answer, nullptr);
  FILE* ready = fopen(argv[2], "wb");
  if (!ready) return Fail("cannot write READY");
  fwrite(answer, 1, length, ready);
  fclose(ready);

  for (DWORD waited = 0; !Exists(argv[3]); waited += 50) {
    if (waited >= seconds * 1000) {
      CloseHandle(held);
      return Fail("RELEASE did not come");
    }
    Sleep(50);
  }
  CloseHandle(held);
  return 0;
}
