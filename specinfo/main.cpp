// specinfo: what spectrum files hold, and what fonsub would do with a call.
// See specinfo --help.
#include <cstdio>
#include <memory>
#include <string>

#include "platform/Console.h"
#include "specinfo/CommandLine.h"
#include "specinfo/Format.h"
#include "specinfo/Language.h"
#include "specinfo/Preview.h"
#include "specinfo/PreviewText.h"
#include "specinfo/SpecInfo.h"

namespace {

int Fail(const TTexts& texts, const std::string& message, int code) {
  WriteConsoleText(stderr, texts.errorPrefix + message);
  return code;
}

int Describe(const TCommandLine& c, const TTexts& texts) {
  int failed = 0;
  if (c.csv) WriteConsoleText(stdout, kChannelTableHeader);
  for (const std::string& path : c.operands) {
    TSpectrum spectrum(path.c_str());
    WriteConsoleText(stdout, c.csv ? ChannelTable(spectrum, path) : DescribeSpectrum(spectrum, path, texts));
    if (!spectrum.IsValid()) {
      std::string message;
      AppendFormat(message, texts.notLoaded, path.c_str(), StatusWords(spectrum.status, texts));
      Fail(texts, message, 1);
      failed = 1;
    }
  }
  return failed;
}

int Preview(const TCommandLine& c, const TTexts& texts) {
  const std::vector<std::string>& a = c.operands;
  const std::string paths[R_COUNT] = {a[0], a[1], a[2]};
  for (const std::string& path : paths)
    if (!c.out.empty() && c.out == path) return Fail(texts, texts.outIsInput, 2);
  const TSpectrum back0(paths[R_BACK0].c_str());
  const TSpectrum backAdsElem(paths[R_BACK_ADS_ELEM].c_str());
  const TSpectrum backAdsComp(paths[R_BACK_ADS_COMP].c_str());
  TPreview p = MakePreview(back0, backAdsElem, backAdsComp, a[3].c_str(), a.size() == 5 ? a[4].c_str() : nullptr,
                           c.hasRegion, c.regionLow, c.regionHigh);
  WriteConsoleText(stdout, c.csv ? PreviewCsv(p) : PreviewText(p, paths, texts));
  if (!p.accepted) return Fail(texts, texts.refused, 1);
  if (!c.out.empty()) {
    if (!p.result->SetFileName(c.out.c_str()) || !p.result->Save()) {
      std::string message;
      AppendFormat(message, texts.cannotWrite, c.out.c_str());
      return Fail(texts, message, 2);
    }
    if (!c.csv) {
      std::string message;
      AppendFormat(message, texts.written, c.out.c_str());
      WriteConsoleText(stdout, message);
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments = ProgramArguments(argc, argv);
  const TCommandLine c =
      ReadCommandLine(std::vector<std::string>(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end()),
                      LocaleLanguage());
  const TTexts& texts = TextsFor(c.language);
  if (c.help) {
    WriteConsoleText(stdout, texts.usage);
    return 0;
  }
  if (!c.error.empty()) return Fail(texts, c.error, 2);
  return c.preview ? Preview(c, texts) : Describe(c, texts);
}
