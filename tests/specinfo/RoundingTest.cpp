// A value beside its uncertainty, written to two significant digits of the
// uncertainty; worked by hand.
#include "specinfo/Rounding.h"

#include <gtest/gtest.h>
#include <limits>
#include <ostream>

namespace {

struct RoundCase {
  const char* name;
  double value, sigma;
  const char* shownValue;
  const char* shownSigma;
};

// Named in test listings by its name alone.
void PrintTo(const RoundCase& c, std::ostream* os) { *os << c.name; }

class RoundingToSigma : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundingToSigma, ValueKeepsTheDigitsOfTheUncertainty) {
  const RoundCase& c = GetParam();
  const TRounded r = RoundToSigma(c.value, c.sigma);
  EXPECT_EQ(r.value, c.shownValue);
  EXPECT_EQ(r.sigma, c.shownSigma);
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(Cases, RoundingToSigma,
                         ::testing::Values(
                             // 196.8 to two digits is 20 tens: the value to tens.
                             RoundCase{"Tens", 87411.90103, 196.8, "87410", "200"},
                             RoundCase{"Units", 3022.647859, 36.42, "3023", "36"},
                             RoundCase{"Tenths", 162.96329, 8.6733, "163.0", "8.7"},
                             // 0.0996 rounds up to 0.100: two digits are then 0.10.
                             RoundCase{"CarryIntoANewDigit", 12.3456, 0.0996, "12.35", "0.10"},
                             RoundCase{"Thousandths", 0.0123456, 0.00341, "0.0123", "0.0034"},
                             RoundCase{"LargeSigma", 1.5e6, 123456.0, "1500000", "120000"},
                             // A value that rounds to nothing has no sign.
                             RoundCase{"NegativeToZero", -0.004, 0.5, "0.00", "0.50"},
                             RoundCase{"Negative", -27.349, 1.234, "-27.3", "1.2"},
                             // No uncertainty: nothing to round to.
                             RoundCase{"NoSigma", 87411.90103, 0.0, "87411.90103", "0"},
                             RoundCase{"SigmaNotANumber", 2.5, kNaN, "2.5", "nan"}),
                         [](const ::testing::TestParamInfo<RoundCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
