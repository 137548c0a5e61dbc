// A teacher records the screen from the board on a real X server with a
// private sound server: the record ring of the floating menu starts the
// screen recording through the encoder library beside the program, pauses
// it (the pause question is answered after a while with Yes, which
// resumes), and stops it; the video file holds the screen and the sound
// without the paused stretch. A recording folder that cannot be written
// says so and starts nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QRegularExpression>
#include <QTest>
#include <QWindow>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "FramegrabSupport.h"
#include "board/uCanvas.h"
#include "board/uFloatMain.h"
#include "board/uFloatRec.h"
#include "board/uMainBlock.h"
#include "platform/Dialogs.h"
#include "shared/uLang.h"
#include "shared/uTypes.h"
#include "support/PulseSound.h"
#include "support/XServer.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool Exposed(QWidget* w) { return w && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed(); }

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

bool WasShown(std::u16string_view text) {
  for (const platform::TShownDialog& d : platform::TDialogScript::Shown())
    if (d.Text.find(text) != std::u16string::npos) return true;
  return false;
}

class BoardScreenRecording : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnPrivateXServer()) return;
    std::string why;
    if (!sound.Start(why)) GTEST_SKIP() << why;
    // The sound inputs the board lists include the synthetic microphone,
    // so the list is never empty here.
    setenv("VELTRA_TEST_DEVICES", "1", 1);
    ResetGlobals();
    platform::TDialogScript::Begin();
    settings = FreshDir("settings");
    program = FreshDir("program");
    lessons = FreshDir("lessons");
    // The board finds the encoder library in its own folder.
    fs::create_symlink(BinDir() / "libFramegrab.so", program / "libFramegrab.so");
  }
  void TearDown() override {
    if (!OnPrivateXServer()) return;
    app.reset();
    platform::TDialogScript::End();
  }

  TfrmCanvas& StartBoard() {
    app = std::make_unique<TBoardWindows>(std::vector<std::u16string>{}, TCanvasEnvironment{settings, program});
    TfrmCanvas& b = app->Board();
    b.show();
    EXPECT_TRUE(WaitUntil([&] { return Exposed(&b) && !b.FirstShow && Exposed(b.FloatMain.get()); }, 20000));
    AppInfo.ContentsType = 2;  // the screen
    AppInfo.ConfirmRec = false;
    AppInfo.AskRecName = false;
    AppInfo.RecFolder = lessons.u16string();
    return b;
  }

  // A click on a button of the record ring, opened from the floating menu
  // when it is not showing. No events are handled after the click, so what
  // the click queued (the pause question) waits for the test.
  void ClickRing(TfrmCanvas& b, TPngImageButton* TfrmFloatRec::*button) {
    if (!Exposed(b.FloatRec.get())) {
      QTest::mouseClick(b.FloatMain->btnRec, Qt::LeftButton, Qt::NoModifier, b.FloatMain->btnRec->rect().center());
      ASSERT_TRUE(WaitUntil([&] { return Exposed(b.FloatRec.get()); })) << "the record ring did not open";
    }
    QWidget* w = (*b.FloatRec).*button;
    ASSERT_TRUE(w->isEnabled());
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
  }

  TPulseServer sound;
  fs::path settings, program, lessons;
  std::unique_ptr<TBoardWindows> app;
};

TEST_F(BoardScreenRecording, TheRecordRingRecordsPausesResumesAndStops) {
  if (!OnPrivateXServer()) {
    RunOnPrivateXServer("BoardScreenRecording.TheRecordRingRecordsPausesResumesAndStops", {QSize(1280, 800), {}});
    return;
  }
  TfrmCanvas& b = StartBoard();
  EXPECT_EQ(StartEncProc, nullptr) << "the encoder library waits for the first recording";

  ClickRing(b, &TfrmFloatRec::btnRec);
  const auto started = std::chrono::steady_clock::now();
  ASSERT_NE(StartEncProc, nullptr) << "the first recording bound the encoder library";
  ASSERT_EQ(b.RecState(), TRecState::rcScreenRecording);
  EXPECT_FALSE(WasShown(Lang(u"Messages", 100)));
  EXPECT_TRUE(b.btnStop->isEnabled());
  WaitUntil([] { return false; }, 3000);
  EXPECT_FALSE(RecTimeText.empty()) << "the elapsed time shows";

  // Pause; the question stays open a second before Yes resumes.
  platform::TDialogScript::AnswerMessageBox(platform::IDYES);
  ClickRing(b, &TfrmFloatRec::btnRec);
  const auto paused = std::chrono::steady_clock::now();
  ASSERT_EQ(b.RecState(), TRecState::rcPauseScreenRecording);
  std::this_thread::sleep_for(1s);
  ASSERT_TRUE(WaitUntil([&] { return b.RecState() == TRecState::rcScreenRecording; }))
      << "Yes to the pause question resumes";
  const auto resumed = std::chrono::steady_clock::now();
  EXPECT_TRUE(WasShown(Lang(u"Messages", 168)));
  ASSERT_GT(Seconds(resumed - paused), 0.9) << "the pause lasted while the question was open";
  WaitUntil([] { return false; }, 2000);

  // Stop; the play question is answered No.
  platform::TDialogScript::AnswerMessageBox(platform::IDNO);
  const auto stopped = std::chrono::steady_clock::now();
  ClickRing(b, &TfrmFloatRec::btnStop);
  ASSERT_TRUE(WaitUntil([&] { return b.RecState() == TRecState::rcStop; }, 10000));
  EXPECT_TRUE(WasShown(Lang(u"Messages", 104))) << "the board offers to play the recording";
  EXPECT_FALSE(WasShown(Lang(u"Messages", 100)));
  EXPECT_FALSE(b.btnStop->isEnabled());

  // The clock counted the recorded time only (a tick or two may fall on
  // either side of the pause).
  const QString shown = QString::fromStdU16String(RecTimeText);
  const QRegularExpressionMatch time = QRegularExpression("^0:00:0(\\d)$").match(shown);
  ASSERT_TRUE(time.hasMatch()) << shown.toStdString();
  EXPECT_GE(time.captured(1).toInt(), 3);
  EXPECT_LE(time.captured(1).toInt(), 6);

  const double recorded = Seconds(paused - started) + Seconds(stopped - resumed);
  const fs::path file(ScreenRecFileName);
  EXPECT_EQ(file.parent_path(), lessons);
  EXPECT_EQ(file.extension(), ".wmv");
  EXPECT_EQ(FolderNames(lessons), std::vector<std::string>{file.filename().string()});
  const TRecordedFile r = ProbeRecording(file);
  ASSERT_TRUE(r.Opened) << file;
  EXPECT_EQ(r.Format, "asf");
  EXPECT_EQ(r.VideoCodec, "wmv2");
  EXPECT_EQ(r.AudioCodec, "wmav2");
  EXPECT_EQ(r.Width, 1280);
  EXPECT_EQ(r.Height, 800);
  EXPECT_NEAR(r.Duration, recorded, 0.6);
  EXPECT_LT(r.Duration, Seconds(stopped - started) - 0.5) << "the paused stretch is left out";
  EXPECT_GT(r.VideoFrames, 0);
  EXPECT_EQ(r.DecodedFrames, r.VideoFrames);
}

TEST_F(BoardScreenRecording, AFolderThatCannotBeWrittenSaysTheLectureCannotBeRecorded) {
  if (!OnPrivateXServer()) {
    RunOnPrivateXServer("BoardScreenRecording.AFolderThatCannotBeWrittenSaysTheLectureCannotBeRecorded",
                        {QSize(1024, 768), {}});
    return;
  }
  TfrmCanvas& b = StartBoard();
  const fs::path plainFile = lessons / "plain file";
  WriteFile(plainFile, "x");
  AppInfo.RecFolder = (plainFile / "lessons").u16string();
  ClickRing(b, &TfrmFloatRec::btnRec);
  EXPECT_TRUE(WasShown(Lang(u"Messages", 100)));
  EXPECT_EQ(b.RecState(), TRecState::rcNone);
  EXPECT_FALSE(b.btnStop->isEnabled());
  EXPECT_EQ(FolderNames(lessons), std::vector<std::string>{"plain file"});

  // With a folder that can be written the next start works.
  AppInfo.RecFolder = lessons.u16string();
  ClickRing(b, &TfrmFloatRec::btnRec);
  ASSERT_EQ(b.RecState(), TRecState::rcScreenRecording);
  WaitUntil([] { return false; }, 1000);
  platform::TDialogScript::AnswerMessageBox(platform::IDNO);
  ClickRing(b, &TfrmFloatRec::btnStop);
  ASSERT_TRUE(WaitUntil([&] { return b.RecState() == TRecState::rcStop; }, 10000));
  EXPECT_TRUE(ProbeRecording(fs::path(ScreenRecFileName)).Opened);
}

}  // namespace
}  // namespace veltra::test
