// The lab's gamma lines and the windows of energies summed around them, and
// the regions asked for on the command line: each the sum of the result
// with its uncertainty beside BackAdsComp's current content over the same
// channels, and the change between the two in units of that uncertainty.
#pragma once

#include <string>
#include <vector>

#include "specinfo/Preview.h"
#include "specinfo/Texts.h"

struct TLine {
  std::string name;  // Windows-1251
  double energy;     // keV
};

// A line's window, when no width is asked for, is this many of the result's
// channels wide at the line's energy: the line's channel and 5 on each side.
const int LINES_WINDOW_CHANNELS = 11;

// The lines a lab measuring charcoal adsorbers looks at: the radon daughters
// Pb-214 and Bi-214, I-131, K-40, Tl-208, Cs-137, Be-7 and the annihilation
// line (named in the language of `texts`), by energy.
std::vector<TLine> LabLines(const TTexts& texts);

// A line list of another lab: one line per row, its name and then its energy
// in keV ("Pb-214 351.93"; the name may hold blanks, the energy is the last
// word, with a decimal point or comma); blank rows and what follows a '#'
// are left out. Names are taken as Windows-1251, like every text of the
// program. Returns 0 when every row reads, else the number of the first row
// that does not (from 1); `lines` then holds the rows before it.
int ReadLineList(const std::string& text, std::vector<TLine>& lines);

// Adds the sums over the result channels whose middle lies in [low, high]
// keV to the preview's windows.
void AddRegion(TPreview& preview, double low, double high);

// Adds a window for each line whose energy lies in the result's range:
// `width` keV wide around it, or LINES_WINDOW_CHANNELS result channels wide
// at the line's energy when `width` is 0.
void AddLines(TPreview& preview, const std::vector<TLine>& lines, double width);

// (result - BackAdsComp now) / uncertainty of the result's sum over a
// window; NaN where the window has no channel or no uncertainty.
double ChangeInSigmas(const TWindowSum& window);

// The change as the tables write it: signed, to a tenth, and "0.0" where it
// rounds to nothing; empty where there is none.
std::string ChangeText(double change);

// A line's window as the tables for people show it, in text and page
// alike: its channels, the result's sum and uncertainty rounded to it,
// BackAdsComp's current sum to the same precision and the change
// (ChangeText); all empty for a window without a channel.
struct TWindowCells {
  bool hasChannels = false;
  std::string channels, value, sigma, before, change;
};
TWindowCells WindowCells(const TWindowSum& window);

// The lab's lines as a table for people: name, energy, window, channels,
// the result's sum ± uncertainty (rounded to it), BackAdsComp's current sum
// and the change. Empty when the preview has no line window.
std::string LinesText(const TPreview& preview, const TTexts& texts);

// One CSV row per sum, not rounded to the uncertainty (12 significant digits): the whole result, each region
// and each line's window (name, energy, window, channels, result, uncertainty, BackAdsComp now, change in
// units of the uncertainty). A window without a channel leaves the channel and sum fields empty.
std::string SumsCsv(const TPreview& preview);
