// What a spectrum file holds, in words, for people and for other programs.
// Texts are Windows-1251, like every text of the program.
#pragma once

#include <string>

#include "specinfo/Texts.h"
#include "spectrum/Spectrum.h"

// A spectrum's load status in words ("loaded", "bad format", ...).
const char* StatusWords(int32_t status, const TTexts& texts);

// Whether a spectrum passes the call's check of fonsub, and why not, given
// the reason (specinfo/Preview.h) and its load status; `buffer` holds the
// text where it is made up.
const char* CheckWords(int why, int32_t status, const TTexts& texts, std::string& buffer);

// The summary of a spectrum: its load status and what fonsub's check makes
// of it, and for a loaded one its channels, acquisition time, count rate,
// calibration, texts, "Параметр 1", total content and energy range.
std::string DescribeSpectrum(const TSpectrum& spectrum, const std::string& path, const TTexts& texts);

// The first line of the channel table.
extern const char kChannelTableHeader[];
// One CSV line per channel: the file, the channel's index, lower and upper
// energy and content.
std::string ChannelTable(const TSpectrum& spectrum, const std::string& path);
