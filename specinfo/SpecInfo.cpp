/*
 * Describes a spectrum as a labelled summary or as CSV rows, one per channel. DescribeSpectrum
 * prints the load status and the call's check for every spectrum, but reads contents and
 * calibration only when the spectrum is valid. StatusWords and CheckWords translate codes into the
 * chosen language and serve other reports too.
 */
#include "specinfo/SpecInfo.h"

#include <cstring>

#include "energy/Calibration.h"
#include "procedure/Counts.h"
#include "specinfo/Format.h"
#include "specinfo/Preview.h"

namespace {

// A header text up to its NUL, within its field.
template <size_t N>
std::string Text(const char (&field)[N]) {
  // A text that fills its field has no NUL, so the length is bounded by N.
  return std::string(field, strnlen(field, N));
}

const char* AxisWords(uint8_t mode) {
  switch (mode) {
    case AXIS_EXP10: return "exp10";
    case AXIS_LOG10: return "log10";
    case AXIS_SQRT: return "sqrt";
    default: return "linear";
  }
}

}  // namespace

const char kChannelTableHeader[] = "file,channel,low_keV,high_keV,content\n";

// The range test guards the array: the status is used directly as an index into texts.status.
const char* StatusWords(int32_t status, const TTexts& texts) {
  return status >= ST_OK && status <= ST_BAD_CALIBRATION ? texts.status[status] : texts.statusUnknown;
}

// The result points into `buffer` only for U_NOT_LOADED, and then holds only until the buffer is
// changed or destroyed. Reasons not listed, U_OTHER among them, get the general text.
const char* CheckWords(int why, int32_t status, const TTexts& texts, std::string& buffer) {
  switch (why) {
    case U_NONE: return texts.checkPasses;
    case U_NOT_LOADED:
      buffer.clear();
      AppendFormat(buffer, texts.checkNotLoaded, StatusWords(status, texts));
      return buffer.c_str();
    case U_RECORDS: return texts.checkRecords;
    case U_TIME: return texts.checkTime;
    default: return texts.checkOther;
  }
}

std::string DescribeSpectrum(const TSpectrum& s, const std::string& path, const TTexts& texts) {
  const TSpectrumHeader& h = s.header;
  std::string out, reason;
  AppendFormat(out, "%s\n", path.c_str());
  AppendFormat(out, texts.status_, StatusWords(s.status, texts));
  // The header of a file that did not load is not a spectrum's: only the
  // count of a refused one means anything.
  if (s.IsValid() || s.status == ST_REFUSED)
    AppendFormat(out, texts.channels, static_cast<int>(h.nChannels),
                 (h.flags & HF_RECORDS) ? texts.recordsForm : "");
  if (s.IsValid()) {
    // Summed in double, since a float total would lose small contents beside a large sum.
    double total = 0.0;
    for (int32_t i = 0; i < h.nChannels; ++i) total += s.GetValue(i);
    AppendFormat(out, texts.acqTime, static_cast<double>(h.acqTime));
    // A time of 0 has no rate, so the line is omitted instead of dividing by zero.
    if (h.acqTime != 0.0) AppendFormat(out, texts.countRate, total / h.acqTime);
    AppendFormat(out, texts.calibration, static_cast<double>(h.calA0), static_cast<double>(h.calA1),
                 static_cast<double>(h.calA2));
    AppendFormat(out, texts.calTag, static_cast<unsigned>(h.calTag));
    // The axis mode and exponent are printed only along with a correction, that is, when it has
    // terms.
    if (h.corrTerms != 0) {
      AppendFormat(out, texts.correction, static_cast<unsigned>(h.corrTerms), static_cast<double>(h.corrLo),
                   static_cast<double>(h.corrHi), static_cast<double>(h.corrPoly[0]),
                   static_cast<double>(h.corrPoly[1]), static_cast<double>(h.corrPoly[2]),
                   static_cast<double>(h.corrPoly[3]));
      AppendFormat(out, texts.correctionEnds, static_cast<double>(h.corrLoSlope),
                   static_cast<double>(h.corrLoBase), static_cast<double>(h.corrHiSlope),
                   static_cast<double>(h.corrHiBase));
      AppendFormat(out, texts.axis, AxisWords(h.axisMode), static_cast<int>(h.axisExp));
    }
    AppendFormat(out, texts.text1, Text(h.text1).c_str());
    AppendFormat(out, texts.text2, Text(h.text2).c_str());
    // The parameter is shown beside the count TruncateCount makes of it, so a fractional value can
    // be compared with the number used.
    AppendFormat(out, texts.param1, static_cast<double>(h.param1), static_cast<int>(TruncateCount(h.param1)));
    AppendFormat(out, texts.total, total);
    // Channel i spans positions i to i + 1, so the range runs from 0 to nChannels, not to
    // nChannels - 1.
    AppendFormat(out, texts.energyRange, s.ChannelToEnergy(0.0, 0),
                 s.ChannelToEnergy(static_cast<double>(h.nChannels), 0));
  }
  AppendFormat(out, texts.check, CheckWords(WhyUnusable(s), s.status, texts, reason));
  return out;
}

// An invalid spectrum gives an empty string. The header line is not included, so tables of several
// files can be joined under one kChannelTableHeader.
std::string ChannelTable(const TSpectrum& s, const std::string& path) {
  std::string out;
  if (!s.IsValid()) return out;
  // The path is made into a CSV field once, as it repeats in every row.
  const std::string file = CsvField(path);
  for (int32_t i = 0; i < s.header.nChannels; ++i)
    AppendFormat(out, "%s,%d,%.9g,%.9g,%.9g\n", file.c_str(), static_cast<int>(i), s.ChannelToEnergy(i, 0),
                 s.ChannelToEnergy(i + 1.0, 0), static_cast<double>(s.GetValue(i)));
  return out;
}
