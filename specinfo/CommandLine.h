// specinfo's command line, read into what it asks for.
#pragma once

#include <string>
#include <vector>

#include "specinfo/Texts.h"

struct TCommandLine {
  bool help = false;
  bool csv = false;
  bool preview = false;
  Language language = TEXTS_RUSSIAN;
  bool hasRegion = false;
  double regionLow = 0.0, regionHigh = 0.0;
  std::string html;                   // --html FILE, empty when absent
  std::string out;                    // --out FILE, empty when absent
  std::vector<std::string> operands;  // the files, or the arguments of fonsub
  std::string error;                  // what is wrong with the command line, in words; empty when nothing
};

// Reads the arguments after the program's name. `language` is the one to
// use unless --lang says otherwise. Options may stand anywhere; "--" ends
// them. An argument that starts with '-' and a digit is an operand (a
// negative count), not an option.
TCommandLine ReadCommandLine(const std::vector<std::string>& arguments, Language language);
