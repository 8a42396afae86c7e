// Writes the example spectra: the background measured without charcoal,
// the background measured with two charcoal adsorbers, and the spectrum the
// procedure rewrites, whose header has a later energy calibration and
// another acquisition time.
//
//   make_examples FOLDER   writes FOLDER/BACK0.SPE, FOLDER/Elements/BACKADS.SPE
//                          and FOLDER/Comp/BACKADS.SPE
//
// The content is made up from a falling continuum and the lines of the
// natural background, with Poisson noise from a fixed seed, so that every
// run writes the same bytes.
#include <sys/stat.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "spectrum/ChannelData.h"
#include "spectrum/SpectrumHeader.h"

namespace {

struct Line {
  double energy;  // keV
  double counts;  // counts in the peak per hour
};

// Lines of the natural background: radon daughters (Pb-214, Bi-214),
// annihilation, K-40 and the thorium chain (Ac-228, Tl-208).
const Line kBackgroundLines[] = {
    {238.6, 160}, {295.2, 260},  {351.9, 430},  {511.0, 380}, {583.2, 170},  {609.3, 420},
    {911.2, 110}, {1120.3, 120}, {1460.8, 620}, {1764.5, 95}, {2614.5, 140},
};
// Radon daughters that the charcoal adds.
const Line kCharcoalLines[] = {
    {295.2, 210}, {351.9, 350}, {609.3, 330}, {1120.3, 95}, {1764.5, 75},
};

struct Calibration {
  float a0, a1, a2;
  double Energy(double x) const { return (a2 * x + a1) * x + a0; }
};

struct Spectrum {
  const char* text1;
  const char* text2;
  double hours;
  float param1;
  Calibration cal;
  int nChannels;
  bool charcoal;
};

double Fwhm(double energy) { return 0.9 + 0.03 * std::sqrt(energy); }

// Expected counts per hour between two energies.
double Expected(double lo, double hi, bool charcoal) {
  double mid = 0.5 * (lo + hi), width = hi - lo;
  double continuum = 300.0 * std::exp(-mid / 180.0) + 22.0 * std::exp(-mid / 900.0) + 0.6;
  if (charcoal) continuum *= 1.0 + 0.25 * std::exp(-mid / 400.0);
  double counts = continuum * width;
  auto addLines = [&](const Line* lines, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      double sigma = Fwhm(lines[i].energy) / 2.3548;
      auto cdf = [&](double e) { return 0.5 * std::erfc(-(e - lines[i].energy) / (sigma * std::sqrt(2.0))); };
      counts += lines[i].counts * (cdf(hi) - cdf(lo));
    }
  };
  addLines(kBackgroundLines, sizeof kBackgroundLines / sizeof *kBackgroundLines);
  if (charcoal) addLines(kCharcoalLines, sizeof kCharcoalLines / sizeof *kCharcoalLines);
  return counts;
}

// A Poisson count: by multiplying uniforms for small means, by the normal
// approximation for large ones. Only std::mt19937, whose sequence the
// language fixes, is used, never a library distribution.
class Noise {
 public:
  double Uniform() { return (static_cast<double>(gen_()) + 0.5) / 4294967296.0; }
  double Poisson(double mean) {
    if (mean < 30.0) {
      double limit = std::exp(-mean), product = Uniform();
      int k = 0;
      while (product > limit) {
        product *= Uniform();
        ++k;
      }
      return k;
    }
    double z = std::sqrt(-2.0 * std::log(Uniform())) * std::cos(6.283185307179586 * Uniform());
    return std::fmax(0.0, std::round(mean + std::sqrt(mean) * z));
  }

 private:
  std::mt19937 gen_{20261216u};
};

bool Write(const std::string& path, const Spectrum& s, Noise& noise) {
  TSpectrumHeader header;
  memset(&header, 0, sizeof header);
  header.signature = SPECTRUM_SIGNATURE;
  header.nChannels = s.nChannels;
  snprintf(header.text1, sizeof header.text1, "%s", s.text1);
  snprintf(header.text2, sizeof header.text2, "%s", s.text2);
  header.acqTime = s.hours * 3600.0;
  header.calA0 = s.cal.a0;
  header.calA1 = s.cal.a1;
  header.calA2 = s.cal.a2;
  header.param1 = s.param1;
  header.calTag = 1;

  std::vector<TChannelCell> cells(static_cast<size_t>(s.nChannels));
  for (int i = 0; i < s.nChannels; ++i) {
    double lo = s.cal.Energy(i), hi = s.cal.Energy(i + 1.0);
    double mean = lo > 20.0 ? Expected(lo, hi, s.charcoal) * s.hours : 0.0;
    cells[static_cast<size_t>(i)] = TChannelCell{static_cast<float>(noise.Poisson(mean)), 0};
  }
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return false;
  bool ok = fwrite(&header, sizeof header, 1, file) == 1 &&
            fwrite(cells.data(), sizeof(TChannelCell), cells.size(), file) == cells.size();
  return fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: make_examples FOLDER\n");
    return 2;
  }
  std::string folder = argv[1];
  mkdir((folder + "/Elements").c_str(), 0777);
  mkdir((folder + "/Comp").c_str(), 0777);

  const Calibration older{-1.2f, 0.75f, 1.0e-6f};
  const Calibration later{-0.9f, 0.7505f, 1.1e-6f};
  const Spectrum back0{"фон", "без угля", 10.0, 0.0f, older, 4096, false};
  const Spectrum elem{"фон угля", "2 адсорбера", 5.0, 2.0f, older, 4096, true};
  const Spectrum comp{"фон угля", "расчётный", 1.0, 2.0f, later, 4096, true};
  Noise noise;
  bool ok = Write(folder + "/BACK0.SPE", back0, noise) &&
            Write(folder + "/Elements/BACKADS.SPE", elem, noise) &&
            Write(folder + "/Comp/BACKADS.SPE", comp, noise);
  if (!ok) perror("make_examples");
  return ok ? 0 : 1;
}
