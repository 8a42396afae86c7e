#include "energy/Enorm.h"

#include <new>

#include "spectrum/MessageText.h"

namespace {

// The box's text is formatted into this many bytes: the file name is cut
// in its folders to fit (159 bytes and the terminating NUL).
const size_t kMessageSize = 160;
const char kBadFormat[] = "Неверный формат спектра %s";
const char kNoMemory[] = "Недостаточно памяти для нормализации спектра %s";

}  // namespace

int TEnorm::Normalize(TSpectrum* spectrum, TSpectrumHeader target) {
  // The spectrum is named by its file.
  const char* name = spectrum->fileName ? spectrum->fileName : "";
  if (!Rebinnable(*spectrum)) return Fail(kBadFormat, name);
  work = new (std::nothrow) TSpectrum();
  if (!work) return Fail(kNoMemory, name);
  switch (RebinSpectrum(spectrum, target, options, work)) {
    case RB_DONE: break;
    case RB_UNUSABLE: return Fail(kBadFormat, name);
    case RB_NO_MEMORY: return Fail(kNoMemory, name);
  }
  ReleaseWork();
  return 1;
}

int TEnorm::Fail(const char* format, const char* text) {
  char message[kMessageSize];
  FormatMessageText(message, sizeof message, format, {{text, true}});
  MessageBoxA(owner, message, "Нормализация энергетической шкалы", MB_ICONERROR | MB_OK);
  ReleaseWork();
  return 0;
}

void TEnorm::ReleaseWork() {
  delete work;
  work = nullptr;
}
