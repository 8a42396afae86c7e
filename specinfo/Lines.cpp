/*
 * Turns energies into windows of result channels and writes their sums out as text and CSV.
 * AddRegion and AddLines both go through SumOfWindow, which takes value and uncertainty from the
 * preview's sumOf, and append to the preview's windows, which LinesText and SumsCsv read later.
 * The preview's channels and sumOf must therefore be filled before a window is added, or it
 * carries no sums. A window counts as having channels when its end lies above its first, and the
 * formatters test this before they print sums.
 */
#include "specinfo/Lines.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "specinfo/Format.h"
#include "specinfo/Rounding.h"

namespace {

// The window's sums over the result channels whose middle lies in [low, high].
TWindowSum SumOfWindow(const TPreview& p, double low, double high) {
  TWindowSum w;
  w.low = low;
  w.high = high;
  const int32_t n = static_cast<int32_t>(p.channels.size());
  // These start values make end > first false when no channel matches, so the window keeps its
  // default sum.
  int32_t first = n, end = 0;
  for (int32_t j = 0; j < n; ++j) {
    // A channel counts whole or not at all: with channels 1 keV wide from 0, a window of 10 to 12
    // takes channels 10 and 11, whose middles are 10.5 and 11.5.
    const double middle = (p.channels[j].low + p.channels[j].high) * 0.5;
    if (middle >= low && middle <= high) {
      if (j < first) first = j;
      end = j + 1;
    }
  }
  if (end > first && p.sumOf) {
    w.sum = p.sumOf(p, first, end);
    for (int32_t j = first; j < end; ++j) w.before += p.channels[j].before;
  }
  return w;
}

// The result channel that holds `energy`, or -1.
int32_t ChannelOf(const TPreview& p, double energy) {
  // An energy on the border of two channels belongs to the upper one; only the last channel
  // includes its upper end, so the end of the range still finds a channel.
  const int32_t n = static_cast<int32_t>(p.channels.size());
  for (int32_t j = 0; j < n; ++j)
    if (energy >= p.channels[j].low &&
        (energy < p.channels[j].high || (j == n - 1 && energy <= p.channels[j].high)))
      return j;
  return -1;
}

// A number with its decimal point or comma; the whole word must read.
bool ReadEnergy(std::string word, double& energy) {
  for (char& c : word)
    if (c == ',') c = '.';
  return ReadNumber(word, energy) && energy > 0.0;
}

std::string Trimmed(const std::string& text) {
  const char* blanks = " \t\r\n";
  const size_t start = text.find_first_not_of(blanks);
  // Without this return, substr would get npos as its start and throw.
  if (start == std::string::npos) return "";
  return text.substr(start, text.find_last_not_of(blanks) - start + 1);
}

std::string CsvNumber(double value) {
  std::string out;
  // NaN and infinity leave the field empty, as for a change that cannot be computed.
  if (std::isfinite(value)) AppendFormat(out, "%.12g", value);
  return out;
}

void AppendCsvRow(std::string& out, const char* kind, const TWindowSum& w, bool hasEnergy) {
  out += kind;
  out += ',' + CsvField(w.name) + ',' + (hasEnergy ? CsvNumber(w.energy) : "");
  out += ',' + CsvNumber(w.low) + ',' + CsvNumber(w.high);
  if (w.sum.end > w.sum.first) {
    // The end is exclusive, the CSV column inclusive: channels [3, 8) are written as 3,7.
    AppendFormat(out, ",%d,%d", static_cast<int>(w.sum.first), static_cast<int>(w.sum.end - 1));
    out += ',' + CsvNumber(w.sum.value) + ',' + CsvNumber(w.sum.sigma) + ',' + CsvNumber(w.before) + ',' +
           CsvNumber(ChangeInSigmas(w));
  } else {
    // Six commas for six empty fields, from first_channel to change_sigma, keep the row at the
    // header's eleven columns.
    out += ",,,,,,";
  }
  out += '\n';
}

}  // namespace

std::vector<TLine> LabLines(const TTexts& texts) {
  return {{"Pb-214", 295.2},  {"Pb-214", 351.9},           {"I-131", 364.5},
          {"Be-7", 477.6},    {texts.annihilation, 511.0}, {"Tl-208", 583.2},
          {"Bi-214", 609.3},  {"Cs-137", 661.7},           {"K-40", 1460.8},
          {"Bi-214", 1764.5}, {"Tl-208", 2614.5}};
}

int ReadLineList(const std::string& text, std::vector<TLine>& lines) {
  size_t at = 0;
  // The row number also advances over blank and comment rows, so the number returned matches the
  // line in the file.
  for (int row = 1; at < text.size(); ++row) {
    size_t next = text.find('\n', at);
    if (next == std::string::npos) next = text.size();
    std::string content = text.substr(at, next - at);
    at = next + 1;
    const size_t comment = content.find('#');
    if (comment != std::string::npos) content.erase(comment);
    content = Trimmed(content);
    if (content.empty()) continue;
    const size_t blank = content.find_last_of(" \t");
    TLine line;
    // A lone word has no name before it and fails here, as does an energy that is zero or
    // negative.
    if (blank == std::string::npos || !ReadEnergy(content.substr(blank + 1), line.energy)) return row;
    line.name = Trimmed(content.substr(0, blank));
    lines.push_back(line);
  }
  return 0;
}

void AddRegion(TPreview& p, double low, double high) { p.windows.push_back(SumOfWindow(p, low, high)); }

void AddLines(TPreview& p, const std::vector<TLine>& lines, double width) {
  const int32_t n = static_cast<int32_t>(p.channels.size());
  for (const TLine& line : lines) {
    const int32_t j = ChannelOf(p, line.energy);
    if (j < 0) continue;
    double low = line.energy - width * 0.5, high = line.energy + width * 0.5;
    // Written as a negation so that a NaN width also falls back to the channel window.
    if (!(width > 0.0)) {
      const int32_t side = LINES_WINDOW_CHANNELS / 2;
      // Near the ends the window is cut short: with side 5 and j = 2 it runs over channels 0 to 7,
      // eight instead of eleven. Its bounds are channel edges, so SumOfWindow finds the same
      // channels by their middles.
      low = p.channels[j >= side ? j - side : 0].low;
      high = p.channels[j + side < n ? j + side : n - 1].high;
    }
    TWindowSum w = SumOfWindow(p, low, high);
    w.isLine = true;
    w.name = line.name;
    w.energy = line.energy;
    p.windows.push_back(w);
  }
}

double ChangeInSigmas(const TWindowSum& w) {
  if (w.sum.end <= w.sum.first || !(w.sum.sigma > 0.0)) return std::numeric_limits<double>::quiet_NaN();
  return (w.sum.value - w.before) / w.sum.sigma;
}

std::string ChangeText(double change) {
  std::string out;
  // Below 0.05 in size the sign is dropped, since -0.04 would otherwise print as "-0.0"; 1.53
  // prints as "+1.5".
  if (std::isfinite(change))
    AppendFormat(out, std::fabs(change) < 0.05 ? "%.1f" : "%+.1f", std::fabs(change) < 0.05 ? 0.0 : change);
  return out;
}

TWindowCells WindowCells(const TWindowSum& w) {
  TWindowCells cells;
  cells.hasChannels = w.sum.end > w.sum.first;
  if (!cells.hasChannels) return cells;
  AppendFormat(cells.channels, "%d..%d", static_cast<int>(w.sum.first), static_cast<int>(w.sum.end - 1));
  const TRounded sum = RoundToSigma(w.sum.value, w.sum.sigma);
  cells.value = sum.value;
  cells.sigma = sum.sigma;
  cells.before = RoundToSigma(w.before, w.sum.sigma).value;
  cells.change = ChangeText(ChangeInSigmas(w));
  return cells;
}

std::string LinesText(const TPreview& p, const TTexts& texts) {
  std::string rows;
  for (const TWindowSum& w : p.windows) {
    if (!w.isLine) continue;
    std::string window;
    AppendFormat(window, "%.6g .. %.6g", w.low, w.high);
    const TWindowCells cells = WindowCells(w);
    const std::string sum = cells.hasChannels ? cells.value + " ± " + cells.sigma : "";
    std::string row;
    AppendFormat(row, "  %-14s %8.6g  %-20s %-12s %-20s %-19s %s", w.name.c_str(), w.energy, window.c_str(),
                 cells.hasChannels ? cells.channels.c_str() : texts.noChannel, sum.c_str(),
                 cells.before.c_str(), cells.change.c_str());
    // Cuts the padding that the fixed-width columns leave when the last ones are empty.
    rows += row.substr(0, row.find_last_not_of(' ') + 1) + '\n';
  }
  if (rows.empty()) return "";
  return texts.linesTitle + rows;
}

std::string SumsCsv(const TPreview& p) {
  std::string out =
      "kind,name,energy_keV,low_keV,high_keV,first_channel,last_channel,result,sigma,back_ads_comp,"
      "change_sigma\n";
  // A refused call yields the header row alone.
  if (!p.accepted) return out;
  TWindowSum total;
  total.sum = p.total;
  total.before = p.totalBefore;
  if (!p.channels.empty()) {
    total.low = p.channels.front().low;
    total.high = p.channels.back().high;
  }
  AppendCsvRow(out, "total", total, false);
  for (const TWindowSum& w : p.windows) AppendCsvRow(out, w.isLine ? "line" : "region", w, w.isLine);
  return out;
}
