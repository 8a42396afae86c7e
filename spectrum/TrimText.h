#pragma once

#include <string>

// Trims a modifiable NUL-terminated text in place; does nothing for null.
// Leading spaces, tabs and carriage returns go, and line feeds too when
// `lineBreaks`; trailing spaces and tabs go, and carriage returns and line
// feeds too when `lineBreaks`. With `inner`, every blank inside goes as well.
void TrimText(char* text, bool lineBreaks, bool inner);

// A path as the program names the file: `path` without the blanks around
// it (as TrimText without line breaks); empty for null.
std::string TrimmedPath(const char* path);
