#include "specinfo/Preview.h"

#include <algorithm>
#include <cmath>

#include "energy/Rebin.h"
#include "procedure/Counts.h"
#include "specinfo/Lines.h"
#include "specinfo/Uncertainty.h"

const char* const kCountNames[C_COUNT] = {"nAdsSample", "nAdsBgd"};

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

// How fonsub reads a count argument, where that is not what it looks like:
// no digits, something after them, or digits beyond 32 bits.
void CheckCountArgument(TPreview& p, int role, const char* argument) {
  const TCountReading reading = ExamineCount(argument);
  TWarning w{W_COUNT_NO_DIGITS, role, 0.0, 0.0, reading.value, argument ? argument : ""};
  if (!reading.fits) {
    w.kind = W_COUNT_TOO_LARGE;
  } else if (!reading.hasDigits) {
    w.kind = W_COUNT_NO_DIGITS;
  } else if (reading.restIgnored) {
    w.kind = W_COUNT_IGNORED_REST;
  } else {
    return;
  }
  p.warnings.push_back(w);
}

// The counts as fonsub reads them: each argument, and nAdsBgd from a
// "Параметр 1" that is not a whole number.
void CheckCounts(TPreview& p, const char* sampleArgument, const char* bgdArgument) {
  CheckCountArgument(p, C_N_ADS_SAMPLE, sampleArgument);
  if (bgdArgument) {
    CheckCountArgument(p, C_N_ADS_BGD, bgdArgument);
  } else if (!(static_cast<double>(p.param1) == static_cast<double>(p.check.nAdsBgd))) {
    p.warnings.push_back({W_BGD_FRACTION, C_N_ADS_BGD, p.param1, 0.0, p.check.nAdsBgd, ""});
  }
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
    p.warnings.push_back({W_TIMES, -1, longest / shortest, 0.0, 0, ""});
}

// Back0 and BackAdsElem on BackAdsComp's calibration, as fonsub brings
// them there, each with the map of old channels behind its channels.
struct TAligned {
  TSpectrum back0;
  TSpectrum elem;
  TChannelMap maps[2];
  bool rebinned[2] = {false, false};
  RebinOutcome outcome = RB_DONE;  // of the last re-binning
};

// Re-bins each input whose calibration differs, in the order fonsub does,
// up to the first that fails, as fonsub stops there: its role, or -1.
int Align(TAligned& aligned, const TSpectrum& backAdsComp) {
  TSpectrum* inputs[2] = {&aligned.back0, &aligned.elem};
  for (int role = 0; role < 2; ++role) {
    TSpectrum& input = *inputs[role];
    aligned.rebinned[role] = !input.SameCalibration(backAdsComp.header, true);
    if (!aligned.rebinned[role]) {
      aligned.maps[role] = IdentityMap(input);
      continue;
    }
    TSpectrum work;
    aligned.outcome = RebinSpectrum(&input, backAdsComp.header, 0, &work, &aligned.maps[role]);
    if (aligned.outcome != RB_DONE) return role;
  }
  return -1;
}

// A run that fonsub would not finish: no result, and first of the
// warnings, why. Returns false.
bool Stop(TPreview& p, WarningKind why, int role) {
  p.result.reset();
  p.warnings.insert(p.warnings.begin(), TWarning{why, role, 0.0, 0.0, 0, ""});
  return false;
}

// What fonsub does after the checks, on copies: the inputs brought onto
// BackAdsComp's calibration, and the result combined from them. False when
// it would stop there.
bool RunOnCopies(TPreview& p, TAligned& aligned, const TSpectrum& backAdsComp) {
  // A copy of a valid spectrum is valid unless its storage could not be had.
  if (!aligned.back0.IsValid() || !aligned.elem.IsValid())
    return Stop(p, W_OUT_OF_MEMORY, aligned.back0.IsValid() ? R_BACK_ADS_ELEM : R_BACK0);
  const int failed = Align(aligned, backAdsComp);
  if (failed >= 0)
    return Stop(p, aligned.outcome == RB_NO_MEMORY ? W_OUT_OF_MEMORY : W_REBIN_REFUSED, failed);
  p.result = std::make_unique<TSpectrum>(backAdsComp);
  if (!p.result->IsValid() || !CombineChannels(&aligned.back0, &aligned.elem, p.result.get(), p.factors.k2,
                                               p.factors.k3, p.factors.r))
    return Stop(p, W_OUT_OF_MEMORY, -1);
  p.resultChannels = p.result->header.nChannels;
  return true;
}

// Where the inputs stand against the result: re-binned or not, their
// channels and energy range on its axis, how much of it they cover.
void DescribeAlignment(TPreview& p, const TAligned& aligned, const TSpectrum& result) {
  const TSpectrum* spectra[2] = {&aligned.back0, &aligned.elem};
  const TInputInfo& comp = p.inputs[R_BACK_ADS_COMP];
  for (int role = 0; role < 2; ++role) {
    TInputInfo& info = p.inputs[role];
    const TChannelMap& map = aligned.maps[role];
    info.rebinned = aligned.rebinned[role];
    info.capped = map.capped;
    info.channelsAfter = spectra[role]->header.nChannels;
    info.lowAfter = result.ChannelToEnergy(0.0, 0);
    info.highAfter = result.ChannelToEnergy(static_cast<double>(info.channelsAfter), 0);
    info.overlapOfResult = OverlapShare(comp.lowBefore, comp.highBefore, info.lowBefore, info.highBefore);
    info.overlapOfOwn = OverlapShare(info.lowBefore, info.highBefore, comp.lowBefore, comp.highBefore);
    for (int32_t j = 0; j < p.resultChannels && j < map.NewChannels(); ++j)
      if (map.Coverage(j) == 0.0) ++info.uncovered;
  }
}

// v = k3 * ((1 - r) * k2 * a + r * b): the weights of a and b.
struct TWeights {
  double a, b;
};

TWeights WeightsOf(const TFactors& f) { return {f.k3 * (1.0 - f.r) * f.k2, f.k3 * f.r}; }

// Every result channel: its energies, the inputs scaled, the value stored
// and the standard uncertainties.
void TabulateChannels(TPreview& p, const TAligned& aligned, const TSpectrum* originals[2],
                      const TSpectrum& backAdsComp) {
  const TSpectrum& result = *p.result;
  const TFactors& f = p.factors;
  const TWeights w = WeightsOf(f);
  p.channels.resize(static_cast<size_t>(p.resultChannels));
  for (int32_t j = 0; j < p.resultChannels; ++j) {
    TResultChannel& c = p.channels[j];
    c.low = result.ChannelToEnergy(j, 0);
    c.high = result.ChannelToEnergy(j + 1.0, 0);
    c.back0 = static_cast<double>(aligned.back0.GetValue(j)) * f.k2 * f.k3;
    c.elem = static_cast<double>(aligned.elem.GetValue(j)) * f.k3;
    c.value = result.GetValue(j);
    c.before = backAdsComp.GetValue(j);
    const double varA = MappedSingleChannelVariance(aligned.maps[0], *originals[0], j);
    const double varB = MappedSingleChannelVariance(aligned.maps[1], *originals[1], j);
    c.sigma = std::sqrt(w.a * w.a * varA + w.b * w.b * varB);
    c.back0Sigma = std::sqrt(varA) * std::fabs(f.k2 * f.k3);
    c.elemSigma = std::sqrt(varB) * std::fabs(f.k3);
  }
}

// The sum of result channels [first, end) with its uncertainty, taken from
// the old channels of both inputs.
TSum SumOver(const TPreview& p, int32_t first, int32_t end, const TChannelMap (&maps)[2],
             const TSpectrum* const originals[2]) {
  TSum sum;
  sum.first = first;
  sum.end = end;
  for (int32_t j = first; j < end; ++j) sum.value += p.channels[j].value;
  const TWeights w = WeightsOf(p.factors);
  const double varA = WeightedVariance(RegionWeights(maps[0], first, end), *originals[0]);
  const double varB = WeightedVariance(RegionWeights(maps[1], first, end), *originals[1]);
  sum.sigma = std::sqrt(w.a * w.a * varA + w.b * w.b * varB);
  return sum;
}

// The total, and the means to sum other channels later (the regions, the
// lines' windows), which need the inputs and their maps as they are now.
void AddSums(TPreview& p, const TAligned& aligned, const TSpectrum* originals[2]) {
  p.total = SumOver(p, 0, p.resultChannels, aligned.maps, originals);
  for (const TResultChannel& c : p.channels) p.totalBefore += c.before;
  const TChannelMap maps[2] = {aligned.maps[0], aligned.maps[1]};
  const TSpectrum back0(*originals[0]), elem(*originals[1]);
  p.sumOf = [maps, back0, elem](const TPreview& preview, int32_t first, int32_t end) {
    const TSpectrum* const kept[2] = {&back0, &elem};
    return SumOver(preview, first, end, maps, kept);
  };
}

// What the result tells: extrapolation, inputs without channels, channels
// lost, inputs that do not reach it or barely overlap it.
void CheckResult(TPreview& p) {
  if (p.factors.r > 1.0) {
    int32_t negative = 0;
    double lowest = 0.0;
    for (const TResultChannel& c : p.channels) {
      if (c.value < 0.0f) ++negative;
      lowest = std::min(lowest, static_cast<double>(c.value));
    }
    p.warnings.push_back({W_EXTRAPOLATION, -1, p.factors.r, lowest, negative, ""});
  }
  for (int role = 0; role < R_COUNT; ++role)
    if (p.inputs[role].channelsBefore == 0) p.warnings.push_back({W_NO_CHANNELS, role, 0.0, 0.0, 0, ""});
  const int32_t comp = p.inputs[R_BACK_ADS_COMP].channelsBefore;
  if (p.resultChannels < comp) {
    const double end = p.result->ChannelToEnergy(static_cast<double>(p.resultChannels), 0);
    p.warnings.push_back(
        {W_RESULT_SHORTER, R_BACK_ADS_COMP, end, static_cast<double>(comp), p.resultChannels, ""});
  }
  // Ranges overlap only where both have channels: an empty one is told above.
  const bool compHasRange = comp > 0;
  for (int role = 0; role < 2; ++role) {
    const TInputInfo& info = p.inputs[role];
    if (info.uncovered > 0) p.warnings.push_back({W_UNCOVERED, role, 0.0, 0.0, info.uncovered, ""});
    if (!compHasRange || info.channelsBefore == 0) continue;
    if (info.overlapOfResult < PREVIEW_SMALL_OVERLAP || info.overlapOfOwn < PREVIEW_SMALL_OVERLAP)
      p.warnings.push_back({W_OVERLAP, role, info.overlapOfResult * 100.0, info.overlapOfOwn * 100.0, 0, ""});
  }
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
                     const char* sampleArgument, const char* bgdArgument) {
  TPreview p;
  const TSpectrum* spectra[R_COUNT] = {&back0, &backAdsElem, &backAdsComp};
  TErrorOr<TSaveTarget> target = OpenSaveTarget(backAdsComp.fileName);
  p.check =
      CheckCall(back0, backAdsElem, backAdsComp, target ? &*target : nullptr, sampleArgument, bgdArgument);
  p.param1 = backAdsElem.header.param1;
  for (int role = 0; role < R_COUNT; ++role) DescribeInput(*spectra[role], p.inputs[role]);
  CheckCounts(p, sampleArgument, bgdArgument);
  CheckTimes(p);
  p.accepted = !p.check.Failed();
  if (!p.accepted) return p;

  p.factors = ComputeFactors(back0, backAdsElem, backAdsComp, p.check.nAdsSample, p.check.nAdsBgd);
  TAligned aligned{TSpectrum(back0), TSpectrum(backAdsElem), {}};
  p.finished = RunOnCopies(p, aligned, backAdsComp);
  if (!p.finished) return p;

  const TSpectrum* originals[2] = {&back0, &backAdsElem};
  DescribeAlignment(p, aligned, *p.result);
  TabulateChannels(p, aligned, originals, backAdsComp);
  AddSums(p, aligned, originals);
  CheckResult(p);
  return p;
}
