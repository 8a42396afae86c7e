// The checks of the call: the three spectra and the two adsorber counts,
// decided before anything is computed or written.
#pragma once

#include <cstdint>

#include "spectrum/SaveTarget.h"
#include "spectrum/Spectrum.h"

// The lines of the report, in the order the checks run. Each failed check
// sets its bit in TCallCheck::failed.
enum ReportLine : int {
  RL_BACK0 = 0,         // Back0 missing, damaged or unusable
  RL_BACK_ADS_ELEM,     // BackAdsElem likewise
  RL_BACK_ADS_COMP,     // BackAdsComp likewise
  RL_SAMPLE_COUNT,      // nAdsSample not a count of at least 0
  RL_BACKGROUND_COUNT,  // nAdsBgd not a count of at least 1
  // Files that must not be one: the result is rewritten and the file at its
  // backup name deleted, so neither may be an input.
  RL_RESULT_IS_BACK0,
  RL_RESULT_IS_BACK_ADS_ELEM,
  RL_BACKUP_IS_BACK0,
  RL_BACKUP_IS_BACK_ADS_ELEM,
  RL_RESULT_IS_BACKUP,  // the result named like its backup, or a link to it
  RL_COUNT
};

// The text of a report line, Windows-1251, ending in a line feed.
const char* ReportLineText(int line);
// The line that closes a report with any failed check.
extern const char REPORT_CLOSING_LINE[];

struct TCallCheck {
  uint32_t failed = 0;             // bit (1 << line) for each failed check
  int32_t nAdsSample = 0;          // -1 when the argument holds no count
  int32_t nAdsBgd = 0;             // 0 when the argument holds no count
  bool nAdsBgdFromHeader = false;  // taken from BackAdsElem's "Параметр 1"

  bool Failed() const { return failed != 0; }
  bool Failed(int line) const { return (failed >> line) & 1u; }
};

// Whether a loaded spectrum can take part: valid, in the plain form, with
// an acquisition time that is a finite number above 0.
bool UsableSpectrum(const TSpectrum& spectrum);

// Runs every check on the three loaded spectra and the count arguments
// (`bgdArgument` null when the call has none) and reads the counts.
// `target` is where the result is saved (null when its folder did not
// open); its entries are noted as they are when checked. Which files are
// one is decided by their identity on the file system, after links,
// whatever the spelling of their names (by their full names where the
// system cannot tell an identity).
TCallCheck CheckCall(const TSpectrum& back0, const TSpectrum& backAdsElem, const TSpectrum& backAdsComp,
                     TSaveTarget* target, const char* sampleArgument, const char* bgdArgument);

// The report of the call's checks: every line of it at once takes less
// than its 700 bytes.
const size_t REPORT_SIZE = 700;

// The report of a failed check, into `text` (at most `size` bytes with its
// NUL): each failed line in order, then the closing line.
void FormatReport(const TCallCheck& check, char* text, size_t size);
