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
#include <cstdio>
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
#include "support/BoardParts.h"
#include "support/PulseSound.h"
#include "support/XServer.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool Exposed(QWidget* w) { return w && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed(); }

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Readings of the steady clock around something the test cannot time
// exactly.
struct TBracket {
  std::chrono::steady_clock::time_point Before, After;
};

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
    if (!sound.Start(why)) VELTRA_MISSING(why);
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
    EXPECT_TRUE(
        WaitUntil([&] { return Exposed(&b) && !b.FirstShow && Exposed(FloatMainOf(b).get()); }, 20000));
    AppInfo.ContentsType = 2;  // the screen
    AppInfo.ConfirmRec = false;
    AppInfo.AskRecName = false;
    AppInfo.RecFolder = lessons.u16string();
    return b;
  }

  // The record ring, opened from the floating menu when it is not showing.
  void OpenRing(TfrmCanvas& b) {
    if (Exposed(FloatRecOf(b).get())) return;
    QTest::mouseClick(FloatMainOf(b)->btnRec, Qt::LeftButton, Qt::NoModifier,
                      FloatMainOf(b)->btnRec->rect().center());
    ASSERT_TRUE(WaitUntil([&] { return Exposed(FloatRecOf(b).get()); }, 20000))
        << "the record ring did not open";
  }

  // A click on a button of the record ring, with readings of the steady
  // clock taken right before and after it: the call into the encoder that
  // the click makes lies between them, however long the ring took to open.
  // No events are handled after the click, so what the click queued (the
  // pause question) waits for the test.
  TBracket ClickRing(TfrmCanvas& b, TPngImageButton* TfrmFloatRec::*button) {
    OpenRing(b);
    QWidget* w = (*FloatRecOf(b)).*button;
    EXPECT_TRUE(w->isEnabled());
    TBracket click;
    click.Before = std::chrono::steady_clock::now();
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
    click.After = std::chrono::steady_clock::now();
    return click;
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

  const TBracket started = ClickRing(b, &TfrmFloatRec::btnRec);
  ASSERT_NE(StartEncProc, nullptr) << "the first recording bound the encoder library";
  ASSERT_EQ(b.RecState(), TRecState::rcScreenRecording);
  EXPECT_FALSE(WasShown(Lang(u"Messages", 100)));
  EXPECT_TRUE(ToolButton(b, "btnStop")->isEnabled());
  EXPECT_TRUE(WaitUntil([] { return !RecTimeText.empty(); })) << "the elapsed time shows";
  WaitUntil([&] { return std::chrono::steady_clock::now() - started.After >= 3s; }, 10000);

  // Pause; the question stays open a second before Yes resumes.
  platform::TDialogScript::AnswerMessageBox(platform::IDYES);
  const TBracket paused = ClickRing(b, &TfrmFloatRec::btnRec);
  ASSERT_EQ(b.RecState(), TRecState::rcPauseScreenRecording);
  std::this_thread::sleep_for(1s);
  TBracket resumed;
  resumed.Before = std::chrono::steady_clock::now();
  ASSERT_TRUE(WaitUntil([&] { return b.RecState() == TRecState::rcScreenRecording; }))
      << "Yes to the pause question resumes";
  resumed.After = std::chrono::steady_clock::now();
  EXPECT_TRUE(WasShown(Lang(u"Messages", 168)));
  ASSERT_GT(Seconds(resumed.Before - paused.After), 0.9) << "the pause lasted while the question was open";
  WaitUntil([&] { return std::chrono::steady_clock::now() - resumed.After >= 2s; }, 10000);

  // Stop; the play question is answered No.
  platform::TDialogScript::AnswerMessageBox(platform::IDNO);
  const TBracket stopped = ClickRing(b, &TfrmFloatRec::btnStop);
  ASSERT_TRUE(WaitUntil([&] { return b.RecState() == TRecState::rcStop; }, 10000));
  EXPECT_TRUE(WasShown(Lang(u"Messages", 104))) << "the board offers to play the recording";
  EXPECT_FALSE(WasShown(Lang(u"Messages", 100)));
  EXPECT_FALSE(ToolButton(b, "btnStop")->isEnabled());

  // What was recorded lies between these two: the start, the pause, the
  // resume and the stop each happened between the readings around them
  // (the stop's click also completes the file, so its bound is loose).
  const double recordedAtLeast =
      Seconds(paused.Before - started.After) + Seconds(stopped.Before - resumed.After);
  const double recordedAtMost =
      Seconds(paused.After - started.Before) + Seconds(stopped.After - resumed.Before);
  std::printf("recorded between %.3f and %.3f s\n", recordedAtLeast, recordedAtMost);

  // The clock counted the recorded time only (a tick or two may fall on
  // either side of the pause).
  const QString shown = QString::fromStdU16String(RecTimeText);
  const QRegularExpressionMatch time = QRegularExpression("^0:00:(\\d\\d)$").match(shown);
  ASSERT_TRUE(time.hasMatch()) << shown.toStdString();
  EXPECT_GE(time.captured(1).toInt(), 3);
  EXPECT_LE(time.captured(1).toInt(), recordedAtMost + 0.3);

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
  // The file may run on by its last piece of sound.
  EXPECT_GE(r.Duration, recordedAtLeast - 0.1);
  EXPECT_LE(r.Duration, recordedAtMost + 0.15);
  EXPECT_LT(r.Duration, Seconds(stopped.Before - started.After) - 0.5) << "the paused stretch is left out";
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
  EXPECT_FALSE(ToolButton(b, "btnStop")->isEnabled());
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
