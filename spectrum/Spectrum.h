// One spectrum in memory: the file header byte for byte, the channel
// storage in the file's own packed layout, the file name and how the load
// went.
#pragma once

#include <cstdint>

#include "platform/Platform.h"
#include "spectrum/ChannelData.h"
#include "spectrum/SaveOutcome.h"
#include "spectrum/SpectrumHeader.h"

// Load status.
enum : int32_t {
  ST_OK = 0,               // loaded; the only valid state
  ST_REFUSED = 1,          // HF_REFUSE, or channel data too large to hold
  ST_NOT_OPENED = 2,       // initial state; the file did not open
  ST_BAD_FORMAT = 3,       // short header, wrong signature or short channel data
  ST_BAD_CALIBRATION = 4,  // calA1 is not at least CAL_MIN_A1
};

struct TSaveTarget;

class TSpectrum {
 public:
  // Loads the spectrum file at `path`, without the blanks around it (the
  // name it is saved under); the outcome is in `status`. Shows no message
  // box.
  explicit TSpectrum(const char* path);
  // An empty spectrum: no file, a header of zeros, no storage, not valid
  // (ST_NOT_OPENED).
  TSpectrum();
  // A copy of a valid spectrum: its header and contents, its own copy of
  // the file name, `attr` bytes 0 and no `displayName`. A copy of a
  // spectrum that is not valid is not valid.
  TSpectrum(const TSpectrum& source);
  TSpectrum& operator=(const TSpectrum&) = delete;
  ~TSpectrum();

  // Every member but the header to its empty state; releases nothing.
  void Reset();
  // Loads the spectrum from `file`, open for reading (INVALID_HANDLE_VALUE
  // for a file that did not open), into an empty spectrum (one made by
  // TSpectrum()); `path` is its name. The file is closed on every way out.
  void Load(const char* path, HANDLE file);
  // A trimmed heap copy of `path` becomes `fileName`; false, with the old
  // name kept, for a null or blank path.
  bool SetFileName(const char* path);
  // Fresh zeroed storage for `nChannels` channels (100 when there are none)
  // in the form `flags` gives. False, with no storage, when the allocation
  // fails.
  bool AllocateStorage();
  // The contents of channel `index`, or 0 where there is none.
  inline float GetValue(int32_t index) const;
  bool IsValid() const { return status == ST_OK; }

  // Takes over the header of a valid source with empty storage for it.
  void CopyHeader(const TSpectrum* source);
  // No channels, capacity 100, every other header field kept.
  void Clear();
  // Clear with room for `channels` channels made at once (plain form): the
  // capacity is the multiple of 100 that Append would have grown to for
  // them, at least 100 and at most the one for MAX_CHANNELS. The room is
  // not zeroed: appending writes the channels, then FitStorage the rest.
  // False, with nothing changed, when the storage cannot be allocated.
  bool ClearWithRoom(int32_t channels);
  // Clear that keeps the storage as it is, the old channels in it: for
  // rebuilding a spectrum from its own channels, which appending then
  // overwrites from the first (plain form).
  void ClearKeepingStorage();
  // Ends what ClearWithRoom or ClearKeepingStorage began: the capacity
  // becomes the one that Clear and one Append per channel would have left,
  // and every cell past the channels 0.
  void FitStorage();
  // Takes over the channel storage of `source` (cells, records, capacity),
  // releasing its own: the channels are moved, not copied. `source` is
  // left without storage; both headers and statuses stay as they are.
  void TakeStorage(TSpectrum* source);
  // Appends one channel (plain form, at most MAX_CHANNELS); false, changing
  // nothing, when it cannot.
  inline bool Append(float value);
  // Appends `count` values in their order, exactly as one Append for each
  // would, and stops at the first that Append would refuse. Returns how many
  // were appended.
  int32_t AppendValues(const float* values, int32_t count);
  // Writes the spectrum to its file, the previous file kept under ".BAK"
  // (spectrum/SpectrumSave.cpp tells how). False when the file was not
  // written whole, flushed, closed and put in place; the file is then as it
  // was, or (when even that could not be undone) its previous content is
  // under its backup name. The failing step's reason is the last error.
  bool Save();
  // The same, telling in `outcome` which step failed and where the previous
  // content is.
  bool Save(TSaveOutcome* outcome);
  // The same, into `target`, whose folder and entries were checked before:
  // the save renames and removes only the entries noted in it.
  bool Save(TSaveTarget* target, TSaveOutcome* outcome);

  // Energy calibration, see energy/Calibration.h.
  double ChannelToEnergy(double x, int options) const;
  double EnergyToChannel(double e, int options) const;
  bool SameCalibration(TSpectrumHeader other, bool compareBase) const;

  // The contents between two channel positions (or energies, when
  // `inEnergy`), contents spread evenly over each channel.
  float Integrate(float from, float to, bool inEnergy) const;

  TSpectrumHeader header;
  char* fileName;
  char displayName[40];
  TChannelCell* cells;
  TChannelRecord* records;
  int32_t capacity;
  int32_t status;

 private:
  // Makes room for one more cell: 100 more, or as many more hundreds as it
  // takes to exceed `nChannels`. False, changing nothing, without memory.
  bool GrowStorage();
};

// GetValue and Append are defined here, so that the loops over channels
// (the copy, the re-binning, the combination) can inline them.

float TSpectrum::GetValue(int32_t index) const {
  if (index < 0 || status != ST_OK) return 0.0f;
  // The records form defines no word as the channel's contents.
  if (header.flags & HF_RECORDS) return 0.0f;
  if (index >= header.nChannels || !cells) return 0.0f;
  return cells[index].value;
}

bool TSpectrum::Append(float value) {
  if (status != ST_OK) return false;
  if (header.nChannels > MAX_CHANNELS - 1) return false;
  if (header.flags & HF_RECORDS) return false;
  const int32_t count = header.nChannels;
  if (capacity <= count && !GrowStorage()) return false;
  cells[count].value = value;
  cells[count].attr = 0;
  header.nChannels = count + 1;
  return true;
}
