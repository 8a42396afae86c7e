// Runs the program as a separate process, or in this process through its
// entry point.
#pragma once

#include <string>
#include <vector>

struct RunResult {
  int exitCode;         // -1 when the process did not end normally
  std::string output;   // standard error (where the program's boxes go)
  std::string printed;  // standard output
};

// Runs `program` with `args`, standard input empty, and collects what it
// writes to standard error and to standard output.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args);

// Runs the procedure in this process, as the program started with `args`
// after its own name ("fonsub"), so that the platform stand-in's hooks
// reach its calls. Returns what the procedure returns.
int RunInProcess(const std::vector<std::string>& args);

// The text of a box as the Linux build prints it: caption, text, line feed,
// in UTF-8 with CR LF shown as a line feed (caption and text given in
// Windows-1251).
std::string PrintedBox(const std::string& caption, const std::string& text);
