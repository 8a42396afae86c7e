#include "procedure/Procedure.h"

#include <cstdio>
#include <cstring>

#include "platform/Platform.h"
#include "procedure/Combination.h"
#include "procedure/CallCheck.h"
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
static_assert(sizeof kUsage - 1 == 549, "the usage text takes 549 bytes in Windows-1251");

void ShowError(const char* text) { MessageBoxA(GetActiveWindow(), text, kCaption, MB_ICONERROR | MB_OK); }

}  // namespace

int RunProcedure(int argc, char** argv) {
  if (argc < 5 || argc > 6) {
    ShowError(kUsage);
    return 0;
  }
  TSpectrum* back0 = new TSpectrum(argv[1]);
  TSpectrum* backAdsElem = new TSpectrum(argv[2]);
  TSpectrum* backAdsComp = new TSpectrum(argv[3]);
  const TCallCheck check = CheckCall(*back0, *backAdsElem, *backAdsComp, argv[4], argc == 6 ? argv[5] : nullptr);
  if (check.Failed()) {
    char report[700];
    FormatReport(check, report, sizeof report);
    ShowError(report);
  } else {
    CombineBackground(back0, backAdsElem, backAdsComp, check.nAdsSample, check.nAdsBgd);
  }
  delete back0;
  delete backAdsElem;
  delete backAdsComp;
  return 0;
}
