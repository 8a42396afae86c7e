// Small spectrum files for the tests: a header that loads, then the channel
// block byte for byte.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "spectrum/ChannelData.h"
#include "spectrum/SpectrumHeader.h"
#include "support/TempDir.h"

// A packed field as a value. The test macros bind references, and a
// reference to a packed field need not be aligned.
template <typename T>
T Packed(T value) {
  return value;
}

// A header that the loader accepts: all zero but the signature, calA1 = 1
// and the channel count and flags given.
inline TSpectrumHeader LoadableHeader(int32_t nChannels, uint16_t flags = 0) {
  TSpectrumHeader header;
  memset(&header, 0, sizeof header);
  header.flags = flags;
  header.nChannels = nChannels;
  header.signature = SPECTRUM_SIGNATURE;
  header.calA1 = 1.0f;
  header.acqTime = 600.0;
  return header;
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

// A plain-form spectrum file of `cells`; returns its bytes.
inline std::string WritePlainSpectrum(const std::string& path, const std::vector<TChannelCell>& cells) {
  std::string bytes = Bytes(LoadableHeader(static_cast<int32_t>(cells.size()))) + Bytes(cells);
  WriteWholeFile(path, bytes);
  return bytes;
}

// A records-form spectrum file of `records`; returns its bytes.
inline std::string WriteRecordsSpectrum(const std::string& path, const std::vector<TChannelRecord>& records) {
  std::string bytes =
      Bytes(LoadableHeader(static_cast<int32_t>(records.size()), HF_RECORDS)) + Bytes(records);
  WriteWholeFile(path, bytes);
  return bytes;
}

// `count` cells with value i + 0.5 and attr i % 256, i from 0.
inline std::vector<TChannelCell> NumberedCells(int count) {
  std::vector<TChannelCell> cells(count);
  for (int i = 0; i < count; ++i) cells[i] = {static_cast<float>(i) + 0.5f, static_cast<uint8_t>(i % 256)};
  return cells;
}
