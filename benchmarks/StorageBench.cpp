// Loading, copying, rebuilding and saving a spectrum.
#include "benchmarks/BenchInputs.h"
#include "support/TempDir.h"

namespace {

void BM_Load(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  TempDir folder;
  const std::string path = folder / "BACK0.SPE";
  WriteWholeFile(path, SyntheticFile(TSyntheticKind::Linear, 0, n));
  for (auto _ : state) {
    TSpectrum spectrum(path.c_str());
    if (!spectrum.IsValid()) {
      state.SkipWithError("the spectrum did not load");
      break;
    }
    benchmark::DoNotOptimize(spectrum.cells);
  }
  CountChannels(state, n);
}
BENCHMARK(BM_Load)->Apply(ChannelCounts)->UseRealTime();

// The work copy that every re-binning starts with.
void BM_Copy(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  auto source = SyntheticSpectrum(TSyntheticKind::Linear, 0, n);
  for (auto _ : state) {
    TSpectrum copy(*source);
    benchmark::DoNotOptimize(copy.cells);
  }
  CountChannels(state, n);
}
BENCHMARK(BM_Copy)->Apply(ChannelCounts);

// Clear and one Append per channel, as the re-binning and the combination
// rebuild their spectra.
void BM_Append(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  auto spectrum = SyntheticSpectrum(TSyntheticKind::Linear, 0, n);
  const std::vector<TChannelCell> cells = SyntheticCells(0, n, 1.0);
  for (auto _ : state) {
    spectrum->Clear();
    for (const TChannelCell& cell : cells) spectrum->Append(cell.value);
    benchmark::DoNotOptimize(spectrum->cells);
  }
  if (spectrum->header.nChannels != n) state.SkipWithError("not every channel was appended");
  CountChannels(state, n);
}
BENCHMARK(BM_Append)->Apply(ChannelCounts);

// Save over an existing file: the backup, the two writes and the flush.
void BM_Save(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  TempDir folder;
  auto spectrum = SyntheticSpectrum(TSyntheticKind::Linear, 2, n);
  spectrum->SetFileName((folder / "BACKADS.SPE").c_str());
  for (auto _ : state) {
    if (!spectrum->Save()) {
      state.SkipWithError("the spectrum was not saved");
      break;
    }
  }
  CountChannels(state, n);
}
BENCHMARK(BM_Save)->Apply(ChannelCounts)->UseRealTime();

}  // namespace
