// Spectra for the micro-benchmarks: made-up spectra in memory and in files,
// and the per-channel figures every benchmark reports.
#pragma once

#include <benchmark/benchmark.h>
#include <memory>
#include <string>
#include <vector>

#include "benchmarks/SyntheticSpectra.h"
#include "spectrum/Spectrum.h"

// The channel counts every benchmark runs at.
void ChannelCounts(benchmark::internal::Benchmark* b);

// Spectrum `which` of a made-up set, valid, in memory, without a file.
std::unique_ptr<TSpectrum> SyntheticSpectrum(TSyntheticKind kind, int which, int32_t nChannels);

// Puts `spectrum` back to `header` and `cells`, as a spectrum loaded from
// them would be.
void Restore(TSpectrum* spectrum, const TSpectrumHeader& header, const std::vector<TChannelCell>& cells);

// A fresh folder for the files of one benchmark, removed with them
// afterwards.
class BenchFolder {
 public:
  BenchFolder();
  ~BenchFolder();
  BenchFolder(const BenchFolder&) = delete;
  BenchFolder& operator=(const BenchFolder&) = delete;
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Writes `bytes` to `path`; aborts the benchmark run when it cannot.
void WriteBenchFile(const std::string& path, const std::string& bytes);

// Reports `channels` channels per iteration: channels per second and the
// time per channel.
void CountChannels(benchmark::State& state, int64_t channels);
