// Re-binning a spectrum, in place, onto the energy calibration of another
// header.
#pragma once

#include <cstdint>

#include "platform/Platform.h"
#include "spectrum/Spectrum.h"

// Option bits of TEnorm.
enum : uint32_t {
  NF_IDENTITY_CAL = 4,  // the result gets the identity base calibration (1, 0, 0)
};

class TEnorm {
 public:
  TEnorm(HWND owner, uint32_t options) : owner(owner), options(options), work(nullptr) {}

  // Re-bins `spectrum` onto the calibration of `target`: afterwards channel
  // j holds what the spectrum counted between the energies of the target's
  // positions j and j + 1. Returns 1, or 0 after a message box when the
  // spectrum is not valid or has no channels (it is then unchanged).
  int Normalize(TSpectrum* spectrum, TSpectrumHeader target);

  HWND owner;
  uint32_t options;
  TSpectrum* work;  // the work copy, only while Normalize runs

 private:
  int Fail(const char* format, const char* text);
  void ReleaseWork();
};
