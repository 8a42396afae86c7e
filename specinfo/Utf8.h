// Windows-1251 texts as UTF-8, for the files specinfo writes for other
// programs (the HTML report).
#pragma once

#include <string>

std::string Utf8FromCp1251(const std::string& text);
