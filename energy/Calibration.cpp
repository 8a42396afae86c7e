// Channel positions to energies and back, and the comparison of two
// calibrations. Packed header fields are only ever read by value.
#include "energy/Calibration.h"

#include <cmath>
#include <cstring>

#include "energy/Conversion.h"
#include "spectrum/Spectrum.h"

TCorrection ReadCorrection(const TSpectrumHeader& header) {
  TCorrection corr;
  corr.corrLo = header.corrLo;
  corr.corrHi = header.corrHi;
  corr.corrLoSlope = header.corrLoSlope;
  corr.corrLoBase = header.corrLoBase;
  corr.corrHiSlope = header.corrHiSlope;
  corr.corrHiBase = header.corrHiBase;
  for (int j = 0; j < 4; ++j) corr.corrPoly[j] = header.corrPoly[j];
  // Only the low four bits count, held to 1..4 so that EvaluateMiddle stays inside corrPoly: 0
  // gives 1, 3 stays 3, 9 gives 4.
  int n = header.corrTerms & 15;
  corr.nPoly = n < 1 ? 1 : (n > 4 ? 4 : n);
  return corr;
}

double CorrectionCentre(const TCorrection& corr) { return (corr.corrLo + corr.corrHi) * 0.5; }

// Horner's scheme, highest power first, so the last term used is the constant: with nPoly 3 this
// is (corrPoly[0] * c + corrPoly[1]) * c + corrPoly[2].
double EvaluateMiddle(const TCorrection& corr, double c) {
  double p = corr.corrPoly[0];
  for (int j = 1; j < corr.nPoly; ++j) p = p * c + corr.corrPoly[j];
  return p;
}

double ApplyCorrection(const TCorrection& corr, double y) {
  double c = y - CorrectionCentre(corr);
  // The bounds themselves belong to the straight pieces; a y that is not a number fails both tests
  // and falls to the polynomial.
  if (y >= corr.corrHi) return corr.corrHiSlope * c + corr.corrHiBase;
  if (y <= corr.corrLo) return corr.corrLoSlope * c + corr.corrLoBase;
  return EvaluateMiddle(corr, c);
}

// Secant search for the position whose polynomial value is w, started from the two ends of the
// middle piece. It returns the latest estimate even when the steps run out, and does not hold it
// between corrLo and corrHi.
double SolveMiddle(const TCorrection& corr, double w, int maxSteps) {
  double m = CorrectionCentre(corr);
  double p0 = corr.corrLo;
  double f0 = corr.corrLoSlope * (corr.corrLo - m) + corr.corrLoBase;
  double p1 = corr.corrHi;
  for (int step = 0; step < maxSteps && std::fabs(p1 - p0) >= CAL_SECANT_MIN_SPAN; ++step) {
    double f1 = EvaluateMiddle(corr, p1 - m);
    double s = (f1 - f0) / (p1 - p0);
    // A nearly flat secant would throw the next estimate far away, so the current one is kept.
    if (std::fabs(s) < CAL_SECANT_MIN_SLOPE) break;
    double p2 = p1 + (w - f1) / s;
    p0 = p1;
    f0 = f1;
    p1 = p2;
  }
  return p1;
}

double UndoCorrection(const TCorrection& corr, double w) {
  double m = CorrectionCentre(corr);
  // A flat piece holds one value for every position it covers, so it tells
  // no position; dividing by its slope would give an infinite one.
  if (corr.corrLoSlope != 0.0) {
    // A solution counts only inside its own piece: with bounds 100 and 200, slope 1 and base 150,
    // w = 90 gives 90 and is taken, while w = 120 gives 120 and is passed on.
    double v = (w - corr.corrLoBase) / corr.corrLoSlope + m;
    if (v <= corr.corrLo) return v;
  }
  if (corr.corrHiSlope != 0.0) {
    double v = (w - corr.corrHiBase) / corr.corrHiSlope + m;
    if (v >= corr.corrHi) return v;
  }
  return SolveMiddle(corr, w, CAL_MAX_SECANT_STEPS);
}

double AxisScale(int axisExp) { return axisExp != 0 ? std::ldexp(1.0, axisExp) : 1.0; }

// An axisExp of 0 means no offset at all, not 10^0 = 1.
double Exp10Offset(int axisExp) { return axisExp != 0 ? std::exp(axisExp * CAL_L) : 0.0; }

double ApplyAxis(int axisMode, int axisExp, double r) {
  if (axisMode == AXIS_EXP10) return std::exp(r * CAL_L) - Exp10Offset(axisExp);
  double f = AxisScale(axisExp);
  // The fallback is divided by f so that the scaling at the end cancels and leaves
  // CAL_LOG10_OF_NOTHING itself. For the root, r = 4 with axisExp 6 gives 64 * 2 = 128, which
  // UndoAxis takes back to 4.
  if (axisMode == AXIS_LOG10)
    r = r > 0 ? std::log(r) / CAL_L : CAL_LOG10_OF_NOTHING / f;
  else if (axisMode == AXIS_SQRT)
    r = r > 0 ? std::sqrt(r) : 0.0;
  return axisExp != 0 ? f * r : r;
}

double UndoAxis(int axisMode, int axisExp, double e) {
  if (axisMode == AXIS_EXP10) {
    // ApplyAxis took the offset away from 10^r, so it is added back here.
    double power = e + Exp10Offset(axisExp);
    return power > 0 ? std::log10(power) : 0.0;
  }
  double w = e / AxisScale(axisExp);
  if (axisMode == AXIS_LOG10) return std::exp(w * CAL_L);
  if (axisMode == AXIS_SQRT) return w * w;
  return w;
}

double TSpectrum::ChannelToEnergy(double x, int options) const {
  return TConversion(header).ToEnergy(x, options);
}

double TSpectrum::EnergyToChannel(double e, int options) const {
  return TConversion(header).ToChannel(e, options);
}

namespace {

// The tolerance is absolute, and the result is false when either value is not a number.
bool SameValue(double a, double b) { return std::fabs(a - b) <= CAL_SAME_TOLERANCE; }

// The ten values of the correction block in their order in the header.
void ReadBlockValues(const TSpectrumHeader& header, double (&values)[10]) {
  values[0] = header.corrLo;
  values[1] = header.corrHi;
  values[2] = header.corrLoSlope;
  values[3] = header.corrLoBase;
  values[4] = header.corrHiSlope;
  values[5] = header.corrHiBase;
  for (int j = 0; j < 4; ++j) values[6 + j] = header.corrPoly[j];
}

}  // namespace

bool TSpectrum::SameCalibration(TSpectrumHeader other, bool compareBase) const {
  // axisExp, axisMode and corrTerms, byte for byte.
  const unsigned char* mine = reinterpret_cast<const unsigned char*>(&header) + CAL_BLOCK_OFFSET;
  const unsigned char* theirs = reinterpret_cast<const unsigned char*>(&other) + CAL_BLOCK_OFFSET;
  if (memcmp(mine, theirs, 4) != 0) return false;

  int corrTerms = header.corrTerms;
  // The memcmp has shown corrTerms to be equal, so one n serves both headers. With corrTerms 3,
  // nine values are compared and the fourth coefficient may differ.
  int n = corrTerms < 4 ? corrTerms : 4;
  double a[10];
  double b[10];
  ReadBlockValues(header, a);
  ReadBlockValues(other, b);
  for (int i = 0; i < 6 + n; ++i)
    if (!SameValue(a[i], b[i])) return false;

  if (compareBase) {
    if (!SameValue(header.calA1, other.calA1)) return false;
    if (!SameValue(header.calA0, other.calA0)) return false;
    if (!SameValue(header.calA2, other.calA2)) return false;
    if (header.calTag != other.calTag) return false;
  }
  return true;
}
