// Closing the board while it records the screen asks about the recording,
// as it does for a sound or camera recording: Cancel keeps the board open
// and the recording going, Yes finishes the video file then and there and
// offers to play it, No throws the recording away. On a real X server with
// a private sound server and the encoder library beside the program.
#include <QProcess>
#include <chrono>

#include "board/uMainBlock.h"
#include "platform/IniFile.h"
#include "polish/messages/MessagesFixture.h"
#include "support/BoardParts.h"
#include "support/PulseSound.h"
#include "support/XServer.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;
using platform::IDCANCEL;
using platform::IDNO;
using platform::IDYES;
using platform::TDialogScript;

bool WasAsked(int key) {
  for (const platform::TShownDialog& d : TDialogScript::Shown())
    if (d.Text.find(Lang(u"Messages", key)) != std::u16string::npos) return true;
  return false;
}

// The length ffprobe reads from a video file's container, in seconds; -1
// when it cannot read the file.
double ProbedSeconds(const fs::path& file) {
  QProcess p;
  p.start("ffprobe", {"-v", "error", "-show_entries", "format=duration:stream=codec_type", "-of",
                      "default=noprint_wrappers=1", QString::fromStdString(file.string())});
  p.waitForFinished(30000);
  const QString out = QString::fromUtf8(p.readAllStandardOutput());
  if (p.exitCode() != 0 || !out.contains("codec_type=video")) return -1;
  for (const QString& line : out.split('\n'))
    if (line.startsWith("duration=")) return line.mid(9).toDouble();
  return -1;
}

// The recording's time as the board shows it ("h:mm:ss"), in seconds.
int ShownSeconds() {
  const QStringList parts = QString::fromStdU16String(RecTimeText).split(':');
  if (parts.size() != 3) return -1;
  return parts[0].toInt() * 3600 + parts[1].toInt() * 60 + parts[2].toInt();
}

class CloseDuringScreenRecording : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnPrivateXServer()) return;
    std::string why;
    if (!sound.Start(why)) VELTRA_MISSING(why);
    setenv("VELTRA_TEST_DEVICES", "1", 1);
    ResetGlobals();
    TDialogScript::Begin();
    settings = FreshDir("settings");
    program = FreshDir("program");
    lessons = FreshDir("lessons");
    fs::create_symlink(BinDir() / "libFramegrab.so", program / "libFramegrab.so");
    // The tool bar at the bottom, with its record button and menu.
    platform::TIniFile ini(settings / "Config.ini");
    ini.WriteString(u"Option", u"ToolPos", u"1");
    ASSERT_TRUE(ini.UpdateFile());
  }
  void TearDown() override {
    if (!OnPrivateXServer()) return;
    app.reset();
    TDialogScript::End();
  }

  // The board recording the screen, started by a click on its record
  // button, and the recording's clock past a second.
  TfrmCanvas& StartRecording() {
    app =
        std::make_unique<TBoardWindows>(std::vector<std::u16string>{}, TCanvasEnvironment{settings, program});
    TfrmCanvas& b = app->Board();
    b.show();
    EXPECT_TRUE(WaitUntil([&] { return Exposed(&b) && !b.FirstShow; }, 20000));
    AppInfo.ContentsType = 2;
    AppInfo.ConfirmRec = false;
    AppInfo.AskRecName = false;
    AppInfo.RecFolder = lessons.u16string();
    Click(ToolButton(b, "btnRec"));
    EXPECT_EQ(b.RecState(), TRecState::rcScreenRecording);
    EXPECT_TRUE(WaitUntil([] { return !RecTimeText.empty(); }, 20000)) << "the recording's time shows";
    return b;
  }

  TPulseServer sound;
  fs::path settings, program, lessons;
  std::unique_ptr<TBoardWindows> app;
};

TEST_F(CloseDuringScreenRecording, CancelKeepsRecordingAndYesFinishesTheFileAndOffersToPlayIt) {
  if (!OnPrivateXServer()) {
    RunOnPrivateXServer(
        "CloseDuringScreenRecording.CancelKeepsRecordingAndYesFinishesTheFileAndOffersToPlayIt",
        {QSize(1024, 768), {}});
    return;
  }
  TfrmCanvas& b = StartRecording();
  const fs::path file(ScreenRecFileName);

  TDialogScript::AnswerMessageBox(IDCANCEL);
  ClickBoardMenu(b, MenuItem(b, "mnuClose"));
  EXPECT_TRUE(WasAsked(246)) << "closing asked about the recording";
  EXPECT_TRUE(WasAsked(265));
  EXPECT_TRUE(b.isVisible()) << "Cancel keeps the board open";
  EXPECT_EQ(b.RecState(), TRecState::rcScreenRecording);
  // The recording goes on: its clock moves on by two more seconds.
  const auto cancelled = std::chrono::steady_clock::now();
  const int shownAtCancel = ShownSeconds();
  EXPECT_TRUE(WaitUntil([&] { return ShownSeconds() >= shownAtCancel + 2; }, 30000))
      << QString::fromStdU16String(RecTimeText).toStdString();
  const double recordedAtLeast =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - cancelled).count();

  TDialogScript::AnswerMessageBox(IDYES);  // save the recording
  TDialogScript::AnswerMessageBox(IDNO);   // do not play it now
  ClickBoardMenu(b, MenuItem(b, "mnuClose"));
  EXPECT_TRUE(WaitUntil([&] { return !b.isVisible(); }, 20000)) << "Yes closes the board";
  EXPECT_EQ(b.RecState(), TRecState::rcStop);
  EXPECT_TRUE(WasAsked(104)) << "the recording is offered to play";
  const double seconds = ProbedSeconds(file);
  EXPECT_GE(seconds, recordedAtLeast) << file;
}

TEST_F(CloseDuringScreenRecording, NoThrowsTheRecordingAway) {
  if (!OnPrivateXServer()) {
    RunOnPrivateXServer("CloseDuringScreenRecording.NoThrowsTheRecordingAway", {QSize(1024, 768), {}});
    return;
  }
  TfrmCanvas& b = StartRecording();
  const fs::path file(ScreenRecFileName);
  TDialogScript::AnswerMessageBox(IDNO);
  ClickBoardMenu(b, MenuItem(b, "mnuClose"));
  EXPECT_TRUE(WaitUntil([&] { return !b.isVisible(); }, 20000));
  EXPECT_TRUE(WasAsked(246));
  EXPECT_FALSE(WasAsked(104)) << "nothing to play";
  EXPECT_EQ(b.RecState(), TRecState::rcStop);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(fs::is_empty(lessons));
}

}  // namespace
}  // namespace veltra::test
