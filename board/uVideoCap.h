// uVideoCap: the board's media engine. One TVideoCap builds one recording
// or preview at a time on the capture layer of the platform: an audio
// recording into a Windows Media audio file, a camera recording into a
// Windows Media video file with a live preview, a camera preview for the
// recording set-up, and the opening of a recorded file to learn its length
// and picture size. It binds the capture devices by their index in the
// board's device lists and reports the recording's clock, which the board
// turns into the media position of every drawing event.
//
// Every operation runs on the window thread that owns the instance. The
// capture itself runs on the recorder's threads; the clock read here is the
// recorder's: the place in the written file of what is taken at the moment
// of reading, standing still while paused.
#pragma once

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/CaptureDevices.h"
#include "platform/Messages.h"

namespace veltra::platform {
class TMediaRecorder;
class TVideoPreview;
}  // namespace veltra::platform

namespace veltra {

enum class TVideoCapState {
  vcNone,
  vcCapturing,
  vcPreviewing,
  vcOpen,
  vcStop,
  vcPlaying,
  vcPlayPause,
  vcCapturePause,
  vcError
};
enum class TRecType { rtNone, rtAudioOnly, rtVideoOnly, rtBoss };
enum class TDVCapMode { cmOnlyVideo, cmInterleaved };

// The two device categories the board lists.
enum class TDeviceCategory { AudioInput, VideoInput };

// Adds the friendly names of the devices of the category to List (which is
// not cleared first) and returns the list's count afterwards.
int GetDeviceList(TDeviceCategory Category, std::vector<std::u16string>& List);

// Graph-event notification posted to the owner by the recorder: wParam a
// platform::TRecorderNotice, lParam the device (platform::TRecordedDevice).
// wParam 0 (lParam 0): the recording stopped by itself (a write failed); 1:
// the device was lost, the recording goes on; 2: the device is back.
constexpr std::uint32_t WM_GRAPHNOTIFY = 0x8065;

class TVideoCap {
 public:
  explicit TVideoCap(platform::HWND Owner);
  ~TVideoCap();
  TVideoCap(const TVideoCap&) = delete;
  TVideoCap& operator=(const TVideoCap&) = delete;

  // Where the devices come from: the platform's device lists unless a caller
  // (a test standing in a device that cannot open) supplies its own.
  using TDeviceSource = std::function<std::vector<platform::TCaptureDevice>(platform::TCaptureDeviceKind)>;
  void SetDeviceSource(TDeviceSource Source) { FDeviceSource = std::move(Source); }
  [[nodiscard]] const TDeviceSource& DeviceSource() const { return FDeviceSource; }

  // Writing binds the device of that index in its list. An index that names
  // no device is stored with no device bound.
  [[nodiscard]] int AudioDeviceIndex() const { return FAudioDeviceIndex; }
  void SetAudioDeviceIndex(int Value);
  [[nodiscard]] int VideoDeviceIndex() const { return FVideoDeviceIndex; }
  void SetVideoDeviceIndex(int Value);
  // The camera input in use (-1 when the camera offers no choice); writing
  // switches the camera to that input.
  [[nodiscard]] int RoutedIndex() const { return FRoutedIndex; }
  void SetRoutedIndex(int Value);

  // Settings of the next recording or preview.
  TRecType RecType = TRecType::rtNone;
  // Full path of the profile (".prx"): the camera recording's picture size,
  // frame period and bit rates; the audio recording's sound format when it
  // names one (else the default Windows Media audio stream).
  std::u16string Profile;
  [[nodiscard]] const std::u16string& FileName() const { return FFileName; }
  void SetFileName(const std::u16string& Value) {
    if (Value != FFileName) FFileName = Value;
  }
  TDVCapMode DVCapMode = TDVCapMode::cmOnlyVideo;
  int PreviewSize = 0;
  // The widget that hosts the live picture (none: no picture is shown).
  [[nodiscard]] QWidget* VideoWindowHandle() const { return FVideoWindowHandle; }
  void SetVideoWindowHandle(QWidget* Value);
  // Keep the picture's aspect ratio inside the host.
  bool LockRatio = false;

  // What the bound camera is. DV camcorders have no capture path here.
  [[nodiscard]] bool IsDV() const { return false; }
  [[nodiscard]] bool IsCrossBar() const { return FIsCrossBar; }
  // Names of the camera's selectable inputs.
  std::vector<std::u16string> FInputList;
  // Formats the camera offers ("YUY2 640 X 480").
  [[nodiscard]] const std::vector<std::u16string>& VideoSizes() const { return FVideoSizes; }

  // Builds the recording of RecType and starts it. False, with the reason in
  // Error, when any stage fails (device, profile, encoder, file); then
  // nothing runs and the state is unchanged.
  [[nodiscard]] bool StartCapture(std::string* Error = nullptr);
  void PauseCapture();
  void ResumeCapture();
  // Stops, finishes the file and releases the recording. False, with the
  // reason, when the file could not be finished or the recording had failed
  // on its own; nothing to stop is no failure.
  bool StopCapture(std::string* Error = nullptr);

  // The recording's position in 100-nanosecond units (0 when none runs):
  // the file time of the present moment, so that a drawing event is stamped
  // with the place of its moment in the recorded sound, whatever the size of
  // the blocks the sound input delivers. It runs from the moment the capture
  // started, never goes back during a recording and stands still while
  // paused.
  [[nodiscard]] std::int64_t GetPosition();
  // The running recorder (null when none runs); its clock may be read from
  // any thread.
  [[nodiscard]] const platform::TMediaRecorder* Recorder() const { return FRecorder.get(); }
  // The position as "h:mm:ss" (Flag false) or "h:m:s" (Flag true), wrapped
  // at 24 hours; empty when nothing runs.
  [[nodiscard]] std::u16string GetCurrTimeStr(bool Flag);

  // The camera's live picture into the host, nothing written.
  bool StartPreview(std::string* Error = nullptr);
  void StopPreview();

  // Opens a media file: its length (Duration) and picture size; the state
  // becomes vcOpen, or vcNone when the file cannot be read as media.
  void FileOpen(const std::u16string& FileName);
  std::int64_t Duration = 0;
  int PlayWidth = 0, PlayHeight = 0;

  TVideoCapState VideoCapState = TVideoCapState::vcNone;

  // The preview widget placed in the host (null when none).
  [[nodiscard]] platform::TVideoPreview* PreviewWidget() const;

 private:
  [[nodiscard]] std::vector<platform::TCaptureDevice> Devices(platform::TCaptureDeviceKind Kind) const;
  void UnInitInstance();
  void SetVideoWindow();
  [[nodiscard]] bool StartRecorder(int Kind, std::string* Error);

  platform::HWND FOwner = 0;
  TDeviceSource FDeviceSource;
  int FAudioDeviceIndex = -1;
  int FVideoDeviceIndex = -1;
  int FRoutedIndex = -1;
  std::optional<platform::TCaptureDevice> FAudioDevice;
  std::optional<platform::TCaptureDevice> FVideoDevice;
  bool FIsCrossBar = false;
  std::vector<std::u16string> FVideoSizes;
  std::u16string FFileName;
  QPointer<QWidget> FVideoWindowHandle;
  QPointer<QWidget> FPreview;  // a TVideoPreview, child of the host
  std::unique_ptr<platform::TMediaRecorder> FRecorder;
};

}  // namespace veltra
