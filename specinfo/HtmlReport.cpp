#include "specinfo/HtmlReport.h"

#include <cmath>
#include <map>

#include "platform/Console.h"
#include "specinfo/Format.h"
#include "specinfo/PreviewText.h"
#include "specinfo/ReportAssets.h"

namespace {

std::string Asset(const unsigned char* bytes, size_t size) {
  return std::string(reinterpret_cast<const char*>(bytes), size);
}

// A Windows-1251 text for HTML: UTF-8, with the markup characters escaped.
std::string Html(const std::string& text) {
  std::string out;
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
  if (!std::isfinite(value)) return "null";
  std::string out;
  AppendFormat(out, "%.9g", value);
  return out;
}

template <typename Get>
std::string JsonArray(const TPreview& p, Get get) {
  std::string out = "[";
  for (size_t j = 0; j < p.channels.size(); ++j) {
    if (j) out += ',';
    out += JsonNumber(get(p.channels[j]));
  }
  return out + "]";
}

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
    Row(out, texts.tableBgd, TrimmedLine(source));
    Row(out, texts.tableFormula, TrimmedLine(texts.formula));
    Row(out, texts.tableChannels, Number("%.0f", p.resultChannels), "channels",
        Number("%.0f", p.inputs[R_BACK_ADS_COMP].channelsBefore), "comp-channels");
    Row(out, texts.tableTotal, Number("%.10g", p.total.value), "total", "± " + Number("%.4g", p.total.sigma),
        "total-sigma");
    if (p.hasRegion) {
      std::string label;
      AppendFormat(label, texts.tableRegion, p.regionLow, p.regionHigh);
      Row(out, label, Number("%.10g", p.region.value), "region", "± " + Number("%.4g", p.region.sigma),
          "region-sigma");
    }
  }
  for (const TWarning& w : p.warnings)
    Row(out, texts.tableWarning, WarningText(w, texts), nullptr, "", nullptr, "warning");
  return out + "</table>";
}

std::string Data(const TPreview& p, const TTexts& texts) {
  std::string out = "{\"texts\":{";
  const std::pair<const char*, const char*> names[] = {
      {"keV", texts.keV},         {"channel", texts.channelWord},   {"result", texts.seriesResult},
      {"band", texts.seriesBand}, {"back0", texts.seriesBack0},     {"elem", texts.seriesElem},
      {"comp", texts.seriesComp}, {"energyAxis", texts.energyAxis}, {"countsAxis", texts.countsAxis}};
  bool first = true;
  for (const auto& name : names) {
    if (!first) out += ',';
    first = false;
    out += std::string("\"") + name.first + "\":" + JsonString(name.second);
  }
  out += "},\n\"x\":" + JsonArray(p, [](const TResultChannel& c) { return c.low; });
  out += ",\n\"xEnd\":" + JsonNumber(p.channels.empty() ? 0.0 : p.channels.back().high);
  out +=
      ",\n\"result\":" + JsonArray(p, [](const TResultChannel& c) { return static_cast<double>(c.value); });
  out += ",\n\"sigma\":" + JsonArray(p, [](const TResultChannel& c) { return c.sigma; });
  out += ",\n\"back0\":" + JsonArray(p, [](const TResultChannel& c) { return c.back0; });
  out += ",\n\"back0Sigma\":" + JsonArray(p, [](const TResultChannel& c) { return c.back0Sigma; });
  out += ",\n\"elem\":" + JsonArray(p, [](const TResultChannel& c) { return c.elem; });
  out += ",\n\"elemSigma\":" + JsonArray(p, [](const TResultChannel& c) { return c.elemSigma; });
  out += ",\n\"comp\":" + JsonArray(p, [](const TResultChannel& c) { return static_cast<double>(c.before); });
  return out + "}";
}

// The page with each @NAME@ of the template replaced; what is put in is not
// looked at again.
std::string Fill(const std::string& page, const std::map<std::string, std::string>& values) {
  std::string out;
  size_t at = 0;
  while (at < page.size()) {
    const size_t open = page.find('@', at);
    const size_t close = open == std::string::npos ? open : page.find('@', open + 1);
    if (close == std::string::npos) break;
    const auto value = values.find(page.substr(open + 1, close - open - 1));
    if (value == values.end()) {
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
  return Fill(Asset(kReportPage, kReportPageSize),
              {{"LANG", language == TEXTS_ENGLISH ? "en" : "ru"},
               {"TITLE", Html(texts.reportTitle)},
               {"TABLE", Table(p, paths, texts)},
               {"LINEAR", Html(texts.linearScale)},
               {"LOG", Html(texts.logScale)},
               {"RESET", Html(texts.resetZoom)},
               {"HINT", Html(texts.zoomHint)},
               {"DATA", Data(p, texts)},
               {"UPLOT_STYLE", Asset(kUplotStyle, kUplotStyleSize)},
               {"UPLOT_SCRIPT", Asset(kUplotScript, kUplotScriptSize)},
               {"REPORT_STYLE", Asset(kReportStyle, kReportStyleSize)},
               {"REPORT_SCRIPT", Asset(kReportScript, kReportScriptSize)}});
}
