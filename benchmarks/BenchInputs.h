// Spectra for the micro-benchmarks: made-up spectra in memory and in files,
// and the per-channel figures every benchmark reports.
#pragma once

#include <benchmark/benchmark.h>
#include <memory>
#include <string>
#include <vector>

#include "benchmarks/SyntheticInputs.h"
#include "spectrum/Spectrum.h"

// The channel counts every benchmark runs at.
void ChannelCounts(benchmark::internal::Benchmark* b);

// Spectrum `which` of a made-up set, valid, in memory, without a file.
std::unique_ptr<TSpectrum> SyntheticSpectrum(TSyntheticKind kind, int which, int32_t nChannels);

// Puts `spectrum` back to `header` and `cells`, as a spectrum loaded from
// them would be.
void Restore(TSpectrum* spectrum, const TSpectrumHeader& header, const std::vector<TChannelCell>& cells);

// Reports `channels` channels per iteration: channels per second and the
// time per channel.
void CountChannels(benchmark::State& state, int64_t channels);
