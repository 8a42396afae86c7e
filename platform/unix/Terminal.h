// Text for the terminal on Linux.
#pragma once

#include <string>

// A Windows-1251 text as UTF-8.
std::string Cp1251ToUtf8(const char* text);
