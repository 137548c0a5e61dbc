// The capture devices of this machine, for the board's device lists and the
// recorder: sound inputs from the PulseAudio server (its sources, without the
// monitors of its outputs) or, without a server, the ALSA capture devices;
// cameras from Video4Linux2 with the formats they offer ("YUY2 640 X 480")
// and their selectable inputs.
//
// When the environment variable VELTRA_TEST_DEVICES is set (not empty), a
// synthetic microphone (a 440 Hz tone) and a synthetic camera (a moving test
// pattern) are listed after the real devices, so that tests and machines
// without sound or video hardware can record real files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace veltra::platform {

enum class TCaptureDeviceKind { Audio, Video };

struct TCaptureDevice {
  TCaptureDeviceKind Kind = TCaptureDeviceKind::Audio;
  std::u16string FriendlyName;  // the name shown in the device lists
  // How the recorder opens it: the libavdevice input ("pulse", "alsa",
  // "v4l2", "lavfi") and the device name in that input's terms.
  std::string InputFormat;
  std::string Url;
  // Sound server inputs: the length of the blocks to ask the server for, in
  // milliseconds (0: the recorder's choice, about 20 ms). The server may
  // send longer ones; the recording keeps its time either way.
  int BlockMs = 0;
  // Formats the camera offers, as "<subtype> <width> X <height>".
  std::vector<std::u16string> Formats;
  // Selectable video inputs (composite, S-Video, tuner, ...), when the
  // camera has more than one, and the one in use (-1: none to choose).
  std::vector<std::u16string> Inputs;
  int CurrentInput = -1;
  // DV camcorders have no capture path here: always false.
  bool IsDV = false;

  [[nodiscard]] bool IsSynthetic() const { return InputFormat == "lavfi"; }
  [[nodiscard]] bool HasInputChoice() const { return Inputs.size() > 1; }
};

// Friendly names of the synthetic devices.
inline constexpr std::u16string_view kTestMicrophoneName = u"Veltra Test Microphone";
inline constexpr std::u16string_view kTestCameraName = u"Veltra Test Camera";

// True when VELTRA_TEST_DEVICES asks for the synthetic devices.
[[nodiscard]] bool TestDevicesEnabled();

// The devices of one kind, in a stable order: for sound, the server's default
// input first. Read anew on every call.
[[nodiscard]] std::vector<TCaptureDevice> ListCaptureDevices(TCaptureDeviceKind kind);

// Only the friendly names, in the same order (the board's device lists).
[[nodiscard]] std::vector<std::u16string> ListCaptureDeviceNames(TCaptureDeviceKind kind);

// Switches the camera to one of its inputs; the choice stays with the device.
// False when the device has no such input or refuses.
[[nodiscard]] bool RouteVideoInput(const TCaptureDevice& device, int input);

// ---- pieces of the lists, open for tests

// The name of a camera pixel format (a V4L2 FourCC) in the subtype names the
// format lists use: "YUY2", "MJPG", "RGB24", ...; "UnKnown " for others.
[[nodiscard]] std::u16string MediaSubtypeName(std::uint32_t fourcc);

// "<subtype> <width> X <height>".
[[nodiscard]] std::u16string FormatText(std::uint32_t fourcc, int width, int height);

// The capture devices of the ALSA cards from the texts of /proc/asound/pcm
// and /proc/asound/cards: one per PCM device with a capture stream, named
// "<card name>: <device name>" and opened as "plughw:<card>,<device>".
[[nodiscard]] std::vector<TCaptureDevice> ParseAlsaCaptureDevices(std::string_view pcmText,
                                                                  std::string_view cardsText);

}  // namespace veltra::platform
