// TMediaRecorder: records a lesson's sound or camera picture into a Windows
// Media file with the FFmpeg libraries, on threads of its own.
//
//   AudioWma        one sound input into an ASF file with WMA v2 ("$Audio.wma")
//   CameraWmv       a camera and a sound input into an ASF file with WMV video
//                   and WMA v2 sound ("$Video.wmv"), at the picture size and
//                   frame period of the profile, with a live preview
//   MicrophoneWave  a sound input into a 16-bit PCM WAV file (microphone test)
//   CameraPreview   only the live picture; nothing is written
//
// Start opens every stage (devices, encoders, file); a device that ends or
// breaks at once makes Start fail, one that never delivers within seconds
// stops the recording by itself.
//
// The file reaches the disk as it is written (at most about a second
// behind, and forced to the disk every two seconds), so that a recording cut
// off by a crash or a power cut can be repaired (RepairRecording). A device
// lost after its first data (the sound server gone, the source removed, the
// camera unplugged, nothing delivered for five seconds) does not stop the
// recording: the window is told at once, the clock goes on, the sound is
// silence and the picture the last one taken until the device, tried again
// about every second, is back on the same timeline. A write that fails (a
// full disk, a removed file) stops the recording by itself (state Failed);
// the file written so far stays as it is, repairable. A file with nothing in
// it is never left behind. The recording starts when Start is called:
// the file begins with what was taken at that moment, and sound a device
// hands over from before it is left out. Position is the recording's clock:
// the place in the file of what is taken now, in 100-nanosecond units. It
// runs on the steady clock from the start whatever the size of the blocks a
// device delivers, keeps to the sound in the file, never goes back, stands
// still during a pause (which is left out of the file), and the file ends
// where it stood at Stop.
//
// Control calls (Start, Pause, Resume, Stop) come from one thread, the window
// thread; Position, State and Levels may be read from any thread. Sound levels
// are copied out of the capture thread, or posted as numbers to a window.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/CaptureDevices.h"
#include "platform/MediaProfile.h"
#include "platform/Messages.h"

namespace veltra::platform {

class TPreviewFrames;

enum class TRecordKind { AudioWma, CameraWmv, MicrophoneWave, CameraPreview };

enum class TRecorderState {
  Idle,       // nothing runs (never started, or stopped)
  Recording,  // capturing and writing
  Paused,     // devices still open; nothing is written and the clock stands
  Failed,     // stopped by itself (a write failed, a device never delivered);
              // Stop finishes what it can
};

// What NotifyMessage tells the window, in wParam:
//   Stopped      lParam 0: the recording stopped by itself (a write failed,
//                a device broke before its first data, anything it cannot
//                go on from); State is Failed and LastError says why. Posted
//                once.
//   DeviceLost   lParam a TRecordedDevice: that device failed; the recording
//                goes on with silence or the last picture in its place.
//   DeviceBack   lParam a TRecordedDevice: that device is open again; the
//                recording takes from it again, on the same timeline.
// A device may be lost and come back any number of times in a recording.
enum class TRecorderNotice : std::uint64_t { Stopped = 0, DeviceLost = 1, DeviceBack = 2 };
enum class TRecordedDevice : std::int64_t { None = 0, Sound = 1, Camera = 2 };

// Sound levels of the newest ~50 ms of input, as magnitudes of 16-bit samples
// (0 .. 32767). A mono input gives the same values on both sides.
struct TAudioLevels {
  int AvgL = 0;
  int AvgR = 0;
  int PeakL = 0;
  int PeakR = 0;
};

struct TRecordSettings {
  TRecordKind Kind = TRecordKind::AudioWma;
  // The sound input (AudioWma, CameraWmv, MicrophoneWave) and the camera
  // (CameraWmv, CameraPreview), as ListCaptureDevices gave them.
  std::optional<TCaptureDevice> AudioDevice;
  std::optional<TCaptureDevice> VideoDevice;
  // The camera input to use (-1: as the camera is set).
  int VideoInput = -1;
  // Formats: the video stream (required for CameraWmv; optional for the
  // preview's size) and the sound stream (DefaultAudioStream when missing;
  // MicrophoneWave takes only its rate and channels, else 44.1 kHz stereo).
  TMediaProfile Profile;
  // The file written; not used by CameraPreview. An existing file is replaced.
  std::filesystem::path FileName;
  // Receives the live camera picture (CameraWmv, CameraPreview); may be null.
  std::shared_ptr<TPreviewFrames> Preview;
  // Posted with a TRecorderNotice as wParam and the device concerned as
  // lParam (see TRecorderNotice).
  HWND NotifyWindow = 0;
  std::uint32_t NotifyMessage = 0;
  // Posted about every 50 ms with the sound levels:
  // wParam = AvgL | AvgR << 16, lParam = PeakL | PeakR << 16.
  HWND LevelWindow = 0;
  std::uint32_t LevelMessage = 0;
};

// The sound format used when a profile names none: WMA v2, 32 kbit/s,
// 32 kHz, stereo (the same as "Profile 32K Stereo.prx").
[[nodiscard]] TProfileAudioStream DefaultAudioStream();

// 100-nanosecond units per second.
inline constexpr std::int64_t kMediaUnitsPerSecond = 10'000'000;

class TMediaRecorder {
 public:
  TMediaRecorder();
  ~TMediaRecorder();  // stops and finishes the file
  TMediaRecorder(const TMediaRecorder&) = delete;
  TMediaRecorder& operator=(const TMediaRecorder&) = delete;

  // Stops what runs, then builds and starts the new recording. False, with
  // the reason in `error`, when any stage fails; then nothing runs and no
  // file is left behind.
  [[nodiscard]] bool Start(const TRecordSettings& settings, std::string& error);

  // False when not recording / not paused.
  bool Pause();
  bool Resume();

  // Stops capturing and finishes the file, which ends where the clock stands
  // now: sound taken before this moment that is still on its way is waited
  // for (about as long as the device's blocks take, at most 3 s), and what
  // does not come in time is silence. False, with the reason, when the
  // recording had failed or the file could not be finished. Nothing to stop
  // is no failure.
  bool Stop(std::string* error = nullptr);

  [[nodiscard]] TRecorderState State() const;
  // The recording's clock in 100-nanosecond units; after Stop, the final
  // length; 0 after a new Start. It runs on while a device is lost, and
  // stands where the recording broke when it failed.
  [[nodiscard]] std::int64_t Position() const;
  // The moment the recording's clock read 0, in microseconds of the steady
  // clock (std::chrono::steady_clock).
  [[nodiscard]] std::int64_t StartTime() const;
  [[nodiscard]] TAudioLevels Levels() const;
  // Whether the device is lost now (told by DeviceLost, until DeviceBack).
  // Read on the window thread.
  [[nodiscard]] bool DeviceLost(TRecordedDevice device) const;
  // Why the recording failed (empty when it did not).
  [[nodiscard]] std::string LastError() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace veltra::platform
