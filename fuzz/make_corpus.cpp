// Writes the seed corpus of the fuzz targets from valid spectra built field
// by field, the same bytes on every run:
//
//   make_corpus FOLDER   writes FOLDER/load/*, FOLDER/procedure/* and
//                        FOLDER/calibration/*
//
// Each seed is one case the program meets: good files in both channel
// forms, the usual damage, calibrations with every stage, and procedure runs
// with their paths, counts, attributes and failing file calls.
#include <sys/stat.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CalibrationInput.h"
#include "ProcedureInput.h"
#include "spectrum/ChannelData.h"
#include "spectrum/SpectrumHeader.h"

namespace {

// Values of the header field `axisMode` and the option of the re-binning
// that replaces the base calibration by the identity.
const uint8_t kAxisLinear = 0, kAxisExp10 = 1, kAxisLog10 = 2, kAxisSqrt = 4;
const uint8_t kIdentityCal = 4;

// A header that loads: one channel per keV from 0 keV, 100 s.
TSpectrumHeader Good() {
  TSpectrumHeader h;
  // Zeroes the fields not set below and any padding too, so the seeds built from this header have
  // the same bytes on every run.
  memset(&h, 0, sizeof h);
  h.signature = SPECTRUM_SIGNATURE;
  h.calA1 = 1.0f;
  h.acqTime = 100.0;
  h.param1 = 2.0f;
  return h;
}

// A correction that rises through both breakpoints: straight pieces that
// touch the cubic at 100 and 200.
TSpectrumHeader Corrected(uint8_t axisMode, int16_t axisExp) {
  TSpectrumHeader h = Good();
  h.calA1 = 0.5f;
  h.calA0 = 1.0f;
  h.corrTerms = 3;
  h.corrLo = 100.0f;
  h.corrHi = 200.0f;
  h.corrLoSlope = 0.99f;
  h.corrHiSlope = 1.01f;
  h.corrLoBase = 149.75f;
  h.corrHiBase = 149.75f;
  const float poly[4] = {1e-4f, 1.0f, 150.0f, 0.0f};
  memcpy(h.corrPoly, poly, sizeof poly);
  h.axisMode = axisMode;
  h.axisExp = axisExp;
  return h;
}

// Gives whole counts from 10 to 22 that differ over 13 channels in a row and then repeat: channels
// 0, 1, 2 hold 10, 17, 11. A channel that is shifted or dropped therefore shows.
float Count(int i) { return static_cast<float>(10 + (i * 7) % 13); }

// The header comes by value, so setting the channel count here leaves the caller's copy alone and
// keeps the count equal to the cells that follow.
std::string Plain(TSpectrumHeader h, int n) {
  h.nChannels = n;
  std::string bytes(reinterpret_cast<const char*>(&h), sizeof h);
  for (int i = 0; i < n; ++i) {
    TChannelCell cell{Count(i), static_cast<uint8_t>(i % 3)};
    bytes.append(reinterpret_cast<const char*>(&cell), sizeof cell);
  }
  return bytes;
}

// Sets the flag and the cells' form together, since the header must announce the records that
// follow it. The words are numbered through the file, so word 2 of record 1 is 10.
std::string Records(TSpectrumHeader h, int n) {
  h.flags |= HF_RECORDS;
  h.nChannels = n;
  std::string bytes(reinterpret_cast<const char*>(&h), sizeof h);
  for (int i = 0; i < n; ++i) {
    TChannelRecord record{};
    for (int w = 0; w < 8; ++w) record.words[w] = static_cast<uint32_t>(i * 8 + w);
    bytes.append(reinterpret_cast<const char*>(&record), sizeof record);
  }
  return bytes;
}

void Write(const std::string& folder, const std::string& name, const std::string& bytes) {
  std::string path = folder + "/" + name;
  FILE* file = fopen(path.c_str(), "wb");
  // The close is checked as well, because buffered bytes may reach the disk only then and a full
  // disk would otherwise go unnoticed.
  if (!file || fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || fclose(file) != 0) {
    fprintf(stderr, "cannot write %s\n", path.c_str());
    exit(1);
  }
}

// A folder that is already there is accepted, so the tool can run again over its old output. One
// level is made per call, so parents come first.
void MakeFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
    fprintf(stderr, "cannot make %s\n", path.c_str());
    exit(1);
  }
}

void LoadSeeds(const std::string& folder) {
  TSpectrumHeader texts = Good();
  // The length counts the closing NUL: 11 characters and 1. A changed text needs a changed length.
  memcpy(texts.text1, "bg\xE0\xE1 sample", 12);  // Cyrillic a and b in Windows-1251
  memcpy(texts.text2, "charcoal \xFF", 11);
  TSpectrumHeader refused = Good();
  refused.flags = HF_REFUSE;
  TSpectrumHeader uncalibrated = Good();
  // Clears the one calibration coefficient that Good sets, so all channels fall on the same
  // energy.
  uncalibrated.calA1 = 0.0f;
  TSpectrumHeader swapped = Good();
  swapped.signature = 0xCDAB;
  std::string oneShort = Plain(Good(), 4);
  // The header still announces 4 channels, but the last cell lacks its final byte.
  oneShort.pop_back();

  Write(folder, "plain", Plain(Good(), 8));
  Write(folder, "header-alone", Plain(Good(), 0));
  Write(folder, "records", Records(Good(), 2));
  Write(folder, "texts", Plain(texts, 3));
  Write(folder, "corrected", Plain(Corrected(kAxisLog10, 0), 5));
  Write(folder, "refused", Plain(refused, 2));
  Write(folder, "uncalibrated", Plain(uncalibrated, 2));
  Write(folder, "swapped-signature", Plain(swapped, 2));
  Write(folder, "short-header", Plain(Good(), 0).substr(0, 100));
  Write(folder, "short-block", oneShort);
}

void ProcedureSeeds(const std::string& folder) {
  const int n = 16;
  // The three files go in the order of the program's arguments, which is the order in which the
  // fuzz target stores them.
  auto run = [](uint8_t options, int8_t sample, int8_t bgd, uint8_t failing, const std::string& back0,
                const std::string& elem, const std::string& comp) {
    ProcedureInput input;
    input.options = options;
    input.nAdsSample = sample;
    input.nAdsBgd = bgd;
    input.failingCall = failing;
    input.files[0] = back0;
    input.files[1] = elem;
    input.files[2] = comp;
    return EncodeProcedureInput(input);
  };
  TSpectrumHeader later = Good();  // the result's calibration, a later one
  later.calA1 = 2.0f;
  later.calA0 = -3.0f;
  later.acqTime = 300.0;
  TSpectrumHeader quadratic = Good();
  quadratic.calA2 = 1e-3f;
  // Both have 16 channels but different energies: channel 5 is at 5 keV in `good` and at 2 * 5 - 3
  // = 7 keV in `result`.
  const std::string good = Plain(Good(), n), result = Plain(later, n);

  Write(folder, "one-calibration", run(0, 1, 0, 0, good, good, good));
  Write(folder, "rebinned", run(0, 3, 0, 0, good, Plain(quadratic, n), result));
  // The background count of 4 reaches the command line only with OPT_FIFTH; the other runs leave
  // that argument out.
  Write(folder, "fifth-argument", run(OPT_FIFTH, 0, 4, 0, good, good, result));
  Write(folder, "corrected-result", run(0, 2, 0, 0, good, good, Plain(Corrected(kAxisSqrt, 1), n)));
  // The first and third paths are one file here. The target stores the files in order, so that
  // file ends up holding `result`, not `good`.
  Write(folder, "comp-as-back0", run(OPT_COMP_AS_BACK0, 1, 0, 0, good, good, result));
  Write(folder, "comp-as-elem", run(OPT_COMP_AS_ELEM, 1, 0, 0, good, good, result));
  Write(folder, "read-only-result", run(OPT_RESULT_READ_ONLY | OPT_OLD_BACKUP, 1, 0, 0, good, good, result));
  // With no error bits in the options, the ninth counted system call fails with the first error of
  // the target's table, EACCES.
  Write(folder, "failing-call", run(0, 1, 0, 9, good, good, result));
  Write(folder, "short-write", run(OPT_SHORT_TRANSFER, 1, 0, 4, good, good, result));
  // The result has 3 records against 16 channels in the inputs, so this run differs in channel
  // count as well as in form.
  Write(folder, "records-result", run(0, 1, 0, 0, good, good, Records(later, 3)));
  // Joins a negative count, a Back0 of no bytes and a BackAdsElem cut to at most 3000 bytes.
  Write(folder, "refused-checks", run(0, -1, 0, 0, "", good.substr(0, 3000), result));
}

void CalibrationSeeds(const std::string& folder) {
  TSpectrumHeader twice = Good();
  twice.calA1 = 2.0f;
  TSpectrumHeader half = Good();
  half.calA1 = 0.5f;
  // Energy 0 falls on channel 3 here, so the first channels lie below zero.
  half.calA0 = -1.5f;
  TSpectrumHeader quadratic = Good();
  quadratic.calA2 = 2e-3f;
  TSpectrumHeader marked = Good();
  // A mark between two channels: 5.5 keV in this calibration, which is channel 2.75 of `twice`.
  marked.markChannel = 5.5f;
  const std::vector<float> values = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  auto pair = [&](const TSpectrumHeader& spectrum, const TSpectrumHeader& target, uint8_t options) {
    return EncodeCalibrationInput(spectrum, target, options, {0.0, 3.5, 100.0, -2.0}, values);
  };
  Write(folder, "same", pair(Good(), Good(), 0));
  Write(folder, "twice-per-channel", pair(marked, twice, 0));
  Write(folder, "half-per-channel", pair(Good(), half, 0));
  Write(folder, "quadratic", pair(quadratic, Good(), 0));
  // Differs from "twice-per-channel" in the option alone, so the two seeds lead a mutation from
  // one path to the other.
  Write(folder, "identity", pair(marked, twice, kIdentityCal));
  Write(folder, "log10", pair(Good(), Corrected(kAxisLog10, 0), 0));
  Write(folder, "sqrt", pair(Corrected(kAxisSqrt, 2), Good(), 0));
  Write(folder, "exp10", pair(Corrected(kAxisExp10, 0), Corrected(kAxisLinear, 3), 0));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: make_corpus FOLDER\n");
    return 2;
  }
  std::string root = argv[1];
  // The root must exist before its subfolders, and those before the seeds, as neither helper
  // creates a missing parent.
  MakeFolder(root);
  for (const char* target : {"load", "procedure", "calibration"}) MakeFolder(root + "/" + target);
  LoadSeeds(root + "/load");
  ProcedureSeeds(root + "/procedure");
  CalibrationSeeds(root + "/calibration");
  return 0;
}
