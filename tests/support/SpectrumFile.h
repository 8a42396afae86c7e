// Spectrum files for tests, built field by field.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "spectrum/ChannelData.h"
#include "spectrum/Spectrum.h"
#include "spectrum/SpectrumHeader.h"

// A header that loads well: the signature, one channel per keV from 0 keV,
// an acquisition time of 100 s, and `nChannels` channels.
inline TSpectrumHeader GoodHeader(int32_t nChannels = 0) {
  TSpectrumHeader header;
  memset(&header, 0, sizeof header);
  header.signature = SPECTRUM_SIGNATURE;
  header.nChannels = nChannels;
  header.calA1 = 1.0f;
  header.acqTime = 100.0;
  header.param1 = 1.0f;
  return header;
}

// The bytes of a plain-form spectrum file: the header (with `nChannels` set
// to the number of values) and one cell per value.
inline std::string PlainFile(TSpectrumHeader header, const std::vector<float>& values) {
  header.nChannels = static_cast<int32_t>(values.size());
  std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
  for (float value : values) {
    TChannelCell cell{value, 0};
    bytes.append(reinterpret_cast<const char*>(&cell), sizeof cell);
  }
  return bytes;
}

inline std::string HeaderBytes(const TSpectrumHeader& header) {
  return std::string(reinterpret_cast<const char*>(&header), sizeof header);
}

// A valid plain-form spectrum in memory, without a file: `header` with its
// channel count set to the number of values.
inline std::unique_ptr<TSpectrum> MakeSpectrum(TSpectrumHeader header, const std::vector<float>& values) {
  auto spectrum = std::make_unique<TSpectrum>(nullptr);
  header.nChannels = static_cast<int32_t>(values.size());
  spectrum->header = header;
  spectrum->AllocateStorage();
  for (size_t i = 0; i < values.size(); ++i) spectrum->cells[i].value = values[i];
  spectrum->status = ST_OK;
  return spectrum;
}
