/*
 * Turns a finished TPreview into text: a report for people, lines of warnings, and a CSV table.
 * PreviewText appends section after section to one string; a refused call ends early with its
 * counts and warnings, and only a finished one goes through AppendOutcome to the inputs, channel
 * counts and sums. WarningText words a single warning for both the report and PreviewWarnings.
 * Wording comes from TTexts as printf formats, so the order and types of the arguments here must
 * match what Texts.h names beside each format, in both languages.
 */
#include "specinfo/PreviewText.h"

#include "specinfo/Format.h"
#include "specinfo/Lines.h"
#include "specinfo/Rounding.h"
#include "specinfo/SpecInfo.h"

const char* const kRoleNames[R_COUNT] = {"Back0", "BackAdsElem", "BackAdsComp"};

namespace {

// Explains the result's channel count by comparing each of the two inputs on the result's axis
// with BackAdsComp's count. With BackAdsComp at 1024, inputs of 1000 and 1100 and a result of
// 1000, the first is reported as ending below and the second as having more channels than the
// result.
void AppendChannelCount(std::string& out, const TPreview& p, const TTexts& texts) {
  const int32_t comp = p.inputs[R_BACK_ADS_COMP].channelsBefore;
  AppendFormat(out, texts.resultChannels, static_cast<int>(p.resultChannels), static_cast<int>(comp));
  bool explained = false;
  for (int role = 0; role < 2; ++role) {
    const TInputInfo& info = p.inputs[role];
    if (info.capped) {
      AppendFormat(out, texts.capped, kRoleNames[role], static_cast<int>(info.channelsAfter));
      explained = true;
    }
    // An input short of BackAdsComp gets only this message, even when it is longer than the
    // result: with inputs of 900 and 1000 against 1024, both end below and the surplus of the
    // second goes unmentioned.
    if (info.channelsAfter < comp) {
      AppendFormat(out, texts.endsBelow, kRoleNames[role], static_cast<int>(info.channelsAfter),
                   info.highAfter);
      explained = true;
    } else if (info.channelsAfter > p.resultChannels) {
      AppendFormat(out, texts.moreChannels, kRoleNames[role], static_cast<int>(info.channelsAfter),
                   static_cast<int>(p.resultChannels));
    }
  }
  // A surplus of channels does not set `explained`, so inputs of 1100 and 1024 against 1024 give
  // both the surplus message and this one. A capped or short input suppresses it.
  if (!explained && p.resultChannels == comp) out += texts.sameCount;
}

void AppendOutcome(std::string& out, const TPreview& p, const TTexts& texts) {
  const TInputInfo* in = p.inputs;
  out += texts.inputsTitle;
  for (int role = 0; role < 2; ++role) {
    const TInputInfo& info = in[role];
    if (info.rebinned)
      AppendFormat(out, texts.rebinned, kRoleNames[role], static_cast<int>(info.channelsBefore),
                   info.lowBefore, info.highBefore, static_cast<int>(info.channelsAfter), info.lowAfter,
                   info.highAfter);
    else
      AppendFormat(out, texts.notRebinned, kRoleNames[role], static_cast<int>(info.channelsBefore),
                   info.lowBefore, info.highBefore);
  }
  // BackAdsComp supplies the result's axis, so it stands outside the loop over the two inputs and
  // has no range after re-binning.
  AppendFormat(out, texts.resultScale, kRoleNames[R_BACK_ADS_COMP],
               static_cast<int>(in[R_BACK_ADS_COMP].channelsBefore), in[R_BACK_ADS_COMP].lowBefore,
               in[R_BACK_ADS_COMP].highBefore);
  AppendChannelCount(out, p, texts);
  out += '\n';

  out += texts.totalsTitle;
  // Both numbers come back as text because the decimals depend on the uncertainty: 12.344 with
  // 0.123 becomes "12.34" and "0.12".
  const TRounded total = RoundToSigma(p.total.value, p.total.sigma);
  AppendFormat(out, texts.totalLine, total.value.c_str(), total.sigma.c_str());
  for (const TWindowSum& w : p.windows) {
    // Windows around the lab's lines share this vector with the regions asked for; they are left
    // to LinesText further down.
    if (w.isLine) continue;
    const TRounded sum = RoundToSigma(w.sum.value, w.sum.sigma);
    // `end` is exclusive, so the last channel shown is end - 1: [100, 151) prints 100 and 150. A
    // window without channels would print a last channel before its first, hence its own text.
    if (w.sum.end > w.sum.first)
      AppendFormat(out, texts.regionLine, w.low, w.high, static_cast<int>(w.sum.first),
                   static_cast<int>(w.sum.end - 1), sum.value.c_str(), sum.sigma.c_str());
    else
      AppendFormat(out, texts.regionEmpty, w.low, w.high);
  }
  out += texts.uncertaintyNote;
  out += '\n';
  const std::string lines = LinesText(p, texts);
  if (!lines.empty()) out += lines + '\n';
}

}  // namespace

// Words one warning. The role field indexes either the spectra or the count arguments, depending
// on the kind, so both names are looked up here and each case uses the one that applies. A role of
// -1, or one outside a table, yields an empty name instead of a read past the array.
std::string WarningText(const TWarning& w, const TTexts& texts) {
  std::string out;
  const char* role = w.role >= 0 && w.role < R_COUNT ? kRoleNames[w.role] : "";
  const char* count = w.role >= 0 && w.role < C_COUNT ? kCountNames[w.role] : "";
  const char* argument = w.argument.c_str();
  const int n = static_cast<int>(w.count);
  switch (w.kind) {
    case W_EXTRAPOLATION: AppendFormat(out, texts.extrapolation, w.x, n, w.y); break;
    case W_UNCOVERED: AppendFormat(out, texts.uncovered, role, n); break;
    case W_OVERLAP: AppendFormat(out, texts.overlap, role, w.x, w.y); break;
    case W_TIMES: AppendFormat(out, texts.times, w.x); break;
    case W_COUNT_NO_DIGITS: AppendFormat(out, texts.countNoDigits, count, argument); break;
    case W_COUNT_IGNORED_REST: AppendFormat(out, texts.countIgnoredRest, count, argument, n); break;
    case W_COUNT_TOO_LARGE: AppendFormat(out, texts.countTooLarge, count, argument); break;
    case W_BGD_FRACTION: AppendFormat(out, texts.bgdFraction, w.x, n); break;
    case W_NO_CHANNELS: AppendFormat(out, texts.noChannels, role); break;
    // Here y carries BackAdsComp's channel count as a double and x the energy. A result of 1000
    // channels against 1024 is reported with 24 lost.
    case W_RESULT_SHORTER: {
      const int comp = static_cast<int>(w.y);
      AppendFormat(out, texts.resultShorter, n, comp, comp - n, w.x);
      break;
    }
    case W_REBIN_REFUSED: AppendFormat(out, texts.rebinRefused, role); break;
    case W_OUT_OF_MEMORY:
      // A role names the input whose re-binning ran out of memory; -1 means that combining the
      // spectra did.
      if (w.role >= 0)
        AppendFormat(out, texts.outOfMemoryRebin, role);
      else
        out += texts.outOfMemoryCombine;
      break;
  }
  // Trimmed so that each caller can add its own indentation, prefix and line end.
  return TrimmedLine(out);
}

std::string PreviewText(const TPreview& p, const std::string (&paths)[R_COUNT], const TTexts& texts) {
  std::string out = texts.previewTitle;
  for (int role = 0; role < R_COUNT; ++role)
    AppendFormat(out, "  %s  %s\n", texts.roles[role], paths[role].c_str());
  out += '\n';

  // Storage for a reason that CheckWords has to compose. The pointer it returns may point into
  // this string, so the string must outlive the formatting call.
  std::string reason;
  if (p.accepted) {
    out += texts.callAccepted;
  } else {
    out += texts.callRefused;
    // The report fonsub would show, line by line, each with its cause.
    for (int line = 0; line < RL_COUNT; ++line) {
      if (!p.check.Failed(line)) continue;
      out += "  ";
      out += ReportLineText(line);
      // Report lines that concern no single spectrum give -1 and are printed without a cause.
      const int role = RoleOfReportLine(line);
      if (role >= 0)
        AppendFormat(out, texts.whyFile, kRoleNames[role],
                     CheckWords(p.inputs[role].unusable, p.inputs[role].status, texts, reason));
    }
  }
  // The factors and the outcome are skipped for a refused call. The counts read and the warnings
  // still follow, but without a title, and an empty warning list prints nothing.
  if (!p.accepted) {
    AppendFormat(out, texts.counts, static_cast<int>(p.check.nAdsSample), static_cast<int>(p.check.nAdsBgd));
    if (p.check.nAdsBgdFromHeader) AppendFormat(out, texts.bgdFromParam1, static_cast<double>(p.param1));
    for (const TWarning& w : p.warnings) out += "  " + WarningText(w, texts) + "\n";
    return out;
  }
  out += '\n';

  const TInputInfo* in = p.inputs;
  out += texts.factorsTitle;
  AppendFormat(out, texts.k2, in[R_BACK_ADS_ELEM].acqTime, in[R_BACK0].acqTime, p.factors.k2);
  AppendFormat(out, texts.k3, in[R_BACK_ADS_COMP].acqTime, in[R_BACK_ADS_ELEM].acqTime, p.factors.k3);
  AppendFormat(out, texts.r, static_cast<int>(p.check.nAdsSample), static_cast<int>(p.check.nAdsBgd),
               p.factors.r);
  if (p.check.nAdsBgdFromHeader)
    AppendFormat(out, texts.bgdFromParam1, static_cast<double>(p.param1));
  else
    out += texts.bgdFromArgument;
  out += texts.formula;
  out += '\n';

  // An accepted call can still stop before a result exists. The outcome is then left out, and the
  // first of the warnings below says why.
  if (!p.finished) {
    out += texts.runStops;
    out += '\n';
  } else {
    AppendOutcome(out, p, texts);
  }
  out += texts.warningsTitle;
  if (p.warnings.empty()) out += texts.noWarnings;
  for (const TWarning& w : p.warnings) out += "  " + WarningText(w, texts) + "\n";
  return out;
}

std::string PreviewWarnings(const TPreview& p, const TTexts& texts) {
  std::string out;
  for (const TWarning& w : p.warnings) {
    out += texts.errorPrefix;
    AppendFormat(out, texts.csvWarning, WarningText(w, texts).c_str());
  }
  return out;
}

// The header row is written even when there are no channels. Nine significant digits are enough to
// read the stored float result back exactly; channels are numbered from 0.
std::string PreviewCsv(const TPreview& p) {
  std::string out = "channel,low_keV,high_keV,back0_scaled,back_ads_elem_scaled,result,sigma\n";
  for (size_t j = 0; j < p.channels.size(); ++j) {
    const TResultChannel& c = p.channels[j];
    AppendFormat(out, "%d,%.9g,%.9g,%.9g,%.9g,%.9g,%.9g\n", static_cast<int>(j), c.low, c.high, c.back0,
                 c.elem, static_cast<double>(c.value), c.sigma);
  }
  return out;
}
