// Small text helpers shared by specinfo's outputs.
#pragma once

#include <string>

// Appends printf-style text to `out`.
void AppendFormat(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A CSV field: quoted, quotes doubled, when it holds a comma, a quote or a
// line break.
std::string CsvField(const std::string& text);

// A line of text without its leading blanks and its closing line feeds.
std::string TrimmedLine(const std::string& text);

// `text` read whole as a finite number (C locale); false when it is not one.
bool ReadNumber(const std::string& text, double& value);
