// The uncertainty model against Poisson draws: many backgrounds drawn with
// known means go through the program's own re-binning and combination, and
// the spread of the results is held against the standard uncertainties the
// preview gives for the means.
#include <gtest/gtest.h>
#include <cmath>
#include <ostream>
#include <random>

#include "procedure/Combination.h"
#include "specinfo/Preview.h"
#include "support/SpectrumFile.h"

namespace {

const int kDraws = 4000;
const int kChannels = 24;
// The sample variance of kDraws draws scatters around the true variance by
// about sqrt(2 / kDraws) (2.2 %) of it; 5 of those is the tolerance.
const double kVarianceTolerance = 5.0 * std::sqrt(2.0 / kDraws);

TSpectrumHeader Header(double time, float a0, float a1) {
  TSpectrumHeader header = GoodHeader();
  header.acqTime = time;
  header.calA0 = a0;
  header.calA1 = a1;
  header.param1 = 2.0f;
  return header;
}

std::vector<float> Means(double level, double slope) {
  std::vector<float> means;
  for (int i = 0; i < kChannels; ++i) means.push_back(static_cast<float>(level + slope * i));
  return means;
}

struct ModelCase {
  const char* name;
  float compA0, compA1;    // the inputs have 0 keV and 1 keV per channel
  bool sharesOldChannels;  // neighbouring result channels take parts of one old channel
};

// Named in test listings by its name alone.
void PrintTo(const ModelCase& c, std::ostream* os) { *os << c.name; }

class MonteCarlo : public ::testing::TestWithParam<ModelCase> {};

TEST_P(MonteCarlo, SpreadOfDrawnResultsMatchesTheModel) {
  const ModelCase& c = GetParam();
  const TSpectrumHeader h0 = Header(1000.0, 0, 1), h1 = Header(500.0, 0, 1),
                        h2 = Header(200.0, c.compA0, c.compA1);
  const std::vector<float> mean0 = Means(60.0, 2.0), mean1 = Means(90.0, -1.5);
  auto back0 = MakeSpectrum(h0, mean0);
  auto elem = MakeSpectrum(h1, mean1);
  auto comp = MakeSpectrum(h2, std::vector<float>(kChannels, 0.0f));
  // r = 3 / 2: an extrapolation, so that both inputs weigh.
  const TPreview model =
      MakePreview(*back0, *elem, *comp, "3", nullptr, true, c.compA0 + 4.0, c.compA0 + 12.0);
  ASSERT_TRUE(model.accepted);
  const int32_t n = model.resultChannels;
  ASSERT_GT(n, 10);
  ASSERT_GT(model.region.end - model.region.first, 5);

  std::mt19937 random(20261216);
  std::vector<double> sum(n, 0.0), squares(n, 0.0);
  double regionSum = 0.0, regionSquares = 0.0;
  for (int draw = 0; draw < kDraws; ++draw) {
    std::vector<float> x0, x1;
    for (float m : mean0) x0.push_back(static_cast<float>(std::poisson_distribution<int>(m)(random)));
    for (float m : mean1) x1.push_back(static_cast<float>(std::poisson_distribution<int>(m)(random)));
    auto a = MakeSpectrum(h0, x0);
    auto b = MakeSpectrum(h1, x1);
    auto result = MakeSpectrum(h2, std::vector<float>(kChannels, 0.0f));
    AlignInputs(a.get(), b.get(), *result, nullptr);
    CombineChannels(a.get(), b.get(), result.get(), model.factors.k2, model.factors.k3, model.factors.r);
    ASSERT_EQ(Packed(result->header.nChannels), n);
    double region = 0.0;
    for (int32_t j = 0; j < n; ++j) {
      const double v = result->GetValue(j);
      sum[j] += v;
      squares[j] += v * v;
      if (j >= model.region.first && j < model.region.end) region += v;
    }
    regionSum += region;
    regionSquares += region * region;
  }

  auto variance = [](double s, double s2) { return (s2 - s * s / kDraws) / (kDraws - 1); };
  int compared = 0;
  for (int32_t j = 0; j < n; ++j) {
    const double sigma = model.channels[j].sigma;
    if (sigma == 0.0) continue;  // a channel no input reaches
    ++compared;
    // The mean of the draws is the result of the means.
    EXPECT_NEAR(sum[j] / kDraws, model.channels[j].value, 5.0 * sigma / std::sqrt(kDraws)) << "channel " << j;
    EXPECT_NEAR(variance(sum[j], squares[j]) / (sigma * sigma), 1.0, kVarianceTolerance) << "channel " << j;
  }
  EXPECT_GT(compared, 10);
  const double regionVariance = variance(regionSum, regionSquares);
  EXPECT_NEAR(regionVariance / (model.region.sigma * model.region.sigma), 1.0, kVarianceTolerance);
  // Where neighbouring channels share old channels, adding their variances
  // would miss the sum's spread by far more than the tolerance.
  double naive = 0.0;
  for (int32_t j = model.region.first; j < model.region.end; ++j)
    naive += model.channels[j].sigma * model.channels[j].sigma;
  if (c.sharesOldChannels) {
    EXPECT_GT(std::fabs(regionVariance / naive - 1.0), 3.0 * kVarianceTolerance);
  } else {
    EXPECT_DOUBLE_EQ(naive, model.region.sigma * model.region.sigma);
  }
}

INSTANTIATE_TEST_SUITE_P(Model, MonteCarlo,
                         ::testing::Values(ModelCase{"SameCalibration", 0.0f, 1.0f, false},
                                           ModelCase{"Rebinned", 0.3f, 0.7f, true}),
                         [](const ::testing::TestParamInfo<ModelCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
