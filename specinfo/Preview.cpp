#include "specinfo/Preview.h"

#include <algorithm>
#include <cmath>

#include "specinfo/Lines.h"
#include "specinfo/Uncertainty.h"

namespace {

// The share of [low, high] that lies inside [otherLow, otherHigh], the ends
// of either in any order; 0 for an empty range.
double OverlapShare(double low, double high, double otherLow, double otherHigh) {
  if (low > high) std::swap(low, high);
  if (otherLow > otherHigh) std::swap(otherLow, otherHigh);
  const double width = high - low;
  if (!(width > 0.0)) return 0.0;
  const double inside = std::min(high, otherHigh) - std::max(low, otherLow);
  return inside > 0.0 ? inside / width : 0.0;
}

void DescribeInput(const TSpectrum& s, TInputInfo& info) {
  info.status = s.status;
  info.unusable = WhyUnusable(s);
  if (!s.IsValid()) return;
  info.acqTime = s.header.acqTime;
  info.channelsBefore = s.header.nChannels;
  info.lowBefore = s.ChannelToEnergy(0.0, 0);
  info.highBefore = s.ChannelToEnergy(static_cast<double>(s.header.nChannels), 0);
}

// Times that differ by orders of magnitude: the longest over the shortest.
void CheckTimes(TPreview& p) {
  double shortest = 0.0, longest = 0.0;
  for (const TInputInfo& info : p.inputs) {
    if (info.unusable != U_NONE) return;
    const double t = std::fabs(info.acqTime);
    if (shortest == 0.0 || t < shortest) shortest = t;
    if (t > longest) longest = t;
  }
  if (shortest > 0.0 && longest / shortest >= PREVIEW_TIME_RATIO)
    p.warnings.push_back({W_TIMES, -1, longest / shortest, 0.0, 0});
}

// The sum of result channels [first, end) with its uncertainty, taken from
// the old channels of both inputs.
TSum SumOver(const TPreview& p, int32_t first, int32_t end, const TChannelMap maps[2], const TSpectrum& back0,
             const TSpectrum& backAdsElem, double weightA, double weightB) {
  TSum sum;
  sum.first = first;
  sum.end = end;
  for (int32_t j = first; j < end; ++j) sum.value += p.channels[j].value;
  const double varA = WeightedVariance(RegionWeights(maps[0], first, end), back0);
  const double varB = WeightedVariance(RegionWeights(maps[1], first, end), backAdsElem);
  sum.sigma = std::sqrt(weightA * weightA * varA + weightB * weightB * varB);
  return sum;
}

}  // namespace

Unusable WhyUnusable(const TSpectrum& s) {
  if (UsableSpectrum(s)) return U_NONE;
  if (!s.IsValid()) return U_NOT_LOADED;
  if (s.header.flags & HF_RECORDS) return U_RECORDS;
  const double time = s.header.acqTime;
  if (time == 0.0 || std::isnan(time)) return U_TIME;
  return U_OTHER;
}

int RoleOfReportLine(int line) {
  switch (line) {
    case RL_BACK0: return R_BACK0;
    case RL_BACK_ADS_ELEM: return R_BACK_ADS_ELEM;
    case RL_BACK_ADS_COMP: return R_BACK_ADS_COMP;
    default: return -1;
  }
}

TPreview MakePreview(const TSpectrum& back0, const TSpectrum& backAdsElem, const TSpectrum& backAdsComp,
                     const char* sampleArgument, const char* bgdArgument, bool region, double regionLow,
                     double regionHigh) {
  TPreview p;
  const TSpectrum* spectra[R_COUNT] = {&back0, &backAdsElem, &backAdsComp};
  p.check = CheckCall(back0, backAdsElem, backAdsComp, sampleArgument, bgdArgument);
  p.param1 = backAdsElem.header.param1;
  for (int role = 0; role < R_COUNT; ++role) DescribeInput(*spectra[role], p.inputs[role]);
  CheckTimes(p);
  p.accepted = !p.check.Failed();
  if (!p.accepted) return p;

  // What the procedure does, on copies.
  const TFactors f = ComputeFactors(back0, backAdsElem, backAdsComp, p.check.nAdsSample, p.check.nAdsBgd);
  p.factors = f;
  const TChannelMap maps[2] = {AlignmentMap(back0, backAdsComp.header),
                               AlignmentMap(backAdsElem, backAdsComp.header)};
  TSpectrum a(back0);
  TSpectrum b(backAdsElem);
  p.result = std::make_unique<TSpectrum>(backAdsComp);
  AlignInputs(&a, &b, *p.result, nullptr);
  CombineChannels(&a, &b, p.result.get(), f.k2, f.k3, f.r);
  const TSpectrum& result = *p.result;
  const int32_t n = result.header.nChannels;
  p.resultChannels = n;

  const TSpectrum* aligned[2] = {&a, &b};
  const TInputInfo& comp = p.inputs[R_BACK_ADS_COMP];
  for (int role = 0; role < 2; ++role) {
    TInputInfo& info = p.inputs[role];
    info.rebinned = !spectra[role]->SameCalibration(backAdsComp.header, true);
    info.capped = maps[role].capped;
    info.channelsAfter = aligned[role]->header.nChannels;
    info.lowAfter = result.ChannelToEnergy(0.0, 0);
    info.highAfter = result.ChannelToEnergy(static_cast<double>(info.channelsAfter), 0);
    info.overlapOfResult = OverlapShare(comp.lowBefore, comp.highBefore, info.lowBefore, info.highBefore);
    info.overlapOfOwn = OverlapShare(info.lowBefore, info.highBefore, comp.lowBefore, comp.highBefore);
    for (int32_t j = 0; j < n && j < maps[role].NewChannels(); ++j)
      if (maps[role].Coverage(j) == 0.0) ++info.uncovered;
  }

  // v = k3 * ((1 - r) * k2 * a + r * b): the weights of a and b.
  const double weightA = f.k3 * (1.0 - f.r) * f.k2;
  const double weightB = f.k3 * f.r;
  p.channels.resize(static_cast<size_t>(n));
  for (int32_t j = 0; j < n; ++j) {
    TResultChannel& c = p.channels[j];
    c.low = result.ChannelToEnergy(j, 0);
    c.high = result.ChannelToEnergy(j + 1.0, 0);
    c.back0 = static_cast<double>(a.GetValue(j)) * f.k2 * f.k3;
    c.elem = static_cast<double>(b.GetValue(j)) * f.k3;
    c.value = result.GetValue(j);
    c.before = backAdsComp.GetValue(j);
    const double varA = MappedSingleChannelVariance(maps[0], back0, j);
    const double varB = MappedSingleChannelVariance(maps[1], backAdsElem, j);
    c.sigma = std::sqrt(weightA * weightA * varA + weightB * weightB * varB);
    c.back0Sigma = std::sqrt(varA) * std::fabs(f.k2 * f.k3);
    c.elemSigma = std::sqrt(varB) * std::fabs(f.k3);
  }
  p.total = SumOver(p, 0, n, maps, back0, backAdsElem, weightA, weightB);
  for (const TResultChannel& c : p.channels) p.totalBefore += c.before;
  // Sums over other channels, asked for later, need the inputs as they are now.
  p.sumOf = [maps, back0, backAdsElem, weightA, weightB](const TPreview& preview, int32_t first,
                                                         int32_t end) {
    return SumOver(preview, first, end, maps, back0, backAdsElem, weightA, weightB);
  };
  if (region) AddRegion(p, regionLow, regionHigh);

  // Warnings.
  if (f.r > 1.0) {
    int32_t negative = 0;
    double lowest = 0.0;
    for (const TResultChannel& c : p.channels) {
      if (c.value < 0.0f) ++negative;
      lowest = std::min(lowest, static_cast<double>(c.value));
    }
    p.warnings.insert(p.warnings.begin(), {W_EXTRAPOLATION, -1, f.r, lowest, negative});
  }
  for (int role = 0; role < 2; ++role) {
    const TInputInfo& info = p.inputs[role];
    if (info.uncovered > 0) p.warnings.push_back({W_UNCOVERED, role, 0.0, 0.0, info.uncovered});
    if (info.overlapOfResult < PREVIEW_SMALL_OVERLAP || info.overlapOfOwn < PREVIEW_SMALL_OVERLAP)
      p.warnings.push_back({W_OVERLAP, role, info.overlapOfResult * 100.0, info.overlapOfOwn * 100.0, 0});
  }
  return p;
}
