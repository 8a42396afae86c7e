#include "specinfo/Rounding.h"

#include <cmath>

#include "specinfo/Format.h"

TRounded RoundToSigma(double value, double sigma) {
  TRounded out;
  if (!(sigma > 0.0) || !std::isfinite(sigma) || !std::isfinite(value)) {
    AppendFormat(out.value, "%.10g", value);
    AppendFormat(out.sigma, "%.4g", sigma);
    return out;
  }
  // The place of the uncertainty's second significant digit; rounding may
  // carry it into a new leading digit (99.6 becomes 100, "1.0e2").
  int exponent = static_cast<int>(std::floor(std::log10(sigma))) - 1;
  double step = std::pow(10.0, exponent);
  if (std::round(sigma / step) >= 100.0) {
    ++exponent;
    step *= 10.0;
  }
  // A value that rounds to 0 is written without a sign.
  double rounded = std::round(value / step) * step;
  if (rounded == 0.0) rounded = 0.0;
  const int decimals = exponent < 0 ? -exponent : 0;
  AppendFormat(out.value, "%.*f", decimals, rounded);
  AppendFormat(out.sigma, "%.*f", decimals, std::round(sigma / step) * step);
  return out;
}
