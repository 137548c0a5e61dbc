// TCMixer: the volume of the microphone or of the sound output, for the
// settings dialog's volume bars, on the user's sound server. The component
// type names the line: 0x1003 (microphone) is the server's default input
// when that is not the monitor of an output, 0x1008 (wave out) its default
// output. Volumes run from 0 to 65535 for 0 to 100 % of the device's normal
// volume.
//
// The device is found once, when the mixer is made; every call after that
// is one short exchange with the server, bounded in time, and nothing stays
// open between calls. Without a server, or without such a device, GetVolume
// gives 0 and SetVolume does nothing.
#pragma once

#include <cstdint>
#include <memory>

namespace veltra::platform {

class TEndpointVolume;

// Where the search for the line starts; the sound server needs no such
// hint, so the kinds only keep the callers' shape.
enum class TDestKind { dkOnBoard, dkPCICard, dkWaveOut };

inline constexpr std::uint32_t MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE = 0x1003;
inline constexpr std::uint32_t MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT = 0x1008;

class TCMixer {
 public:
  TCMixer(std::uint32_t ComponentType, TDestKind dkKind);
  ~TCMixer();
  TCMixer(const TCMixer&) = delete;
  TCMixer& operator=(const TCMixer&) = delete;

  // 0 .. 65535; 0 when the mixer is not usable or the server does not answer.
  [[nodiscard]] std::uint32_t GetVolume() const;
  // Sets every channel; values above 65535 count as 65535. False when the
  // mixer is not usable or the server refused.
  bool SetVolume(std::uint32_t dwVol);

  // The mixer can be used: the server answered when it was made and has a
  // device of the component type (IsFound says the same).
  bool m_bOK = false;
  bool IsFound = false;
  TDestKind DestKind = TDestKind::dkOnBoard;

 private:
  std::unique_ptr<TEndpointVolume> FEndpoint;
};

}  // namespace veltra::platform
