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

  // Whether the calibration is the base quadratic alone (corrTerms 0): no
  // correction, no axis transform.
  bool Uncorrected() const { return !corrected_; }
  // Whether, besides, undoing it is the linear estimate alone (no
  // curvature to take a root of).
  bool Straight() const { return !corrected_ && !HasCurvature(calA2_); }
  // ToEnergy(x, 0) of an Uncorrected calibration: the same arithmetic
  // without the test for the stages it does not have.
  double BaseEnergy(double x) const { return ApplyBase(calA2_, calA1_, calA0_, x); }
  // Whether calA2, calA1 and calA0 are all finite numbers.
  bool FiniteBase() const { return std::isfinite(calA2_) && std::isfinite(calA1_) && std::isfinite(calA0_); }
  // ToChannel(e, 0) of a Straight calibration for an energy e whose
  // quotient (e - calA0) / k is known to be finite, so that the linear
  // estimate never falls back to e: the division alone.
  double LinearQuotient(double e) const { return (e - calA0_) / divisor_; }
  // The coefficients as widened, and k of the linear estimate.
  double CalA2() const { return calA2_; }
  double CalA1() const { return calA1_; }
  double CalA0() const { return calA0_; }
  double Divisor() const { return divisor_; }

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
