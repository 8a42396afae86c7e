/*
 * Gives the benchmarks their spectra, a scratch folder on disk and per-channel figures.
 * SyntheticSpectrum fills an empty spectrum through Restore, which can also reset one between
 * passes. A BenchFolder must outlive the use of its files, since its destructor deletes the whole
 * tree. Set-up failures abort the run instead of being returned.
 */
#include "benchmarks/BenchSpectra.h"

#include <ftw.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

void ChannelCounts(benchmark::internal::Benchmark* b) { b->Arg(4096)->Arg(16384)->Arg(65535); }

std::unique_ptr<TSpectrum> SyntheticSpectrum(TSyntheticKind kind, int which, int32_t nChannels) {
  const TSpectrumHeader header = SyntheticHeader(kind, which, nChannels);
  auto spectrum = std::make_unique<TSpectrum>(nullptr);
  Restore(spectrum.get(), header, SyntheticCells(which, nChannels, header.acqTime / 3600.0));
  return spectrum;
}

void Restore(TSpectrum* spectrum, const TSpectrumHeader& header, const std::vector<TChannelCell>& cells) {
  spectrum->header = header;
  spectrum->header.nChannels = static_cast<int32_t>(cells.size());
  if (!spectrum->AllocateStorage()) abort();
  memcpy(spectrum->cells, cells.data(), cells.size() * sizeof(TChannelCell));
  spectrum->status = ST_OK;
}

BenchFolder::BenchFolder() {
  const char* tmp = getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/fonsub-bench-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  // mkdtemp rewrites the X's in place, so it needs a writable, terminated buffer.
  name.push_back('\0');
  if (!mkdtemp(name.data())) {
    perror("mkdtemp");
    abort();
  }
  path_ = name.data();
}

BenchFolder::~BenchFolder() {
  // FTW_DEPTH visits the contents before their folder, since remove fails on a folder that is not
  // empty; FTW_PHYS keeps symbolic links from being followed.
  nftw(
      path_.c_str(), [](const char* path, const struct stat*, int, struct FTW*) { return remove(path); }, 8,
      FTW_DEPTH | FTW_PHYS);
}

void WriteBenchFile(const std::string& path, const std::string& bytes) {
  FILE* file = fopen(path.c_str(), "wb");
  if (!file || fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || fclose(file) != 0) {
    perror(path.c_str());
    abort();
  }
}

void CountChannels(benchmark::State& state, int64_t channels) {
  state.SetItemsProcessed(state.iterations() * channels);
  // Inverting the rate gives seconds per channel: 4096 channels over 1000 iterations in 4.096 ms
  // is 1 ns.
  state.counters["time_per_channel"] =
      benchmark::Counter(static_cast<double>(channels),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
