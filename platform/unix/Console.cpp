// The console edges on Linux: arguments and the terminal speak UTF-8.
#include "platform/Console.h"

#include "platform/unix/Internal.h"

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(platform_unix::Cp1251FromUtf8(argv[i] ? argv[i] : ""));
  return arguments;
}

void WriteConsoleText(FILE* stream, const std::string& text) {
  fputs(platform_unix::TerminalText(text.c_str()).c_str(), stream);
}
