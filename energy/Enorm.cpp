#include "energy/Enorm.h"

#include <cstdio>
#include <cstring>

#include "energy/Calibration.h"
#include "energy/Conversion.h"
#include "energy/Integrate.h"
#include "spectrum/ChannelValues.h"
#include "spectrum/Float32.h"

namespace {

// New channels worked out between two appends.
const int32_t kBlock = 256;

}  // namespace

int TEnorm::Normalize(TSpectrum* spectrum, TSpectrumHeader target) {
  work = new TSpectrum(*spectrum);
  // The spectrum is named by its file; the work copy of a spectrum that is
  // not valid has no name of its own.
  const char* name = spectrum->fileName ? spectrum->fileName : "";
  if (!work->IsValid()) return Fail("Неверный формат спектра %s", name);
  if (work->header.nChannels == 0) return Fail("Неверный формат спектра %s", name);

  const int markOptions = (options & NF_IDENTITY_CAL) ? CAL_SKIP_BASE : 0;
  double markEnergy = 0.0;
  const float mark = spectrum->header.markChannel;
  if (mark > 0.0f) markEnergy = spectrum->ChannelToEnergy(mark, markOptions);

  TSpectrumHeader& header = spectrum->header;
  memcpy(reinterpret_cast<char*>(&header) + CAL_BLOCK_OFFSET,
         reinterpret_cast<const char*>(&target) + CAL_BLOCK_OFFSET, CAL_BLOCK_SIZE);
  if (options & NF_IDENTITY_CAL) {
    header.calA1 = 1.0f;
    header.calA0 = 0.0f;
    header.calA2 = 0.0f;
  } else {
    header.calA1 = target.calA1;
    header.calA0 = target.calA0;
    header.calA2 = target.calA2;
  }

  // Positions on the old axis (the work copy) of the new channel boundaries,
  // converted by both calibrations with their fields read once.
  const TConversion newScale(header);
  const TConversion oldScale(work->header);
  const double first = oldScale.ToChannel(newScale.ToEnergy(0.0, 0), 0);
  if (!(header.flags & HF_RECORDS)) {
    spectrum->Clear();
    const double oldEnd = static_cast<double>(work->header.nChannels);
    const TChannelValues oldValues(*work);
    const double limit = IndexLimit(oldValues.nChannels);
    // Each boundary ends one new channel and starts the next: its position
    // and the index above it are worked out once. The new channels are
    // worked out a block at a time and appended together.
    float from = ToFloat32(first);
    int32_t iFrom = IndexAbove(from, limit);
    float block[kBlock];
    int32_t k = 1;
    for (bool last = false; !last;) {
      int32_t filled = 0;
      while (filled < kBlock && !last) {
        const double next = oldScale.ToChannel(newScale.ToEnergy(k++, 0), 0);
        const float to = ToFloat32(next);
        const int32_t iTo = IndexAbove(to, limit);
        block[filled++] = IntegrateBetween(oldValues, from, iFrom, to, iTo);
        from = to;
        iFrom = iTo;
        last = !(oldEnd > next);  // past the old end, or not a number
      }
      // Once nothing more can be appended (the spectrum holds the most
      // channels it can), further steps change nothing: stop there, also
      // for a target whose energy never reaches the end of the old axis.
      if (spectrum->AppendValues(block, filled) < filled) break;
    }
  }

  if (markEnergy > 0.0) header.markChannel = ToFloat32(spectrum->EnergyToChannel(markEnergy, 0));
  ReleaseWork();
  return 1;
}

int TEnorm::Fail(const char* format, const char* text) {
  char message[160];
  snprintf(message, sizeof message, format, text);
  MessageBoxA(owner, message, "Нормализация энергетической шкалы", MB_ICONERROR | MB_OK);
  ReleaseWork();
  return 0;
}

void TEnorm::ReleaseWork() {
  delete work;
  work = nullptr;
}
