// TfrmSelRecType: the modal choice of the kind of the next recording (audio,
// camera video or screen) when the settings leave it open. The board
// preselects a kind, shows the dialog and reads Sel after OK.
//
// Before the recording the teacher can test the devices chosen in the
// settings: the camera's live picture in pnlPreview and a level meter of
// the microphone, whose sound is written to "mictest.wav" in the temporary
// folder. A test ends with its button, with a change of the choice and,
// whatever else happens, when the dialog closes or goes: no test outlives
// the dialog.
#pragma once

#include <QDialog>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/MediaRecorder.h"

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTimer;

namespace veltra {

class TVideoCap;

// The meter's position for a peak magnitude of 16-bit sound (0 .. 32767):
// the peak in dBFS mapped so that -60 dB and below is 0 and full scale 100.
[[nodiscard]] int MeterPosition(int Peak);

// The levels of the start of a buffer of 16-bit little-endian PCM sound,
// two channels interleaved, left first, of Length bytes: the first
// min(Length div 2, 250) samples are looked at, the averages are the mean
// magnitude of each channel's samples among them and the peaks their
// largest magnitude. A negative length or fewer than two samples give 0.
[[nodiscard]] platform::TAudioLevels SoundBufferLevels(const std::uint8_t* Buffer, std::int64_t Length);

class TfrmSelRecType : public QDialog {
 public:
  // The program folder holds the video profiles the camera test reads.
  explicit TfrmSelRecType(QWidget* owner = nullptr, std::filesystem::path programFolder = {});
  ~TfrmSelRecType() override;

  // Heights of the dialog: only the choices, a test without and with the
  // camera's picture.
  static constexpr int kChoosingHeight = 182;
  static constexpr int kTestHeight = 296;
  static constexpr int kCameraTestHeight = 596;
  static constexpr int kAudioTestTop = 160;
  static constexpr int kAudioTestTopUnderCamera = 487;

  // Checking a choice (by a click or from code) makes it the chosen kind;
  // a running test starts again for it.
  void rbAudioClick(QRadioButton* Sender);
  void btnTestClick();
  // Stops every running test at once and finishes the test file.
  void StopTest();
  void ShowTest();
  void StartTest();
  [[nodiscard]] bool StartVideoTest();
  void StartAudioTest();
  void tmrAudioTimer();
  // The levels of a buffer of camcorder sound into the four level fields.
  void WMAudioBuffer(const std::uint8_t* Buffer, std::int64_t Length);

  // The test file of the microphone: TempPath + "mictest.wav".
  [[nodiscard]] static std::filesystem::path MicTestFile();
  // The microphone test's recorder while it runs (null otherwise).
  [[nodiscard]] const platform::TMediaRecorder* MicTest() const { return FMicTest.get(); }

  QGroupBox* gbSelRecType;
  QRadioButton* rbAudio;
  QRadioButton* rbVideo;
  QRadioButton* rbScreen;
  QPushButton* btnOk;
  QPushButton* btnCancel;
  QPushButton* btnTest;
  QGroupBox* grpVideoTest;
  QWidget* Panel1;
  QLabel* lbl1;
  QWidget* pnlPreview;
  QGroupBox* grpAudioTest;
  QWidget* Panel2;
  QLabel* lblMicDevice;
  QLabel* lblInputTest;
  QProgressBar* pbVolume;
  QTimer* tmrAudio;
  // The dialog's own capture object while the camera test runs.
  std::unique_ptr<TVideoCap> VideoCap;
  // The microphone test file is being written.
  bool bTesting = false;
  int volumeAvgR = 0, volumeAvgL = 0, volumePeakR = 0, volumePeakL = 0;
  bool Busy = false;
  // 1 audio, 2 camera video, 3 screen: the choice checked last.
  int Sel = 0;

 protected:
  void done(int r) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void FormCreate();
  void SetHeight(int Height);
  void PlaceGroups();
  [[nodiscard]] bool Testing() const;
  [[nodiscard]] std::optional<platform::TCaptureDevice> ChosenMicrophone() const;
  void StopMicTest();
  void Say(int Key);

  std::filesystem::path FProgramFolder;
  // OK, Cancel or the close box ended the dialog: no test starts again.
  bool FEnded = false;
  QWidget* FTop;
  QString FCameraText;
  std::unique_ptr<platform::TMediaRecorder> FMicTest;
};

}  // namespace veltra
