/*
 * Lets the user choose the kind of recording and try the camera and microphone beforehand.
 * FormCreate switches off the choices whose devices are missing. The test button opens and closes
 * the test: ShowTest arranges the groups, StartTest opens the devices, and a timer carries the
 * microphone's level to the meter. StopTest lets everything go and runs when the choice changes,
 * when the test is closed and when the dialog ends, so a new test starts with the devices free.
 */
#include "board/uSelRecType.h"

#include "board/uVideoCap.h"
#include "platform/CaptureDevices.h"
#include "platform/Dialogs.h"
#include "platform/TitleFit.h"
#include "shared/uLang.h"
#include "shared/uTrace.h"
#include "shared/uTypes.h"

#include <QApplication>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace veltra {

namespace {

namespace fs = std::filesystem;

QString Text(std::u16string_view section, int key) {
  return QString::fromStdU16String(Lang(section, key));
}
QString Text(int key) {
  return Text(u"SelRecType", key);
}

constexpr int kPreviewWidth = 320, kPreviewHeight = 240;
constexpr int kMargin = 8;
constexpr int kTopHeight = 152;
constexpr int kCameraGroupHeight = 320;
constexpr int kSoundGroupHeight = 100;
// A forgotten test must not fill the disk: the test file ends after ten
// minutes, as the recording time of the test says.
constexpr std::int64_t kMicTestSeconds = 600;

// The hourglass while devices open or close, put back however that ends.
struct TWaitCursor {
  TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};

}  // namespace

// Maps a 16-bit peak to a scale of 60 dB: 32767 is 0 dB and gives 100, 3277 is about -20 dB and
// gives 67, and -60 dB or less gives 0. Zero is answered first because it has no logarithm.
int MeterPosition(int Peak) {
  if (Peak <= 0) return 0;
  const double dB = 20.0 * std::log10(static_cast<double>(Peak) / 32767.0);
  return std::clamp(static_cast<int>(std::lround((dB + 60.0) * 100.0 / 60.0)), 0, 100);
}

// Reads 16-bit samples that alternate between left and right, at most the first 250: a buffer of
// 1000 bytes holds 500, of which 125 for each side are measured. An odd last byte is dropped.
platform::TAudioLevels SoundBufferLevels(const std::uint8_t* Buffer, std::int64_t Length) {
  platform::TAudioLevels levels;
  if (!Buffer || Length < 0) return levels;
  const int n = static_cast<int>(std::min<std::int64_t>(Length / 2, 250));
  // With fewer than two samples one side would have a count of 0, and its mean below would divide
  // by it.
  if (n < 2) return levels;
  std::int64_t sum[2] = {0, 0};
  int count[2] = {0, 0};
  int peak[2] = {0, 0};
  for (int i = 0; i < n; ++i) {
    // The sample is put together from two bytes, low byte first, so the buffer needs no alignment:
    // 0x34, 0x12 gives 0x1234 = 4660.
    const auto sample = static_cast<std::int16_t>(static_cast<std::uint16_t>(Buffer[2 * i]) |
                                                  static_cast<std::uint16_t>(Buffer[2 * i + 1]) << 8);
    // Widened to int first, since the magnitude of -32768 does not fit in 16 bits.
    const int magnitude = std::abs(static_cast<int>(sample));
    const int side = i % 2;
    sum[side] += magnitude;
    ++count[side];
    peak[side] = std::max(peak[side], magnitude);
  }
  // Each side's own mean, so that the average of a channel does not depend
  // on how many channels share the buffer.
  levels.AvgL = static_cast<int>(sum[0] / count[0]);
  levels.AvgR = static_cast<int>(sum[1] / count[1]);
  levels.PeakL = peak[0];
  levels.PeakR = peak[1];
  return levels;
}

TfrmSelRecType::TfrmSelRecType(QWidget* owner, fs::path programFolder)
    : QDialog(owner), FProgramFolder(std::move(programFolder)) {
  setObjectName(QStringLiteral("frmSelRecType"));
  // The window gets a title but no close button, so the dialog is left through its own buttons or
  // the keyboard.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setWindowTitle(Text(1700));

  // The choices and the buttons: all the dialog shows while nothing is tested.
  FTop = new QWidget(this);
  gbSelRecType = new QGroupBox(Text(1700), FTop);
  rbAudio = new QRadioButton(Text(1701), gbSelRecType);
  rbVideo = new QRadioButton(Text(1702), gbSelRecType);
  rbScreen = new QRadioButton(Text(1703), gbSelRecType);
  auto* choices = new QVBoxLayout(gbSelRecType);
  int tag = 1;
  for (QRadioButton* rb : {rbAudio, rbVideo, rbScreen}) {
    // The tags are 1 for sound, 2 for camera and 3 for screen; rbAudioClick copies the tag into
    // Sel.
    rb->setProperty("Tag", tag++);
    choices->addWidget(rb);
    // A change of choice toggles two buttons, one off and one on; the check lets just the newly
    // chosen one through.
    connect(rb, &QRadioButton::toggled, this, [this, rb](bool checked) {
      if (checked) rbAudioClick(rb);
    });
  }
  btnOk = new QPushButton(Text(u"Common", 1), FTop);
  btnCancel = new QPushButton(Text(u"Common", 2), FTop);
  // Wide enough for both of its captions.
  btnTest = new QPushButton(Text(1705), FTop);
  btnTest->setMinimumWidth(btnTest->sizeHint().width());
  btnTest->setText(Text(1704));
  btnTest->setObjectName(QStringLiteral("btnTest"));
  btnTest->setProperty("Tag", 0);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnTest, &QPushButton::clicked, this, [this] { btnTestClick(); });
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  buttons->addStretch();
  buttons->addWidget(btnTest);
  auto* top = new QHBoxLayout(FTop);
  top->addWidget(gbSelRecType, 1);
  top->addLayout(buttons);

  grpVideoTest = new QGroupBox(Text(1706), this);
  Panel1 = new QWidget(grpVideoTest);
  lbl1 = new QLabel(Text(1707) + QStringLiteral(": "), Panel1);
  pnlPreview = new QWidget(Panel1);
  pnlPreview->setObjectName(QStringLiteral("pnlPreview"));
  pnlPreview->setFixedSize(kPreviewWidth, kPreviewHeight);
  QPalette black = pnlPreview->palette();
  black.setColor(QPalette::Window, Qt::black);
  pnlPreview->setPalette(black);
  pnlPreview->setAutoFillBackground(true);
  auto* camera = new QVBoxLayout(Panel1);
  camera->setContentsMargins(0, 0, 0, 0);
  camera->addWidget(lbl1);
  camera->addWidget(pnlPreview, 0, Qt::AlignHCenter);
  camera->addStretch();
  (new QVBoxLayout(grpVideoTest))->addWidget(Panel1);

  grpAudioTest = new QGroupBox(Text(1709), this);
  Panel2 = new QWidget(grpAudioTest);
  lblMicDevice = new QLabel(Text(1710) + QStringLiteral(": "), Panel2);
  lblInputTest = new QLabel(QStringLiteral("Level"), Panel2);
  pbVolume = new QProgressBar(Panel2);
  pbVolume->setObjectName(QStringLiteral("pbVolume"));
  pbVolume->setRange(0, 100);
  pbVolume->setValue(0);
  pbVolume->setTextVisible(false);
  auto* sound = new QGridLayout(Panel2);
  sound->setContentsMargins(0, 0, 0, 0);
  sound->addWidget(lblMicDevice, 0, 0, 1, 2);
  sound->addWidget(lblInputTest, 1, 0);
  sound->addWidget(pbVolume, 1, 1);
  sound->setColumnStretch(1, 1);
  (new QVBoxLayout(grpAudioTest))->addWidget(Panel2);

  tmrAudio = new QTimer(this);
  tmrAudio->setInterval(100);
  connect(tmrAudio, &QTimer::timeout, this, [this] { tmrAudioTimer(); });

  // Comes last because it reads and changes the widgets made above.
  FormCreate();
}

TfrmSelRecType::~TfrmSelRecType() {
  // However the dialog goes, its devices are let go and the file finished.
  StopTest();
}

void TfrmSelRecType::FormCreate() {
  if (AppInfo.AudioDevice == -1) {
    for (QRadioButton* rb : {rbAudio, rbVideo, rbScreen}) rb->setEnabled(false);
  } else if (AppInfo.AudioDevice >= 0 &&
             static_cast<std::size_t>(AppInfo.AudioDevice) < AudioDeviceList.size()) {
    lblMicDevice->setText(
        lblMicDevice->text() +
        QString::fromStdU16String(AudioDeviceList[static_cast<std::size_t>(AppInfo.AudioDevice)]));
  } else {
    // An index outside the list is treated as no microphone, and the setting itself goes back to
    // -1, so the later checks against 0 agree with the disabled choices.
    lblMicDevice->clear();
    AppInfo.AudioDevice = -1;
    for (QRadioButton* rb : {rbAudio, rbVideo, rbScreen}) rb->setEnabled(false);
  }
  if (AppInfo.VideoDevice == -1) {
    rbVideo->setEnabled(false);
  } else if (rbAudio->isEnabled()) {
    if (AppInfo.VideoDevice >= 0 && static_cast<std::size_t>(AppInfo.VideoDevice) < VideoDeviceList.size()) {
      lbl1->setText(lbl1->text() + QString::fromStdU16String(
                                       VideoDeviceList[static_cast<std::size_t>(AppInfo.VideoDevice)]));
    } else {
      // The camera's index is treated in the same way, but it costs the camera choice alone; sound
      // and screen stay available.
      AppInfo.VideoDevice = -1;
      rbVideo->setEnabled(false);
    }
  }
  // Without a microphone no recording can be made, the camera's included.
  if (AppInfo.VideoDevice >= 0 && rbVideo->isEnabled())
    rbVideo->setEnabled(CheckVideoProfile([](int) { return false; },
                                          [this](std::u16string_view text) {
                                            platform::MessageBox(this, text, u"",
                                                                 platform::MB_ICONERROR | platform::MB_OK);
                                          }));
  // Kept without a picture size, so that each camera test appends its size to the plain text and
  // not to that of the test before.
  FCameraText = lbl1->text();
  // Without a microphone there is nothing to measure.
  btnTest->setEnabled(AppInfo.AudioDevice >= 0);

  grpVideoTest->hide();
  grpAudioTest->hide();
  // The dialog itself has no layout; its parts are placed by hand, so the width has to be worked
  // out from the widest part.
  const int contents = std::max({FTop->sizeHint().width(), grpVideoTest->sizeHint().width() + 2 * kMargin,
                                 grpAudioTest->sizeHint().width() + 2 * kMargin});
  setMinimumWidth(contents);
  platform::KeepTitleWhole(*this);
  // The minimum width is read back after KeepTitleWhole, so a change made there counts.
  resize(minimumWidth(), kChoosingHeight);
  SetHeight(kChoosingHeight);
}

void TfrmSelRecType::SetHeight(int Height) {
  setFixedHeight(Height);
  // Called directly, because setting the height the dialog already has brings no resize event,
  // while a group may have been moved.
  PlaceGroups();
}

void TfrmSelRecType::PlaceGroups() {
  FTop->setGeometry(0, 0, width(), kTopHeight);
  grpVideoTest->setGeometry(kMargin, kAudioTestTop, width() - 2 * kMargin, kCameraGroupHeight);
  // The sound group keeps its y, since ShowTest puts it at a different height with and without the
  // camera group.
  grpAudioTest->setGeometry(kMargin, grpAudioTest->y(), width() - 2 * kMargin, kSoundGroupHeight);
}

void TfrmSelRecType::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  PlaceGroups();
}

bool TfrmSelRecType::Testing() const {
  // The button's tag says whether the test area is open. It stays 1 when a device fails or the
  // sound test runs out, whereas bTesting follows the microphone recorder alone.
  return btnTest->property("Tag").toInt() != 0;
}

void TfrmSelRecType::rbAudioClick(QRadioButton* Sender) {
  Sel = Sender->property("Tag").toInt();
  // The devices of the former choice are let go before the new test opens its own. StopTest leaves
  // the button's tag alone, so an open test goes on with the new choice.
  StopTest();
  if (Testing() && !FEnded) ShowTest();
}

void TfrmSelRecType::btnTestClick() {
  // A click that arrives once the dialog is ending starts nothing.
  if (FEnded || !isVisible()) return;
  if (Testing()) {
    StopTest();
    grpVideoTest->hide();
    grpAudioTest->hide();
    SetHeight(kChoosingHeight);
    btnTest->setProperty("Tag", 0);
    btnTest->setText(Text(1704));
    return;
  }
  btnTest->setProperty("Tag", 1);
  btnTest->setText(Text(1705));
  ShowTest();
}

void TfrmSelRecType::ShowTest() {
  if (rbVideo->isChecked()) {
    grpVideoTest->show();
    // The group is moved before SetHeight, as PlaceGroups takes over the y it finds.
    grpAudioTest->move(kMargin, kAudioTestTopUnderCamera);
    SetHeight(kCameraTestHeight);
    if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
      const QRect area = screen->availableGeometry();
      // The dialog grows for the camera, so it is centred again vertically: a frame 600 high in an
      // area 1000 high starts 200 below the area's top.
      move(x(), area.top() + (area.height() - frameGeometry().height()) / 2);
    }
  } else {
    grpVideoTest->hide();
    grpAudioTest->move(kMargin, kAudioTestTop);
    SetHeight(kTestHeight);
  }
  grpAudioTest->show();
  StartTest();
}

void TfrmSelRecType::StartTest() {
  const TWaitCursor wait;
  if (rbAudio->isChecked()) {
    StartAudioTest();
    return;
  }
  // The screen choice tests the camera too, when one is chosen: its
  // picture is not shown, but a camera that fails is found now.
  if (rbScreen->isChecked() && AppInfo.VideoDevice < 0) {
    StartAudioTest();
    return;
  }
  // The microphone waits for the camera to succeed, so a failed camera brings one message and not
  // two.
  if (StartVideoTest()) StartAudioTest();
}

bool TfrmSelRecType::StartVideoTest() {
  VideoCap = std::make_unique<TVideoCap>(0);
  VideoCap->SetVideoWindowHandle(pnlPreview);
  VideoCap->SetVideoDeviceIndex(AppInfo.VideoDevice);
  int W = 0, H = 0;
  // The size is added to the label just when a profile is set and can be read; otherwise the label
  // stays as it is.
  if (!AppInfo.VideoProfile.empty() &&
      GetProfileVideoSize(FProgramFolder / "Video Profiles" / fs::path(AppInfo.VideoProfile), W, H))
    lbl1->setText(FCameraText + QStringLiteral(" (%1 x %2)").arg(W).arg(H));
  // DV camcorders have no capture path here, so the meter always listens
  // to the microphone.
  std::string error;
  if (!VideoCap->StartPreview(&error)) {
    WriteTrace(u"The camera test did not start: " + QString::fromStdString(error).toStdU16String());
    // Dropped before the message appears, so that StopTest finds no preview to stop.
    VideoCap.reset();
    Say(137);
  }
  return true;
}

// The saved index picks a name from AudioDeviceList, and that name is looked up among the devices
// present now. A microphone unplugged since then gives no result, and of two with the same name
// the first is taken.
std::optional<platform::TCaptureDevice> TfrmSelRecType::ChosenMicrophone() const {
  if (AppInfo.AudioDevice < 0) return std::nullopt;
  const auto index = static_cast<std::size_t>(AppInfo.AudioDevice);
  std::vector<platform::TCaptureDevice> devices =
      platform::ListCaptureDevices(platform::TCaptureDeviceKind::Audio);
  if (index >= AudioDeviceList.size()) return std::nullopt;
  // The device the settings name, also when the list moved since it was read.
  for (platform::TCaptureDevice& d : devices)
    if (d.FriendlyName == AudioDeviceList[index]) return std::move(d);
  return std::nullopt;
}

void TfrmSelRecType::StartAudioTest() {
  // The timer may run without a recorder: its handler returns at once while FMicTest is empty, as
  // after a failed start.
  tmrAudio->start();
  StopMicTest();
  const std::optional<platform::TCaptureDevice> device = ChosenMicrophone();
  if (!device) {
    Say(141);
    return;
  }
  platform::TRecordSettings settings;
  settings.Kind = platform::TRecordKind::MicrophoneWave;
  settings.AudioDevice = device;
  settings.FileName = MicTestFile();
  // Held locally until Start succeeds, so FMicTest is set for a started recorder and not for a
  // failed one.
  auto recorder = std::make_unique<platform::TMediaRecorder>();
  std::string error;
  if (!recorder->Start(settings, error)) {
    WriteTrace(u"The microphone test did not start: " + QString::fromStdString(error).toStdU16String());
    Say(141);
    return;
  }
  FMicTest = std::move(recorder);
  bTesting = true;
}

void TfrmSelRecType::StopMicTest() {
  if (!FMicTest) return;
  // Synchronous: the file is finished and the device let go before this
  // returns, and no event is handled meanwhile, so no click can start a
  // test behind the stop's back.
  std::string error;
  // A failed stop is just traced; the recorder is released all the same, so the next test can
  // start.
  if (!FMicTest->Stop(&error))
    WriteTrace(u"The microphone test did not end cleanly: " + QString::fromStdString(error).toStdU16String());
  FMicTest.reset();
  bTesting = false;
}

// May be called at any time and more than once: each part checks for itself whether there is
// something to stop.
void TfrmSelRecType::StopTest() {
  const TWaitCursor wait;
  tmrAudio->stop();
  StopMicTest();
  if (VideoCap) {
    VideoCap->StopPreview();
    VideoCap.reset();
  }
  pbVolume->setValue(0);
}

void TfrmSelRecType::tmrAudioTimer() {
  if (!FMicTest) return;
  // The position is counted in media units, so the limit of 600 seconds is multiplied up to them.
  // A recorder that failed is ended in the same way, without a message.
  if (FMicTest->Position() >= kMicTestSeconds * platform::kMediaUnitsPerSecond ||
      FMicTest->State() == platform::TRecorderState::Failed) {
    StopMicTest();
    pbVolume->setValue(0);
    return;
  }
  const platform::TAudioLevels levels = FMicTest->Levels();
  // The louder side drives the meter, so a microphone heard on one channel alone still shows its
  // full level.
  pbVolume->setValue(MeterPosition(std::max(levels.PeakL, levels.PeakR)));
}

void TfrmSelRecType::WMAudioBuffer(const std::uint8_t* Buffer, std::int64_t Length) {
  // The values are cleared first, so a negative length or a call turned away by Busy leaves
  // silence and not the levels of the buffer before.
  volumeAvgR = volumeAvgL = volumePeakR = volumePeakL = 0;
  if (Length < 0 || Busy) return;
  Busy = true;
  const platform::TAudioLevels levels = SoundBufferLevels(Buffer, Length);
  volumeAvgL = levels.AvgL;
  volumeAvgR = levels.AvgR;
  volumePeakL = levels.PeakL;
  volumePeakR = levels.PeakR;
  Busy = false;
}

fs::path TfrmSelRecType::MicTestFile() {
  // The folder is set up on first use. The file name is fixed, so repeated tests do not fill the
  // folder with files.
  if (TempPath.empty()) InitTempPath();
  return fs::path(TempPath) / "mictest.wav";
}

void TfrmSelRecType::Say(int Key) {
  platform::MessageBox(this, Lang(u"Messages", Key), u"", platform::MB_ICONINFORMATION | platform::MB_OK);
}

void TfrmSelRecType::done(int r) {
  // Set before the devices stop, so that neither the test button nor a change of choice can open
  // them again while the dialog ends.
  FEnded = true;
  StopTest();
  QDialog::done(r);
}

}  // namespace veltra
