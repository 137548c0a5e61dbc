// TEndpointVolume: the master volume and mute of the default speaker or
// microphone of the user's sound server (PulseAudio through libpulse), in
// the shape the board's volume sliders expect: a level from 0.0 to 1.0 of
// the device's normal volume. Without a sound server there is no endpoint,
// and the sliders stay disabled.
//
// Every call is a short synchronous exchange with the server, bounded by a
// time limit, so a hung server cannot freeze the window thread for long.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace veltra::platform {

// A running watch on a device's volume and mute; the watch ends when it is
// destroyed (no call of its handler is running or comes after that).
class TEndpointChangeWatch {
 public:
  virtual ~TEndpointChangeWatch() = default;
};

enum class TEndpointKind {
  ekRender,   // the default output device (speaker)
  ekCapture,  // the default input device (microphone); a monitor of an output does not count
};

class TEndpointVolume {
 public:
  // The default device of that kind as the server names it now; null when no
  // server answers or it has no such device.
  [[nodiscard]] static std::unique_ptr<TEndpointVolume> OpenDefault(TEndpointKind kind);

  TEndpointKind Kind() const { return kind_; }
  const std::string& DeviceName() const { return device_; }

  // The volume of the device's loudest channel as a fraction of its normal
  // volume, limited to 0..1; empty when the server no longer answers or the
  // device is gone.
  [[nodiscard]] std::optional<float> GetMasterVolumeLevelScalar() const;
  // Makes the loudest channel the level (limited to 0..1) and scales the
  // others with it, so a balance set between the channels stays; false on
  // failure.
  [[nodiscard]] bool SetMasterVolumeLevelScalar(float level);

  [[nodiscard]] std::optional<bool> GetMute() const;
  [[nodiscard]] bool SetMute(bool mute);

  // Calls onChange whenever a device of this kind changes (its volume or
  // mute, by this program or by any other), on a thread of the watch's own:
  // the handler hands the news to its own thread and reads the state there.
  // Null when no server answers.
  [[nodiscard]] std::unique_ptr<TEndpointChangeWatch> WatchChanges(std::function<void()> onChange) const;

 private:
  TEndpointVolume(TEndpointKind kind, std::string device) : kind_(kind), device_(std::move(device)) {}

  TEndpointKind kind_;
  std::string device_;
};

}  // namespace veltra::platform
