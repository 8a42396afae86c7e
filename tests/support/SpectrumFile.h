// Spectrum files for tests, built field by field.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "spectrum/ChannelData.h"
#include "spectrum/Spectrum.h"
#include "spectrum/SpectrumHeader.h"
#include "support/TempDir.h"

// A header that loads well: the signature, one channel per keV from 0 keV,
// an acquisition time of 100 s, `nChannels` channels and `flags`.
inline TSpectrumHeader GoodHeader(int32_t nChannels = 0, uint16_t flags = 0) {
  TSpectrumHeader header;
  memset(&header, 0, sizeof header);
  header.signature = SPECTRUM_SIGNATURE;
  header.flags = flags;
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

inline std::string Bytes(const TSpectrumHeader& header) {
  return std::string(reinterpret_cast<const char*>(&header), sizeof header);
}

inline std::string Bytes(const std::vector<TChannelCell>& cells) {
  return std::string(reinterpret_cast<const char*>(cells.data()), cells.size() * sizeof(TChannelCell));
}

inline std::string Bytes(const std::vector<TChannelRecord>& records) {
  return std::string(reinterpret_cast<const char*>(records.data()), records.size() * sizeof(TChannelRecord));
}

// A packed field as a value. The test macros bind references, and a
// reference to a packed field need not be aligned.
template <typename T>
T Packed(T value) {
  return value;
}

// A plain-form spectrum file of `cells` at `path`; returns its bytes.
inline std::string WritePlainSpectrum(const std::string& path, const std::vector<TChannelCell>& cells) {
  std::string bytes = Bytes(GoodHeader(static_cast<int32_t>(cells.size()))) + Bytes(cells);
  WriteWholeFile(path, bytes);
  return bytes;
}

// A records-form spectrum file of `records` at `path`; returns its bytes.
inline std::string WriteRecordsSpectrum(const std::string& path, const std::vector<TChannelRecord>& records) {
  std::string bytes = Bytes(GoodHeader(static_cast<int32_t>(records.size()), HF_RECORDS)) + Bytes(records);
  WriteWholeFile(path, bytes);
  return bytes;
}

// `count` cells with value i + 0.5 and attr i % 256, i from 0.
inline std::vector<TChannelCell> NumberedCells(int count) {
  std::vector<TChannelCell> cells(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i)
    cells[static_cast<size_t>(i)] = {static_cast<float>(i) + 0.5f, static_cast<uint8_t>(i % 256)};
  return cells;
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
