/*
 * Selects the text table for a language; any value except TEXTS_ENGLISH gives Russian.
 */
#include "specinfo/Texts.h"

extern const TTexts kRussianTexts;
extern const TTexts kEnglishTexts;

const TTexts& TextsFor(Language language) {
  return language == TEXTS_ENGLISH ? kEnglishTexts : kRussianTexts;
}
