// What specinfo says in English, for everyone else.
#include "specinfo/Texts.h"

// Fills one constant table with the English wording that the rest of the program prints, from the
// help text to the labels of the HTML report. The entries are matched to the fields of TTexts by
// position alone, so a string added, dropped or moved here without the same change there shifts
// the ones after it. Many entries are printf-style formats, whose conversions must keep the
// number, order and types of the arguments passed: the row-number message, for instance, takes a
// file name and then an integer. A literal percent sign in a format is written %%. Neighbouring
// literals without a comma between them form one entry. The extern gives the constant external
// linkage, which a namespace-scope const otherwise lacks.
extern const TTexts kEnglishTexts = {
    // usage
    "specinfo - what a spectrum file holds and what fonsub will do with it\n"
    "\n"
    "  specinfo [--lang ru|en] FILE...          a summary of each file\n"
    "  specinfo [--lang ru|en] --csv FILE...    the channels of all files: file, channel, energies, content\n"
    "  specinfo [--lang ru|en] --preview [--region E1:E2]... [--window KEV] [--lines FILE]\n"
    "           [--csv | --csv-sums] [--html REPORT.html] [--out FILE]\n"
    "           Back0 BackAdsElem BackAdsComp nAdsSample [nAdsBgd]\n"
    "      what fonsub will do with the same arguments; none of the three files is changed\n"
    "      --region E1:E2  the sum over the energies E1..E2 keV with its uncertainty (may be repeated)\n"
    "      --window KEV    the width of the window summed around each line (default: 11 channels)\n"
    "      --lines FILE    the lines to sum, one \"NAME ENERGY\" a row, instead of the built-in list\n"
    "      --csv           instead of the text, one row per result channel\n"
    "      --csv-sums      instead of the text, one row per sum: the whole result, regions, lines\n"
    "      --html FILE     an interactive report: one file that opens offline\n"
    "      --out FILE      write the result to another file, byte for byte as fonsub would\n"
    "  specinfo -h | --help                     this help\n"
    "\n"
    "Language: Russian; English with --lang en or a locale of another language (LC_ALL, LC_MESSAGES, LANG).\n"
    "Exit codes: 0 success; 1 a file did not load or fonsub would refuse the call;\n"
    "2 a bad argument or a file not written.\n",
    // status
    {"loaded", "refused (refusal flag, or too many channels)", "not opened", "bad format", "bad calibration"},
    "unknown",

    "  status            %s\n",
    "  channels          %d%s\n",
    " (records form)",
    "  acq. time         %.10g s\n",
    "  count rate        %.6g counts/s\n",
    "  calibration       E = %.9g + %.9g*x + %.9g*x^2 keV\n",
    "  calibration tag   %u (compared with the calibration: fonsub re-bins a spectrum with another tag)\n",
    "  correction        %u terms between %.9g and %.9g: %.9g %.9g %.9g %.9g\n",
    "                    below: slope %.9g, base %.9g; above: slope %.9g, base %.9g\n",
    "  axis              %s, exponent %d\n",
    "  text 1            \"%s\"\n",
    "  text 2            \"%s\"\n",
    "  \"Параметр 1\"      %.9g (the default adsorber count: %d)\n",
    "  total             %.10g\n",
    "  energies          %.6f .. %.6f keV\n",
    "  fonsub's check    %s\n",
    "passes",
    "fails: the file did not load (%s)",
    "fails: channels in the records form hold no contents to combine",
    "fails: the acquisition time is 0 or not a number",
    "fails fonsub's check",

    "specinfo: ",
    "unknown option %s (see specinfo --help)\n",
    "option %s needs a value\n",
    "bad range %s: give E1:E2 in keV, E1 < E2\n",
    "no file given (see specinfo --help)\n",
    "--preview takes Back0 BackAdsElem BackAdsComp nAdsSample [nAdsBgd] (see specinfo --help)\n",
    "%s: %s\n",
    "could not write %s\n",
    "%s and %s are one file: --out and --html must name other files than the three of the call, and not each "
    "other; nothing was written\n",
    "fonsub would refuse this call\n",

    "fonsub preview (no file is changed)\n",
    {"Back0        (background without charcoal)", "BackAdsElem  (background with charcoal)",
     "BackAdsComp  (background to compute)"},
    "Call: fonsub accepts it.\n",
    "Call: fonsub refuses it and shows:\n",
    "  %s: %s\n",
    "Factors\n",
    "  k2 = t2 / t1 = %.10g / %.10g = %.10g\n",
    "  k3 = t3 / t2 = %.10g / %.10g = %.10g\n",
    "  r = nAdsSample / nAdsBgd = %d / %d = %.10g\n",
    "  nAdsSample = %d, nAdsBgd = %d\n",
    "  nAdsBgd given as an argument\n",
    "  nAdsBgd taken from BackAdsElem's \"Параметр 1\" (%.9g)\n",
    "  result = k3 * ((1 - r) * k2 * a + r * b), a = Back0, b = BackAdsElem on BackAdsComp's scale\n",
    "Inputs\n",
    "  %s: re-binned, %d channels, %.6g .. %.6g keV -> %d channels, %.6g .. %.6g keV\n",
    "  %s: same calibration, %d channels, %.6g .. %.6g keV\n",
    "  %s: the result's scale, %d channels, %.6g .. %.6g keV\n",
    "Result: %d channels (BackAdsComp now has %d)\n",
    "  %s on the result's scale: %d channels, up to %.6g keV; fonsub computes nothing beyond\n",
    "  %s: %d channels, the result takes only the first %d\n",
    "  %s: re-binning stopped at %d channels (a spectrum holds no more)\n",
    "  as many as BackAdsComp has\n",
    "Sums (± standard uncertainty)\n",
    "  whole result         %s ± %s\n",
    "  %.6g .. %.6g keV (channels %d..%d)  %s ± %s\n",
    "  %.6g .. %.6g keV: no channel\n",
    "  (model: Poisson counts in Back0 and BackAdsElem, fractions of old channels, exact times)\n",
    "Warnings\n",
    "  none\n",
    "  r = %.6g > 1: extrapolation, the noise of the inputs is amplified; %d channels negative, the lowest "
    "%.6g\n",
    "  %s does not reach %d result channels: they get 0 from it\n",
    "  %s and the result barely overlap in energy: %.3g%% of the result's range, %.3g%% of its own"
    " (calibrations in different units?)\n",
    "  acquisition times differ by a factor of %.3g\n",
    "Result written to %s\n",

    "Background for charcoal adsorbers: fonsub preview",
    "result",
    "result ± 1 sigma",
    "Back0, scaled to t3",
    "BackAdsElem, scaled to t3",
    "BackAdsComp now",
    "Energy, keV",
    "counts per channel",
    "log",
    "linear",
    "whole range",
    "Zoom: drag or wheel; double-click for the whole range. A click on a legend entry hides or shows its "
    "series.",
    "channel",
    "keV",
    "Call",
    "fonsub accepts it",
    "fonsub refuses it and shows:",
    "nAdsBgd",
    "Formula",
    "Result channels (BackAdsComp now)",
    "Result total ± uncertainty",
    "Sum %.6g .. %.6g keV ± uncertainty",
    "Warning",

    "  %s '%s' has no digits: fonsub reads it as 0\n",
    "  %s '%s' is read as %d: fonsub reads the digits up to the first other character and ignores the rest\n",
    "  %s '%s' does not fit a 32-bit count: fonsub refuses it\n",
    "  BackAdsElem's \"Параметр 1\" is %.9g: fonsub reads nAdsBgd from it as %d\n",
    "  %s has no channels: the result will have none\n",
    "  the result keeps %d of BackAdsComp's %d channels: %d are lost, nothing is computed above %.6g keV\n",
    "  %s has no channels and another calibration than BackAdsComp: fonsub cannot re-bin it, says so in a"
    " message box and writes nothing\n",
    "  memory ran out re-binning %s: no result worked out\n",
    "  memory ran out combining the channels: no result worked out\n",
    "Run: fonsub stops after the checks and writes nothing; BackAdsComp stays as it is (see the warnings).\n",
    "fonsub would stop without writing the result\n",
    "warning: %s\n",

    "no channel",
    "annihilation",
    "Lines (sum over a window around each line ± standard uncertainty)\n"
    "  change = (result - BackAdsComp now) / uncertainty\n"
    "  line                keV  window, keV          channels     result               BackAdsComp now     "
    "change\n",
    "bad window %s: give its width in keV, above 0\n",
    "could not read %s\n",
    "%s: row %d does not read as NAME ENERGY (keV)\n",
    "--csv and --csv-sums: give one of them\n",
    "counts per second",
    "counts per keV",
    "(result - BackAdsComp now) / sigma",
    "result at or below 0: %d channels, marked at the bottom",
    "Save as PNG",
    "Lines: sums over a window around each line",
    "Line",
    "keV",
    "Window, keV",
    "Channels",
    "Result ± uncertainty",
    "BackAdsComp now",
    "Change, sigma",
    "A click on a row shows its window.",
};
