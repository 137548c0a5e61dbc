// Play after the end: a lesson that has played to its end waits at its
// start, and the play button plays it again from there, on the media
// control the program really uses. Each format (4.3, 4.1.18, 4.1.17), with
// sound or video, with no sound server at all (the media plays on the
// silent output) and with a sound server of the test's own.
#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QTest>

#include "platform/MediaPlayer.h"
#include "player-open/PlayerFixture.h"
#include "player/uPub.h"
#include "support/ContentsFixtures.h"
#include "support/PulseSound.h"
#include "support/XServer.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;

constexpr auto kPlaying = platform::TPlayState::psPlaying;
constexpr auto kStopped = platform::TPlayState::psStopped;
constexpr double kSeconds = 1.5;

enum class Format { v43, v41181, v411710 };

struct ReplayCase {
  const char* Name;
  Format Kind;
  std::uint8_t MediaKind;  // 1 sound, 2 video
  bool SoundServer;
  bool Media = true;  // false: the lesson has lost its media file
};

// A lesson of the format whose media lasts kSeconds; the older formats'
// record files are empty (a lesson without drawing still replays its clock).
Files LessonFiles(const ReplayCase& c) {
  if (c.Kind == Format::v43) {
    Lesson43 lesson;
    lesson.MediaKind = c.MediaKind;
    lesson.Seconds = kSeconds;
    lesson.Strokes.push_back({0.2f, 100, 100, 400, 300});
    Files files = Lesson43Files(lesson);
    if (!c.Media) files.erase(c.MediaKind == 2 ? "$Video.wmv" : "$Audio.wma");
    return files;
  }
  OldHeader h;
  h.MediaKind = c.MediaKind;
  h.Version = c.Kind == Format::v41181 ? "4.1.18.1" : "4.1.17.10";
  Files files;
  files["VLT.dat"] = OldHeaderBytes(h);
  files["Notes.inx"] = "note1.jpg\r\n";
  files["note1.jpg"] = "picture";
  for (const char* name : {"MainEvt.evt", "Pts.evt", "RecHeader.evt", "RecDetail.evt", "RecPts.evt"})
    files[name] = "";
  if (c.Media) files[c.MediaKind == 2 ? "$Video.wmv" : "$Audio.wma"] = LessonMedia(c.MediaKind, kSeconds);
  return files;
}

class ReplayAfterEnd : public PlayerTest, public ::testing::WithParamInterface<ReplayCase> {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    // The sound output the program itself chooses, not the test's silent one.
    qunsetenv("VELTRA_MEDIA_AO");
    oldServer_ = qgetenv("PULSE_SERVER");
    if (GetParam().SoundServer) {
      std::string why;
      if (!server_.Start(why)) VELTRA_MISSING(why);
    } else {
      qputenv("PULSE_SERVER", ("unix:" + (FreshDir("no-sound-server") / "native").string()).c_str());
    }
  }
  void TearDown() override {
    if (window) window->StopTimers();
    PlayerTest::TearDown();
    server_.Stop();
    if (oldServer_.isNull())
      qunsetenv("PULSE_SERVER");
    else
      qputenv("PULSE_SERVER", oldServer_);
  }

  platform::TPlayState State() const {
    return static_cast<platform::TPlayState>(window->Media()->PlayState());
  }
  double Position() const { return window->Media()->Position(); }

  // Plays until the media has reached its end and the replay waits at the start.
  void PlayToTheEnd(const char* what) {
    ASSERT_TRUE(WaitUntil([&] { return State() == kPlaying; }, 15000))
        << what << ": the lesson does not play";
    ASSERT_TRUE(WaitUntil([&] { return State() == kStopped; }, 15000)) << what << ": the lesson does not end";
    EXPECT_DOUBLE_EQ(window->jtMediaTracker->Value(), 0) << what;
    EXPECT_TRUE(window->btnPlay->isEnabled()) << what;
  }

 private:
  TPulseServer server_;
  QByteArray oldServer_;
};

TEST_P(ReplayAfterEnd, PlayButtonPlaysTheLessonAgainFromItsStart) {
  auto& w = Start();
  const fs::path file = PackContents(std::string(GetParam().Name) + ".vlt", LessonFiles(GetParam()));
  w.OpenFile(file.u16string());
  ASSERT_TRUE(WaitUntil([&] { return w.Media()->OpenState() == 13; }, 15000));
  PlayToTheEnd("first play");

  for (int round = 1; round <= 2; ++round) {
    const auto steps = w.StepsRun[0];
    QTest::mouseClick(w.btnPlay, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return State() == kPlaying; }, 5000))
        << "round " << round << ": play does nothing";
    // The clock runs from the start and the replay steps with it.
    EXPECT_TRUE(WaitUntil([&] { return Position() > 0.5; }, 5000))
        << "round " << round << ": the clock stands at " << Position();
    EXPECT_LT(Position(), kSeconds) << "round " << round;
    EXPECT_GT(w.StepsRun[0], steps) << "round " << round;
    PlayToTheEnd("replay");
  }
}

std::vector<ReplayCase> Cases() {
  std::vector<ReplayCase> cases;
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (const char* f : {"Lesson43", "Lesson41181", "Lesson411710"})
      for (const char* m : {"Sound", "Video"})
        for (const char* s : {"NoSoundServer", "SoundServer"}) n.push_back(std::string(f) + m + s);
    return n;
  }();
  std::size_t i = 0;
  for (const Format f : {Format::v43, Format::v41181, Format::v411710})
    for (const std::uint8_t m : {std::uint8_t{1}, std::uint8_t{2}})
      for (const bool s : {false, true}) cases.push_back({names[i++].c_str(), f, m, s});
  static const std::vector<std::string> lost = [] {
    std::vector<std::string> n;
    for (const char* f : {"Lesson43", "Lesson41181", "Lesson411710"})
      for (const char* m : {"Sound", "Video"}) n.push_back(std::string(f) + m + "Lost");
    return n;
  }();
  i = 0;
  for (const Format f : {Format::v43, Format::v41181, Format::v411710})
    for (const std::uint8_t m : {std::uint8_t{1}, std::uint8_t{2}})
      cases.push_back({lost[i++].c_str(), f, m, false, false});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Formats, ReplayAfterEnd, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.Name); });

// On a screen without a window manager, as a classroom kiosk or a test
// display has it: with no sound output the media control tells so in a
// notice while the video lesson plays. The end of the lesson puts the
// window back to the start and brings it to the front, but the notice, not
// yet dismissed, stays in front of it; play plays the lesson again while
// the notice stands, and a click on its button dismisses it.
class ReplayAfterEndOnScreen : public PlayerTest {};

TEST_F(ReplayAfterEndOnScreen, AnUndismissedNoticeStaysInFrontAndPlayWorksBesideIt) {
  if (!OnPrivateXServer()) {
    RunOnPrivateXServer("ReplayAfterEndOnScreen.AnUndismissedNoticeStaysInFrontAndPlayWorksBesideIt");
    return;
  }
  // The program's own choices: real notices, the video drawn into its
  // widget, the sound output found (none: no sound server).
  platform::TDialogScript::End();
  qunsetenv("VELTRA_MEDIA_AO");
  qunsetenv("VELTRA_MEDIA_VO");
  qputenv("PULSE_SERVER", ("unix:" + (FreshDir("no-sound-server") / "native").string()).c_str());
  const ReplayCase lesson{"OnScreen", Format::v43, 2, false};
  const fs::path file = PackContents("on-screen.vlt", LessonFiles(lesson));

  auto& w = Start();
  const auto state = [&] { return w.Media() ? w.Media()->PlayState() : 0; };
  w.OpenFile(file.u16string());
  ASSERT_TRUE(WaitUntil([&] { return !w.Notices().empty(); }, 30000))
      << "no notice told of the missing sound output";
  const QPointer<QWidget> notice = w.Notices().front();

  // The lesson plays to its end beside the notice and waits at its start.
  ASSERT_TRUE(WaitUntil([&] { return state() == 3; }, 15000)) << "the lesson does not play";
  ASSERT_TRUE(
      WaitUntil([&] { return state() == 1 && w.btnPlay->isEnabled() && !w.btnStop->isEnabled(); }, 15000))
      << "the lesson does not end";
  ASSERT_TRUE(notice && notice->isVisible()) << "the notice went away by itself";
  // The window was raised at the start; the notice is in front of it all the same.
  EXPECT_TRUE(WaitUntil(
      [&] { return QApplication::topLevelAt(notice->mapToGlobal(notice->rect().center())) == notice; }, 5000))
      << "the window at the start hides the notice";

  const auto steps = w.StepsRun[0];
  QTest::mouseClick(w.btnPlay, Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return state() == 3; }, 5000)) << "play does nothing beside the notice";
  EXPECT_TRUE(WaitUntil([&] { return w.Media()->Position() > 0.5; }, 5000));
  EXPECT_GT(w.StepsRun[0], steps);
  ASSERT_TRUE(notice && notice->isVisible());

  auto* ok = notice->findChild<QAbstractButton*>();
  ASSERT_NE(ok, nullptr);
  QTest::mouseClick(ok, Qt::LeftButton);
  EXPECT_TRUE(WaitUntil([&] { return w.Notices().empty(); }, 5000)) << "the notice stays after its button";
  w.StopTimers();
}

}  // namespace
}  // namespace veltra::test
