#include "specinfo/SpecInfo.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "energy/Calibration.h"
#include "platform/unix/Terminal.h"

namespace {

void Append(std::string& out, const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  out += line;
}

// A header text up to its NUL, within its field, as UTF-8.
template <size_t N>
std::string Text(const char (&field)[N]) {
  char text[N + 1];
  size_t length = strnlen(field, N);
  memcpy(text, field, length);
  text[length] = '\0';
  return Cp1251ToUtf8(text);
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

const char* StatusWords(int32_t status) {
  switch (status) {
    case ST_OK: return "loaded";
    case ST_REFUSED: return "refused";
    case ST_NOT_OPENED: return "not opened";
    case ST_BAD_FORMAT: return "bad format";
    case ST_BAD_CALIBRATION: return "bad calibration";
    default: return "unknown";
  }
}

std::string DescribeSpectrum(const TSpectrum& s, const std::string& path) {
  const TSpectrumHeader& h = s.header;
  std::string out;
  Append(out, "%s\n", path.c_str());
  Append(out, "  status        %s\n", StatusWords(s.status));
  if (s.status == ST_NOT_OPENED) return out;
  Append(out, "  channels      %d%s\n", static_cast<int>(h.nChannels),
         (h.flags & HF_RECORDS) ? " (records form)" : "");
  if (!s.IsValid()) return out;
  Append(out, "  acq. time     %.10g s\n", static_cast<double>(h.acqTime));
  Append(out, "  calibration   E = %.9g + %.9g*x + %.9g*x^2 keV, tag %u\n", static_cast<double>(h.calA0),
         static_cast<double>(h.calA1), static_cast<double>(h.calA2), static_cast<unsigned>(h.calTag));
  if (h.corrTerms != 0) {
    Append(out, "  correction    %u terms between %.9g and %.9g: %.9g %.9g %.9g %.9g\n",
           static_cast<unsigned>(h.corrTerms), static_cast<double>(h.corrLo), static_cast<double>(h.corrHi),
           static_cast<double>(h.corrPoly[0]), static_cast<double>(h.corrPoly[1]),
           static_cast<double>(h.corrPoly[2]), static_cast<double>(h.corrPoly[3]));
    Append(out, "                below: slope %.9g, base %.9g; above: slope %.9g, base %.9g\n",
           static_cast<double>(h.corrLoSlope), static_cast<double>(h.corrLoBase),
           static_cast<double>(h.corrHiSlope), static_cast<double>(h.corrHiBase));
    Append(out, "  axis          %s, exponent %d\n", AxisWords(h.axisMode), static_cast<int>(h.axisExp));
  }
  Append(out, "  text 1        \"%s\"\n", Text(h.text1).c_str());
  Append(out, "  text 2        \"%s\"\n", Text(h.text2).c_str());
  double total = 0.0;
  for (int32_t i = 0; i < h.nChannels; ++i) total += s.GetValue(i);
  Append(out, "  total         %.10g\n", total);
  Append(out, "  energy range  %.6f .. %.6f keV\n", s.ChannelToEnergy(0.0, 0),
         s.ChannelToEnergy(static_cast<double>(h.nChannels), 0));
  return out;
}

std::string ChannelTable(const TSpectrum& s) {
  std::string out = "channel,low_keV,high_keV,content\n";
  for (int32_t i = 0; i < s.header.nChannels; ++i)
    Append(out, "%d,%.9g,%.9g,%.9g\n", static_cast<int>(i), s.ChannelToEnergy(i, 0),
           s.ChannelToEnergy(i + 1.0, 0), static_cast<double>(s.GetValue(i)));
  return out;
}
