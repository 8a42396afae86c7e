// Loading a spectrum from arbitrary bytes, then copying, reading, clearing,
// extending and saving it.
//
// Rules checked for every input, besides no crash, leak or undefined
// behaviour: the load ends in one of the five statuses; a spectrum that is
// not valid reads 0 everywhere and cannot be changed or saved; a copy
// carries the header and the contents; what Save writes loads back byte for
// byte; a rewritten file keeps its previous bytes under ".BAK"; no file is
// left open and no box is shown.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzFiles.h"
#include "platform/unix/TestHooks.h"
#include "specinfo/SpecInfo.h"
#include "spectrum/Spectrum.h"

namespace {

size_t CellSize(const TSpectrum& s) {
  return (s.header.flags & HF_RECORDS) ? sizeof(TChannelRecord) : sizeof(TChannelCell);
}

const void* Block(const TSpectrum& s) {
  return (s.header.flags & HF_RECORDS) ? static_cast<const void*>(s.records)
                                       : static_cast<const void*>(s.cells);
}

// Whether two valid spectra hold the same header and channel words (the
// attr bytes aside, which a copy does not carry).
bool SameContents(const TSpectrum& a, const TSpectrum& b) {
  if (memcmp(&a.header, &b.header, sizeof a.header) != 0) return false;
  const int32_t n = a.header.nChannels;
  for (int32_t i = 0; i < n; ++i) {
    if (a.header.flags & HF_RECORDS) {
      if (memcmp(a.records[i].words, b.records[i].words, sizeof a.records[i].words) != 0) return false;
    } else if (memcmp(&a.cells[i].value, &b.cells[i].value, sizeof(float)) != 0) {
      return false;
    }
  }
  return true;
}

void CheckReads(const TSpectrum& s) {
  const int32_t n = s.header.nChannels;
  if (s.GetValue(-1) != 0.0f || s.GetValue(INT32_MIN) != 0.0f) fuzz::Fail("a value below channel 0");
  if (!s.IsValid()) {
    if (s.GetValue(0) != 0.0f || s.GetValue(1) != 0.0f) fuzz::Fail("a value of a spectrum not valid");
    return;
  }
  if (n < 0 || s.capacity < n || (!s.cells && !s.records)) fuzz::Fail("a valid spectrum without its storage");
  if (n < INT32_MAX && s.GetValue(n) != 0.0f) fuzz::Fail("a value beyond the last channel");
  volatile float sink = 0.0f;
  for (int32_t i = 0; i < n; ++i) sink = sink + s.GetValue(i);
}

// Integrate between two positions taken from the input, and what specinfo
// tells of the spectrum, for a spectrum in any state.
void CheckDerived(const TSpectrum& s, const std::string& path, const uint8_t* data, size_t size) {
  // Header bytes 153 to 160 are reserved: nothing else reads them.
  const size_t at = offsetof(TSpectrumHeader, reserved153);
  float ends[2] = {0.0f, 0.0f};
  if (size >= at + sizeof ends) memcpy(ends, data + at, sizeof ends);
  volatile float sink = s.Integrate(ends[0], ends[1], false) + s.Integrate(ends[0], ends[1], true);
  (void)sink;
  for (Language language : {TEXTS_RUSSIAN, TEXTS_ENGLISH}) {
    const TTexts& texts = TextsFor(language);
    if (DescribeSpectrum(s, path, texts).find(StatusWords(s.status, texts)) == std::string::npos)
      fuzz::Fail("the description does not name the status");
  }
  if (s.IsValid()) ChannelTable(s, path);
}

void CheckNotValidStaysSo(TSpectrum& s, const std::string& path) {
  std::string before;
  fuzz::Fetch(path, &before);
  int32_t n = s.header.nChannels;
  s.Clear();
  if (s.Append(1.0f) || s.Save()) fuzz::Fail("a spectrum not valid was changed or saved");
  if (s.header.nChannels != n) fuzz::Fail("Clear changed a spectrum not valid");
  std::string after;
  fuzz::Fetch(path, &after);
  if (after != before || fuzz::Exists(path.substr(0, path.size() - 4) + ".BAK"))
    fuzz::Fail("a spectrum not valid touched its file");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform_hooks::RecordBoxes(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& dir = fuzz::FreshFolder();
  const std::string in = dir + "/IN.SPE", out = dir + "/OUT.SPE";
  const std::string input(reinterpret_cast<const char*>(data), size);
  fuzz::Store(in, input);
  const int descriptors = fuzz::OpenDescriptors();
  {
    TSpectrum spectrum(in.c_str());
    if (spectrum.status < ST_OK || spectrum.status > ST_BAD_CALIBRATION)
      fuzz::Fail("status %d", spectrum.status);
    CheckReads(spectrum);
    CheckDerived(spectrum, in, data, size);

    TSpectrum copy(spectrum);
    if (copy.IsValid() != spectrum.IsValid()) fuzz::Fail("the copy's validity differs");
    CheckReads(copy);
    if (!spectrum.IsValid()) {
      CheckNotValidStaysSo(spectrum, in);
      CheckNotValidStaysSo(copy, in);
    } else {
      if (!SameContents(spectrum, copy)) fuzz::Fail("the copy differs from its source");

      // What Save writes loads back as it was in memory.
      copy.SetFileName(out.c_str());
      if (!copy.Save()) fuzz::Fail("a valid copy was not saved");
      TSpectrum reloaded(out.c_str());
      if (!reloaded.IsValid() || !SameContents(copy, reloaded))
        fuzz::Fail("the saved file loads differently");
      if (fuzz::Exists(dir + "/OUT.BAK")) fuzz::Fail("a backup of a file that did not exist");

      // Rebuilt channel by channel from the input's own bytes.
      spectrum.Clear();
      if (spectrum.header.nChannels != 0 || spectrum.capacity != 100) fuzz::Fail("Clear left channels");
      const bool records = spectrum.header.flags & HF_RECORDS;
      for (size_t i = 0; i + 4 <= size && i < 4 * 150; i += 4) {
        float value;
        memcpy(&value, data + i, sizeof value);
        if (spectrum.Append(value) == records)
          fuzz::Fail("Append of the records form or refusal of the plain");
      }
      CheckReads(spectrum);
      if (!spectrum.Save()) fuzz::Fail("the rebuilt spectrum was not saved");
      std::string backup, written;
      if (!fuzz::Fetch(dir + "/IN.BAK", &backup) || backup != input)
        fuzz::Fail("the previous file was not kept");
      if (!fuzz::Fetch(in, &written) ||
          written.size() != HEADER_SIZE + spectrum.header.nChannels * CellSize(spectrum) ||
          memcmp(written.data(), &spectrum.header, HEADER_SIZE) != 0 ||
          memcmp(written.data() + HEADER_SIZE, Block(spectrum), written.size() - HEADER_SIZE) != 0)
        fuzz::Fail("the rebuilt file is not header and channels");
    }
  }
  if (fuzz::OpenDescriptors() != descriptors) fuzz::Fail("a file was left open");
  if (!platform_hooks::TakeBoxes().empty()) fuzz::Fail("a box was shown");
  return 0;
}
