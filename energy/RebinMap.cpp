// The re-binning that also records where each new channel comes from.
#include "energy/Rebin.h"

#include "energy/RebinWalk.h"

namespace {

// Records the shares that IntegrateBetween tells into a map, one new
// channel after another.
class TMapShares {
 public:
  explicit TMapShares(TChannelMap* map) : map_(map) {}
  void Part(int32_t channel, float fraction) { Add(channel, fraction); }
  void Whole(int32_t first, int32_t last) {
    for (int32_t i = first; i <= last; ++i) Add(i, 1.0f);
  }
  void EndChannel() { map_->first.push_back(static_cast<int32_t>(map_->shares.size())); }

 private:
  // Channels outside the old spectrum contribute nothing.
  void Add(int32_t channel, float fraction) {
    if (channel >= 0 && channel < map_->oldChannels) map_->shares.push_back({channel, fraction});
  }
  TChannelMap* map_;
};

}  // namespace

RebinOutcome RebinSpectrum(TSpectrum* spectrum, const TSpectrumHeader& target, uint32_t options,
                           TSpectrum* work, TChannelMap* map) {
  *map = TChannelMap();
  map->first.push_back(0);
  map->oldChannels = TChannelValues(*spectrum).count;
  TMapShares shares(map);
  const RebinOutcome outcome = rebin_walk::Rebin(spectrum, target, options, work, shares);
  // A walk that filled the spectrum worked out more channels in its last
  // block than the spectrum could take: the map keeps those it took.
  const bool rebuilt = outcome == RB_DONE && !(spectrum->header.flags & HF_RECORDS);
  const int32_t kept = rebuilt ? spectrum->header.nChannels : 0;
  map->capped = rebuilt && map->NewChannels() > kept;
  if (map->NewChannels() > kept) {
    map->first.resize(static_cast<size_t>(kept) + 1);
    map->shares.resize(static_cast<size_t>(map->first.back()));
  }
  return outcome;
}
