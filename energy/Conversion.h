// Positions to energies and back by the calibration of one header, with its
// fields read and widened once: for converting many positions by one
// calibration. The stages and the arithmetic are those of
// TSpectrum::ChannelToEnergy and TSpectrum::EnergyToChannel, which are built
// on it.
#pragma once

#include "energy/Calibration.h"
#include "spectrum/SpectrumHeader.h"

class TConversion {
 public:
  explicit TConversion(const TSpectrumHeader& header)
      : calA2_(header.calA2),
        calA1_(header.calA1),
        calA0_(header.calA0),
        divisor_(BaseDivisor(calA1_)),
        corrected_(header.corrTerms != 0),
        axisMode_(header.axisMode),
        axisExp_(header.axisExp),
        last_(static_cast<double>(header.nChannels) - 1.0),
        corr_() {
    if (corrected_) corr_ = ReadCorrection(header);
  }

  // The energy at channel position x.
  double ToEnergy(double x, int options) const {
    double y = x;
    if (!(options & CAL_SKIP_BASE)) y = ApplyBase(calA2_, calA1_, calA0_, x);
    if (!corrected_) return y;
    return ApplyAxis(axisMode_, axisExp_, ApplyCorrection(corr_, y));
  }

  // The channel position of energy e.
  double ToChannel(double e, int options) const {
    double v = e;
    if (corrected_) v = UndoCorrection(corr_, UndoAxis(axisMode_, axisExp_, e));
    if (!(options & CAL_SKIP_BASE)) v = UndoBaseBy(calA2_, divisor_, calA0_, v);
    if (options & CAL_CLAMP) {
      if (v < 0) v = 0;
      if (v > last_) v = last_;
    }
    return v;
  }

 private:
  double calA2_;
  double calA1_;
  double calA0_;
  double divisor_;  // of the linear estimate when the base stage is undone
  bool corrected_;  // corrTerms is not 0: the correction and the axis transform apply
  int axisMode_;
  int axisExp_;
  double last_;  // the last channel, the upper bound of CAL_CLAMP
  TCorrection corr_;
};
