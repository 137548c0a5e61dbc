/*
 * Binds a sound input and a camera by list index, then runs one recorder at a time with the bound
 * devices, the profile and the target file. Audio recording, camera recording and camera preview
 * all pass through StartRecorder, which first tears down what ran before; only their public
 * callers set VideoCapState. Pause, resume and stop act according to that state, while the clock
 * is read straight from the recorder. Devices, file name, profile and host widget must therefore
 * be set before a start, since the settings are gathered at that moment.
 */
#include "board/uVideoCap.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/MediaProbe.h"
#include "platform/MediaProfile.h"
#include "platform/MediaRecorder.h"
#include "platform/VideoPreview.h"
#include "shared/uOutsideName.h"

namespace veltra {

namespace {

using platform::TCaptureDevice;
using platform::TCaptureDeviceKind;

std::filesystem::path PathOf(const std::u16string& text) {
  return PathOfText(text);
}

std::u16string U16(const QString& text) {
  return text.toStdU16String();
}

// Lets each caller pass a null Error when it does not want the reason.
void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

}  // namespace

int GetDeviceList(TDeviceCategory Category, std::vector<std::u16string>& List) {
  const auto kind =
      Category == TDeviceCategory::AudioInput ? TCaptureDeviceKind::Audio : TCaptureDeviceKind::Video;
  // Appending keeps what the caller already had: with 2 names in List and 3 devices found, the
  // result is 5.
  for (std::u16string& name : platform::ListCaptureDeviceNames(kind)) List.push_back(std::move(name));
  return static_cast<int>(List.size());
}

TVideoCap::TVideoCap(platform::HWND Owner) : FOwner(Owner) {}

TVideoCap::~TVideoCap() {
  UnInitInstance();
}

// Each call asks for the list anew, so an index counts only against the list as it stands when the
// index is set.
std::vector<TCaptureDevice> TVideoCap::Devices(TCaptureDeviceKind Kind) const {
  return FDeviceSource ? FDeviceSource(Kind) : platform::ListCaptureDevices(Kind);
}

platform::TVideoPreview* TVideoCap::PreviewWidget() const {
  return static_cast<platform::TVideoPreview*>(FPreview.data());
}

// Runs before each start, on stop, on opening a file and on destruction. The recorder goes before
// the preview widget because it was given that widget's frames. FPreview is a QPointer, so a
// widget already destroyed with its host reads as null and is not deleted twice.
void TVideoCap::UnInitInstance() {
  // Stopping finishes the file; a recording is never left half-written.
  if (FRecorder) FRecorder->Stop();
  FRecorder.reset();
  delete FPreview.data();
  FPreview = nullptr;
}

// The binding is a copy of the list entry; it stays as it was until an index is set again.
void TVideoCap::SetAudioDeviceIndex(int Value) {
  FAudioDevice.reset();
  const std::vector<TCaptureDevice> devices = Devices(TCaptureDeviceKind::Audio);
  if (Value >= 0 && static_cast<std::size_t>(Value) < devices.size())
    FAudioDevice = devices[static_cast<std::size_t>(Value)];
  FAudioDeviceIndex = Value;
}

void TVideoCap::SetVideoDeviceIndex(int Value) {
  FVideoDevice.reset();
  const std::vector<TCaptureDevice> devices = Devices(TCaptureDeviceKind::Video);
  if (Value >= 0 && static_cast<std::size_t>(Value) < devices.size())
    FVideoDevice = devices[static_cast<std::size_t>(Value)];
  FVideoDeviceIndex = Value;
  // What the settings read after binding: with no device bound, no inputs
  // and no formats.
  FInputList = FVideoDevice ? FVideoDevice->Inputs : std::vector<std::u16string>{};
  FVideoSizes = FVideoDevice ? FVideoDevice->Formats : std::vector<std::u16string>{};
  // Must be settled before the routed index, which is taken from the device only when there is a
  // choice of inputs and is -1 otherwise.
  FIsCrossBar = FVideoDevice && FVideoDevice->HasInputChoice();
  FRoutedIndex = FIsCrossBar ? FVideoDevice->CurrentInput : -1;
}

void TVideoCap::SetRoutedIndex(int Value) {
  if (!FVideoDevice || !FIsCrossBar) return;
  // A refused switch leaves the old index standing.
  if (!platform::RouteVideoInput(*FVideoDevice, Value)) return;
  FRoutedIndex = Value;
  // Keeps the bound copy in step, as this copy is what StartRecorder hands to the recorder.
  FVideoDevice->CurrentInput = Value;
}

void TVideoCap::SetVideoWindowHandle(QWidget* Value) {
  if (Value != FVideoWindowHandle.data()) FVideoWindowHandle = Value;
}

void TVideoCap::SetVideoWindow() {
  QWidget* host = FVideoWindowHandle.data();
  if (!host) return;
  auto* preview = PreviewWidget();
  if (!preview || preview->parentWidget() != host) {
    delete FPreview.data();
    preview = new platform::TVideoPreview(host);
    FPreview = preview;
  }
  preview->SetLockRatio(LockRatio);
  // The picture takes the host's size as it is at the start.
  preview->setGeometry(0, 0, host->width(), host->height());
  preview->show();
}

// Kind is a platform::TRecordKind carried as int. Checks run from devices to profile, and the
// preview widget and recorder are made only once these pass.
bool TVideoCap::StartRecorder(int Kind, std::string* Error) {
  // Comes before the checks, so a running recording is finished even when the new start then
  // fails.
  UnInitInstance();
  platform::TRecordSettings settings;
  settings.Kind = static_cast<platform::TRecordKind>(Kind);
  settings.FileName = PathOf(FFileName);
  settings.NotifyWindow = FOwner;
  settings.NotifyMessage = WM_GRAPHNOTIFY;
  const bool recording = settings.Kind != platform::TRecordKind::CameraPreview;
  const bool withAudio = recording;
  const bool withVideo = settings.Kind != platform::TRecordKind::AudioWma;

  if (withAudio) {
    if (!FAudioDevice) {
      SetError(Error, "no sound input bound");
      return false;
    }
    settings.AudioDevice = FAudioDevice;
  }
  if (withVideo) {
    if (!FVideoDevice) {
      SetError(Error, "no camera bound");
      return false;
    }
    settings.VideoDevice = FVideoDevice;
    settings.VideoInput = FIsCrossBar ? FRoutedIndex : -1;
  }

  if (settings.Kind == platform::TRecordKind::AudioWma) {
    // The profile's sound format when it names one, else the default stream.
    if (!Profile.empty()) {
      // An unreadable profile, or one without sound, is no failure here: the settings keep their
      // default audio.
      const platform::TProfileReadResult read = platform::ReadMediaProfile(PathOf(Profile));
      if (read.Ok() && read.Profile.Audio) settings.Profile.Audio = read.Profile.Audio;
    }
  } else if (!Profile.empty() || settings.Kind == platform::TRecordKind::CameraWmv) {
    // A camera recording gets here even with an empty Profile, and fails unless a profile with a
    // video stream can be read. A preview gets here only with a profile named, and carries on
    // without it when reading fails.
    const platform::TProfileReadResult read = platform::ReadMediaProfile(PathOf(Profile));
    if (settings.Kind == platform::TRecordKind::CameraWmv && (!read.Ok() || !read.Profile.Video)) {
      SetError(Error,
               "the profile cannot be read: " + (read.Ok() ? std::string("no video stream") : read.Error));
      return false;
    }
    if (read.Ok()) settings.Profile = read.Profile;
  }

  if (withVideo) {
    SetVideoWindow();
    // Without a host there is no widget, and the start goes on with no live picture.
    if (auto* preview = PreviewWidget()) settings.Preview = preview->Frames();
  }

  auto recorder = std::make_unique<platform::TMediaRecorder>();
  std::string reason;
  // The recorder stays local until it has started, so FRecorder never holds one whose start
  // failed.
  if (!recorder->Start(settings, reason)) {
    delete FPreview.data();
    FPreview = nullptr;
    SetError(Error, reason.empty() ? std::string("the capture did not start") : reason);
    return false;
  }
  FRecorder = std::move(recorder);
  return true;
}

bool TVideoCap::StartCapture(std::string* Error) {
  platform::TRecordKind kind;
  switch (RecType) {
    case TRecType::rtAudioOnly:
      kind = platform::TRecordKind::AudioWma;
      break;
    case TRecType::rtBoss:
      kind = platform::TRecordKind::CameraWmv;
      break;
    // Both rtNone and rtVideoOnly end here, before anything running is touched.
    default:
      SetError(Error, "nothing to record");
      return false;
  }
  if (!StartRecorder(static_cast<int>(kind), Error)) return false;
  VideoCapState = TVideoCapState::vcCapturing;
  return true;
}

void TVideoCap::PauseCapture() {
  if (VideoCapState != TVideoCapState::vcCapturing || !FRecorder) return;
  // The state follows only when the recorder did pause, so it never claims a pause that was
  // refused.
  if (FRecorder->Pause()) VideoCapState = TVideoCapState::vcCapturePause;
}

void TVideoCap::ResumeCapture() {
  if (VideoCapState != TVideoCapState::vcCapturePause || !FRecorder) return;
  if (!FRecorder->Resume()) return;
  VideoCapState = TVideoCapState::vcCapturing;
}

bool TVideoCap::StopCapture(std::string* Error) {
  if (VideoCapState != TVideoCapState::vcCapturing && VideoCapState != TVideoCapState::vcPreviewing &&
      VideoCapState != TVideoCapState::vcCapturePause)
    return true;
  bool ok = true;
  // Stopped here to catch the result and reason; UnInitInstance below stops without asking for
  // either.
  if (FRecorder) ok = FRecorder->Stop(Error);
  VideoCapState = TVideoCapState::vcStop;
  UnInitInstance();
  return ok;
}

std::int64_t TVideoCap::GetPosition() {
  return FRecorder ? FRecorder->Position() : 0;
}

std::u16string TVideoCap::GetCurrTimeStr(bool Flag) {
  if (!FRecorder) return {};
  // The time of day of the position: a day or more wraps.
  const std::int64_t ms = (GetPosition() / 10000) % 86'400'000;
  const int h = static_cast<int>(ms / 3'600'000);
  const int m = static_cast<int>(ms / 60'000 % 60);
  const int s = static_cast<int>(ms / 1000 % 60);
  if (Flag) return U16(QStringLiteral("%1:%2:%3").arg(h).arg(m).arg(s));
  return U16(QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QChar('0')).arg(s, 2, 10, QChar('0')));
}

bool TVideoCap::StartPreview(std::string* Error) {
  if (!StartRecorder(static_cast<int>(platform::TRecordKind::CameraPreview), Error)) return false;
  VideoCapState = TVideoCapState::vcPreviewing;
  return true;
}

// The recorder object and the preview widget stay until the next teardown; only the capture is
// ended.
void TVideoCap::StopPreview() {
  if (FRecorder) FRecorder->Stop();
  VideoCapState = TVideoCapState::vcStop;
}

// Ends any recording or preview first, even when the file then proves unreadable.
void TVideoCap::FileOpen(const std::u16string& FileName) {
  UnInitInstance();
  const std::optional<platform::TMediaInfo> info = platform::ProbeMediaInfo(PathOf(FileName));
  if (!info || (!info->HasAudio && !info->HasVideo)) {
    VideoCapState = TVideoCapState::vcNone;
    return;
  }
  VideoCapState = TVideoCapState::vcOpen;
  // A file with sound only leaves PlayWidth and PlayHeight at their former values.
  if (info->HasVideo) {
    PlayWidth = info->Width;
    PlayHeight = info->Height;
  }
  // Seconds become 100-nanosecond units, as in GetPosition: 2.5 s gives 25,000,000. When the probe
  // reports no length, the former Duration stays.
  if (info->Duration) Duration = std::llround(*info->Duration * 1e7);
}

}  // namespace veltra
