/*
 * Maps the 16-bit volume scale of the callers to the 0.0 to 1.0 scale of an endpoint chosen once
 * in the constructor.
 */
#include "platform/Mixer.h"

#include <algorithm>
#include <cmath>

#include "platform/Volume.h"

namespace veltra::platform {

namespace {

constexpr std::uint32_t kFullVolume = 65535;

}  // namespace

TCMixer::TCMixer(std::uint32_t ComponentType, TDestKind dkKind) : DestKind(dkKind) {
  switch (ComponentType) {
    case MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE:
      FEndpoint = TEndpointVolume::OpenDefault(TEndpointKind::ekCapture);
      break;
    case MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT:
      FEndpoint = TEndpointVolume::OpenDefault(TEndpointKind::ekRender);
      break;
    default:
      break;
  }
  // An unknown component type leaves the endpoint null, just like a failed open.
  IsFound = FEndpoint != nullptr;
  m_bOK = IsFound;
}

TCMixer::~TCMixer() = default;

std::uint32_t TCMixer::GetVolume() const {
  if (!m_bOK || !FEndpoint) return 0;
  const std::optional<float> level = FEndpoint->GetMasterVolumeLevelScalar();
  if (!level) return 0;
  // Clamped before scaling, so a level above 1.0 reads as 65535; 0.5 gives 32767.5, rounded to
  // 32768.
  return static_cast<std::uint32_t>(
      std::lround(std::clamp(static_cast<double>(*level), 0.0, 1.0) * kFullVolume));
}

bool TCMixer::SetVolume(std::uint32_t dwVol) {
  if (!m_bOK || !FEndpoint) return false;
  // Limited first: 70000 counts as 65535 and gives 1.0.
  const double level = static_cast<double>(std::min(dwVol, kFullVolume)) / kFullVolume;
  return FEndpoint->SetMasterVolumeLevelScalar(static_cast<float>(level));
}

}  // namespace veltra::platform
