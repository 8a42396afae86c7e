// The uncertainty model against Poisson draws: many backgrounds drawn with
// known means go through the program's own re-binning and combination, and
// the spread of the results is held against the standard uncertainties the
// preview gives for the means.
#include <gtest/gtest.h>
#include <cmath>
#include <iostream>
#include <ostream>
#include <random>
#include <string>

#include "procedure/Combination.h"
#include "specinfo/Lines.h"
#include "specinfo/Preview.h"
#include "specinfo/Uncertainty.h"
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
  TPreview model = MakePreview(*back0, *elem, *comp, "3", nullptr);
  AddRegion(model, c.compA0 + 4.0, c.compA0 + 12.0);
  ASSERT_TRUE(model.accepted);
  const int32_t n = model.resultChannels;
  ASSERT_GT(n, 10);
  ASSERT_EQ(model.windows.size(), 1u);
  const TSum& modelRegion = model.windows[0].sum;
  ASSERT_GT(modelRegion.end - modelRegion.first, 5);
  // The variance of each channel's value under the Poisson model, from the
  // means.
  const TChannelMap mapA = AlignmentMap(*back0, h2), mapB = AlignmentMap(*elem, h2);
  const double weightA = model.factors.k3 * (1.0 - model.factors.r) * model.factors.k2;
  const double weightB = model.factors.k3 * model.factors.r;
  auto modelVariance = [&](int32_t j) {
    return weightA * weightA * MappedVariance(mapA, *back0, j) +
           weightB * weightB * MappedVariance(mapB, *elem, j);
  };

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
      if (j >= modelRegion.first && j < modelRegion.end) region += v;
    }
    regionSum += region;
    regionSquares += region * region;
  }

  auto variance = [](double s, double s2) { return (s2 - s * s / kDraws) / (kDraws - 1); };
  int compared = 0;
  for (int32_t j = 0; j < n; ++j) {
    const double sigma = std::sqrt(modelVariance(j));
    if (sigma == 0.0) continue;  // a channel no input reaches
    ++compared;
    // The mean of the draws is the result of the means.
    EXPECT_NEAR(sum[j] / kDraws, model.channels[j].value, 5.0 * sigma / std::sqrt(kDraws)) << "channel " << j;
    EXPECT_NEAR(variance(sum[j], squares[j]) / (sigma * sigma), 1.0, kVarianceTolerance) << "channel " << j;
  }
  EXPECT_GT(compared, 10);
  const double regionVariance = variance(regionSum, regionSquares);
  EXPECT_NEAR(regionVariance / (modelRegion.sigma * modelRegion.sigma), 1.0, kVarianceTolerance);
  // Where neighbouring channels share old channels, adding their variances
  // would miss the sum's spread by far more than the tolerance.
  double naive = 0.0;
  for (int32_t j = modelRegion.first; j < modelRegion.end; ++j) naive += modelVariance(j);
  if (c.sharesOldChannels) {
    EXPECT_GT(std::fabs(regionVariance / naive - 1.0), 3.0 * kVarianceTolerance);
  } else {
    EXPECT_DOUBLE_EQ(naive, modelRegion.sigma * modelRegion.sigma);
  }
}

INSTANTIATE_TEST_SUITE_P(Model, MonteCarlo,
                         ::testing::Values(ModelCase{"SameCalibration", 0.0f, 1.0f, false},
                                           ModelCase{"Rebinned", 0.3f, 0.7f, true}),
                         [](const ::testing::TestParamInfo<ModelCase>& info) {
                           return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------
// A single channel's band against the truth: backgrounds drawn from known
// means go through the whole preview, which estimates each channel's
// uncertainty from the drawn counts alone; the band of one uncertainty
// around the drawn result should hold the result of the means about as
// often as a standard uncertainty promises (68 %), and never claim to know
// a sparse channel far better than it can be known.

struct CoverageCase {
  const char* name;
  double time0, mean0;     // Back0: acquisition time, mean count per channel
  double time1, mean1;     // BackAdsElem
  double atLeast, atMost;  // the share of channels whose band holds the truth
};

void PrintTo(const CoverageCase& c, std::ostream* os) { *os << c.name; }

class BandCoverage : public ::testing::TestWithParam<CoverageCase> {};

TEST_P(BandCoverage, BandHoldsTheTruthAsOftenAsOneSigmaPromises) {
  const CoverageCase& c = GetParam();
  const int channels = 200, draws = 1500;
  const TSpectrumHeader h0 = Header(c.time0, 0, 1), h1 = Header(c.time1, 0, 1), h2 = Header(600.0, 0, 1);
  const std::vector<float> mean0(channels, static_cast<float>(c.mean0)),
      mean1(channels, static_cast<float>(c.mean1));
  auto back0 = MakeSpectrum(h0, mean0);
  auto elem = MakeSpectrum(h1, mean1);
  auto comp = MakeSpectrum(h2, std::vector<float>(channels, 0.0f));
  // 1 adsorber against 2: both inputs weigh, Back0 brought to BackAdsElem's time.
  const TPreview truth = MakePreview(*back0, *elem, *comp, "1", nullptr);
  ASSERT_TRUE(truth.accepted);
  ASSERT_EQ(truth.resultChannels, channels);
  // The true standard uncertainty of a channel: the Poisson model on the means.
  const double k2k3 = truth.factors.k2 * truth.factors.k3, r = truth.factors.r;
  const double trueSigma =
      std::sqrt(std::pow(k2k3 * (1.0 - r), 2) * c.mean0 + std::pow(truth.factors.k3 * r, 2) * c.mean1);

  std::mt19937 random(20261217);
  std::poisson_distribution<int> count0(c.mean0), count1(c.mean1);
  long covered = 0, underHalf = 0, total = 0;
  for (int draw = 0; draw < draws; ++draw) {
    std::vector<float> x0, x1;
    for (int i = 0; i < channels; ++i) x0.push_back(static_cast<float>(count0(random)));
    for (int i = 0; i < channels; ++i) x1.push_back(static_cast<float>(count1(random)));
    auto a = MakeSpectrum(h0, x0);
    auto b = MakeSpectrum(h1, x1);
    const TPreview p = MakePreview(*a, *b, *comp, "1", nullptr);
    ASSERT_EQ(p.resultChannels, channels);
    for (int32_t j = 0; j < channels; ++j) {
      const TResultChannel& drawn = p.channels[j];
      if (std::fabs(drawn.value - truth.channels[j].value) <= drawn.sigma) ++covered;
      if (drawn.sigma < 0.5 * trueSigma) ++underHalf;
      ++total;
    }
  }
  const double coverage = static_cast<double>(covered) / total;
  const double tooSure = static_cast<double>(underHalf) / total;
  RecordProperty("coverage", std::to_string(coverage));
  std::cout << "  " << c.name << ": the band holds the truth in " << 100.0 * coverage << " % of channels; "
            << 100.0 * tooSure << " % of channels claim less than half the true uncertainty\n";
  EXPECT_GE(coverage, c.atLeast);
  EXPECT_LE(coverage, c.atMost);
  EXPECT_LT(tooSure, 0.01);
}

// Sparse: Back0 36 s with 0.03 counts a channel, as a short background
// without charcoal is; most channels count 0. Plentiful: a few hundred
// counts, where the band should be the plain one sigma, neither wider nor
// narrower (68 %, within the scatter of 300000 channels and the counts'
// discreteness).
INSTANTIATE_TEST_SUITE_P(
    Counts, BandCoverage,
    ::testing::Values(CoverageCase{"SparseBack0", 36.0, 0.03, 3600.0, 4.0, 0.68, 1.0},
                      CoverageCase{"Plentiful", 1000.0, 300.0, 500.0, 200.0, 0.65, 0.72}),
    [](const ::testing::TestParamInfo<CoverageCase>& info) { return std::string(info.param.name); });

}  // namespace
