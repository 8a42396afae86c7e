#include "procedure/Combination.h"

#include "energy/Enorm.h"
#include "procedure/RunMessages.h"
#include "spectrum/ChannelValues.h"
#include "spectrum/Float32.h"

bool CombineChannels(const TSpectrum* back0, const TSpectrum* backAdsElem, TSpectrum* backAdsComp, double k2,
                     double k3, double r) {
  const int32_t n = backAdsComp->header.nChannels;
  backAdsComp->Clear();
  // Neither input changes here: their counts and contents are taken once.
  const TChannelValues back0Values(*back0);
  const TChannelValues elemValues(*backAdsElem);
  int32_t end = n;
  if (end > back0Values.nChannels) end = back0Values.nChannels;
  if (end > elemValues.nChannels) end = elemValues.nChannels;
  // The channels are combined a block at a time and appended together.
  float block[APPEND_BLOCK_SIZE];
  for (int32_t start = 0; start < end; start += APPEND_BLOCK_SIZE) {
    const int32_t count = end - start < APPEND_BLOCK_SIZE ? end - start : APPEND_BLOCK_SIZE;
    for (int32_t j = 0; j < count; ++j) {
      // Each step is rounded to a double before the next uses it, in this
      // order: the output depends on it.
      const double a = static_cast<double>(back0Values.Get(start + j)) * k2;
      const double b = static_cast<double>(elemValues.Get(start + j));
      const double d = (b - a) * r;
      const double s = a + d;
      const double v = k3 * s;
      block[j] = ToFloat32(v);
    }
    // Only the most channels a spectrum holds may end the result early;
    // storage that cannot grow ends the run.
    if (backAdsComp->AppendValues(block, count) < count) return backAdsComp->header.nChannels >= MAX_CHANNELS;
  }
  return true;
}

TFactors ComputeFactors(const TSpectrum& back0, const TSpectrum& backAdsElem, const TSpectrum& backAdsComp,
                        int32_t nAdsSample, int32_t nAdsBgd) {
  TFactors factors;
  factors.k3 = backAdsComp.header.acqTime / backAdsElem.header.acqTime;
  factors.k2 = backAdsElem.header.acqTime / back0.header.acqTime;
  factors.r = static_cast<double>(nAdsSample) / static_cast<double>(nAdsBgd);
  return factors;
}

bool AlignInputs(TSpectrum* back0, TSpectrum* backAdsElem, const TSpectrum& backAdsComp, HWND owner) {
  TEnorm norm(owner, 0);
  for (TSpectrum* input : {back0, backAdsElem})
    if (!input->SameCalibration(backAdsComp.header, true) && !norm.Normalize(input, backAdsComp.header))
      return false;
  return true;
}

void CombineBackground(TSpectrum* back0, TSpectrum* backAdsElem, TSpectrum* backAdsComp, TSaveTarget* target,
                       int32_t nAdsSample, int32_t nAdsBgd) {
  // Fixed before any spectrum changes; nothing below changes a time.
  const TFactors f = ComputeFactors(*back0, *backAdsElem, *backAdsComp, nAdsSample, nAdsBgd);
  const char* path = backAdsComp->fileName ? backAdsComp->fileName : "";
  // A re-binning that failed has told why in its own box; nothing is saved,
  // and the run's end says so.
  if (!AlignInputs(back0, backAdsElem, *backAdsComp, GetActiveWindow())) {
    ShowNotComputed(path);
    return;
  }
  if (!CombineChannels(back0, backAdsElem, backAdsComp, f.k2, f.k3, f.r)) {
    ShowOutOfMemory(path);
    return;
  }
  // The result not written must not pass for success.
  TSaveOutcome outcome;
  if (!backAdsComp->Save(target, &outcome)) ShowSaveFailure(outcome, path);
}
