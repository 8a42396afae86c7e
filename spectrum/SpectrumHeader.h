// The 3072-byte header of a spectrum file, packed and little-endian, kept in
// memory byte for byte as read and written back as one block. Bytes without
// a name are carried unchanged.
#pragma once

#include <cstddef>
#include <cstdint>

// Bits of `flags`.
enum : uint16_t {
  HF_REFUSE = 0x0020,   // the loader refuses the file
  HF_RECORDS = 0x0100,  // channel data in the 33-byte records form
};

const uint16_t SPECTRUM_SIGNATURE = 0xABCD;
const int MAX_CHANNELS = 65535;  // a spectrum is extended to at most this many
// The smallest calA1 a spectrum may have: below it a position could not be
// told from an energy (the inverse divides by calA1).
const double CAL_MIN_A1 = 1e-20;

#pragma pack(push, 1)
struct TSpectrumHeader {
  uint16_t flags;
  int32_t nChannels;
  uint8_t reserved6[2];
  char text1[16];   // NUL-terminated, Windows-1251
  char text2[121];  // NUL-terminated, Windows-1251; runs at most up to acqTime
  double acqTime;
  uint8_t reserved153[44];
  // The calibration block, 44 bytes copied as one piece by the re-binning.
  int16_t axisExp;
  uint8_t axisMode;
  uint8_t corrTerms;
  float corrLo;
  float corrHi;
  float corrLoSlope;
  float corrLoBase;
  float corrHiSlope;
  float corrHiBase;
  float corrPoly[4];
  // The base calibration.
  float calA1;
  float calA0;
  uint8_t reserved249[102];
  float markChannel;
  uint8_t reserved355[76];
  float param1;  // shown to users as "Параметр 1"
  uint8_t reserved435[24];
  float calA2;
  uint8_t reserved463[544];
  uint16_t signature;
  uint8_t reserved1009[2];
  uint8_t calTag;
  uint8_t reserved1012[2060];
};
#pragma pack(pop)

const size_t HEADER_SIZE = 3072;
const size_t CAL_BLOCK_OFFSET = 197;
const size_t CAL_BLOCK_SIZE = 44;

static_assert(sizeof(TSpectrumHeader) == HEADER_SIZE, "header size");
static_assert(offsetof(TSpectrumHeader, flags) == 0, "flags");
static_assert(offsetof(TSpectrumHeader, nChannels) == 2, "nChannels");
static_assert(offsetof(TSpectrumHeader, text1) == 8, "text1");
static_assert(offsetof(TSpectrumHeader, text2) == 24, "text2");
static_assert(offsetof(TSpectrumHeader, acqTime) == 145, "acqTime");
static_assert(offsetof(TSpectrumHeader, axisExp) == 197, "axisExp");
static_assert(offsetof(TSpectrumHeader, axisMode) == 199, "axisMode");
static_assert(offsetof(TSpectrumHeader, corrTerms) == 200, "corrTerms");
static_assert(offsetof(TSpectrumHeader, corrLo) == 201, "corrLo");
static_assert(offsetof(TSpectrumHeader, corrHi) == 205, "corrHi");
static_assert(offsetof(TSpectrumHeader, corrLoSlope) == 209, "corrLoSlope");
static_assert(offsetof(TSpectrumHeader, corrLoBase) == 213, "corrLoBase");
static_assert(offsetof(TSpectrumHeader, corrHiSlope) == 217, "corrHiSlope");
static_assert(offsetof(TSpectrumHeader, corrHiBase) == 221, "corrHiBase");
static_assert(offsetof(TSpectrumHeader, corrPoly) == 225, "corrPoly");
static_assert(offsetof(TSpectrumHeader, calA1) == 241, "calA1");
static_assert(offsetof(TSpectrumHeader, calA0) == 245, "calA0");
static_assert(offsetof(TSpectrumHeader, markChannel) == 351, "markChannel");
static_assert(offsetof(TSpectrumHeader, param1) == 431, "param1");
static_assert(offsetof(TSpectrumHeader, calA2) == 459, "calA2");
static_assert(offsetof(TSpectrumHeader, signature) == 1007, "signature");
static_assert(offsetof(TSpectrumHeader, calTag) == 1011, "calTag");
static_assert(CAL_BLOCK_OFFSET + CAL_BLOCK_SIZE == offsetof(TSpectrumHeader, calA1), "calibration block");
