#include "procedure/CallCheck.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "procedure/Counts.h"

namespace {

const char* const kReportLines[RL_COUNT] = {
    "Спектр общего фона не найден или имеет не верный формат.\n",
    "Спектр фона угля не найден или имеет не верный формат.\n",
    "Спектр рассчитывемого фона угля не найден или имеет не верный формат.\n",
    "Неверно задано число адсорберов в измеренном образце.\n",
    "Неверно задано число адсорберов в спектре фона.\n",
    "Рассчитываемый спектр фона угля совпадает со спектром общего фона.\n",
    "Рассчитываемый спектр фона угля совпадает со спектром фона угля.\n",
    "Резервная копия рассчитываемого спектра совпадает со спектром общего фона.\n",
    "Резервная копия рассчитываемого спектра совпадает со спектром фона угля.\n",
    "Резервная копия рассчитываемого спектра совпадает с ним самим.\n",
};

// Sets the lines of the files that must not be one, and notes in `target`
// the entries of the result and its backup as they are when checked.
void CheckFiles(const TSpectrum& back0, const TSpectrum& backAdsElem, TSaveTarget* target,
                TCallCheck& check) {
  // A result whose folder did not open was not read either: its own line
  // says so.
  if (!target) return;
  NoteEntries(*target);
  const char* inputs[2] = {back0.fileName, backAdsElem.fileName};
  const TTargetClashes clashes = CheckTarget(*target, inputs, 2);
  for (int i = 0; i < 2; ++i) {
    if (clashes.resultIs & (1u << i)) check.failed |= 1u << (RL_RESULT_IS_BACK0 + i);
    if (clashes.backupIs & (1u << i)) check.failed |= 1u << (RL_BACKUP_IS_BACK0 + i);
  }
  if (clashes.isOwnBackup) check.failed |= 1u << RL_RESULT_IS_BACKUP;
}

}  // namespace

const char REPORT_CLOSING_LINE[] = "\nПроцедура не выполнена.";

const char* ReportLineText(int line) { return line >= 0 && line < RL_COUNT ? kReportLines[line] : ""; }

bool UsableSpectrum(const TSpectrum& spectrum) {
  // The records form holds no channel contents to combine.
  if (!spectrum.IsValid() || (spectrum.header.flags & HF_RECORDS)) return false;
  // A time that is negative, infinite or not a number gives no background.
  double time = spectrum.header.acqTime;
  return std::isfinite(time) && time > 0.0;
}

TCallCheck CheckCall(const TSpectrum& back0, const TSpectrum& backAdsElem, const TSpectrum& backAdsComp,
                     TSaveTarget* target, const char* sampleArgument, const char* bgdArgument) {
  TCallCheck check;
  const TSpectrum* spectra[3] = {&back0, &backAdsElem, &backAdsComp};
  for (int i = 0; i < 3; ++i)
    if (!UsableSpectrum(*spectra[i])) check.failed |= 1u << (RL_BACK0 + i);
  // A count whose digits do not fit 32 bits is no count: it fails its check.
  const std::optional<int32_t> sample = ReadCount(sampleArgument);
  check.nAdsSample = sample.value_or(-1);
  if (!sample || *sample < 0) check.failed |= 1u << RL_SAMPLE_COUNT;
  check.nAdsBgdFromHeader = bgdArgument == nullptr;
  const std::optional<int32_t> background =
      bgdArgument ? ReadCount(bgdArgument) : std::optional<int32_t>(TruncateCount(backAdsElem.header.param1));
  check.nAdsBgd = background.value_or(0);
  if (!background || *background < 1) check.failed |= 1u << RL_BACKGROUND_COUNT;
  CheckFiles(back0, backAdsElem, target, check);
  return check;
}

void FormatReport(const TCallCheck& check, char* text, size_t size) {
  if (size == 0) return;
  text[0] = '\0';
  size_t length = 0;
  auto add = [&](const char* line) {
    snprintf(text + length, size - length, "%s", line);
    length = strnlen(text, size - 1);
  };
  for (int line = 0; line < RL_COUNT; ++line)
    if (check.Failed(line)) add(kReportLines[line]);
  if (check.Failed()) add(REPORT_CLOSING_LINE);
}
