// The energy calibration of a spectrum: the constants of its header fields
// and the pure arithmetic of its three stages. A channel position x becomes
// the base-calibrated value y (a quadratic), then the corrected value r (a
// straight piece below `corrLo`, another above `corrHi`, a polynomial of up
// to four terms between them), then the energy E (the axis transform).
// TSpectrum::ChannelToEnergy and TSpectrum::EnergyToChannel put the stages
// together; the correction and the axis transform apply only when
// `corrTerms` is not 0.
#pragma once

#include <cmath>

#include "spectrum/SpectrumHeader.h"

// Conversion options of ChannelToEnergy and EnergyToChannel, a bit set; all
// other bits are ignored.
enum : int {
  CAL_CLAMP = 1,      // EnergyToChannel limits its result to 0 .. nChannels - 1
  CAL_SKIP_BASE = 2,  // both conversions leave out the base quadratic
};

// Axis transforms (`axisMode`); every other value acts as AXIS_LINEAR.
enum : int {
  AXIS_LINEAR = 0,
  AXIS_EXP10 = 1,
  AXIS_LOG10 = 2,
  AXIS_SQRT = 4,
};

// L: the value of ln 10 with which the calibration forms decimal powers
// (exp(r * L)) and the decimal logarithm of AXIS_LOG10 (ln(r) / L). Its last
// digits differ from the library's ln 10 (2.302585092994046); energies
// depend on them.
const double CAL_L = 2.30258509299405;

// Two compared calibration values count as equal when they differ by at
// most this: 10^8 * 2^-126.
const double CAL_SAME_TOLERANCE = 1.1754943508222875e-30;

// The secant search for the position inside the polynomial piece stops
// after this many steps at the latest: a polynomial that is not monotonic
// between the breakpoints need not let the steps settle.
const int CAL_MAX_SECANT_STEPS = 100;
// The search also stops once its last two points lie closer than this on
// the base-calibrated scale: nearer points tell the position no better.
const double CAL_SECANT_MIN_SPAN = 0.001;
// A secant flatter than this ends the search: the next step would divide
// by almost nothing and throw the point out of every range.
const double CAL_SECANT_MIN_SLOPE = 1e-25;

// The decimal logarithm that AXIS_LOG10 gives a corrected value of 0 or
// less, which has none: far below every energy, yet finite in single
// precision. Divided by 2^axisExp like any value of that axis.
const double CAL_LOG10_OF_NOTHING = -1e38;

// The correction fields of a header widened to double.
struct TCorrection {
  double corrLo;  // lower breakpoint on the base-calibrated scale
  double corrHi;  // upper breakpoint
  double corrLoSlope;
  double corrLoBase;  // value of the low piece at the centre
  double corrHiSlope;
  double corrHiBase;   // value of the high piece at the centre
  double corrPoly[4];  // highest order first
  int nPoly;           // coefficients used: the low four bits of corrTerms, limited to 1..4
};

TCorrection ReadCorrection(const TSpectrumHeader& header);

// m: the centre of the correction, from which all three pieces are measured.
double CorrectionCentre(const TCorrection& corr);
// P(c): the middle polynomial at the centred value c, by Horner's rule.
double EvaluateMiddle(const TCorrection& corr, double c);
// R(y): the corrected value of the base-calibrated value y.
double ApplyCorrection(const TCorrection& corr, double y);
// The base-calibrated value v with R(v) = w. A piece with slope 0 cannot be
// undone and is passed over; the polynomial piece is searched with
// SolveMiddle.
double UndoCorrection(const TCorrection& corr, double w);
// The secant search for P(v - m) = w, started from the low piece's value at
// corrLo and from corrHi; the last point reached after at most `maxSteps`
// steps. corrHi when the breakpoints lie less than CAL_SECANT_MIN_SPAN apart.
double SolveMiddle(const TCorrection& corr, double w, int maxSteps);

// y = ((calA2 * x) * x + calA1 * x) + calA0.
inline double ApplyBase(double calA2, double calA1, double calA0, double x) {
  return ((calA2 * x) * x + calA1 * x) + calA0;
}

// k, the divisor of the linear estimate of UndoBase: calA1, or 1.0 where
// calA1 is below CAL_MIN_A1.
inline double BaseDivisor(double calA1) { return calA1 >= CAL_MIN_A1 ? calA1 : 1.0; }

// The linear estimate of UndoBase: (v - calA0) / k, or v itself where that
// is not finite.
inline double UndoLinear(double k, double calA0, double v) {
  double x = (v - calA0) / k;
  return std::isfinite(x) ? x : v;
}

// Whether UndoBase takes the root of the quadratic at all: calA2 too close
// to 0 makes the curve a straight line, and only the linear estimate is
// left.
inline bool HasCurvature(double calA2) { return std::fabs(calA2) > 1e-30; }

// UndoBase with its divisor k = BaseDivisor(calA1) already chosen. The
// linear estimate is worked out only where no root replaces it.
inline double UndoBaseBy(double calA2, double k, double calA0, double v) {
  if (HasCurvature(calA2)) {
    double d = k * k - 4 * calA2 * (calA0 - v);
    if (d > 0) {
      double t = 2 * calA2;
      if (std::fabs(t) > 1e-20) {
        double x = (std::sqrt(d) - k) / t;
        return std::isfinite(x) ? x : v;
      }
    }
  }
  return UndoLinear(k, calA0, v);
}

// The position x whose base-calibrated value is v: the rising root of the
// quadratic, the linear estimate where there is none, v itself where the
// arithmetic gives nothing finite.
inline double UndoBase(double calA2, double calA1, double calA0, double v) {
  return UndoBaseBy(calA2, BaseDivisor(calA1), calA0, v);
}

// f: 2^axisExp, and 1 when axisExp is 0.
double AxisScale(int axisExp);
// The offset of AXIS_EXP10: 10^axisExp, and 0 when axisExp is 0.
double Exp10Offset(int axisExp);
// The energy of the corrected value r.
double ApplyAxis(int axisMode, int axisExp, double r);
// The corrected value w of the energy e.
double UndoAxis(int axisMode, int axisExp, double e);
