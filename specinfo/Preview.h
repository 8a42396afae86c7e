// What fonsub would do with a call, worked out by its own functions on
// spectra in memory: the checks, the factors, the re-binning and the
// combination, with the standard uncertainty of every result channel and of
// sums over energy ranges. Nothing is written to any file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "procedure/CallCheck.h"
#include "procedure/Combination.h"
#include "spectrum/Spectrum.h"

enum Role { R_BACK0 = 0, R_BACK_ADS_ELEM, R_BACK_ADS_COMP, R_COUNT };

// The spectrum a line of the call's report is about, or -1.
int RoleOfReportLine(int line);

// Why a spectrum fails the call's check.
enum Unusable {
  U_NONE = 0,
  U_NOT_LOADED,  // the load status is not ST_OK
  U_RECORDS,     // channels in the records form
  U_TIME,        // an acquisition time of 0 or NaN
  U_OTHER,       // any other reason the check gives
};
Unusable WhyUnusable(const TSpectrum& spectrum);

struct TInputInfo {
  int32_t status = ST_NOT_OPENED;
  Unusable unusable = U_NONE;
  double acqTime = 0.0;
  int32_t channelsBefore = 0;
  double lowBefore = 0.0, highBefore = 0.0;  // energy range on its own calibration, keV
  // Back0 and BackAdsElem on the result's axis.
  bool rebinned = false;
  bool capped = false;  // the re-binning stopped at the most channels a spectrum holds
  int32_t channelsAfter = 0;
  double lowAfter = 0.0, highAfter = 0.0;
  double overlapOfResult = 0.0;  // share of the result's energy range that its range covers
  double overlapOfOwn = 0.0;     // share of its own range inside the result's
  int32_t uncovered = 0;         // result channels that none of its channels reaches
};

struct TResultChannel {
  double low, high;   // energies of the boundaries, keV
  double back0;       // Back0 re-binned, scaled to the result's time: a * k2 * k3
  double back0Sigma;  // its standard uncertainty
  double elem;        // BackAdsElem re-binned, scaled: b * k3
  double elemSigma;
  float value;   // the combined value as stored
  double sigma;  // its standard uncertainty
  float before;  // BackAdsComp's current content
};

struct TSum {
  int32_t first = 0, end = 0;  // result channels [first, end)
  double value = 0.0;          // sum of the stored values
  double sigma = 0.0;
};

// A window of energies with the sums over the result channels whose middle
// lies inside it: a region asked for, or the window around a line of the
// lab's list (specinfo/Lines.h).
struct TWindowSum {
  bool isLine = false;
  std::string name;              // the line's name; empty for a region
  double energy = 0.0;           // the line's energy, keV
  double low = 0.0, high = 0.0;  // the window, keV
  TSum sum;                      // first == end when no channel's middle lies inside
  double before = 0.0;           // BackAdsComp's current content over the same channels
};

enum WarningKind {
  W_EXTRAPOLATION,
  W_UNCOVERED,
  W_OVERLAP,
  W_TIMES,
  W_COUNT_NO_DIGITS,     // a count argument without digits, read as 0
  W_COUNT_IGNORED_REST,  // a count argument with more after its digits
  W_COUNT_TOO_LARGE,     // a count argument whose digits do not fit 32 bits
  W_BGD_FRACTION,        // nAdsBgd from a "Параметр 1" that is not a whole number
  W_NO_CHANNELS,         // an input without channels: the result has none
  W_RESULT_SHORTER,      // the result has fewer channels than BackAdsComp
  W_REBIN_REFUSED,       // fonsub cannot re-bin an input and stops
  W_OUT_OF_MEMORY,       // memory ran out working out the result
};

// The counts of a call, by the role field of the warnings about them.
enum CountRole { C_N_ADS_SAMPLE = 0, C_N_ADS_BGD, C_COUNT };
extern const char* const kCountNames[C_COUNT];

// The numbers of each kind: W_EXTRAPOLATION r, the lowest channel, the
// negative channels; W_UNCOVERED the channels; W_OVERLAP the percent of the
// result's range and of the input's own; W_TIMES the ratio; the count
// warnings the count read; W_BGD_FRACTION "Параметр 1" and the count read;
// W_RESULT_SHORTER the energy above which nothing is computed, BackAdsComp's
// channels and the result's.
struct TWarning {
  WarningKind kind;
  int role;     // the input concerned (or, for a count argument, its CountRole), or -1
  double x, y;  // the numbers the warning names
  int32_t count;
  std::string argument = "";  // the count argument concerned, as given
};

// Thresholds of the warnings.
const double PREVIEW_SMALL_OVERLAP = 0.1;  // ranges overlapping less than this share
const double PREVIEW_TIME_RATIO = 100.0;   // times differing by this factor or more

struct TPreview {
  TCallCheck check;
  TInputInfo inputs[R_COUNT];
  float param1 = 0.0f;  // BackAdsElem's "Параметр 1"
  bool accepted = false;
  // fonsub computes and writes the result: false when it would stop after
  // accepting the call (a re-binning it cannot do, memory that runs out);
  // the first warning says why, and there are no result channels.
  bool finished = false;
  TFactors factors{0.0, 0.0, 0.0};
  int32_t resultChannels = 0;
  std::vector<TResultChannel> channels;
  TSum total;
  double totalBefore = 0.0;         // BackAdsComp's current content over the result's channels
  std::vector<TWindowSum> windows;  // the regions asked for, then the lab's lines
  std::vector<TWarning> warnings;
  std::unique_ptr<TSpectrum> result;  // BackAdsComp refilled, as fonsub would save it
  // The sum of result channels [first, end) with its uncertainty, from the
  // old channels of both inputs; set when the result is computed.
  std::function<TSum(const TPreview& preview, int32_t first, int32_t end)> sumOf;
};

// The preview of a call with the three spectra loaded from their files and
// the count arguments (`bgdArgument` null when absent). The spectra are not
// changed. Regions and lines are added to it afterwards (AddRegion,
// AddLines).
TPreview MakePreview(const TSpectrum& back0, const TSpectrum& backAdsElem, const TSpectrum& backAdsComp,
                     const char* sampleArgument, const char* bgdArgument);
