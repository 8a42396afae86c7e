// A value beside its standard uncertainty, both written to the uncertainty's
// precision: two significant digits of the uncertainty, the value rounded to
// the same decimal place (87411.90103 ± 196.8 is written 87410 ± 200).
#pragma once

#include <string>

struct TRounded {
  std::string value;
  std::string sigma;
};

// The two numbers as text. An uncertainty of 0, or one that is not a finite
// number above 0, gives no precision to round to: the value is written with
// 10 significant digits and the uncertainty as it is.
TRounded RoundToSigma(double value, double sigma);
