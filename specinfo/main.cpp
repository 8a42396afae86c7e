// specinfo: what spectrum files hold, and what fonsub would do with a call.
// See specinfo --help.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "platform/Console.h"
#include "specinfo/CommandLine.h"
#include "specinfo/Format.h"
#include "specinfo/HtmlReport.h"
#include "specinfo/Language.h"
#include "specinfo/Lines.h"
#include "specinfo/OutputFiles.h"
#include "specinfo/Preview.h"
#include "specinfo/PreviewText.h"
#include "specinfo/SpecInfo.h"
#include "spectrum/FileAccess.h"

namespace {

// Hands the exit code back so that a caller can report and leave in one statement. Describe
// ignores the returned code, because it goes on to the next file.
int Fail(const TTexts& texts, const std::string& message, int code) {
  WriteConsoleText(stderr, texts.errorPrefix + message);
  return code;
}

int CannotWrite(const TTexts& texts, const std::string& path) {
  std::string message;
  AppendFormat(message, texts.cannotWrite, path.c_str());
  return Fail(texts, message, 2);
}

// The whole of the file `path`, through the program's own file helpers.
bool ReadFile(const std::string& path, std::string& bytes) {
  HANDLE file = OpenFileChecked(path.c_str(), FM_READ, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  char buffer[4096];
  for (;;) {
    DWORD got = 0;
    // A read that fails is no end of the file.
    if (!::ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
      // The handle is closed on this path too, before the failure is returned. Bytes read so far
      // stay in the caller's string.
      CloseFile(file);
      return false;
    }
    // A successful read of 0 bytes marks the end of the file. A close that fails makes the whole
    // read count as failed.
    if (got == 0) return CloseFile(file);
    bytes.append(buffer, got);
  }
}

// The lines to sum: the file's, or the lab's own list.
bool ReadLines(const TCommandLine& c, const TTexts& texts, std::vector<TLine>& lines, std::string& error) {
  if (c.lines.empty()) {
    lines = LabLines(texts);
    return true;
  }
  std::string text;
  if (!ReadFile(c.lines, text)) {
    AppendFormat(error, texts.cannotRead, c.lines.c_str());
    return false;
  }
  // ReadLineList gives 0 for a good list, otherwise the number of the bad row, which goes straight
  // into the message.
  const int bad = ReadLineList(text, lines);
  if (bad) AppendFormat(error, texts.badLineList, c.lines.c_str(), bad);
  return bad == 0;
}

// A file that does not load does not stop the run: the remaining ones are still shown, and the
// exit code is 1 if at least one failed.
int Describe(const TCommandLine& c, const TTexts& texts) {
  int failed = 0;
  // Written once, ahead of the loop, so that the rows of several files form one table under one
  // header.
  if (c.csv) WriteConsoleText(stdout, kChannelTableHeader);
  for (const std::string& path : c.operands) {
    TSpectrum spectrum(path.c_str());
    // Output for a file that did not load is still written to stdout; the error that follows goes
    // to stderr.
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

// Checks come before work here: the --out target, clashing names and the line list can each end
// the call with 2 before a spectrum is loaded. The preview is then shown, the report written, and
// only at the end is the result saved.
int Preview(const TCommandLine& c, const TTexts& texts) {
  const std::vector<std::string>& a = c.operands;
  // Operands 0 to 3 are read without a check, so the caller must have made sure of at least four.
  // Only the fifth is optional.
  const std::string paths[R_COUNT] = {a[0], a[1], a[2]};
  // Nothing the preview writes may land on one of the three files: the
  // --out file is judged as fonsub judges its result, and saved into the
  // folder and over the entries that were judged.
  TErrorOr<TSaveTarget> out = TError{ERROR_INVALID_PARAMETER};
  // Without --out the variable keeps its initial error, tests as false, and FindClash receives a
  // null target.
  if (!c.out.empty()) {
    out = OpenSaveTarget(c.out.c_str());
    if (!out) return CannotWrite(texts, c.out);
  }
  if (const std::optional<TFileClash> clash = FindClash(paths, out ? &*out : nullptr, c.html)) {
    std::string message;
    AppendFormat(message, texts.sameFile, clash->written.c_str(), clash->other.c_str());
    return Fail(texts, message, 2);
  }
  std::vector<TLine> lines;
  std::string error;
  if (!ReadLines(c, texts, lines, error)) return Fail(texts, error, 2);
  const TSpectrum back0(paths[R_BACK0].c_str());
  const TSpectrum backAdsElem(paths[R_BACK_ADS_ELEM].c_str());
  const TSpectrum backAdsComp(paths[R_BACK_ADS_COMP].c_str());
  TPreview p =
      MakePreview(back0, backAdsElem, backAdsComp, a[3].c_str(), a.size() == 5 ? a[4].c_str() : nullptr);
  // Regions and lines have to be added before the output below, because the text, the sums and the
  // report are all made from p.
  for (const TCommandLine::TRegion& region : c.regions) AddRegion(p, region.low, region.high);
  AddLines(p, lines, c.window);
  WriteConsoleText(stdout, c.csv ? PreviewCsv(p) : c.csvSums ? SumsCsv(p) : PreviewText(p, paths, texts));
  // In the CSV modes the warnings go to stderr, which keeps them out of the rows on stdout.
  if (c.csv || c.csvSums) WriteConsoleText(stderr, PreviewWarnings(p, texts));
  // This stands ahead of the two checks below, so a refused or unfinished call still gets its
  // report.
  if (!c.html.empty() && !WriteReplacing(c.html, HtmlReport(p, paths, texts, c.language)))
    return CannotWrite(texts, c.html);
  // The preview has already been printed by now, so the reasons are on show before the call ends
  // with 1.
  if (!p.accepted) return Fail(texts, texts.refused, 1);
  if (!p.finished) return Fail(texts, texts.stopsMessage, 1);
  if (!c.out.empty()) {
    TSaveOutcome outcome;
    // The file name is set first, and if that fails no save is tried. The save uses the target
    // opened before the clash check, not a new lookup of the path.
    if (!p.result->SetFileName(c.out.c_str()) || !p.result->Save(&*out, &outcome))
      return CannotWrite(texts, c.out);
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
  // The first argument, the program's name, is left out. The test for an empty list keeps begin()
  // + 1 from going past the end. The locale's language is passed along for a command line that
  // names none.
  const TCommandLine c = ReadCommandLine(
      std::vector<std::string>(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end()),
      LocaleLanguage());
  const TTexts& texts = TextsFor(c.language);
  // Help is tested before the error, so a command line that sets both prints the usage and returns
  // 0.
  if (c.help) {
    WriteConsoleText(stdout, texts.usage);
    return 0;
  }
  if (!c.error.empty()) return Fail(texts, c.error, 2);
  return c.preview ? Preview(c, texts) : Describe(c, texts);
}
