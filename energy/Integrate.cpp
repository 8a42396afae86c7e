// The contents of a spectrum between two channel positions or energies.
#include "energy/Integrate.h"

#include "spectrum/Float32.h"
#include "spectrum/Spectrum.h"

float TSpectrum::Integrate(float from, float to, bool inEnergy) const {
  if (inEnergy) {
    from = ToFloat32(EnergyToChannel(from, 0));
    to = ToFloat32(EnergyToChannel(to, 0));
  }
  return IntegratePositions(TChannelValues(*this), from, to);
}
