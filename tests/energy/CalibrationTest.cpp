#include "energy/Calibration.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "spectrum/Spectrum.h"

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// A header holding nothing but a base calibration and a channel count.
TSpectrumHeader BaseHeader(float calA1, float calA0, float calA2, int32_t nChannels = 1000) {
  TSpectrumHeader h;
  memset(&h, 0, sizeof h);
  h.signature = SPECTRUM_SIGNATURE;
  h.nChannels = nChannels;
  h.calA1 = calA1;
  h.calA0 = calA0;
  h.calA2 = calA2;
  return h;
}

TSpectrumHeader WithCorrection(TSpectrumHeader h, int corrTerms, float corrLo, float corrHi,
                               float corrLoSlope, float corrLoBase, float corrHiSlope, float corrHiBase,
                               std::array<float, 4> corrPoly) {
  h.corrTerms = static_cast<uint8_t>(corrTerms);
  h.corrLo = corrLo;
  h.corrHi = corrHi;
  h.corrLoSlope = corrLoSlope;
  h.corrLoBase = corrLoBase;
  h.corrHiSlope = corrHiSlope;
  h.corrHiBase = corrHiBase;
  for (int j = 0; j < 4; ++j) h.corrPoly[j] = corrPoly[j];
  return h;
}

TSpectrumHeader WithAxis(TSpectrumHeader h, int axisMode, int axisExp) {
  h.axisMode = static_cast<uint8_t>(axisMode);
  h.axisExp = static_cast<int16_t>(axisExp);
  return h;
}

// R(y) = y everywhere: breakpoints -10 and 10 (centre 0), both pieces of
// slope 1 through 0, the middle P(c) = c. The base is x itself, so the
// axis transform acts on the position directly.
TSpectrumHeader Identity(int axisMode = AXIS_LINEAR, int axisExp = 0) {
  return WithAxis(WithCorrection(BaseHeader(1, 0, 0), 2, -10, 10, 1, 0, 1, 0, {1, 0, 0, 0}), axisMode,
                  axisExp);
}

// A rising correction whose straight pieces touch the polynomial at the
// breakpoints 100 and 200 (centre 150), over the base y = 0.5 x + 1:
//   y <= 100:      R = 0.99 (y - 150) + 149.75
//   100 < y < 200: R = 1e-4 c^2 + c + 150, c = y - 150
//   y >= 200:      R = 1.01 (y - 150) + 149.75
TSpectrumHeader Rising() {
  return WithCorrection(BaseHeader(0.5f, 1, 0), 3, 100, 200, 0.99f, 149.75f, 1.01f, 149.75f,
                        {1e-4f, 1, 150, 0});
}

// The middle polynomial 2c^3 + 3c^2 + 5c + 7 between the identity pieces;
// `corrTerms` chooses how many of its coefficients count.
TSpectrumHeader FourTerms(int corrTerms) {
  return WithCorrection(BaseHeader(1, 0, 0), corrTerms, -10, 10, 1, 0, 1, 0, {2, 3, 5, 7});
}

std::unique_ptr<TSpectrum> SpectrumWith(const TSpectrumHeader& header) {
  auto spectrum = std::make_unique<TSpectrum>(nullptr);
  spectrum->header = header;
  return spectrum;
}

enum Direction { kToEnergy, kToChannel };

struct ConversionCase {
  const char* name;
  TSpectrumHeader header;
  Direction direction;
  double input;
  int options;
  double expected;
  double tolerance;  // 0: exactly
};

void CheckConversions(const std::vector<ConversionCase>& cases) {
  for (const ConversionCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto spectrum = SpectrumWith(c.header);
    double got = c.direction == kToEnergy ? spectrum->ChannelToEnergy(c.input, c.options)
                                          : spectrum->EnergyToChannel(c.input, c.options);
    if (c.tolerance == 0)
      EXPECT_EQ(got, c.expected);
    else
      EXPECT_NEAR(got, c.expected, c.tolerance);
  }
}

TEST(Calibration, BaseStageAndItsInversion) {
  const float a2 = 9.5367431640625e-7f;  // 2^-20
  CheckConversions({
      // calA1  calA0  calA2   x       E
      // 0.5    1      2^-20   1024    (2^-20 * 1024) * 1024 + 512 + 1 = 514
      {"quadratic", BaseHeader(0.5f, 1, a2), kToEnergy, 1024, 0, 514, 0},
      // D = 0.25 + 4 * 2^-20 * 513 = (0.5 + 2^-9)^2; x = 2^-9 / 2^-19
      {"quadratic inverted", BaseHeader(0.5f, 1, a2), kToChannel, 514, 0, 1024, 0},
      {"straight line", BaseHeader(0.5f, 1, 0), kToEnergy, 1026, 0, 514, 0},
      {"straight line inverted", BaseHeader(0.5f, 1, 0), kToChannel, 514, 0, 1026, 0},
      {"energy 0 is -calA0 / calA1", BaseHeader(0.5f, 1, 0), kToChannel, 0, 0, -2, 0},
      {"energy below calA0", BaseHeader(0.5f, 1, 0), kToChannel, -9, 0, -20, 0},
      // 2 * calA2 <= 1e-20: the root, (sqrt(0.25 + 8e-18) - 0.5) / 8e-21,
      // would round to 0; the linear estimate (514 - 1) / 0.5 stands.
      {"calA2 too small for the root", BaseHeader(0.5f, 1, 4e-21f), kToChannel, 514, 0, 1026, 0},
      {"calA2 at most 1e-30", BaseHeader(0.5f, 1, 1e-31f), kToChannel, 514, 0, 1026, 0},
      // calA2 -2^-10: the parabola tops at x 512 with E 256.
      //   E 192: D = 1 - 0.75, x = (0.5 - 1) / -2^-9 = 256, the rising side
      //   E 300: D = 1 - 1.171875 < 0, the linear estimate 300, not 512
      {"negative calA2", BaseHeader(1, 0, -0.0009765625f), kToEnergy, 256, 0, 192, 0},
      {"negative calA2 inverted", BaseHeader(1, 0, -0.0009765625f), kToChannel, 192, 0, 256, 0},
      {"negative discriminant", BaseHeader(1, 0, -0.0009765625f), kToChannel, 300, 0, 300, 0},
      {"calA1 below 1e-20 counts as 1", BaseHeader(0, 5, 0), kToChannel, 12, 0, 7, 0},
      // 1e300 / 2e-20 overflows: the value itself is the result.
      {"linear estimate not finite", BaseHeader(2e-20f, 0, 0), kToChannel, 1e300, 0, 1e300, 0},
      // D overflows, so does the root: the value 1e300, not the linear
      // estimate 2e300.
      {"root not finite", BaseHeader(0.5f, 0, 1e10f), kToChannel, 1e300, 0, 1e300, 0},
  });
}

TEST(Calibration, OptionsClampAndSkipTheBase) {
  TSpectrumHeader line = BaseHeader(0.5f, 1, 0, 100);
  TSpectrumHeader empty = BaseHeader(0.5f, 1, 0, 0);
  // E = 8 R(x) with the identity correction over the base 0.5 x + 1.
  TSpectrumHeader scaled = Identity(AXIS_LINEAR, 3);
  scaled.calA1 = 0.5f;
  scaled.calA0 = 1;
  CheckConversions({
      {"below the range", line, kToChannel, -9, CAL_CLAMP, 0, 0},
      {"above the range", line, kToChannel, 101, CAL_CLAMP, 99, 0},
      {"inside the range", line, kToChannel, 22, CAL_CLAMP, 42, 0},
      {"not clamped without the option", line, kToChannel, 101, 0, 200, 0},
      {"no channels: -1", empty, kToChannel, 22, CAL_CLAMP, -1, 0},
      {"no channels, low energy: -1", empty, kToChannel, -9, CAL_CLAMP, -1, 0},
      {"ChannelToEnergy ignores the clamp", line, kToEnergy, 200, CAL_CLAMP, 101, 0},
      {"skip base, to energy", line, kToEnergy, 123.25, CAL_SKIP_BASE, 123.25, 0},
      {"skip base, to channel", line, kToChannel, 123.25, CAL_SKIP_BASE, 123.25, 0},
      {"skip base and clamp", line, kToChannel, 123.25, CAL_SKIP_BASE | CAL_CLAMP, 99, 0},
      {"other bits ignored", line, kToChannel, 514, 0x7C, 1026, 0},
      {"corrected, skip base", scaled, kToEnergy, 5, CAL_SKIP_BASE, 40, 0},
      {"corrected, skip base inverted", scaled, kToChannel, 40, CAL_SKIP_BASE, 5, 0},
      {"corrected with base", scaled, kToEnergy, 5, 0, 28, 0},
      {"corrected with base inverted", scaled, kToChannel, 28, 0, 5, 0},
  });
}

TEST(Calibration, CorrectionPieces) {
  // The axis and correction fields are filled but corrTerms is 0.
  TSpectrumHeader ignored = WithAxis(Rising(), AXIS_LOG10, 5);
  ignored.corrTerms = 0;
  TSpectrumHeader reversed = WithCorrection(BaseHeader(1, 0, 0), 2, 10, -10, 1, 3, 1, 7, {1, 0, 0, 0});
  // Breakpoints 100 and 100.0005: energy 5 lies above the low piece
  // (y - m) and below the high piece (y - m) + 10, and no secant step is
  // taken.
  TSpectrumHeader narrow = WithCorrection(BaseHeader(1, 0, 0), 2, 100, 100.0005f, 1, 0, 1, 10, {1, 0, 0, 0});
  TSpectrumHeader apart = Identity();
  apart.corrLoBase = -5;
  apart.corrHiBase = 5;
  CheckConversions({
      {"corrTerms 0 ignores the axis fields", ignored, kToEnergy, 10, 0, 6, 0},
      {"corrTerms 0 ignores the axis fields inverted", ignored, kToChannel, 6, 0, 10, 0},
      // y 151, c 1: (1e-4 + 1) + 150
      {"middle", Rising(), kToEnergy, 300, 0, 151.0001, 1e-8},
      // y 51, c -99: 0.99 * -99 + 149.75
      {"low piece from the centre", Rising(), kToEnergy, 100, 0, 51.74, 1e-6},
      // y 251, c 101: 1.01 * 101 + 149.75
      {"high piece from the centre", Rising(), kToEnergy, 500, 0, 251.76, 1e-6},
      {"low piece inverted", Rising(), kToChannel, 51.74, 0, 100, 1e-5},
      {"high piece inverted", Rising(), kToChannel, 251.76, 0, 500, 1e-5},
      // 0 is both >= corrHi and <= corrLo: the high piece 1 * 0 + 7.
      {"reversed breakpoints take the high piece", reversed, kToEnergy, 0, 0, 7, 0},
      {"reversed breakpoints, below both", reversed, kToEnergy, -20, 0, -17, 0},
      {"breakpoints closer than 0.001", narrow, kToChannel, 5, 0, 100.0005f, 0},
      // Pieces apart from the middle P(c) = c: low -5 below, high +5 above.
      {"at corrLo the low piece", apart, kToEnergy, -10, 0, -15, 0},
      {"at corrHi the high piece", apart, kToEnergy, 10, 0, 15, 0},
      {"just inside corrHi the middle", apart, kToEnergy, 9.5, 0, 9.5, 0},
  });
}

TEST(Calibration, CorrTermsChooseThePolynomialTerms) {
  // P = 2c^3 + 3c^2 + 5c + 7 at c = 3 (x 3, centre 0), cut to q terms:
  //   q 1: 2   q 2: 2*3+3 = 9   q 3: 9*3+5 = 32   q 4: 32*3+7 = 103
  CheckConversions({
      {"corrTerms 0: the base alone", FourTerms(0), kToEnergy, 3, 0, 3, 0},
      {"corrTerms 1: the constant", FourTerms(1), kToEnergy, 3, 0, 2, 0},
      {"corrTerms 2", FourTerms(2), kToEnergy, 3, 0, 9, 0},
      {"corrTerms 3", FourTerms(3), kToEnergy, 3, 0, 32, 0},
      {"corrTerms 4", FourTerms(4), kToEnergy, 3, 0, 103, 0},
      {"corrTerms 7: four terms", FourTerms(7), kToEnergy, 3, 0, 103, 0},
      {"corrTerms 15: four terms", FourTerms(15), kToEnergy, 3, 0, 103, 0},
      {"corrTerms 16: applies, the constant", FourTerms(16), kToEnergy, 3, 0, 2, 0},
      {"corrTerms 0x23: three terms", FourTerms(0x23), kToEnergy, 3, 0, 32, 0},
      {"corrTerms 1 everywhere inside", FourTerms(1), kToEnergy, -9.5, 0, 2, 0},
  });
}

TEST(Calibration, AxisTransforms) {
  // With the identity correction the transform acts on x itself. L exceeds
  // ln 10 by about 4.4e-15, so powers and logarithms formed with it are off
  // the library's by that much relative to the exponent.
  CheckConversions({
      {"linear, axisExp 3", Identity(AXIS_LINEAR, 3), kToEnergy, 5, 0, 40, 0},
      {"linear, axisExp 3 inverted", Identity(AXIS_LINEAR, 3), kToChannel, 80, 0, 10, 0},
      {"linear, axisExp -1", Identity(AXIS_LINEAR, -1), kToEnergy, 5, 0, 2.5, 0},
      {"linear, axisExp -1 inverted", Identity(AXIS_LINEAR, -1), kToChannel, 5, 0, 10, 0},
      {"unknown mode acts as linear", Identity(3, 3), kToEnergy, 5, 0, 40, 0},
      // ln(1000) / L
      {"log10", Identity(AXIS_LOG10, 0), kToEnergy, 1000, 0, 2.9999999999999942, 1e-15},
      {"log10, axisExp 3", Identity(AXIS_LOG10, 3), kToEnergy, 1000, 0, 23.999999999999954, 1e-14},
      // exp(3 L)
      {"log10 inverted", Identity(AXIS_LOG10, 0), kToChannel, 3, 0, 1000.0000000000122, 1e-12},
      {"log10, axisExp 1 inverted", Identity(AXIS_LOG10, 1), kToChannel, 6, 0, 1000.0000000000122, 1e-12},
      {"log10 of 0", Identity(AXIS_LOG10, 0), kToEnergy, 0, 0, -1e38, 0},
      {"log10 of a negative value", Identity(AXIS_LOG10, 0), kToEnergy, -5, 0, -1e38, 0},
      {"log10 of 0, axisExp 3", Identity(AXIS_LOG10, 3), kToEnergy, 0, 0, -1e38, 0},
      {"log10 of -5, axisExp -7", Identity(AXIS_LOG10, -7), kToEnergy, -5, 0, -1e38, 0},
      {"sqrt", Identity(AXIS_SQRT, 0), kToEnergy, 6.25, 0, 2.5, 0},
      {"sqrt, axisExp 3", Identity(AXIS_SQRT, 3), kToEnergy, 6.25, 0, 20, 0},
      {"sqrt of a negative value", Identity(AXIS_SQRT, 0), kToEnergy, -4, 0, 0, 0},
      {"sqrt of a negative value, axisExp 3", Identity(AXIS_SQRT, 3), kToEnergy, -4, 0, 0, 0},
      {"sqrt inverted", Identity(AXIS_SQRT, 0), kToChannel, 2.5, 0, 6.25, 0},
      {"sqrt inverted, negative energy", Identity(AXIS_SQRT, 0), kToChannel, -2.5, 0, 6.25, 0},
      {"sqrt, axisExp 3 inverted", Identity(AXIS_SQRT, 3), kToChannel, 20, 0, 6.25, 0},
      // exp(10 L) = 10^10 (1 + 10 (L - ln 10)): L shows.
      {"exp10", Identity(AXIS_EXP10, 0), kToEnergy, 10, 0, 10000000000.000431, 2e-6},
      {"exp10 inverted", Identity(AXIS_EXP10, 0), kToChannel, 1000, 0, 3, 1e-15},
      {"exp10 of energy 0", Identity(AXIS_EXP10, 0), kToChannel, 0, 0, 0, 0},
      {"exp10 of a negative energy", Identity(AXIS_EXP10, 0), kToChannel, -7, 0, 0, 0},
      // The offset 10^2 = exp(2 L) comes off 10^x and goes back on:
      // exp(3 L) - exp(2 L), and log10(900 + exp(2 L)).
      {"exp10, axisExp 2", Identity(AXIS_EXP10, 2), kToEnergy, 3, 0, 900.0000000000114, 1e-12},
      {"exp10, axisExp 2 inverted", Identity(AXIS_EXP10, 2), kToChannel, 900, 0, 3, 1e-12},
      {"exp10, axisExp 2, below the offset", Identity(AXIS_EXP10, 2), kToChannel, -150, 0, 0, 0},
  });
}

TEST(Calibration, RisingCorrectionComesBackWithinAThousandthOfAChannel) {
  auto spectrum = SpectrumWith(Rising());
  for (int x = 0; x <= 1000; ++x) {
    SCOPED_TRACE(x);
    EXPECT_NEAR(spectrum->EnergyToChannel(spectrum->ChannelToEnergy(x, 0), 0), x, 0.001);
  }
}

TEST(Calibration, FlatPieceGivesAFiniteResult) {
  // The identity correction, but a flat low piece R = -10 below
  // -10, or a flat high piece R = 10 above 10. The flat piece is passed
  // over and the secant search in the middle line P(c) = c answers: an
  // energy beyond the flat piece's value is taken along that line, its own
  // value gives the breakpoint.
  TSpectrumHeader flatLow = Identity();
  flatLow.corrLoSlope = 0;
  flatLow.corrLoBase = -10;
  TSpectrumHeader flatHigh = Identity();
  flatHigh.corrHiSlope = 0;
  flatHigh.corrHiBase = 10;
  TSpectrumHeader bothFlat = flatLow;
  bothFlat.corrHiSlope = 0;
  bothFlat.corrHiBase = 10;
  CheckConversions({
      {"flat low, forward", flatLow, kToEnergy, -20, 0, -10, 0},
      {"flat low, its value", flatLow, kToChannel, -10, 0, -10, 0},
      {"flat low, below it", flatLow, kToChannel, -20, 0, -20, 0},
      {"flat low, middle", flatLow, kToChannel, 5, 0, 5, 0},
      {"flat low, high piece", flatLow, kToChannel, 30, 0, 30, 0},
      {"flat high, its value", flatHigh, kToChannel, 10, 0, 10, 0},
      {"flat high, above it", flatHigh, kToChannel, 20, 0, 20, 0},
      {"flat high, low piece", flatHigh, kToChannel, -30, 0, -30, 0},
      {"both flat, below", bothFlat, kToChannel, -20, 0, -20, 0},
      {"both flat, above", bothFlat, kToChannel, 20, 0, 20, 0},
  });
}

// P(c) = c^2 + 1 between -1 and 1 never reaches 0; the low piece c gives -1
// at -1. The secant from (-1, -1) and 1:
//   step 1: P(1) = 2, slope 3/2, 1 - 2 / (3/2) = -1/3
//   step 2: P(-1/3) = 10/9, slope (10/9 - 2) / (-4/3) = 2/3,
//           -1/3 - (10/9) / (2/3) = -2
TEST(Calibration, SecantSearchStopsAtItsBoundWithTheLastPoint) {
  TCorrection corr = ReadCorrection(WithCorrection(BaseHeader(1, 0, 0), 3, -1, 1, 1, 0, 1, 0, {1, 0, 1, 0}));
  EXPECT_EQ(SolveMiddle(corr, 0, 0), 1);
  EXPECT_NEAR(SolveMiddle(corr, 0, 1), -1.0 / 3, 1e-15);
  EXPECT_NEAR(SolveMiddle(corr, 0, 2), -2, 1e-14);
}

TEST(Calibration, NonMonotonicMiddleEnds) {
  // P(c) = c^2 + 2^60 has no point with energy 0 between the breakpoints
  // -7e8 and 7e8, and the pieces c through 0 do not reach it either. The
  // secant steps wander without settling (2e8 of them bring no two within
  // 0.001); the bound ends the search at a finite point.
  auto spectrum = SpectrumWith(
      WithCorrection(BaseHeader(1, 0, 0), 3, -7e8f, 7e8f, 1, 0, 1, 0, {1, 0, 1152921504606846976.0f, 0}));
  EXPECT_TRUE(std::isfinite(spectrum->EnergyToChannel(0, 0)));
}

// Calibrations drawn from a fixed seed: raw mt19937 words are portable,
// the library's distributions are not.
class CalibrationDraw {
 public:
  explicit CalibrationDraw(uint32_t seed) : engine_(seed) {}
  // Uniform in [lo, hi).
  double Uniform(double lo, double hi) { return lo + (hi - lo) * (engine_() >> 8) * (1.0 / 16777216); }
  int Integer(int lo, int hi) {
    return lo + static_cast<int>(engine_() % static_cast<uint32_t>(hi - lo + 1));
  }

  // A calibration over `nChannels` channels whose energy rises with the
  // position, and whose corrected value R stays in the domain of the axis
  // transform: from 1 up for AXIS_LOG10 and AXIS_SQRT, from -1 up over a
  // few decades for AXIS_EXP10.
  TSpectrumHeader RisingCalibration(int axisMode, int32_t nChannels) {
    float a1 = static_cast<float>(Uniform(0.1, 2));
    // The root the base inversion takes loses digits as calA2 shrinks
    // (about 1e-16 calA1 / calA2 channels), so a quadratic term, when there
    // is one, is drawn no smaller than 1e-3 calA1 / nChannels. At most 0.3
    // calA1 / nChannels keeps the base rising over the channels.
    float a2 = 0;
    if (Integer(0, 3) != 0) {
      double sign = Integer(0, 1) ? 1 : -1;
      a2 = static_cast<float>(sign * a1 / nChannels * Uniform(1e-3, 0.3));
    }
    float a0 = static_cast<float>(Uniform(-20, 20));
    double yLo = ApplyBase(a2, a1, a0, 0);
    double yHi = ApplyBase(a2, a1, a0, nChannels);
    float corrLo = static_cast<float>(yLo + Uniform(0.2, 0.4) * (yHi - yLo));
    float corrHi = static_cast<float>(yLo + Uniform(0.6, 0.8) * (yHi - yLo));
    double m = (static_cast<double>(corrLo) + corrHi) * 0.5;
    double cLo = corrLo - m;
    double cHi = corrHi - m;

    // The middle d3 c^3 + d2 c^2 + d1 c + d0 cut to q terms rises between
    // the breakpoints: d1 carries at least 0.8 of the slope, d2 and d3 take
    // at most 0.3 and 0.24 of it away.
    double span = axisMode == AXIS_EXP10 ? 3 : Uniform(100, 5000);  // of R over the base range, about
    double slope = span / (yHi - yLo);
    int q = Integer(2, 4);
    float d1 = static_cast<float>(slope * Uniform(0.8, 1.2));
    float d2 = q >= 3 ? static_cast<float>(slope * Uniform(-0.15, 0.15) / cHi) : 0;
    float d3 = q >= 4 ? static_cast<float>(slope * Uniform(-0.08, 0.08) / (cHi * cHi)) : 0;
    auto middle = [&](double c, double d0) { return ((d3 * c + d2) * c + d1) * c + d0; };
    auto rise = [&](double c) { return (3 * d3 * c + 2 * d2) * c + d1; };
    float loSlope = static_cast<float>(rise(cLo) * Uniform(0.6, 1.4));
    float hiSlope = static_cast<float>(rise(cHi) * Uniform(0.6, 1.4));
    // d0 puts R at the bottom of the channel range where the transform
    // wants it.
    double bottom = axisMode == AXIS_EXP10 ? -1 : (axisMode == AXIS_LINEAR ? Uniform(-500, 500) : 1);
    float d0 = static_cast<float>(bottom - (loSlope * (yLo - corrLo) + middle(cLo, 0)));
    // The pieces meet the middle at the breakpoints, rounded to f32 so that
    // R never steps down there: a step down would give two positions one
    // energy.
    float loBase = std::nextafter(static_cast<float>(middle(cLo, d0) - loSlope * cLo), -INFINITY);
    float hiBase = std::nextafter(static_cast<float>(middle(cHi, d0) - hiSlope * cHi), INFINITY);

    // Highest order first; coefficients beyond q hold garbage that must not
    // count.
    const float all[4] = {d3, d2, d1, d0};
    std::array<float, 4> poly;
    for (int j = 0; j < 4; ++j) poly[j] = j < q ? all[4 - q + j] : static_cast<float>(Uniform(-1e3, 1e3));
    TSpectrumHeader h = WithCorrection(BaseHeader(a1, a0, a2, nChannels), q, corrLo, corrHi, loSlope, loBase,
                                       hiSlope, hiBase, poly);
    return WithAxis(h, axisMode, axisMode == AXIS_EXP10 ? Integer(-1, 2) : Integer(-3, 3));
  }

 private:
  std::mt19937 engine_;
};

// How far position x may come back from its own energy. The straight
// pieces and the other stages are undone to rounding: 1e-6 channels. The
// secant search of the middle piece stops once a step falls below 0.001 on
// the base-calibrated scale, and a last step taken from the far breakpoint
// can leave a good part of that (up to 1.6e-4 over 20000 drawn
// calibrations); there 0.001 on that scale counts, in channels divided by
// the slope of the base at x.
double RoundTripTolerance(const TSpectrumHeader& h, double x, bool skipBase) {
  double y = skipBase ? x : ApplyBase(h.calA2, h.calA1, h.calA0, x);
  if (y <= h.corrLo || y >= h.corrHi) return 1e-6;
  double slope = skipBase ? 1 : 2 * h.calA2 * x + h.calA1;
  return 1e-3 / slope;
}

TEST(Calibration, GeneratedCalibrationsRoundTrip) {
  CalibrationDraw draw(20240611);
  const int modes[] = {AXIS_LINEAR, AXIS_EXP10, AXIS_LOG10, AXIS_SQRT};
  for (int mode : modes) {
    for (int n = 0; n < 25; ++n) {
      int32_t nChannels = draw.Integer(256, 8192);
      TSpectrumHeader h = draw.RisingCalibration(mode, nChannels);
      SCOPED_TRACE(testing::Message() << "mode " << mode << " calibration " << n);
      auto spectrum = SpectrumWith(h);
      for (int i = 0; i <= 200; ++i) {
        double x = nChannels * (i / 200.0);
        double back = spectrum->EnergyToChannel(spectrum->ChannelToEnergy(x, 0), 0);
        EXPECT_NEAR(back, x, RoundTripTolerance(h, x, false)) << "x " << x;
      }

      // Positions beyond both ends come back clamped.
      double last = nChannels - 1;
      EXPECT_EQ(spectrum->EnergyToChannel(spectrum->ChannelToEnergy(-5, 0), CAL_CLAMP), 0);
      EXPECT_EQ(spectrum->EnergyToChannel(spectrum->ChannelToEnergy(nChannels + 5, 0), CAL_CLAMP), last);
      for (double inside : {0.25 * nChannels, 0.5 * nChannels, last - 0.5}) {
        double back = spectrum->EnergyToChannel(spectrum->ChannelToEnergy(inside, 0), CAL_CLAMP);
        EXPECT_NEAR(back, inside, RoundTripTolerance(h, inside, false)) << "x " << inside;
      }

      // Without the base, base-calibrated values go through the other two
      // stages and back.
      double yLo = ApplyBase(h.calA2, h.calA1, h.calA0, 0);
      double yHi = ApplyBase(h.calA2, h.calA1, h.calA0, nChannels);
      for (int i = 0; i <= 20; ++i) {
        double y = yLo + (yHi - yLo) * (i / 20.0);
        double back = spectrum->EnergyToChannel(spectrum->ChannelToEnergy(y, CAL_SKIP_BASE), CAL_SKIP_BASE);
        EXPECT_NEAR(back, y, RoundTripTolerance(h, y, true)) << "y " << y;
      }
    }
  }
}

struct SameCase {
  const char* name;
  void (*change)(TSpectrumHeader& mine, TSpectrumHeader& other);
  bool sameWithBase;
  bool sameWithoutBase;
};

TSpectrumHeader FullCalibration() {
  TSpectrumHeader h = WithAxis(Rising(), AXIS_LOG10, -2);
  h.corrPoly[3] = 42;
  h.calA2 = 1e-6f;
  h.calTag = 7;
  return h;
}

TEST(Calibration, SameCalibration) {
  const std::vector<SameCase> cases = {
      {"identical", [](TSpectrumHeader&, TSpectrumHeader&) {}, true, true},
      {"axisExp", [](TSpectrumHeader&, TSpectrumHeader& o) { o.axisExp = 3; }, false, false},
      {"axisMode", [](TSpectrumHeader&, TSpectrumHeader& o) { o.axisMode = AXIS_SQRT; }, false, false},
      {"corrTerms", [](TSpectrumHeader&, TSpectrumHeader& o) { o.corrTerms = 4; }, false, false},
      {"corrLo", [](TSpectrumHeader&, TSpectrumHeader& o) { o.corrLo = 101; }, false, false},
      {"corrHi", [](TSpectrumHeader&, TSpectrumHeader& o) { o.corrHi = 201; }, false, false},
      {"corrLoSlope", [](TSpectrumHeader&, TSpectrumHeader& o) { o.corrLoSlope = 1; }, false, false},
      {"corrLoBase", [](TSpectrumHeader&, TSpectrumHeader& o) { o.corrLoBase = 150; }, false, false},
      {"corrHiSlope", [](TSpectrumHeader&, TSpectrumHeader& o) { o.corrHiSlope = 1; }, false, false},
      {"corrHiBase", [](TSpectrumHeader&, TSpectrumHeader& o) { o.corrHiBase = 150; }, false, false},
      {"corrPoly[0]", [](TSpectrumHeader&, TSpectrumHeader& o) { o.corrPoly[0] = 2e-4f; }, false, false},
      {"corrPoly[1]", [](TSpectrumHeader&, TSpectrumHeader& o) { o.corrPoly[1] = 2; }, false, false},
      {"corrPoly[2]", [](TSpectrumHeader&, TSpectrumHeader& o) { o.corrPoly[2] = 151; }, false, false},
      {"corrPoly[3] beyond corrTerms 3", [](TSpectrumHeader&, TSpectrumHeader& o) { o.corrPoly[3] = 43; },
       true, true},
      {"calA1", [](TSpectrumHeader&, TSpectrumHeader& o) { o.calA1 = 0.25f; }, false, true},
      {"calA0", [](TSpectrumHeader&, TSpectrumHeader& o) { o.calA0 = 2; }, false, true},
      {"calA2", [](TSpectrumHeader&, TSpectrumHeader& o) { o.calA2 = 2e-6f; }, false, true},
      {"calTag", [](TSpectrumHeader&, TSpectrumHeader& o) { o.calTag = 8; }, false, true},
      {"fields outside the calibration",
       [](TSpectrumHeader&, TSpectrumHeader& o) {
         o.nChannels = 4096;
         o.flags = HF_RECORDS;
         o.markChannel = 12;
         o.acqTime = 3600;
       },
       true, true},
      {"+0 and -0",
       [](TSpectrumHeader& me, TSpectrumHeader& o) {
         me.corrLoBase = 0.0f;
         o.corrLoBase = -0.0f;
         me.calA0 = -0.0f;
         o.calA0 = 0.0f;
       },
       true, true},
      {"within 1e8 * 2^-126",
       [](TSpectrumHeader& me, TSpectrumHeader& o) {
         me.corrHiBase = 1e-30f;
         o.corrHiBase = 0;
       },
       true, true},
      {"beyond 1e8 * 2^-126",
       [](TSpectrumHeader& me, TSpectrumHeader& o) {
         me.corrHiBase = 1.2e-30f;
         o.corrHiBase = 0;
       },
       false, false},
      {"NaN in mine", [](TSpectrumHeader& me, TSpectrumHeader&) { me.corrHi = kNaN; }, false, false},
      {"NaN in the other", [](TSpectrumHeader&, TSpectrumHeader& o) { o.corrPoly[1] = kNaN; }, false, false},
      {"NaN on both sides",
       [](TSpectrumHeader& me, TSpectrumHeader& o) {
         me.corrLoSlope = kNaN;
         o.corrLoSlope = kNaN;
       },
       false, false},
      {"NaN in calA1", [](TSpectrumHeader&, TSpectrumHeader& o) { o.calA1 = kNaN; }, false, true},
      {"NaN in a coefficient not compared",
       [](TSpectrumHeader& me, TSpectrumHeader& o) {
         me.corrPoly[3] = kNaN;
         o.corrPoly[3] = kNaN;
       },
       true, true},
      {"corrTerms 2, corrPoly[2] differs",
       [](TSpectrumHeader& me, TSpectrumHeader& o) {
         me.corrTerms = o.corrTerms = 2;
         o.corrPoly[2] = 151;
       },
       true, true},
      {"corrTerms 2, corrPoly[1] differs",
       [](TSpectrumHeader& me, TSpectrumHeader& o) {
         me.corrTerms = o.corrTerms = 2;
         o.corrPoly[1] = 2;
       },
       false, false},
      {"corrTerms 0, corrLo differs",
       [](TSpectrumHeader& me, TSpectrumHeader& o) {
         me.corrTerms = o.corrTerms = 0;
         o.corrLo = 101;
       },
       false, false},
      {"corrTerms 0, corrPoly[0] differs",
       [](TSpectrumHeader& me, TSpectrumHeader& o) {
         me.corrTerms = o.corrTerms = 0;
         o.corrPoly[0] = 1;
       },
       true, true},
      // The whole byte counts: 16 compares four coefficients.
      {"corrTerms 16, corrPoly[3] differs",
       [](TSpectrumHeader& me, TSpectrumHeader& o) {
         me.corrTerms = o.corrTerms = 16;
         o.corrPoly[3] = 43;
       },
       false, false},
  };
  for (const SameCase& c : cases) {
    SCOPED_TRACE(c.name);
    TSpectrumHeader mine = FullCalibration();
    TSpectrumHeader other = FullCalibration();
    c.change(mine, other);
    auto spectrum = SpectrumWith(mine);
    EXPECT_EQ(spectrum->SameCalibration(other, true), c.sameWithBase);
    EXPECT_EQ(spectrum->SameCalibration(other, false), c.sameWithoutBase);
  }
}

TEST(Calibration, SameCalibrationToleranceIsTheF32Constant) {
  EXPECT_EQ(CAL_SAME_TOLERANCE, 1e8 * std::ldexp(1.0, -126));
  EXPECT_EQ(static_cast<double>(static_cast<float>(CAL_SAME_TOLERANCE)), CAL_SAME_TOLERANCE);
}

}  // namespace
