// Re-binning a spectrum, in place, onto the energy calibration of another
// header.
#pragma once

#include <cstdint>

#include "energy/Rebin.h"
#include "platform/Platform.h"
#include "spectrum/Spectrum.h"

class TEnorm {
 public:
  TEnorm(HWND owner, uint32_t options) : owner(owner), options(options), work(nullptr) {}

  // Re-bins `spectrum` onto the calibration of `target`: afterwards channel
  // j holds what the spectrum counted between the energies of the target's
  // positions j and j + 1. Ending the spectrum at MAX_CHANNELS channels is
  // a success. Returns 1, or 0 after a message box, with the spectrum
  // exactly as it was:
  //  - "Неверный формат спектра %s" when it is not valid or has no channels;
  //  - "Недостаточно памяти для нормализации спектра %s" when memory ran
  //    out: for the work copy, or for channels that the storage could not
  //    grow to hold short of MAX_CHANNELS.
  // %s is the spectrum's file name, cut to fit the message. The re-binning
  // itself is RebinSpectrum's; options as there (NF_IDENTITY_CAL).
  int Normalize(TSpectrum* spectrum, TSpectrumHeader target);

  HWND owner;
  uint32_t options;
  // The work copy, only while Normalize runs: the spectrum's header as it
  // was, and its channels, taken over rather than copied while new storage
  // receives the re-binned ones. Where no new channel overtakes the old
  // ones still to be read (straight lines, the new boundaries above the
  // old positions), they are rebuilt in the spectrum's own storage instead.
  TSpectrum* work;

 private:
  int Fail(const char* format, const char* text);
  void ReleaseWork();
};
