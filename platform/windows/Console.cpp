// The console edges on Windows: the arguments are already in the ANSI code
// page; the console is given wide characters, whatever its own code page.
#include "platform/Console.h"

#include <windows.h>

#include <io.h>

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(argv[i] ? argv[i] : "");
  return arguments;
}

void WriteConsoleText(FILE* stream, const std::string& text) {
  HANDLE console = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode;
  if (console != INVALID_HANDLE_VALUE && GetConsoleMode(console, &mode)) {
    int length = MultiByteToWideChar(1251, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(1251, 0, text.data(), static_cast<int>(text.size()), &wide[0], length);
    fflush(stream);
    DWORD written;
    WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
  } else {
    // A file or a pipe gets the program's own bytes.
    fwrite(text.data(), 1, text.size(), stream);
  }
}

std::string Utf8FromCp1251(const std::string& text) {
  if (text.empty()) return text;
  const int size = static_cast<int>(text.size());
  const int wideLength = MultiByteToWideChar(1251, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<size_t>(wideLength), L'\0');
  MultiByteToWideChar(1251, 0, text.data(), size, &wide[0], wideLength);
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, &out[0], length, nullptr, nullptr);
  return out;
}
