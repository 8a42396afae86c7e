// Everything specinfo says, in one language: one instance per language, each
// in a file of its own (TextsRussian.cpp, TextsEnglish.cpp). Windows-1251,
// like every text of the program. Texts with % are printf formats; what
// they take is named beside each.
#pragma once

#include <cstdint>

enum Language { TEXTS_RUSSIAN, TEXTS_ENGLISH };

struct TTexts {
  const char* usage;  // the whole --help text

  // Load statuses, by ST_ value, and one for any other value.
  const char* status[5];
  const char* statusUnknown;

  // The summary of one file. Labels are padded to one width.
  const char* status_;         // "status"
  const char* channels;        // "channels"
  const char* recordsForm;     // after the count of a spectrum in the records form
  const char* acqTime;         // "%.10g" seconds
  const char* countRate;       // "%.6g" counts per second
  const char* calibration;     // "%.9g %.9g %.9g": a0, a1, a2
  const char* calTag;          // "%u": the calibration tag, explained
  const char* correction;      // "%u %.9g %.9g %.9g %.9g %.9g %.9g": terms, from, to, four coefficients
  const char* correctionEnds;  // "%.9g %.9g %.9g %.9g": slope and base below, slope and base above
  const char* axis;            // "%s %d": mode, exponent
  const char* text1;
  const char* text2;
  const char* param1;       // "%.9g %d": the value and the adsorber count it gives
  const char* total;        // "%.10g"
  const char* energyRange;  // "%.6f %.6f"
  const char* check;        // "check"
  const char* checkPasses;
  const char* checkNotLoaded;  // "%s": the status in words
  const char* checkRecords;
  const char* checkTime;
  const char* checkOther;

  // Command-line errors, on standard error; each "%s" takes the argument.
  const char* errorPrefix;
  const char* unknownOption;
  const char* missingValue;
  const char* badRegion;
  const char* noFiles;
  const char* previewArguments;
  const char* notLoaded;    // "%s %s": file, status in words
  const char* cannotWrite;  // "%s": file
  const char* sameFile;     // "%s %s": two names of one file, the one specinfo would write first
  const char* refused;      // the preview's message when fonsub would refuse the call

  // The preview.
  const char* previewTitle;
  const char* roles[3];  // Back0, BackAdsElem, BackAdsComp and what each is
  const char* callAccepted;
  const char* callRefused;
  const char* whyFile;  // "%s %s": role, reason
  const char* factorsTitle;
  const char* k2;      // "%.10g %.10g %.10g": t2, t1, k2
  const char* k3;      // "%.10g %.10g %.10g": t3, t2, k3
  const char* r;       // "%d %d %.10g": nAdsSample, nAdsBgd, r
  const char* counts;  // "%d %d": nAdsSample, nAdsBgd, when the call is refused
  const char* bgdFromArgument;
  const char* bgdFromParam1;  // "%.9g": param1
  const char* formula;
  const char* inputsTitle;
  const char* rebinned;        // "%s %d %.6g %.6g %d %.6g %.6g": role, channels and range before, after
  const char* notRebinned;     // "%s %d %.6g %.6g": role, channels, range
  const char* resultScale;     // the same for BackAdsComp
  const char* resultChannels;  // "%d %d": result's channels, BackAdsComp's
  const char* endsBelow;       // "%s %d %.6g": role, its channels on the result's axis, their end energy
  const char* moreChannels;    // "%s %d %d": role, its channels, the result's
  const char* capped;          // "%s %d": role, the most channels
  const char* sameCount;
  const char* totalsTitle;
  const char* totalLine;    // "%s %s": value and standard uncertainty, rounded to its precision
  const char* regionLine;   // "%.6g %.6g %d %d %s %s": energies, first and last channel, value, uncertainty
  const char* regionEmpty;  // "%.6g %.6g"
  const char* uncertaintyNote;
  const char* warningsTitle;
  const char* noWarnings;
  const char* extrapolation;  // "%.6g %d %.6g": r, negative channels, the most negative
  const char* uncovered;      // "%s %d": role, channels
  const char* overlap;        // "%s %.3g %.3g": role, percent of the result's range, percent of its own
  const char* times;          // "%.3g": ratio of the longest time to the shortest
  const char* written;        // "%s": the --out file

  // The HTML report (also Windows-1251 here; written out as UTF-8).
  const char* reportTitle;
  const char* seriesResult;
  const char* seriesBand;
  const char* seriesBack0;
  const char* seriesElem;
  const char* seriesComp;
  const char* energyAxis;
  const char* countsAxis;  // counts per channel
  const char* logScale;
  const char* linearScale;
  const char* resetZoom;
  const char* zoomHint;
  const char* channelWord;
  const char* keV;
  const char* tableCall;
  const char* tableAccepted;
  const char* tableRefused;
  const char* tableBgd;
  const char* tableFormula;
  const char* tableChannels;  // the result's channels; BackAdsComp's beside them
  const char* tableTotal;
  const char* tableRegion;  // "%.6g %.6g": the energies
  const char* tableWarning;

  // How the counts are read, and a run that fonsub would not finish.
  const char* countNoDigits;       // "%s '%s'": count name, argument
  const char* countIgnoredRest;    // "%s '%s' %d": count name, argument, the count read
  const char* countTooLarge;       // "%s '%s'": count name, argument
  const char* bgdFraction;         // "%.9g %d": param1, the nAdsBgd it gives
  const char* noChannels;          // "%s": role
  const char* resultShorter;       // "%d %d %d %.6g": result's channels, BackAdsComp's, lost, energy
  const char* rebinRefused;        // "%s": role
  const char* outOfMemoryRebin;    // "%s": role
  const char* outOfMemoryCombine;  // no argument
  const char* runStops;            // after "Call: fonsub accepts it." when it would not finish
  const char* stopsMessage;        // the preview's message then
  const char* csvWarning;          // "%s": a warning, on standard error beside the CSV

  // Added with the lab's lines, the units and the residual panel.
  const char* noChannel;     // a window without a channel
  const char* annihilation;  // the name of the 511 keV line
  const char* linesTitle;    // the title and the column heads of the lines table in the text
  const char* badWindow;     // "%s": the argument of --window
  const char* cannotRead;    // "%s": file
  const char* badLineList;   // "%s %d": file, row
  const char* csvChoice;     // --csv and --csv-sums together
  const char* countsPerSecond;
  const char* countsPerKeV;
  const char* residualAxis;
  const char* nonPositive;  // "%d": result channels at or below 0 on the log scale
  const char* savePng;
  const char* linesCaption;
  const char* tableLine;
  const char* tableEnergy;
  const char* tableWindow;
  const char* tableWindowChannels;
  const char* tableResult;
  const char* tableBefore;
  const char* tableChange;
  const char* linesHint;
};

const TTexts& TextsFor(Language language);
