/*
 * Builds the preview as an HTML page with its styles, scripts and data placed inside it.
 * HtmlReport fills the named places of a template with tables, a JSON description and the plot's
 * series as base64. PackedSeries also returns the layout of those series, which Data puts into the
 * JSON so that the script can take the bytes apart again. Texts arrive in Windows-1251 and pass
 * through Html or JsonString, which convert them to UTF-8 and escape them. The helpers share no
 * state: they return a string or append to the one they are given.
 */
#include "specinfo/HtmlReport.h"

#include <cmath>
#include <map>
#include <vector>

#include "platform/Console.h"
#include "specinfo/Format.h"
#include "specinfo/Lines.h"
#include "specinfo/PreviewText.h"
#include "specinfo/ReportAssets.h"
#include "specinfo/Rounding.h"
#include "specinfo/SeriesPacking.h"

namespace {

// The length is given explicitly, so the bytes are taken as they are and need no closing NUL.
std::string Asset(const unsigned char* bytes, size_t size) {
  return std::string(reinterpret_cast<const char*>(bytes), size);
}

// A Windows-1251 text for HTML: UTF-8, with the markup characters escaped.
std::string Html(const std::string& text) {
  std::string out;
  // Going byte by byte works after the conversion: in UTF-8 the bytes of a multi-byte character
  // are all 0x80 or above, so none of them can match a markup character.
  for (char c : Utf8FromCp1251(text)) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// A Windows-1251 text as a JSON string, UTF-8; '<' escaped so that nothing
// in it can end the script block.
std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (char c : Utf8FromCp1251(text)) {
    // Unsigned, because in a signed char the bytes from 0x80 up are negative and would pass for
    // control characters below.
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || c == '<') {
      AppendFormat(out, "\\u%04x", u);
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// A number as the CSV writes it; null where it is not finite.
std::string JsonNumber(double value) {
  // JSON has no way to write infinity or NaN, and the words printf gives for them would make the
  // whole block unreadable to a parser.
  if (!std::isfinite(value)) return "null";
  std::string out;
  AppendFormat(out, "%.9g", value);
  return out;
}

// One series of the plot, one value per result channel.
template <typename Get>
std::vector<float> Series(const TPreview& p, Get get) {
  std::vector<float> values;
  values.reserve(p.channels.size());
  for (const TResultChannel& c : p.channels) values.push_back(static_cast<float>(get(c)));
  return values;
}

// The series of the plot, packed (specinfo/SeriesPacking.h), and their
// layout for the page's script: name, count and bytes kept of each, in the
// order in which they follow each other.
struct TPacked {
  std::string layout;  // JSON array
  // the planes of all the series in one deflated blob, as base64
  std::string base64;
};

// Puts the series into a single blob, so that they are compressed together, and records how to cut
// it up again. Nothing in the blob marks where a series ends: the order, count and bytes in the
// layout are the only guide, so they come from the same entries that AppendPlanes is given.
TPacked PackedSeries(const TPreview& p) {
  // The boundaries are one more than the channels: three channels give their three low ends and
  // the high end of the last. This takes each channel to end where the next begins. Without
  // channels the series stays empty.
  std::vector<float> bounds = Series(p, [](const TResultChannel& c) { return c.low; });
  if (!p.channels.empty()) bounds.push_back(static_cast<float>(p.channels.back().high));
  // The result and the boundaries exact; what only the eye and the readout
  // use to about five digits (the uncertainties of the inputs to three).
  const std::pair<const char*, std::pair<std::vector<float>, int>> series[] = {
      {"x", {bounds, 4}},
      {"result", {Series(p, [](const TResultChannel& c) { return c.value; }), 4}},
      {"sigma", {Series(p, [](const TResultChannel& c) { return c.sigma; }), 3}},
      {"back0", {Series(p, [](const TResultChannel& c) { return c.back0; }), 3}},
      {"back0Sigma", {Series(p, [](const TResultChannel& c) { return c.back0Sigma; }), 2}},
      {"elem", {Series(p, [](const TResultChannel& c) { return c.elem; }), 3}},
      {"elemSigma", {Series(p, [](const TResultChannel& c) { return c.elemSigma; }), 2}},
      {"comp", {Series(p, [](const TResultChannel& c) { return c.before; }), 3}}};
  std::string blob;
  TPacked packed;
  packed.layout = "[";
  for (const auto& s : series) {
    AppendPlanes(blob, s.second.first, s.second.second);
    // Before the first series the layout is just "[", one character long, so no comma is written.
    if (packed.layout.size() > 1) packed.layout += ',';
    // For 1000 channels the first entry is {"name":"x","count":1001,"bytes":4}, and the others
    // have a count of 1000.
    AppendFormat(packed.layout, "{\"name\":\"%s\",\"count\":%d,\"bytes\":%d}", s.first,
                 static_cast<int>(s.second.first.size()), s.second.second);
  }
  packed.layout += "]";
  // Base64 comes last, because it turns the compressed bytes into plain characters that can stand
  // in a page.
  packed.base64 = Base64(Deflated(blob));
  return packed;
}

// Appends a row of three cells; the third is written even when empty, so that the columns line up.
// label, value and extra are escaped here, so callers pass them raw, and escaping them earlier
// would show the entities. The keys and rowClass go in unescaped and must hold no markup
// characters. A key makes its cell a numeric one that can be found by data-key.
void Row(std::string& out, const std::string& label, const std::string& value, const char* key = nullptr,
         const std::string& extra = "", const char* extraKey = nullptr, const char* rowClass = nullptr) {
  out += rowClass ? std::string("<tr class=\"") + rowClass + "\">" : std::string("<tr>");
  out += "<th>" + Html(label) + "</th>";
  out += key ? std::string("<td class=\"num\" data-key=\"") + key + "\">" : std::string("<td>");
  out += Html(value) + "</td>";
  out += extraKey ? std::string("<td class=\"num\" data-key=\"") + extraKey + "\">" : std::string("<td>");
  out += Html(extra) + "</td></tr>\n";
}

std::string Number(const char* format, double value) {
  std::string out;
  AppendFormat(out, format, value);
  return out;
}

// The result's channels, its total and the regions' sums.
void Sums(std::string& out, const TPreview& p, const TTexts& texts) {
  Row(out, texts.tableChannels, Number("%.0f", p.resultChannels), "channels",
      Number("%.0f", p.inputs[R_BACK_ADS_COMP].channelsBefore), "comp-channels");
  const TRounded total = RoundToSigma(p.total.value, p.total.sigma);
  Row(out, texts.tableTotal, total.value, "total", "± " + total.sigma, "total-sigma");
  // Numbers the regions alone, as lines are skipped before it is used. It goes up in the second
  // key, so both keys of a region share a number, and a region without channels uses one up too.
  int index = 0;
  for (const TWindowSum& w : p.windows) {
    if (w.isLine) continue;
    std::string label, key, sigmaKey;
    AppendFormat(label, texts.tableRegion, w.low, w.high);
    AppendFormat(key, "region-%d", index);
    AppendFormat(sigmaKey, "region-%d-sigma", index++);
    // An empty range has no sum to round; its row keeps the key but shows words in place of a
    // number.
    if (w.sum.end > w.sum.first) {
      const TRounded sum = RoundToSigma(w.sum.value, w.sum.sigma);
      Row(out, label, sum.value, key.c_str(), "± " + sum.sigma, sigmaKey.c_str());
    } else {
      Row(out, label, texts.noChannel, key.c_str());
    }
  }
}

// The paths come first, also for a refused call, so that the page tells which files it is about. A
// refused call then lists the checks that failed; an accepted one shows its factors, the source of
// the background's count and the formula, followed by the sums if the run finishes. The warnings
// close the table in both cases.
std::string Table(const TPreview& p, const std::string (&paths)[R_COUNT], const TTexts& texts) {
  std::string out = "<table class=\"summary\">\n";
  for (int role = 0; role < R_COUNT; ++role) Row(out, kRoleNames[role], paths[role]);
  if (!p.accepted) {
    Row(out, texts.tableCall, texts.tableRefused, nullptr, "", nullptr, "refused");
    for (int line = 0; line < RL_COUNT; ++line)
      if (p.check.Failed(line))
        Row(out, "", TrimmedLine(ReportLineText(line)), nullptr, "", nullptr, "refused");
  } else {
    Row(out, texts.tableCall, texts.tableAccepted);
    Row(out, "k2 = t2 / t1", Number("%.10g", p.factors.k2), "k2");
    Row(out, "k3 = t3 / t2", Number("%.10g", p.factors.k3), "k3");
    Row(out, "r = nAdsSample / nAdsBgd", Number("%.10g", p.factors.r), "r");
    std::string source;
    if (p.check.nAdsBgdFromHeader)
      AppendFormat(source, texts.bgdFromParam1, static_cast<double>(p.param1));
    else
      source = texts.bgdFromArgument;
    // TrimmedLine takes off the indent and line feeds that a line of plain text may have and a
    // table cell does not need.
    Row(out, texts.tableBgd, TrimmedLine(source));
    Row(out, texts.tableFormula, TrimmedLine(texts.formula));
    // A run that stops has no result: no channels and no sums to show.
    if (p.finished)
      Sums(out, p, texts);
    else
      Row(out, "", TrimmedLine(texts.runStops), nullptr, "", nullptr, "refused");
  }
  for (const TWarning& w : p.warnings)
    Row(out, texts.tableWarning, WarningText(w, texts), nullptr, "", nullptr, "warning");
  return out + "</table>";
}

// The lab's lines as a table: the same numbers as the text, rounded to the
// uncertainty; each row names its window for the script.
std::string LinesTable(const TPreview& p, const TTexts& texts) {
  // The rows are gathered before the head is written, so that without lines the table is left out
  // whole, caption included.
  std::string rows;
  for (const TWindowSum& w : p.windows) {
    if (!w.isLine) continue;
    // The attributes carry nine digits for the script, while the cells below show six to the
    // reader.
    AppendFormat(rows, "<tr data-low=\"%.9g\" data-high=\"%.9g\"><td>", w.low, w.high);
    rows += Html(w.name) + "</td>";
    rows += "<td class=\"num\">" + Number("%.6g", w.energy) + "</td>";
    rows += "<td class=\"num\">" + Number("%.6g", w.low) + " .. " + Number("%.6g", w.high) + "</td>";
    const TWindowCells cells = WindowCells(w);
    if (cells.hasChannels) {
      rows += "<td class=\"num\">" + cells.channels + "</td>";
      // The sign is no markup, but it still needs Html for its conversion to UTF-8.
      rows += "<td class=\"num\">" + cells.value + " " + Html("± ") + cells.sigma + "</td>";
      rows += "<td class=\"num\">" + cells.before + "</td>";
      rows += "<td class=\"num\">" + cells.change + "</td>";
    } else {
      // One cell stands for the four of the other branch, so that with the three before it the row
      // still fills the seven columns of the head.
      rows += "<td colspan=\"4\">" + Html(texts.noChannel) + "</td>";
    }
    rows += "</tr>\n";
  }
  if (rows.empty()) return "";
  std::string out = "<table class=\"lines\" id=\"lines\">\n<caption>" + Html(texts.linesCaption) +
                    " <span class=\"hint\">" + Html(texts.linesHint) + "</span></caption>\n<thead><tr>";
  // The order of these heads has to follow the order of the cells written above.
  for (const char* head : {texts.tableLine, texts.tableEnergy, texts.tableWindow, texts.tableWindowChannels,
                           texts.tableResult, texts.tableBefore, texts.tableChange})
    out += "<th>" + Html(head) + "</th>";
  return out + "</tr></thead>\n<tbody>\n" + rows + "</tbody>\n</table>";
}

// What the script needs besides the series: its texts, the result's time
// (for counts per second), the series' layout and the lines to mark.
std::string Data(const TPreview& p, const TTexts& texts, const std::string& layout) {
  std::string out = "{\"texts\":{";
  // The left names are the keys in the JSON and stay the same in both languages; the right ones
  // are the texts. The keys are written without escaping, so they must be plain words.
  const std::pair<const char*, const char*> names[] = {{"keV", texts.keV},
                                                       {"channel", texts.channelWord},
                                                       {"result", texts.seriesResult},
                                                       {"band", texts.seriesBand},
                                                       {"back0", texts.seriesBack0},
                                                       {"elem", texts.seriesElem},
                                                       {"comp", texts.seriesComp},
                                                       {"energyAxis", texts.energyAxis},
                                                       {"perChannel", texts.countsAxis},
                                                       {"perSecond", texts.countsPerSecond},
                                                       {"perKeV", texts.countsPerKeV},
                                                       {"residual", texts.residualAxis},
                                                       {"nonPositive", texts.nonPositive}};
  bool first = true;
  for (const auto& name : names) {
    if (!first) out += ',';
    first = false;
    out += std::string("\"") + name.first + "\":" + JsonString(name.second);
  }
  // When there are channels, this is one less than the count of the "x" series in the layout.
  out += "},\n\"channels\":" + Number("%.0f", static_cast<double>(p.channels.size()));
  out += ",\n\"time\":" + JsonNumber(p.inputs[R_BACK_ADS_COMP].acqTime);
  // The layout is a JSON array already, so it goes in without quotes or escaping.
  out += ",\n\"series\":" + layout;
  out += ",\n\"lines\":[";
  first = true;
  for (const TWindowSum& w : p.windows) {
    if (!w.isLine) continue;
    if (!first) out += ',';
    first = false;
    out += "{\"name\":" + JsonString(w.name) + ",\"energy\":" + JsonNumber(w.energy) +
           ",\"low\":" + JsonNumber(w.low) + ",\"high\":" + JsonNumber(w.high) + "}";
  }
  return out + "]}";
}

// The page with each @NAME@ of the template replaced; what is put in is not
// looked at again.
std::string Fill(const std::string& page, const std::map<std::string, std::string>& values) {
  std::string out;
  size_t at = 0;
  while (at < page.size()) {
    const size_t open = page.find('@', at);
    const size_t close = open == std::string::npos ? open : page.find('@', open + 1);
    // Without a second '@' no name can follow, and the rest of the page is copied as it stands.
    if (close == std::string::npos) break;
    const auto value = values.find(page.substr(open + 1, close - open - 1));
    if (value == values.end()) {
      // The text between the two signs is no known name, but the second '@' may open one, so it is
      // kept for the next round. In "a@b@TITLE@" the name "b" is unknown: "a@b" is copied, the
      // search resumes at the '@' before TITLE, and that name is replaced.
      out.append(page, at, close - at);
      at = close;
      continue;
    }
    out.append(page, at, open - at);
    out += value->second;
    at = close + 1;
  }
  out.append(page, at, std::string::npos);
  return out;
}

}  // namespace

std::string HtmlReport(const TPreview& p, const std::string (&paths)[R_COUNT], const TTexts& texts,
                       Language language) {
  // Packed ahead of the page because two places need it: the layout goes into DATA and the base64
  // into SERIES.
  const TPacked packed = PackedSeries(p);
  // The names must match those in the template. One that the template does not use has no effect,
  // and one that is missing here stays in the page as @NAME@.
  return Fill(Asset(kReportPage, kReportPageSize),
              {{"LANG", language == TEXTS_ENGLISH ? "en" : "ru"},
               {"TITLE", Html(texts.reportTitle)},
               {"TABLE", Table(p, paths, texts)},
               {"LINEAR", Html(texts.linearScale)},
               {"LOG", Html(texts.logScale)},
               {"RESET", Html(texts.resetZoom)},
               {"HINT", Html(texts.zoomHint)},
               {"DATA", Data(p, texts, packed.layout)},
               {"SERIES", packed.base64},
               {"LINES", LinesTable(p, texts)},
               {"UNITS_CHANNEL", Html(texts.countsAxis)},
               {"UNITS_SECOND", Html(texts.countsPerSecond)},
               {"UNITS_KEV", Html(texts.countsPerKeV)},
               {"SAVE_PNG", Html(texts.savePng)},
               {"RESIDUAL", Html(texts.residualAxis)},
               {"UPLOT_STYLE", Asset(kUplotStyle, kUplotStyleSize)},
               {"UPLOT_SCRIPT", Asset(kUplotScript, kUplotScriptSize)},
               {"REPORT_STYLE", Asset(kReportStyle, kReportStyleSize)},
               {"REPORT_SCRIPT", Asset(kReportScript, kReportScriptSize)}});
}
