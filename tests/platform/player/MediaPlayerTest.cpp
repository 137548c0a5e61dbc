// The media-player control against real media: open and play states in the
// order the player relies on, the transport, the clock, end of stream,
// duration, picture size, volume and mute, close.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <filesystem>
#include <tuple>
#include <vector>

#include "PlayerTestSupport.h"
#include "platform/MediaPlayer.h"
#include "support/TestSupport.h"

using namespace veltra::platform;
using namespace veltra::test;

namespace {

// Lets the event loop run for a while (for checks that something does not
// happen).
void RunEventsFor(int ms) {
  // The condition can never hold, so the wait uses up its whole time while events go on being
  // delivered.
  WaitUntil([] { return false; }, ms);
}

constexpr double kTolerance = 0.15;  // seconds: the clock moves in steps of up to ~50 ms

// One medium with the picture size the control must report for it; 0 x 0 stands for sound alone.
// The file is held as a function, not a path, so building this table does not run ffmpeg: the
// sample is made when a test first calls it.
struct SampleCase {
  const char* name;
  const std::filesystem::path& (*file)();
  int width;
  int height;
};

const SampleCase kSamples[] = {
    {"Wma", &SampleWmaFile, 0, 0},
    {"Wmv", &SampleWmvFile, kSampleWidth, kSampleHeight},
};

class MediaPlayerOpen : public ::testing::TestWithParam<SampleCase> {};

// Follows one open from the call to the running clock. States read from the control change inside
// SetURL and play themselves, while the logged events arrive later through the event loop, so the
// two are checked apart. In the log, 9 is transitioning, 10 ready and 3 playing; 12 is the opening
// state and 13 the open one.
TEST_P(MediaPlayerOpen, OpensWithoutPlayingThenReportsOpenReadyPlaying) {
  auto player = HeadlessPlayer();
  EventLog log;
  log.Attach(*player);

  ASSERT_TRUE(player->SetURL(QString::fromStdString(GetParam().file().string())));
  EXPECT_EQ(player->openState(), TOpenState::osMediaOpening);
  EXPECT_EQ(player->playState(), TPlayState::psTransitioning);
  EXPECT_TRUE(log.events.empty()) << "events come from the event loop, not from inside SetURL";

  // Ready is the last event of an open, so once it is logged the duration and picture size must be
  // known as well.
  ASSERT_TRUE(WaitUntil([&] { return log.Count("play 10") == 1; }, 10000));
  EXPECT_EQ(player->openState(), TOpenState::osMediaOpen);
  EXPECT_LT(log.IndexOf("open 13"), log.IndexOf("play 10"));
  EXPECT_EQ(player->currentPosition(), 0.0);
  EXPECT_NEAR(player->duration(), kSampleSeconds, kTolerance);
  EXPECT_EQ(player->imageSourceWidth(), GetParam().width);
  EXPECT_EQ(player->imageSourceHeight(), GetParam().height);

  // Playback that started by itself would show only after some time, so state and position are
  // read again 300 ms later.
  RunEventsFor(300);
  EXPECT_EQ(player->playState(), TPlayState::psReady) << "opening must not start playing";
  EXPECT_EQ(player->currentPosition(), 0.0);

  player->play();
  EXPECT_EQ(player->playState(), TPlayState::psPlaying);
  ASSERT_TRUE(WaitUntil([&] { return player->currentPosition() > 0.3; }));
  EXPECT_EQ(log.PlayStates(), (std::vector<int>{9, 10, 3}));
  // IndexOf gives -1 for an event that never came, which would also pass the order check above.
  // These counts prove that both open states were reported, and once each.
  EXPECT_EQ(log.Count("open 12"), 1);
  EXPECT_EQ(log.Count("open 13"), 1);
}

INSTANTIATE_TEST_SUITE_P(Samples, MediaPlayerOpen, ::testing::ValuesIn(kSamples),
                         [](const auto& info) { return std::string(info.param.name); });

// Calls play while the open state is still being reported, before ready. The request has to be
// kept and carried out after ready, which the log shows as "waiting" inside the handler and as 9,
// 10, 3 over the whole run.
TEST(MediaPlayerOpenOrder, TransportFromTheOpenHandlerStillSeesReadyFirst) {
  // The player jumps to the start and may play from its open handler; ready
  // must still come before playing.
  auto player = HeadlessPlayer();
  EventLog log;
  log.Attach(*player);
  // This takes the place of the handler set by Attach, so it has to log the open states itself.
  player->SetOnOpenStateChange([&](TOpenState s) {
    log.events.push_back("open " + std::to_string(static_cast<int>(s)));
    if (s != TOpenState::osMediaOpen) return;
    player->setCurrentPosition(0);
    player->play();
    // Read straight after play: the state must not be playing yet, because ready has not been
    // reported at this point.
    log.events.push_back(player->playState() == TPlayState::psPlaying ? "playing early" : "waiting");
  });
  ASSERT_TRUE(player->SetURL(QString::fromStdString(SampleWmaFile().string())));
  ASSERT_TRUE(WaitUntil([&] { return log.Count("play 3") == 1; }, 10000));
  EXPECT_EQ(log.PlayStates(), (std::vector<int>{9, 10, 3}));
  EXPECT_EQ(log.Count("waiting"), 1);
  EXPECT_LT(log.IndexOf("open 13"), log.IndexOf("play 10"));
}

// The sound sample is replaced by the video sample from inside the first one's open handler. The
// first medium must then never be reported ready, as a late "play 10" for it would be taken for
// the second.
TEST(MediaPlayerOpenOrder, OpeningAnotherFromTheOpenHandlerReportsReadyOnlyForIt) {
  auto player = HeadlessPlayer();
  EventLog log;
  log.Attach(*player);
  bool replaced = false;
  player->SetOnOpenStateChange([&](TOpenState s) {
    log.events.push_back("open " + std::to_string(static_cast<int>(s)));
    // Without the flag, the second medium's own open state would start yet another open, and so on
    // without end.
    if (s != TOpenState::osMediaOpen || replaced) return;
    replaced = true;
    ASSERT_TRUE(player->SetURL(QString::fromStdString(SampleWmvFile().string())));
  });
  ASSERT_TRUE(player->SetURL(QString::fromStdString(SampleWmaFile().string())));
  ASSERT_TRUE(WaitUntil([&] { return log.Count("play 10") == 1; }, 10000));
  // Leaves time for a stray second ready event to arrive before the log is compared as a whole.
  RunEventsFor(200);
  // Both media give their 12 and 13, but "play 9" stands there once: the play state is still
  // transitioning when the second open begins, so there is no change to report. The single "play
  // 10" belongs to the video, as the picture width below confirms.
  EXPECT_EQ(log.events,
            (std::vector<std::string>{"open 12", "play 9", "open 13", "open 12", "open 13", "play 10"}));
  EXPECT_EQ(player->imageSourceWidth(), kSampleWidth);
}

// The file exists, so SetURL accepts it; that its content cannot be played is found out later, and
// arrives through the event loop. The open then falls back to undefined with "play 0" as its last
// event, without passing through open or ready.
TEST(MediaPlayerOpenOrder, UnreadableMediaEndsTheOpenWithoutOpenState) {
  const auto dir = FreshDir("broken");
  WriteFile(dir / "$Audio.wma", std::string(4096, '\x5a'));
  auto player = HeadlessPlayer();
  EventLog log;
  log.Attach(*player);
  ASSERT_TRUE(player->SetURL(QString::fromStdString((dir / "$Audio.wma").string())));
  ASSERT_TRUE(WaitUntil([&] { return player->openState() == TOpenState::osUndefined; }, 10000));
  RunEventsFor(100);
  EXPECT_EQ(log.Count("open 13"), 0);
  EXPECT_EQ(log.Count("play 10"), 0);
  EXPECT_EQ(player->playState(), TPlayState::psUndefined);
  EXPECT_EQ(log.events.back(), "play 0");
  // With no medium open, play has to leave the state as it is.
  player->play();
  EXPECT_EQ(player->playState(), TPlayState::psUndefined);
}

// --- transport and clock ------------------------------------------------------

class MediaPlayerTransport : public ::testing::Test {
 protected:
  // Gives every transport test a control that is ready with the sound sample at position 0. The
  // log is attached before the open, which is why the expected play states in these tests begin
  // with 9, 10.
  void SetUp() override {
    player = HeadlessPlayer();
    log.Attach(*player);
    ASSERT_TRUE(OpenAndWaitReady(*player, SampleWmaFile()));
  }
  // Starts playback and returns once the clock has reached the given second. The clock moves in
  // steps, so the position may already be a little past it.
  void PlayUntil(double seconds) {
    player->play();
    ASSERT_TRUE(WaitUntil([&] { return player->currentPosition() >= seconds; }));
  }
  std::unique_ptr<TWindowsMediaPlayer> player;
  EventLog log;
};

// State and position change inside the stop call, and the "play 1" event follows from the event
// loop. The second playback adds only a 3 to the log, with no new 9 and 10, which shows that the
// medium stayed open.
TEST_F(MediaPlayerTransport, StopKeepsTheMediaAndReturnsToTheStart) {
  const QString url = player->URL();
  PlayUntil(0.4);
  player->stop();
  EXPECT_EQ(player->playState(), TPlayState::psStopped);
  EXPECT_EQ(player->currentPosition(), 0.0);
  ASSERT_TRUE(WaitUntil([&] { return log.Count("play 1") == 1; }));
  // A clock value still on its way from before the stop must not move the position off the start
  // again.
  RunEventsFor(200);
  EXPECT_EQ(player->currentPosition(), 0.0);
  EXPECT_EQ(player->openState(), TOpenState::osMediaOpen);
  EXPECT_EQ(player->URL(), url);
  EXPECT_NEAR(player->duration(), kSampleSeconds, kTolerance);

  player->play();
  // Playback had passed 0.4 s before the stop, so a value below 0.2 can only come from a start at
  // the beginning.
  EXPECT_LT(player->currentPosition(), 0.2) << "plays again from the start";
  ASSERT_TRUE(WaitUntil([&] { return player->currentPosition() > 0.3; }));
  EXPECT_EQ(log.PlayStates(), (std::vector<int>{9, 10, 3, 1, 3}));
}

// The paused position is compared exactly, since a paused clock may not move at all. On resume the
// clock may not fall below that value; the 1e-9 only allows for rounding.
TEST_F(MediaPlayerTransport, PauseFreezesTheClockAndPlayResumesIt) {
  PlayUntil(0.4);
  player->pause();
  EXPECT_EQ(player->playState(), TPlayState::psPaused);
  const double at = player->currentPosition();
  RunEventsFor(300);
  EXPECT_EQ(player->currentPosition(), at);
  player->play();
  EXPECT_GE(player->currentPosition(), at - 1e-9) << "the clock never runs backwards on resume";
  ASSERT_TRUE(WaitUntil([&] { return player->currentPosition() > at + 0.2; }));
  EXPECT_EQ(log.PlayStates(), (std::vector<int>{9, 10, 3, 2, 3}));
}

// A position that is written can be read back at once, before the engine has carried out the seek,
// and the engine's later reports must agree with it. Writes outside the medium are clamped: -3
// reads back as 0, and 99 as the duration.
TEST_F(MediaPlayerTransport, PositionReadRightAfterASeekIsTheNewPosition) {
  struct Case {
    double write;
    double read;
  };
  // Paused: the position stays where it was written.
  PlayUntil(0.2);
  // Paused, the clock adds nothing of its own, so the value after 150 ms can be held to the
  // written one within 1e-9.
  player->pause();
  for (const Case c : {Case{1.25, 1.25}, Case{0.5, 0.5}, Case{-3, 0}, Case{99, player->duration()}}) {
    player->setCurrentPosition(c.write);
    EXPECT_DOUBLE_EQ(player->currentPosition(), c.read) << c.write;
    RunEventsFor(150);
    EXPECT_NEAR(player->currentPosition(), c.read, 1e-9) << c.write << " after the seek settled";
  }
  // Playing: the clock goes on from the written position.
  player->setCurrentPosition(0.3);
  player->play();
  // One seek forward and one back. For 1.2 the wait ends just past 1.4; with about 0.2 s on the
  // timer the expected position is 1.2 + 0.2, give or take the tolerance. A clock that went on
  // from the old position, or stood still after the seek, would miss it.
  for (double target : {1.2, 0.4}) {
    player->setCurrentPosition(target);
    EXPECT_DOUBLE_EQ(player->currentPosition(), target);
    QElapsedTimer since;
    since.start();
    ASSERT_TRUE(WaitUntil([&] { return player->currentPosition() > target + 0.2; }));
    const double elapsed = since.elapsed() / 1000.0;
    EXPECT_NEAR(player->currentPosition(), target + elapsed, kTolerance);
  }
}

// Samples the clock for at least 1.2 s of real time and checks that it never steps back, keeps
// pace and gives the right time text.
TEST_F(MediaPlayerTransport, ClockFollowsRealTimeWithoutGoingBack) {
  player->play();
  // The clock is compared with the wall clock from its first step: how long
  // the engine takes to start is no part of its pace (and grows on a busy
  // machine).
  ASSERT_TRUE(WaitUntil([&] { return player->currentPosition() > 0; }, 10000)) << "the clock never moved";
  QElapsedTimer wall;
  wall.start();
  // Read after the wall clock has started, so that any delay between the two lines cannot make the
  // playback look faster than real time.
  const double first = player->currentPosition();
  double last = first;
  bool monotonic = true;
  WaitUntil(
      [&] {
        const double now = player->currentPosition();
        monotonic = monotonic && now >= last;
        last = now;
        // The time shown has turned to its first second, too.
        return wall.elapsed() >= 1200 && now >= 1.0;
      },
      10000);
  EXPECT_TRUE(monotonic);
  // Never ahead of real time; behind it only as far as a busy machine holds
  // the engine back (its sound then comes late as well).
  const double played = player->currentPosition() - first, elapsed = wall.elapsed() / 1000.0;
  // With 1.2 s elapsed, the clock may have advanced by 0.6 to 1.35 s.
  EXPECT_LE(played, elapsed + kTolerance);
  EXPECT_GE(played, elapsed * 0.5) << "the clock keeps pace with time";
  EXPECT_EQ(player->currentPositionString(), "00:01");
  EXPECT_EQ(player->durationString(), "00:02");
}

// Starts half a second before the end to keep the test short. The log must read 9, 10, 3, 8, 1:
// state 8 comes first, then the end-of-stream call, and the control goes to stopped without being
// asked, at position 0 and with the medium still open.
TEST_F(MediaPlayerTransport, EndOfStreamComesOnceThenTheMediaIsStoppedAtTheStart) {
  player->setCurrentPosition(player->duration() - 0.5);
  player->play();
  ASSERT_TRUE(WaitUntil([&] { return log.Count("end") == 1 && log.Count("play 1") == 1; }, 5000));
  // A second end of stream would come late, so the count is taken again after half a second.
  RunEventsFor(500);
  EXPECT_EQ(log.Count("end"), 1);
  EXPECT_EQ(log.PlayStates(), (std::vector<int>{9, 10, 3, 8, 1}));
  EXPECT_LT(log.IndexOf("play 8"), log.IndexOf("end"));
  EXPECT_EQ(player->playState(), TPlayState::psStopped);
  EXPECT_EQ(player->openState(), TOpenState::osMediaOpen);
  EXPECT_EQ(player->currentPosition(), 0.0);

  // Each playback to the end gives its own end of stream.
  player->setCurrentPosition(player->duration() - 0.3);
  player->play();
  ASSERT_TRUE(WaitUntil([&] { return log.Count("end") == 2; }, 5000));
  RunEventsFor(300);
  EXPECT_EQ(log.Count("end"), 2);
}

// Both the handler and the control itself stop the medium here, yet "play 1" may be reported only
// once. The handler replaces the one from Attach and therefore logs "end" itself.
TEST_F(MediaPlayerTransport, StopFromTheEndOfStreamHandlerReportsStoppedOnce) {
  // The player stops the media itself when the stream ends.
  player->SetOnEndOfStream([&] {
    log.events.push_back("end");
    player->stop();
  });
  player->setCurrentPosition(player->duration() - 0.4);
  player->play();
  ASSERT_TRUE(WaitUntil([&] { return log.Count("end") == 1; }, 5000));
  RunEventsFor(400);
  EXPECT_EQ(log.Count("end"), 1);
  EXPECT_EQ(log.Count("play 1"), 1);
  EXPECT_EQ(player->currentPosition(), 0.0);
}

// Volume is kept within 0 to 100: 150 reads back as 100, and -5 as 0. No events run between write
// and read, so the new values must be there at once.
TEST_F(MediaPlayerTransport, VolumeAndMuteRoundTrip) {
  struct Case {
    int write;
    int read;
  };
  for (const Case c : {Case{30, 30}, Case{0, 0}, Case{100, 100}, Case{150, 100}, Case{-5, 0}}) {
    player->setVolume(c.write);
    EXPECT_EQ(player->volume(), c.read) << c.write;
  }
  player->setMute(true);
  EXPECT_TRUE(player->mute());
  player->setMute(false);
  EXPECT_FALSE(player->mute());
}

// --- close ----------------------------------------------------------------------

std::vector<std::filesystem::path> OpenFilesUnder(const std::filesystem::path& dir) {
  // On Linux each entry of /proc/self/fd is a link to what that descriptor has open. The engine
  // runs inside this process, so the files it reads show up here too.
  std::vector<std::filesystem::path> found;
  std::error_code ec;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    const auto target = std::filesystem::read_symlink(fd.path(), ec);
    // An entry may vanish between listing and reading, and is then skipped. The rfind from
    // position 0 tests whether the target begins with the folder's path.
    if (!ec && target.string().rfind(dir.string(), 0) == 0) found.push_back(target);
  }
  return found;
}

// Deleting the folder proves little by itself, since Linux also removes files that are still open.
// The descriptor check is what shows that close has let go of the file by the time it returns,
// with no event loop run in between.
TEST(MediaPlayerClose, ReleasesTheFileSoItsFolderCanBeDeleted) {
  const auto dir = FreshDir("playfolder");
  // Works on a copy because the folder is deleted below, while the sample itself is shared with
  // other tests of this process.
  std::filesystem::copy_file(SampleWmvFile(), dir / "$Video.wmv");
  auto player = HeadlessPlayer();
  EventLog log;
  log.Attach(*player);
  ASSERT_TRUE(OpenAndWaitReady(*player, dir / "$Video.wmv"));
  player->play();
  ASSERT_TRUE(WaitUntil([&] { return player->currentPosition() > 0.2; }));
  ASSERT_FALSE(OpenFilesUnder(dir).empty()) << "the media is read from the folder while open";

  player->close();
  EXPECT_TRUE(OpenFilesUnder(dir).empty());
  EXPECT_EQ(player->openState(), TOpenState::osUndefined);
  EXPECT_EQ(player->playState(), TPlayState::psUndefined);
  EXPECT_EQ(player->URL(), "");
  EXPECT_EQ(player->currentPosition(), 0.0);
  EXPECT_EQ(player->duration(), 0.0);
  EXPECT_EQ(player->imageSourceWidth(), 0);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  EXPECT_FALSE(ec) << ec.message();
  EXPECT_FALSE(std::filesystem::exists(dir));

  // The properties are cleared within close; the matching event comes from the event loop and must
  // be the last one.
  ASSERT_TRUE(WaitUntil([&] { return log.Count("play 0") == 1; }));
  EXPECT_EQ(log.events.back(), "play 0");
  player->play();
  EXPECT_EQ(player->playState(), TPlayState::psUndefined) << "nothing to play after close";

  // The control opens again after a close.
  ASSERT_TRUE(OpenAndWaitReady(*player, SampleWmaFile()));
  EXPECT_EQ(player->imageSourceWidth(), 0);
}

// The ready handler destroys the control while another event is queued behind the current one.
// That event must be dropped with the control and not be delivered afterwards.
TEST(MediaPlayerClose, AHandlerMayDestroyTheControl) {
  auto player = HeadlessPlayer();
  bool destroyed = false;
  player->SetOnPlayStateChange([&](TPlayState s) {
    if (s != TPlayState::psReady) return;
    player->play();  // queues the playing state behind this one
    player.reset();
    destroyed = true;
  });
  ASSERT_TRUE(player->SetURL(QString::fromStdString(SampleWmaFile().string())));
  // Waits on the flag, because there is no control left to ask once the handler has run.
  ASSERT_TRUE(WaitUntil([&] { return destroyed; }, 10000));
  // Gives a leftover event of the destroyed control the time to arrive.
  RunEventsFor(200);
  EXPECT_EQ(player, nullptr);
}

// --- video widget --------------------------------------------------------------

TEST(MediaPlayerVideo, MouseMovesReachTheOwnerInControlPixels) {
  auto player = HeadlessPlayer();
  player->resize(320, 240);
  player->show();
  EXPECT_TRUE(player->hasMouseTracking());
  std::vector<std::tuple<Qt::MouseButtons, Qt::KeyboardModifiers, int, int>> moves;
  player->SetOnMouseMove(
      [&](Qt::MouseButtons b, Qt::KeyboardModifiers m, int x, int y) { moves.emplace_back(b, m, x, y); });
  QWidget* target = player->VideoWidget() ? player->VideoWidget() : player.get();
  // No button causes a move; the left button is passed as one held down during it, and that is
  // what the handler has to report.
  QMouseEvent move(QEvent::MouseMove, QPointF(40, 200), target->mapToGlobal(QPointF(40, 200)), Qt::NoButton,
                   Qt::LeftButton, Qt::ShiftModifier);
  // sendEvent delivers before it returns, so the result can be checked without running the event
  // loop.
  QCoreApplication::sendEvent(target, &move);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(std::get<0>(moves[0]), Qt::MouseButtons(Qt::LeftButton));
  EXPECT_EQ(std::get<1>(moves[0]), Qt::KeyboardModifiers(Qt::ShiftModifier));
  EXPECT_EQ(std::get<2>(moves[0]), 40);
  EXPECT_EQ(std::get<3>(moves[0]), 200);
}

// Video output is left at its default, unlike in HeadlessPlayer, so a widget could be made here.
// Opening sound must not make one.
TEST(MediaPlayerVideo, NoVideoWidgetIsMadeWhileOnlySoundIsOpen) {
  TMediaPlayerOptions options;  // video into the OpenGL widget, as the program asks
  options.audioOutput = "null";
  TWindowsMediaPlayer player(nullptr, options);
  player.resize(160, 120);
  player.show();
  EXPECT_EQ(player.VideoWidget(), nullptr);
  ASSERT_TRUE(OpenAndWaitReady(player, SampleWmaFile()));
  EXPECT_EQ(player.VideoWidget(), nullptr);
}

// Picture size and clock must work whether or not a widget could be made. The colour check applies
// only without one: it takes the middle pixel of the 160 x 120 control, which has to be black.
TEST(MediaPlayerVideo, WithoutOpenGLTheVideoStillPlaysAndTheControlStaysBlank) {
  TMediaPlayerOptions options;  // video into the OpenGL widget, as the program asks
  options.audioOutput = "null";
  TWindowsMediaPlayer player(nullptr, options);
  player.resize(160, 120);
  player.show();
  ASSERT_TRUE(OpenAndWaitReady(player, SampleWmvFile()));
  EXPECT_EQ(player.imageSourceWidth(), kSampleWidth);
  player.play();
  ASSERT_TRUE(WaitUntil([&] { return player.currentPosition() > 0.3; }));
  if (!player.VideoWidget()) {
    const QImage shot = player.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.pixelColor(80, 60), QColor(Qt::black));
  }
}

}  // namespace
