// The input of the calibration fuzz target: the calibration of a small
// spectrum and of a target header, the options of the re-binning, four
// positions or energies to convert, and the spectrum's channel contents.
//
//   bytes 0-60     the spectrum's calibration (kCalibrationPart below)
//   bytes 61-121   the target's calibration
//   byte 122       the options of the re-binning (TEnorm), as a word
//   bytes 123-154  four doubles to convert both ways
//   then           up to kMaxValues floats: the spectrum's channels
//
// One calibration part, 61 bytes:
//   0-51   header bytes 197-248: the correction block, calA1 and calA0
//   52-55  calA2   56-59  markChannel   60  calTag
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "spectrum/SpectrumHeader.h"

const size_t kCalibrationPart = 61;
const size_t kCalibrationHead = 2 * kCalibrationPart + 1 + 4 * sizeof(double);
const size_t kMaxValues = 64;

struct CalibrationInput {
  TSpectrumHeader spectrum;  // a header that loads, with the spectrum's calibration
  TSpectrumHeader target;    // the same, with the target's calibration
  uint32_t options = 0;
  double points[4] = {0, 0, 0, 0};
  std::vector<float> values;
};

inline void PutPart(std::string* bytes, const TSpectrumHeader& h) {
  const char* raw = reinterpret_cast<const char*>(&h);
  bytes->append(raw + CAL_BLOCK_OFFSET, CAL_BLOCK_SIZE + 8);
  bytes->append(raw + offsetof(TSpectrumHeader, calA2), 4);
  bytes->append(raw + offsetof(TSpectrumHeader, markChannel), 4);
  bytes->append(raw + offsetof(TSpectrumHeader, calTag), 1);
}

inline void TakePart(const char* part, TSpectrumHeader* h) {
  char* raw = reinterpret_cast<char*>(h);
  memcpy(raw + CAL_BLOCK_OFFSET, part, CAL_BLOCK_SIZE + 8);
  memcpy(raw + offsetof(TSpectrumHeader, calA2), part + 52, 4);
  memcpy(raw + offsetof(TSpectrumHeader, markChannel), part + 56, 4);
  memcpy(raw + offsetof(TSpectrumHeader, calTag), part + 60, 1);
}

inline std::string EncodeCalibrationInput(const TSpectrumHeader& spectrum, const TSpectrumHeader& target,
                                          uint8_t options, const std::vector<double>& points,
                                          const std::vector<float>& values) {
  std::string bytes;
  PutPart(&bytes, spectrum);
  PutPart(&bytes, target);
  bytes.push_back(static_cast<char>(options));
  for (size_t i = 0; i < 4; ++i) {
    double point = i < points.size() ? points[i] : 0.0;
    bytes.append(reinterpret_cast<const char*>(&point), sizeof point);
  }
  for (float value : values) bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
  return bytes;
}

// Any byte string decodes: missing bytes read as zero. Both headers start
// as a header that loads (signature, 100 s), whose calibration the input
// then replaces.
inline CalibrationInput DecodeCalibrationInput(const std::string& bytes) {
  std::string head = bytes.substr(0, kCalibrationHead);
  head.resize(kCalibrationHead, '\0');
  CalibrationInput input;
  for (TSpectrumHeader* h : {&input.spectrum, &input.target}) {
    memset(h, 0, sizeof *h);
    h->signature = SPECTRUM_SIGNATURE;
    h->acqTime = 100.0;
  }
  TakePart(head.data(), &input.spectrum);
  TakePart(head.data() + kCalibrationPart, &input.target);
  input.options = static_cast<uint8_t>(head[2 * kCalibrationPart]);
  memcpy(input.points, head.data() + 2 * kCalibrationPart + 1, sizeof input.points);
  for (size_t at = kCalibrationHead; at + sizeof(float) <= bytes.size() && input.values.size() < kMaxValues;
       at += sizeof(float)) {
    float value;
    memcpy(&value, bytes.data() + at, sizeof value);
    input.values.push_back(value);
  }
  return input;
}
