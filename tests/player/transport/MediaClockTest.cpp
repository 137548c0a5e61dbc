// The transport on the real media-player control (headless output): the
// states it reports drive the track timers, the steps follow its position,
// and the end of the media puts the replay back to the start.
#include "player-open/PlayerFixture.h"

#include "player/engine43/Contents43Fixture.h"
#include "player/uPub.h"

#include <QLabel>
#include <QProcess>

namespace veltra::test {
namespace {

constexpr int kPassedKind = 30;
constexpr auto kPlaying = platform::TPlayState::psPlaying;
constexpr auto kStopped = platform::TPlayState::psStopped;

using TransportMediaClock = PlayerTest;

TEST_F(TransportMediaClock, PlaysThroughTheStepsAndStopsAtTheEnd) {
  ContentsFolder f("transport-media");
  // Entries at 0.3, 0.6 and 0.9 s on the main writer, one at 0.5 s on track 2.
  f.Master(0, 0.3f, kPassedKind, 1).Master(0, 0.6f, kPassedKind, 2).Master(0, 0.9f, kPassedKind, 3);
  f.Master(2, 0.5f, kPassedKind, 4);
  f.Write();
  const auto audio = f.Dir() / "$Audio.wav";
  QProcess ffmpeg;
  ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=1.5",
                          QString::fromStdString(audio.string())});
  ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0) << ffmpeg.readAllStandardError().toStdString();

  auto& w = Start();
  f.Configure(w.Contents43);
  ASSERT_TRUE(w.Contents43.LoadContents());
  player::ContentsVersion = 3;
  player::ContentsFile = u"lesson.vlt";
  ASSERT_TRUE(w.MediaPlayer->SetURL(QString::fromStdString(audio.string())));

  ASSERT_TRUE(WaitUntil([&] { return w.MediaPlayer->playState() == kPlaying && w.TrackTimerRunning(0); }, 15000));
  EXPECT_TRUE(w.TrackTimerRunning(2));
  EXPECT_FALSE(w.TrackTimerRunning(1));
  EXPECT_DOUBLE_EQ(w.jtMediaTracker->Maximum(), w.MediaPlayer->duration());
  // The entries are played as the clock passes them.
  EXPECT_TRUE(WaitUntil([&] { return w.Contents43.MasterCursor[0] == 3 && w.Contents43.MasterCursor[2] == 1; }, 10000));
  EXPECT_GE(w.MediaPlayer->currentPosition(), 0.9);
  // The end of the media stops it and puts the replay back to the start.
  ASSERT_TRUE(WaitUntil([&] { return w.MediaPlayer->playState() == kStopped; }, 10000));
  EXPECT_FALSE(w.TrackTimerRunning(0));
  EXPECT_FALSE(w.TrackTimerRunning(2));
  EXPECT_DOUBLE_EQ(w.jtMediaTracker->Value(), 0);
  EXPECT_EQ(w.Contents43.MasterCursor[0], 0);
  EXPECT_TRUE(w.btnOpen->isEnabled());
  EXPECT_FALSE(w.btnStop->isEnabled());
  EXPECT_TRUE(player::WasIdle);
  w.StopTimers();
}

}  // namespace
}  // namespace veltra::test
