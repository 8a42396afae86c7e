#include "procedure/Procedure.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/Platform.h"
#include "procedure/Combination.h"
#include "procedure/Counts.h"
#include "spectrum/Spectrum.h"

namespace {

const char kCaption[] = "Ошибка вызова";

const char kUsage[] =
    "Неверный вызов процедуры.\n"
    "Процедура расчёта фона для угольных адсорберов должна вызываться в форме:\n"
    "\n"
    "Fonsub \"Back0\" \"BackAdsElem\" \"BackAdsComp\" nAdsSample nAdsBgd\n"
    "\n"
    "  Здесь:\n"
    "  Back0 - полный путь к файлу фона без угля\n"
    // The letter before "углём" and the third of "чиcло" are a Latin c.
    "  BackAdsElem - полный путь к файлу фона c углём в папке Elements\n"
    "  BackAdsComp - полный путь к файлу фона c углём в папке Comp\n"
    "  nAdsSample - чиcло адсорберов в измеренной пробе.\n"
    "  nAdsBgd - чиcло адсорберов для фона с углём.\n"
    "  Если число адсорберов отсутствует, оно будет взято из параметра \"Параметр 1\"\n"
    "\n"
    "  Процедура не выполнена.";

const char* const kSpectrumLines[] = {
    "Спектр общего фона не найден или имеет не верный формат.\n",
    "Спектр фона угля не найден или имеет не верный формат.\n",
    "Спектр рассчитывемого фона угля не найден или имеет не верный формат.\n",
};
const char kSampleCountLine[] = "Неверно задано число адсорберов в измеренном образце.\n";
const char kBackgroundCountLine[] = "Неверно задано число адсорберов в спектре фона.\n";
const char kClosingLine[] = "\nПроцедура не выполнена.";

class Report {
 public:
  void Add(const char* line) {
    size_t length = strlen(text_);
    snprintf(text_ + length, sizeof text_ - length, "%s", line);
    failed_ = true;
  }
  bool failed() const { return failed_; }
  const char* text() const { return text_; }

 private:
  char text_[700] = {};
  bool failed_ = false;
};

// A spectrum serves the procedure when it loaded well in the plain form
// (the records form holds no channel contents to combine) and has an
// acquisition time to divide by.
bool Usable(const TSpectrum& spectrum) {
  if (!spectrum.IsValid() || (spectrum.header.flags & HF_RECORDS)) return false;
  double time = spectrum.header.acqTime;
  return time != 0.0 && !std::isnan(time);
}

void ShowError(const char* text) { MessageBoxA(GetActiveWindow(), text, kCaption, MB_ICONERROR | MB_OK); }

}  // namespace

int RunProcedure(int argc, char** argv) {
  if (argc < 5 || argc > 6) {
    ShowError(kUsage);
    return 0;
  }
  Report report;
  TSpectrum* spectra[3];
  for (int i = 0; i < 3; ++i) {
    spectra[i] = new TSpectrum(argv[1 + i]);
    if (!Usable(*spectra[i])) report.Add(kSpectrumLines[i]);
  }
  TSpectrum* back0 = spectra[0];
  TSpectrum* backAdsElem = spectra[1];
  TSpectrum* backAdsComp = spectra[2];

  int32_t nAdsSample = ReadCount(argv[4]);
  if (nAdsSample < 0) report.Add(kSampleCountLine);
  int32_t nAdsBgd = argc == 6 ? ReadCount(argv[5]) : TruncateCount(backAdsElem->header.param1);
  if (nAdsBgd < 1) report.Add(kBackgroundCountLine);

  if (report.failed()) {
    report.Add(kClosingLine);
    ShowError(report.text());
  } else {
    CombineBackground(back0, backAdsElem, backAdsComp, nAdsSample, nAdsBgd);
  }
  delete back0;
  delete backAdsElem;
  delete backAdsComp;
  return 0;
}
