// Integrate and the re-binning onto another calibration.
#include "benchmarks/BenchInputs.h"
#include "energy/Enorm.h"

namespace {

// One call over the whole spectrum: the sum of the whole channels.
void BM_IntegrateWhole(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  auto spectrum = SyntheticSpectrum(TSyntheticKind::Linear, 0, n);
  const float to = static_cast<float>(n) - 0.5f;
  for (auto _ : state) benchmark::DoNotOptimize(spectrum->Integrate(0.5f, to, false));
  CountChannels(state, n);
}
BENCHMARK(BM_IntegrateWhole)->Apply(ChannelCounts);

// One call per new channel a little wider than an old one, as the
// re-binning onto a straight-line calibration makes them.
void BM_IntegrateSteps(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  auto spectrum = SyntheticSpectrum(TSyntheticKind::Linear, 0, n);
  std::vector<float> bounds;
  for (int32_t k = 0; k <= n; ++k) bounds.push_back(static_cast<float>(k * 1.0007 - 0.3));
  for (auto _ : state) {
    for (int32_t k = 0; k < n; ++k)
      benchmark::DoNotOptimize(spectrum->Integrate(bounds[k], bounds[k + 1], false));
  }
  CountChannels(state, n);
}
BENCHMARK(BM_IntegrateSteps)->Apply(ChannelCounts);

// Normalize of the spectrum without charcoal of a made-up set onto the
// calibration of the set's result; the time per channel is per channel of
// the input. Each pass starts from the input as loaded.
void BM_Normalize(benchmark::State& state, TSyntheticKind kind) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  const TSpectrumHeader header = SyntheticHeader(kind, 0, n);
  const std::vector<TChannelCell> cells = SyntheticCells(0, n, header.acqTime / 3600.0);
  const TSpectrumHeader target = SyntheticHeader(kind, 2, n);
  TSpectrum spectrum(nullptr);
  TEnorm norm(nullptr, 0);
  for (auto _ : state) {
    state.PauseTiming();
    Restore(&spectrum, header, cells);
    state.ResumeTiming();
    if (norm.Normalize(&spectrum, target) != 1) {
      state.SkipWithError("Normalize failed");
      break;
    }
  }
  CountChannels(state, n);
}
BENCHMARK_CAPTURE(BM_Normalize, linear, TSyntheticKind::Linear)->Apply(ChannelCounts);
BENCHMARK_CAPTURE(BM_Normalize, quadratic, TSyntheticKind::Quadratic)->Apply(ChannelCounts);
BENCHMARK_CAPTURE(BM_Normalize, correction, TSyntheticKind::Correction)->Apply(ChannelCounts);

}  // namespace
