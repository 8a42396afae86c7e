// The per-channel combination of three spectra on one calibration.
#include "benchmarks/BenchInputs.h"
#include "procedure/Combination.h"

namespace {

void BM_CombineChannels(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  auto back0 = SyntheticSpectrum(TSyntheticKind::Linear, 0, n);
  auto backAdsElem = SyntheticSpectrum(TSyntheticKind::Linear, 1, n);
  auto backAdsComp = SyntheticSpectrum(TSyntheticKind::Linear, 2, n);
  // The spectra are not restored between passes, so each pass starts from what the one before left
  // in them.
  for (auto _ : state) {
    CombineChannels(back0.get(), backAdsElem.get(), backAdsComp.get(), 2.0, 0.2, 1.5);
    benchmark::DoNotOptimize(backAdsComp->cells);
  }
  // Checked once, outside the timed loop; a wrong count would make the per-channel figure below
  // meaningless.
  if (backAdsComp->header.nChannels != n) state.SkipWithError("not every channel was combined");
  CountChannels(state, n);
}
BENCHMARK(BM_CombineChannels)->Apply(ChannelCounts);

}  // namespace
