// The two forms of channel data, with one packed layout in the file and in
// memory, so that a channel block is read and written as one piece.
#pragma once

#include <cstdint>

#pragma pack(push, 1)
// Plain form: the contents of one channel and a byte nothing interprets.
struct TChannelCell {
  float value;
  uint8_t attr;
};

// Records form (HF_RECORDS): eight words carried as they are, never
// interpreted, and the same kind of byte.
struct TChannelRecord {
  uint32_t words[8];
  uint8_t attr;
};
#pragma pack(pop)

static_assert(sizeof(TChannelCell) == 5, "cell size");
static_assert(sizeof(TChannelRecord) == 33, "record size");
