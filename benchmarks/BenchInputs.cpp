/*
 * Builds in-memory spectra for the benchmarks and reports their results per channel.
 * SyntheticSpectrum starts from an empty spectrum and fills it through Restore, so a fresh
 * spectrum and one reset between passes end up in the same state.
 */
#include "benchmarks/BenchInputs.h"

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
  // The count comes from the cells, whatever the header says, so that it agrees with the copy
  // below.
  spectrum->header.nChannels = static_cast<int32_t>(cells.size());
  if (!spectrum->AllocateStorage()) abort();
  memcpy(spectrum->cells, cells.data(), cells.size() * sizeof(TChannelCell));
  spectrum->status = ST_OK;
}

void CountChannels(benchmark::State& state, int64_t channels) {
  state.SetItemsProcessed(state.iterations() * channels);
  state.counters["time_per_channel"] =
      benchmark::Counter(static_cast<double>(channels),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
