#include "procedure/RunMessages.h"

#include "platform/Platform.h"
#include "spectrum/FileAccess.h"
#include "spectrum/MessageText.h"

namespace {

// Room for two full paths and the system's answer around the words.
const size_t kMessageSize = 700;
const char kRunCaption[] = "Расчёт фона";

}  // namespace

// The name that holds the previous content is marked to be cut last.
void ShowSaveFailure(const TSaveOutcome& outcome, const char* path) {
  char systemText[SYSTEM_TEXT_SIZE];
  SystemText(outcome.error, systemText);
  char message[kMessageSize];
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
    FormatMessageText(message, sizeof message,
                      "Не могу сохранить файл '%s'\n\n Ответ системы:\n%s"
                      "Результат не сохранён. Прежнее содержимое файла находится в '%s'.",
                      {{path, true}, {systemText, false}, {outcome.backupName.c_str(), true, true}});
  }
  MessageBoxA(GetActiveWindow(), message, "Файловая ошибка", MB_ICONWARNING | MB_OK);
}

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
