#include "procedure/Procedure.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "platform/Platform.h"
#include "procedure/CallCheck.h"
#include "procedure/Combination.h"
#include "procedure/RunMessages.h"
#include "spectrum/FileAccess.h"
#include "spectrum/MessageText.h"
#include "spectrum/SaveTarget.h"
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

// How long a run waits for another run on the same result to finish: a
// whole run takes a fraction of a second.
const DWORD kLockWaitMilliseconds = 3000;

void ShowError(const char* text) { MessageBoxA(GetActiveWindow(), text, kCaption, MB_ICONERROR | MB_OK); }

void ShowBusy(const char* path) {
  char message[REPORT_SIZE];
  FormatMessageText(message, sizeof message,
                    "Спектр '%s' сейчас рассчитывает другой запуск процедуры.\n\nПроцедура не выполнена.",
                    {{path, true}});
  ShowError(message);
}

void ShowLockFailed(const char* path, DWORD error) {
  char systemText[SYSTEM_TEXT_SIZE];
  SystemText(error, systemText);
  char message[REPORT_SIZE];
  FormatMessageText(message, sizeof message,
                    "Не могу занять спектр '%s' для расчёта\n\n Ответ системы:\n%s\nПроцедура не выполнена.",
                    {{path, true}, {systemText, false}});
  ShowError(message);
}

// The result, opened for reading in its folder; INVALID_HANDLE_VALUE when
// it does not open (or its folder did not).
HANDLE OpenResult(const TSaveTarget* target) {
  if (!target) return INVALID_HANDLE_VALUE;
  TErrorOr<HANDLE> opened = target->folder.OpenForReading(target->name);
  return opened ? *opened : INVALID_HANDLE_VALUE;
}

// The run from the loads on, with the result's lock held.
void Run(int argc, char** argv) {
  // The result's folder is fixed first: the lock, the read of the result,
  // the checks and the save all act in that folder, whatever becomes of
  // the path meanwhile. A folder that does not open leaves the result
  // unread, which its report line tells.
  TErrorOr<TSaveTarget> target = OpenSaveTarget(argv[3]);
  TSaveTarget* where = target ? &*target : nullptr;
  TFolderLock lock;
  if (where) {
    TErrorOr<TFolderLock> taken = where->folder.Lock(where->lockName, kLockWaitMilliseconds);
    if (!taken) {
      if (taken.error() == ERROR_BUSY)
        ShowBusy(argv[3]);
      else
        ShowLockFailed(argv[3], taken.error());
      return;
    }
    lock = std::move(*taken);
  }
  std::unique_ptr<TSpectrum> back0(new TSpectrum(argv[1]));
  std::unique_ptr<TSpectrum> backAdsElem(new TSpectrum(argv[2]));
  std::unique_ptr<TSpectrum> backAdsComp(new TSpectrum());
  backAdsComp->Load(argv[3], OpenResult(where));
  const TCallCheck check =
      CheckCall(*back0, *backAdsElem, *backAdsComp, where, argv[4], argc == 6 ? argv[5] : nullptr);
  if (check.Failed()) {
    lock.Release();
    char report[REPORT_SIZE] = {};
    FormatReport(check, report, sizeof report);
    ShowError(report);
    return;
  }
  CombineBackground(back0.get(), backAdsElem.get(), backAdsComp.get(), where, check.nAdsSample,
                    check.nAdsBgd);
}

}  // namespace

int RunProcedure(int argc, char** argv) {
  if (argc < 5 || argc > 6) {
    ShowError(kUsage);
    return 0;
  }
  // Memory that runs out anywhere ends the run with a box; what was saved
  // by then is whole, what was not is undone.
  try {
    Run(argc, argv);
  } catch (const std::bad_alloc&) {
    ShowOutOfMemory(argv[3]);
  }
  return 0;
}
