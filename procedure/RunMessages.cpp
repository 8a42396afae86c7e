/*
 * Words and shows the message boxes of a run, in Russian and as Windows-1251 bytes. Errors of the
 * call go through ShowCallError and share one caption; the other functions call MessageBoxA
 * themselves. Apart from the constant usage text, a message is put together in a fixed array on
 * the stack before it is shown. The boxes are modal, so a function returns only after its box is
 * closed.
 */
#include "procedure/RunMessages.h"

#include "platform/Platform.h"
#include "spectrum/FileAccess.h"
#include "spectrum/MessageText.h"

namespace {

// Room for two full paths and the system's answer around the words.
const size_t kMessageSize = 700;
const char kRunCaption[] = "Расчёт фона";
const char kCallCaption[] = "Ошибка вызова";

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
// The count leaves out the closing NUL. It holds only while each Cyrillic letter compiles to one
// byte, so a build with UTF-8 literals stops here instead of handing MessageBoxA bytes it would
// show as garbage.
static_assert(sizeof kUsage - 1 == 549, "the usage text takes 549 bytes in Windows-1251");

void ShowCallError(const char* text) {
  MessageBoxA(GetActiveWindow(), text, kCallCaption, MB_ICONERROR | MB_OK);
}

}  // namespace

void ShowUsage() { ShowCallError(kUsage); }

void ShowReport(const TCallCheck& check) {
  char report[REPORT_SIZE] = {};
  FormatReport(check, report, sizeof report);
  ShowCallError(report);
}

void ShowBusy(const char* path) {
  char message[REPORT_SIZE];
  FormatMessageText(message, sizeof message,
                    "Спектр '%s' сейчас рассчитывает другой запуск процедуры.\n\nПроцедура не выполнена.",
                    {{path, true}});
  ShowCallError(message);
}

void ShowLockFailed(const char* path, DWORD error) {
  char systemText[SYSTEM_TEXT_SIZE];
  // The error code comes in as an argument, since calls made after the failure may already have
  // replaced the thread's last error.
  SystemText(error, systemText);
  char message[REPORT_SIZE];
  FormatMessageText(message, sizeof message,
                    "Не могу занять спектр '%s' для расчёта\n\n Ответ системы:\n%s\nПроцедура не выполнена.",
                    {{path, true}, {systemText, false}});
  ShowCallError(message);
}

// The name that holds the previous content is marked to be cut last.
void ShowSaveFailure(const TSaveOutcome& outcome, const char* path) {
  char systemText[SYSTEM_TEXT_SIZE];
  SystemText(outcome.error, systemText);
  char message[kMessageSize];
  // The backup step is tested first because its text names two files. The tests after it tell
  // apart what became of the old content when another step failed.
  if (outcome.failedStep == SaveStep::Backup) {
    FormatMessageText(message, sizeof message,
                      "Не могу сохранить файл резервной копии '%s'\n\n Ответ системы:\n%s"
                      "Результат не сохранён, файл '%s' не изменён.",
                      {{outcome.backupName.c_str(), true}, {systemText, false}, {path, true, true}});
  } else if (outcome.Unchanged()) {
    FormatMessageText(message, sizeof message,
                      "Не могу сохранить файл '%s'\n\n Ответ системы:\n%s"
                      "Результат не сохранён, файл не изменён.",
                      {{path, true, true}, {systemText, false}});
  } else if (outcome.restored) {
    FormatMessageText(message, sizeof message,
                      "Не могу сохранить файл '%s'\n\n Ответ системы:\n%s"
                      "Результат не сохранён, прежнее содержимое файла восстановлено.",
                      {{path, true, true}, {systemText, false}});
  } else {
    // Reached only when the old content was neither left in place nor put back. The backup name is
    // then what the user needs most, so it takes the third flag here instead of path.
    FormatMessageText(message, sizeof message,
                      "Не могу сохранить файл '%s'\n\n Ответ системы:\n%s"
                      "Результат не сохранён. Прежнее содержимое файла находится в '%s'.",
                      {{path, true}, {systemText, false}, {outcome.backupName.c_str(), true, true}});
  }
  MessageBoxA(GetActiveWindow(), message, "Файловая ошибка", MB_ICONWARNING | MB_OK);
}

// Also called from RunProcedure's handler of std::bad_alloc, so the message array is on the stack
// and needs no heap memory of its own.
void ShowOutOfMemory(const char* path) {
  char message[kMessageSize];
  FormatMessageText(message, sizeof message, "Недостаточно памяти для расчёта фона.\n\nФайл '%s' не изменён.",
                    {{path, true, true}});
  MessageBoxA(GetActiveWindow(), message, kRunCaption, MB_ICONERROR | MB_OK);
}

void ShowNotComputed(const char* path) {
  char message[kMessageSize];
  FormatMessageText(message, sizeof message,
                    "Спектр фона не удалось привести к энергетической калибровке рассчитываемого спектра.\n\n"
                    "Результат не рассчитан, файл '%s' не изменён.",
                    {{path, true, true}});
  MessageBoxA(GetActiveWindow(), message, kRunCaption, MB_ICONERROR | MB_OK);
}
