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
  bool csvSums = false;  // --csv-sums
  struct TRegion {
    double low, high;  // keV
    bool operator==(const TRegion& other) const { return low == other.low && high == other.high; }
  };
  std::vector<TRegion> regions;       // each --region, in order
  double window = 0.0;                // --window KEV; 0 when absent
  std::string lines;                  // --lines FILE, empty when absent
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
