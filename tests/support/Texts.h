// The texts the user sees, as the tests expect them byte for byte: written
// here once, apart from the program's own copies, so that a change in the
// program's texts shows as a failing test.
#pragma once

#include <initializer_list>
#include <string>

namespace texts {

const char kCallCaption[] = "Ошибка вызова";
const char kFileErrorCaption[] = "Файловая ошибка";

// The usage text; in lines 8 to 11 the "c" before "углём" and the third
// letter of "чиcло" are Latin.
const char kUsage[] =
    "Неверный вызов процедуры.\n"
    "Процедура расчёта фона для угольных адсорберов должна вызываться в форме:\n"
    "\n"
    "Fonsub \"Back0\" \"BackAdsElem\" \"BackAdsComp\" nAdsSample nAdsBgd\n"
    "\n"
    "  Здесь:\n"
    "  Back0 - полный путь к файлу фона без угля\n"
    "  BackAdsElem - полный путь к файлу фона \x63 углём в папке Elements\n"
    "  BackAdsComp - полный путь к файлу фона \x63 углём в папке Comp\n"
    "  nAdsSample - чи\x63ло адсорберов в измеренной пробе.\n"
    "  nAdsBgd - чи\x63ло адсорберов для фона с углём.\n"
    "  Если число адсорберов отсутствует, оно будет взято из параметра \"Параметр 1\"\n"
    "\n"
    "  Процедура не выполнена.";
static_assert(sizeof kUsage - 1 == 549, "the usage text takes 549 bytes in Windows-1251");

// The lines of the call's report, in their order: 0 to 2 for Back0,
// BackAdsElem and BackAdsComp, 3 and 4 for the two counts, then the files
// that must not be one: 5 the result is Back0, 6 it is BackAdsElem, 7 its
// backup is Back0, 8 its backup is BackAdsElem, 9 it is its own backup.
const char* const kReportLines[] = {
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
const char kClosing[] = "\nПроцедура не выполнена.";

// The lines by what they say.
enum Line {
  kBack0Unusable = 0,
  kBackAdsElemUnusable,
  kBackAdsCompUnusable,
  kSampleCountWrong,
  kBackgroundCountWrong,
  kResultIsBack0,
  kResultIsBackAdsElem,
  kBackupIsBack0,
  kBackupIsBackAdsElem,
  kResultIsItsBackup,
};

// The report of these lines with its closing line.
inline std::string Report(std::initializer_list<int> lines) {
  std::string text;
  for (int i : lines) text += kReportLines[i];
  return text + kClosing;
}

}  // namespace texts
