// What the board shows about a recording goes with it and stays in sight:
// the notice of a lost microphone leaves the recording time readable and is
// gone once the teacher stops the recording (it told about that recording
// only), and the recording time is not hidden by the floating disc's open
// record ring, on an X server of the test's own where the screen is what a
// teacher sees.
#include <QGuiApplication>
#include <QScreen>

#include "BoardPolish.h"
#include "board/canvas/BoardNotice.h"
#include "board/canvas/PaintBox.h"
#include "board/recording/Recording.h"
#include "board/uFloatRec.h"
#include "platform/CaptureDevices.h"
#include "support/BoardParts.h"
#include "support/PulseSound.h"
#include "support/XServer.h"

namespace veltra::test {
namespace {

// The board set to record sound without questions into a folder of the
// test's, from the microphone named.
void SetUpSoundRecording(const fs::path& program, std::u16string_view microphone) {
  for (const char* folder : {"Audio Profiles", "Video Profiles"})
    if (!fs::exists(program / folder))
      fs::copy(BinDir() / folder, program / folder, fs::copy_options::recursive);
  AppInfo.ContentsType = 1;
  AppInfo.ConfirmRec = false;
  AppInfo.AskRecName = false;
  AppInfo.RecFolder = FreshDir("lessons").u16string();
  AppInfo.AudioProfile = u"Profile 32K Stereo.prx";
  AppInfo.AudioDevice = -1;
  for (std::size_t i = 0; i < AudioDeviceList.size(); ++i)
    if (AudioDeviceList[i] == microphone) AppInfo.AudioDevice = static_cast<int>(i);
  EXPECT_GE(AppInfo.AudioDevice, 0) << "the microphone is not listed";
}

// The pixels of the board's notice box: its pale yellow.
int NoticePixels(const QImage& picture) {
  int n = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) n += QColor(picture.pixel(x, y)) == QColor(0xff, 0xf4, 0xc2);
  return n;
}

class LostMicrophoneNotice : public BoardPolishTest {
 protected:
  void SetUp() override {
    std::string why;
    if (!server.Start(why)) VELTRA_MISSING(why);
    BoardPolishTest::SetUp();
  }
  void TearDown() override {
    BoardPolishTest::TearDown();
    server.Stop();
  }
  TPulseServer server;
};

// Opens the record ring of the floating disc when it is not open.
void OpenRecordRing(TfrmCanvas& b) {
  if (!FloatRecOf(b)->isVisible()) Click(FloatMainOf(b)->btnRec);
  ASSERT_TRUE(WaitUntil([&] { return Exposed(FloatRecOf(b).get()); }, 20'000))
      << "the record ring did not open";
}

TEST_F(LostMicrophoneNotice, LeavesTheTimeReadableAndGoesWhenTheRecordingEnds) {
  TfrmCanvas& b = StartBoard(u"5");
  std::u16string sine;
  for (const auto& d : platform::ListCaptureDevices(platform::TCaptureDeviceKind::Audio))
    if (d.InputFormat == "pulse" && d.Url == TPulseServer::kSine) sine = d.FriendlyName;
  SetUpSoundRecording(program, sine);
  OpenRecordRing(b);
  Click(FloatRecOf(b)->btnRec);
  ASSERT_EQ(b.RecState(), TRecState::rcRecording);
  ASSERT_TRUE(WaitUntil([&] { return CurrMediaPos >= 1.0; }, 30'000)) << "the recording's clock does not run";

  // The sound server goes away with the microphone.
  server.Stop();
  ASSERT_TRUE(WaitUntil(
      [&] { return b.Recording().Notice() && b.Recording().Notice()->Shown().find(u"microphone was lost") != std::u16string::npos; },
      20'000))
      << "no notice of the lost microphone";
  const QRect where = b.Recording().Notice()->geometry();
  EXPECT_GT(NoticePixels(b.grab(where).toImage()), 100) << "the notice is not seen";
  const QRect time(PagePaintBox(b)->mapTo(&b, QPoint(RecTimePos.X, RecTimePos.Y)), QSize(74, 40));
  EXPECT_FALSE(where.intersects(time)) << "the notice covers the recording time";

  OpenRecordRing(b);
  Click(FloatRecOf(b)->btnStop);
  ASSERT_TRUE(WaitUntil([&] { return b.RecState() == TRecState::rcStop; }, 30'000));
  EXPECT_TRUE(WaitUntil([&] { return b.Recording().Notice()->Shown().empty(); }, 5'000))
      << "the notice outlived the recording";
  EXPECT_EQ(NoticePixels(b.grab(where).toImage()), 0) << "the notice is still seen";
}

// The recording time where the page shows it, and the same place as the
// screen shows it.
class RecordingTime : public BoardPolishTest {
 protected:
  void SetUp() override {
    if (!OnPrivateXServer()) return;
    setenv("VELTRA_TEST_DEVICES", "1", 1);
    BoardPolishTest::SetUp();
  }
  void TearDown() override {
    if (!OnPrivateXServer()) return;
    BoardPolishTest::TearDown();
    unsetenv("VELTRA_TEST_DEVICES");
  }
};

TEST_F(RecordingTime, StaysInSightOfTheOpenRecordRing) {
  if (!OnPrivateXServer()) {
    RunOnPrivateXServer("RecordingTime.StaysInSightOfTheOpenRecordRing", {QSize(1024, 768)});
    return;
  }
  TfrmCanvas& b = StartBoard(u"5");
  ASSERT_EQ(b.ToolPosition(), TToolPosition::fpFloating);
  SetUpSoundRecording(program, platform::kTestMicrophoneName);
  // The record ring opened from the disc, the recording started from it.
  Click(FloatMainOf(b)->btnRec);
  ASSERT_TRUE(WaitUntil([&] { return Exposed(FloatRecOf(b).get()); }, 20'000))
      << "the record ring did not open";
  Click(FloatRecOf(b)->btnRec);
  ASSERT_EQ(b.RecState(), TRecState::rcRecording);
  ASSERT_TRUE(WaitUntil([&] { return CurrMediaPos >= 2.0 && !RecTimeText.empty(); }, 30'000));
  ASSERT_TRUE(FloatRecOf(b)->isVisible()) << "the ring closed";
  // A tick later the time is drawn where it now stands.
  const std::u16string before = RecTimeText;
  ASSERT_TRUE(WaitUntil([&] { return RecTimeText != before; }, 10'000));
  WaitUntil([] { return false; }, 300);

  const QRect page(RecTimePos.X, RecTimePos.Y, 74, 40);
  const QImage drawn = PagePaintBox(b)->Surface().copy(page).convertToFormat(QImage::Format_RGB32);
  int dark = 0;
  for (int y = 0; y < drawn.height(); ++y)
    for (int x = 0; x < drawn.width(); ++x) dark += qGray(drawn.pixel(x, y)) < 96;
  ASSERT_GT(dark, 10) << "no time is drawn on the page";

  const QRect onScreen(PagePaintBox(b)->mapToGlobal(page.topLeft()), page.size());
  EXPECT_FALSE(onScreen.intersects(FloatRecOf(b)->frameGeometry())) << "the ring lies over the time";
  EXPECT_FALSE(onScreen.intersects(FloatMainOf(b)->frameGeometry())) << "the disc lies over the time";
  const QImage seen = QGuiApplication::primaryScreen()
                          ->grabWindow(0, onScreen.x(), onScreen.y(), onScreen.width(), onScreen.height())
                          .toImage()
                          .convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(seen.size(), drawn.size());
  int same = 0;
  for (int y = 0; y < seen.height(); ++y)
    for (int x = 0; x < seen.width(); ++x) same += seen.pixel(x, y) == drawn.pixel(x, y);
  EXPECT_GT(same, seen.width() * seen.height() * 95 / 100) << "the screen does not show the time";
  Click(FloatRecOf(b)->btnStop);
  ASSERT_TRUE(WaitUntil([&] { return b.RecState() == TRecState::rcStop; }, 30'000));
}

}  // namespace
}  // namespace veltra::test
