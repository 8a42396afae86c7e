/*
 * Picks Russian or English from the environment: the first variable that is set and not empty goes
 * to the name parser, and the platform's default decides when there is none.
 */
#include "specinfo/Language.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#ifdef _WIN32
#include <windows.h>
#endif

Language LanguageOfLocale(const char* name) {
  if (!name || !*name) return TEXTS_RUSSIAN;
  if (strcmp(name, "C") == 0 || strcmp(name, "POSIX") == 0 || strncmp(name, "C.", 2) == 0)
    return TEXTS_RUSSIAN;
  // What follows "ru" must end the language part: "ru_RU.UTF-8" passes, "run" gives English.
  if (strncmp(name, "ru", 2) == 0 && (name[2] == '\0' || name[2] == '_' || name[2] == '.' || name[2] == '@'))
    return TEXTS_RUSSIAN;
  return TEXTS_ENGLISH;
}

Language LocaleLanguage() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = getenv(variable);
    if (value && *value) return LanguageOfLocale(value);
  }
#ifdef _WIN32
  return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_RUSSIAN ? TEXTS_RUSSIAN : TEXTS_ENGLISH;
#else
  return TEXTS_RUSSIAN;
#endif
}
