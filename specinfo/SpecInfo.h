// What a spectrum file holds, in words, for people and for other programs.
#pragma once

#include <string>

#include "spectrum/Spectrum.h"

// A spectrum's load status in words ("loaded", "bad format", ...).
const char* StatusWords(int32_t status);

// The summary of a loaded spectrum: status, channels, acquisition time,
// calibration, texts (UTF-8), total content and energy range.
std::string DescribeSpectrum(const TSpectrum& spectrum, const std::string& path);

// One CSV line per channel: its index, lower and upper energy and content.
std::string ChannelTable(const TSpectrum& spectrum);
