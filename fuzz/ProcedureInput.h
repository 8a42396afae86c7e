// The input of the procedure's fuzz target: how one run is set up and the
// bytes of its three spectrum files, in one byte string.
//
//   byte 0      options (the bits below)
//   byte 1      nAdsSample, a signed byte, given as a decimal argument
//   byte 2      nAdsBgd, a signed byte, the fifth argument when OPT_FIFTH
//   byte 3      the file call that fails (the n-th counted one), 0 for none
//   bytes 4-7   length of the Back0 file, little-endian
//   bytes 8-11  length of the BackAdsElem file, little-endian
//   then        the Back0 file, the BackAdsElem file, and the rest is the
//               BackAdsComp file (lengths are cut to the bytes there are)
#pragma once

#include <cstdint>
#include <string>

enum : uint8_t {
  OPT_FIFTH = 0x01,             // a fifth argument is given
  OPT_SAME_MASK = 0x06,         // which path is given twice:
  OPT_SAME_NONE = 0x00,         //   none
  OPT_COMP_AS_BACK0 = 0x02,     //   BackAdsComp's path also as Back0
  OPT_COMP_AS_ELEM = 0x04,      //   BackAdsComp's path also as BackAdsElem
  OPT_BACK0_AS_ELEM = 0x06,     //   Back0's path also as BackAdsElem
  OPT_RESULT_READ_ONLY = 0x08,  // the result file is read-only
  OPT_OLD_BACKUP = 0x10,        // a read-only older backup of the result is there
  OPT_SHORT_TRANSFER = 0x20,    // the failing system call moves part of its bytes instead
  OPT_ERROR_SHIFT = 6,          // bits 6-7: which errno the failing call gives (kFaultErrors)
};

struct ProcedureInput {
  uint8_t options = 0;
  int8_t nAdsSample = 1;
  int8_t nAdsBgd = 1;
  uint8_t failingCall = 0;
  std::string files[3];  // Back0, BackAdsElem, BackAdsComp
};

inline uint32_t ReadLength(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

inline void AppendLength(std::string* bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

inline std::string EncodeProcedureInput(const ProcedureInput& input) {
  std::string bytes;
  bytes.push_back(static_cast<char>(input.options));
  bytes.push_back(static_cast<char>(input.nAdsSample));
  bytes.push_back(static_cast<char>(input.nAdsBgd));
  bytes.push_back(static_cast<char>(input.failingCall));
  AppendLength(&bytes, static_cast<uint32_t>(input.files[0].size()));
  AppendLength(&bytes, static_cast<uint32_t>(input.files[1].size()));
  return bytes + input.files[0] + input.files[1] + input.files[2];
}

// Any byte string decodes; missing bytes read as zero-length files.
inline ProcedureInput DecodeProcedureInput(const std::string& bytes) {
  ProcedureInput input;
  std::string head = bytes.substr(0, 12);
  head.resize(12, '\0');
  input.options = static_cast<uint8_t>(head[0]);
  input.nAdsSample = static_cast<int8_t>(head[1]);
  input.nAdsBgd = static_cast<int8_t>(head[2]);
  input.failingCall = static_cast<uint8_t>(head[3]);
  size_t at = bytes.size() < 12 ? bytes.size() : 12;
  for (int i = 0; i < 2; ++i) {
    size_t length = ReadLength(head, 4 + 4 * i);
    if (length > bytes.size() - at) length = bytes.size() - at;
    input.files[i] = bytes.substr(at, length);
    at += length;
  }
  input.files[2] = bytes.substr(at);
  return input;
}
