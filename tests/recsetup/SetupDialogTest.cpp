// A teacher opens the recording set-up from the board's record button (the
// settings leave the kind open) and tests the devices with clicks: the
// microphone chosen in the settings, on a private sound server, is written
// to the test file and shown on the level meter; the synthetic camera's
// picture reaches the preview; the dialog's height follows what is tested;
// and once the dialog is gone no test is left running and the test file is
// whole.
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "board/recording/RecordingFixture.h"
#include "board/uSelRecType.h"
#include "polish/messages/MessagesFixture.h"
#include "support/BoardParts.h"
#include "support/PulseSound.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;

// What the test file holds, read from its bytes: the format of its "fmt "
// chunk, whether its sizes account for every byte (a file whose writer
// finished it), its length and the largest magnitude of its samples.
struct TWave {
  bool Whole = false;
  int Format = 0, Channels = 0, Rate = 0, Bits = 0;
  double Seconds = 0;
  int Peak = 0;
};

std::uint32_t Le32(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(b[at + static_cast<std::size_t>(i)]);
  return v;
}
std::uint16_t Le16(const std::string& b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1])
                                                                           << 8);
}

TWave ReadWave(const fs::path& file) {
  TWave w;
  const std::string b = ReadFile(file);
  if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return w;
  const bool riffWhole = Le32(b, 4) == b.size() - 8;
  std::size_t at = 12;
  while (at + 8 <= b.size()) {
    const std::string id = b.substr(at, 4);
    const std::uint32_t size = Le32(b, at + 4);
    const std::size_t body = at + 8;
    if (id == "fmt " && body + 16 <= b.size()) {
      w.Format = Le16(b, body);
      w.Channels = Le16(b, body + 2);
      w.Rate = static_cast<int>(Le32(b, body + 4));
      w.Bits = Le16(b, body + 14);
    } else if (id == "data") {
      w.Whole = riffWhole && body + size == b.size();
      const std::size_t end = std::min<std::size_t>(b.size(), body + size);
      for (std::size_t i = body; i + 1 < end; i += 2)
        w.Peak = std::max(w.Peak, std::abs(static_cast<int>(static_cast<std::int16_t>(Le16(b, i)))));
      if (w.Rate > 0 && w.Channels > 0 && w.Bits > 0)
        w.Seconds = static_cast<double>(end - body) / (w.Rate * w.Channels * (w.Bits / 8));
      return w;
    }
    at = body + size + (size & 1);
  }
  return w;
}

// ffprobe's word on the file's sound stream, "key=value" per line.
QString Probe(const fs::path& file) {
  QProcess p;
  p.start("ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries",
                      "stream=codec_name,sample_rate,channels,sample_fmt:format=format_name", "-of",
                      "default=noprint_wrappers=1", QString::fromStdString(file.string())});
  p.waitForFinished(30000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

// The meter's position the mapping gives a peak: -60 dBFS at 0, full scale
// at 100.
int Predicted(int peak) {
  if (peak <= 0) return 0;
  const double dB = 20 * std::log10(peak / 32767.0);
  return std::clamp(static_cast<int>(std::lround((dB + 60) * 100 / 60)), 0, 100);
}

// How many distinct colours a picture shows; a black panel shows one.
int Colours(const QImage& picture) {
  QSet<QRgb> seen;
  for (int y = 0; y < picture.height(); y += 4)
    for (int x = 0; x < picture.width(); x += 4) seen.insert(picture.pixel(x, y));
  return static_cast<int>(seen.size());
}

// A click on a choice's round button, where a click always takes.
void Choose(QRadioButton* rb) {
  Click(rb, QPoint(rb->height() / 2, rb->height() / 2));
}

// A sound input of the server reads from it now.
QString SoundInputsInUse() {
  return PactlOutput({"list", "short", "source-outputs"}).trimmed();
}

class SetupDialog : public RecordingTest {
 protected:
  void SetUp() override {
    std::string why;
    if (!sound.Start(why)) VELTRA_MISSING(why);
    RecordingTest::SetUp();
  }

  // The board with the tool bar at the bottom, the kind left open and the
  // server's source of that name as the microphone of the settings.
  TfrmCanvas& StartBoard(const char* source) {
    SetIni(u"Option", u"ToolPos", u"1");
    TfrmCanvas& b = StartRecordingBoard(3);
    EXPECT_TRUE(WaitUntil([&] { return Exposed(&b) && !b.FirstShow; }, 20000));
    for (const platform::TCaptureDevice& d :
         platform::ListCaptureDevices(platform::TCaptureDeviceKind::Audio))
      if (d.Url == source) AppInfo.AudioDevice = IndexOf(AudioDeviceList, d.FriendlyName);
    EXPECT_GE(AppInfo.AudioDevice, 0) << source << " is not among the board's sound inputs";
    return b;
  }

  TPulseServer sound;
};

TEST_F(SetupDialog, TestsTheChosenMicrophoneAndTheCameraAndLeavesNothingRunning) {
  TfrmCanvas& b = StartBoard(TPulseServer::kSine);
  const fs::path wav = TfrmSelRecType::MicTestFile();
  int bar = -1;
  TWave tested;
  double ranFor = 0;
  platform::TDialogScript::End();
  const bool shown = WithModal<TfrmSelRecType>(
      [&] { Click(ToolButton(b, "btnRec")); },
      [&](TfrmSelRecType& d) {
        EXPECT_EQ(d.height(), TfrmSelRecType::kChoosingHeight);
        EXPECT_TRUE(d.rbVideo->isChecked()) << "a camera recording is offered first";
        EXPECT_FALSE(d.grpAudioTest->isVisible());
        EXPECT_EQ(d.lblMicDevice->text(),
                  QString::fromStdU16String(Lang(u"SelRecType", 1710) + u": " +
                                            AudioDeviceList[static_cast<std::size_t>(AppInfo.AudioDevice)]));

        // The microphone alone.
        Choose(d.rbAudio);
        Click(d.btnTest);
        EXPECT_EQ(d.height(), TfrmSelRecType::kTestHeight);
        EXPECT_TRUE(d.grpAudioTest->isVisible());
        EXPECT_EQ(d.grpAudioTest->y(), TfrmSelRecType::kAudioTestTop);
        EXPECT_FALSE(d.grpVideoTest->isVisible());
        EXPECT_EQ(d.btnTest->text(), QString::fromStdU16String(Lang(u"SelRecType", 1705)));
        ASSERT_TRUE(WaitUntil(
            [&] { return d.MicTest() && d.MicTest()->Position() > 15'000'000 && d.pbVolume->value() > 0; },
            30000))
            << "the meter stayed at " << d.pbVolume->value();
        bar = d.pbVolume->value();
        Click(d.btnTest);
        EXPECT_EQ(d.MicTest(), nullptr);
        EXPECT_EQ(d.height(), TfrmSelRecType::kChoosingHeight);
        EXPECT_EQ(d.btnTest->text(), QString::fromStdU16String(Lang(u"SelRecType", 1704)));
        EXPECT_EQ(d.pbVolume->value(), 0);
        tested = ReadWave(wav);

        // The camera with the microphone: the picture reaches the preview.
        Choose(d.rbVideo);
        Click(d.btnTest);
        EXPECT_EQ(d.height(), TfrmSelRecType::kCameraTestHeight);
        EXPECT_TRUE(d.grpVideoTest->isVisible());
        EXPECT_EQ(d.grpAudioTest->y(), TfrmSelRecType::kAudioTestTopUnderCamera);
        EXPECT_TRUE(WaitUntil([&] { return Colours(d.pnlPreview->grab().toImage()) > 20; }, 30000))
            << "the camera's picture did not reach the preview";
        EXPECT_NE(d.MicTest(), nullptr) << "the microphone is tested with the camera";
        EXPECT_TRUE(WaitUntil([&] { return d.pbVolume->value() > 0; }, 30000));
        // Changing the choice starts the test again for it, without the camera.
        Choose(d.rbAudio);
        EXPECT_EQ(d.height(), TfrmSelRecType::kTestHeight);
        EXPECT_EQ(d.VideoCap, nullptr);
        EXPECT_FALSE(d.grpVideoTest->isVisible());
        Choose(d.rbVideo);
        EXPECT_EQ(d.height(), TfrmSelRecType::kCameraTestHeight);
        EXPECT_EQ(d.lbl1->text(), QString::fromStdU16String(Lang(u"SelRecType", 1707)) + ": " +
                                      QString::fromStdU16String(std::u16string(platform::kTestCameraName)) +
                                      " (320 x 240)")
            << "the profile's size is told once however often the test starts";

        // Cancel, with another click on Test still on its way: nothing goes on.
        ASSERT_TRUE(WaitUntil([&] { return d.MicTest() && d.MicTest()->Position() > 10'000'000; }, 30000));
        ranFor = static_cast<double>(d.MicTest()->Position()) * 1e-7;
        const QPoint at = d.btnTest->rect().center();
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
          QCoreApplication::postEvent(
              d.btnTest,
              new QMouseEvent(type, QPointF(at), QPointF(d.btnTest->mapToGlobal(at)), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier));
        Click(d.btnCancel);
        EXPECT_EQ(d.MicTest(), nullptr);
        EXPECT_EQ(d.VideoCap, nullptr);
      });
  platform::TDialogScript::Begin();
  ASSERT_TRUE(shown) << "the record button did not open the set-up";
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
  EXPECT_NE(b.RecState(), TRecState::rcRecording) << "Cancel records nothing";

  // The meter showed the sound's peak as the mapping places it.
  std::printf("the meter stood at %d for a peak of %d\n", bar, tested.Peak);
  EXPECT_TRUE(tested.Whole);
  EXPECT_GT(tested.Peak, 1000) << "the sine source was recorded";
  EXPECT_NEAR(bar, Predicted(tested.Peak), 2) << "file peak " << tested.Peak;

  // No sound input is held, and the last test's file is finished and holds
  // the whole test.
  EXPECT_EQ(SoundInputsInUse(), QString());
  const TWave last = ReadWave(wav);
  EXPECT_TRUE(last.Whole) << "the test file was not finished";
  EXPECT_GE(last.Seconds, ranFor - 0.3);
  const QString probed = Probe(wav);
  for (const char* expected :
       {"codec_name=pcm_s16le", "sample_rate=44100", "channels=2", "sample_fmt=s16", "format_name=wav"})
    EXPECT_TRUE(probed.contains(expected)) << expected << " in\n" << probed.toStdString();
}

TEST_F(SetupDialog, ASilentMicrophoneLeavesTheMeterAtZeroAndTheScreenChoiceNeedsNoCamera) {
  ASSERT_TRUE(sound.Pactl({"load-module", "module-null-source", "source_name=test_silence"}));
  TfrmCanvas& b = StartBoard("test_silence");
  AppInfo.VideoDevice = -1;
  platform::TDialogScript::End();
  const bool shown = WithModal<TfrmSelRecType>(
      [&] { Click(ToolButton(b, "btnRec")); },
      [&](TfrmSelRecType& d) {
        EXPECT_FALSE(d.rbVideo->isEnabled()) << "no camera is chosen";
        Choose(d.rbScreen);
        Click(d.btnTest);
        EXPECT_EQ(d.height(), TfrmSelRecType::kTestHeight);
        EXPECT_FALSE(d.grpVideoTest->isVisible());
        EXPECT_EQ(d.VideoCap, nullptr) << "no camera to test";
        ASSERT_NE(d.MicTest(), nullptr);
        // A second of silence measured, and the meter looked at it since.
        ASSERT_TRUE(WaitUntil([&] { return d.MicTest() && d.MicTest()->Position() > 10'000'000; }, 30000));
        const std::int64_t measured = d.MicTest()->Position();
        ASSERT_TRUE(
            WaitUntil([&] { return d.MicTest() && d.MicTest()->Position() > measured + 3'000'000; }, 30000));
        EXPECT_EQ(d.pbVolume->value(), 0);
        // OK takes the screen recording, which this board cannot make.
        platform::TDialogScript::Begin();
        Click(d.btnOk);
        EXPECT_EQ(d.MicTest(), nullptr);
      });
  ASSERT_TRUE(shown);
  EXPECT_TRUE(WasShown(Lang(u"Messages", 100))) << "OK started the screen recording";
  EXPECT_EQ(SoundInputsInUse(), QString());
  const TWave silence = ReadWave(TfrmSelRecType::MicTestFile());
  EXPECT_TRUE(silence.Whole);
  EXPECT_EQ(silence.Peak, 0);
  EXPECT_GE(silence.Seconds, 1.0);
}

}  // namespace
}  // namespace veltra::test
