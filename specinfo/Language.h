// Which language specinfo speaks when no option says.
#pragma once

#include "specinfo/Texts.h"

// Russian, unless the locale names another language: the first of LC_ALL,
// LC_MESSAGES and LANG that is set (on Windows, without them, the user's
// language). "C" and "POSIX" name none.
Language LocaleLanguage();

// The language of a locale name such as "ru_RU.UTF-8", "en_US" or "C".
Language LanguageOfLocale(const char* name);
