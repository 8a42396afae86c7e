// The program's texts at the edges of a console program: the arguments it
// is given and what it prints. Inside the program every text is
// Windows-1251, as on Windows.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// The arguments of main (the program's name first) as Windows-1251 texts.
// On Windows they already are; on Linux they arrive as UTF-8 and are
// converted. A character with no Windows-1251 form becomes '?', which no
// file name may hold, so such a name fails to open as it would on Windows.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// A Windows-1251 text as UTF-8, for files written for other programs (a
// report for a browser). The byte the code page leaves unassigned (0x98)
// passes through as U+0098, as the system's conversion does.
std::string Utf8FromCp1251(const std::string& text);

// Writes a Windows-1251 text to `stream` in the console's encoding.
void WriteConsoleText(FILE* stream, const std::string& text);
