// The transport with a 4.3 document: the track timers and their ticks, the
// repeat range stopping the replay at its end, and play ranges, whose bar
// counts only the time inside the ranges.
#include "TransportFixture.h"

#include "player/engine43/Contents43Fixture.h"

#include <QCoreApplication>
#include <QLabel>

#include <fstream>

namespace veltra::test {
namespace {

constexpr int kPassedKind = 30;  // a master the replay passes without drawing

class DocumentTest : public TransportTest {
 protected:
  // Loads the folder as the open 4.3 contents.
  void Open(ContentsFolder& f, const std::vector<std::pair<int, int>>& ranges = {}) {
    f.Write();
    if (!ranges.empty()) {
      std::ofstream ini(f.Dir() / "PlayRange.dat", std::ios::binary);
      ini << "[Range]\r\nCount=" << ranges.size() << "\r\n";
      // Sections count from 1 and times are in tenths of a second: {100, 200} becomes Track1 with
      // StartPos=1000 and EndPos=2000. The stream closes at the end of the if block, so the file
      // is complete before LoadContents runs.
      for (std::size_t k = 0; k < ranges.size(); ++k)
        ini << "[Track" << k + 1 << "]\r\nStartPos=" << ranges[k].first * 10 << "\r\nEndPos=" << ranges[k].second * 10
            << "\r\n";
    }
    f.Configure(W().Contents43);
    ASSERT_TRUE(W().Contents43.LoadContents());
    // Set by hand because the load above goes straight to Contents43. With an empty ContentsFile
    // the bar makes no jump.
    player::ContentsVersion = 3;
    player::ContentsFile = u"lesson.vlt";
  }
  // Calls the tick handler directly, so the number of ticks is exact. Media events that a tick
  // causes stay queued until Deliver.
  void Ticks(int track, int n) {
    for (int i = 0; i < n; ++i) W().TrackTick(track);
  }
};

using TransportTimers = DocumentTest;
using TransportRepeatRange = DocumentTest;
using TransportPlayRanges = DocumentTest;

TEST_F(TransportTimers, OneTimerPerTrackWithEventsTickingItsOwnMessage) {
  ContentsFolder f("transport-timers");
  f.Master(0, 1, kPassedKind, 1).Master(2, 1, kPassedKind, 2);
  Open(f);
  OpenAndPlay();
  EXPECT_TRUE(W().TrackTimerRunning(0));
  EXPECT_FALSE(W().TrackTimerRunning(1));
  EXPECT_TRUE(W().TrackTimerRunning(2));
  EXPECT_FALSE(W().TrackTimerRunning(3));
  // Ticks arrive as messages of their track on the window thread.
  ASSERT_TRUE(WaitUntil([&] { return W().StepTickCount[0] >= 20 && W().StepTickCount[2] >= 20; }, 5000));
  // -1 is the count of a track that has not ticked yet.
  EXPECT_EQ(W().StepTickCount[1], -1);
  EXPECT_EQ(W().StepTickCount[3], -1);
  EXPECT_GE(W().StepsRun[2], 1);
  // Pause kills them.
  W().btnPlayClick();
  // The click has changed the media's state; the window's play-state handler runs when the queued
  // event is delivered here.
  media.Deliver(W());
  EXPECT_FALSE(W().TrackTimerRunning(0));
  EXPECT_FALSE(W().TrackTimerRunning(2));
}

TEST_F(TransportTimers, MainWriterTicksInALessonWithoutDrawing) {
  ContentsFolder f("transport-timers-empty");
  f.Master(3, 1, kPassedKind, 1);
  Open(f);
  OpenAndPlay();
  EXPECT_TRUE(W().TrackTimerRunning(0)) << "the time display and the repeat range need the main writer's step";
  EXPECT_FALSE(W().TrackTimerRunning(1));
  EXPECT_TRUE(W().TrackTimerRunning(3));
  // Writing Pos raises no event, so the label has to get to 00:07 through a timer step.
  media.Pos = 7;
  ASSERT_TRUE(WaitUntil([&] { return W().lblTime->text() == "00:07"; }, 5000));
}

TEST_F(TransportTimers, ARunningTimerDoesNotKeepTheOtherTracksFromTheirs) {
  ContentsFolder f("transport-timers-skip");
  f.Master(0, 1, kPassedKind, 1).Master(2, 1, kPassedKind, 2);
  Open(f);
  // With its list moved away track 2 gets no timer from the first start. Once the list is back,
  // the second start must pass over the running timer of track 0 and still reach track 2.
  auto track2 = std::move(W().Contents43.MasterLists[2]);
  W().StartTrackTimers();
  ASSERT_TRUE(W().TrackTimerRunning(0));
  ASSERT_FALSE(W().TrackTimerRunning(2));
  W().Contents43.MasterLists[2] = std::move(track2);
  W().StartTrackTimers();
  EXPECT_TRUE(W().TrackTimerRunning(0));
  EXPECT_TRUE(W().TrackTimerRunning(2));
  W().StopTimers();
}

TEST_F(TransportTimers, EveryTenthTickStepsAndAStepPlaysOneDueEntry) {
  ContentsFolder f("transport-ticks");
  f.Master(0, 1, kPassedKind, 1).Master(0, 2, kPassedKind, 2).Master(0, 3, kPassedKind, 3);
  Open(f);
  OpenAndPlay();
  W().StopTimers();  // the ticks below are the only ones
  W().StepTickCount[0] = -1;
  W().StepsRun[0] = 0;
  const int cursor0 = W().Contents43.MasterCursor[0];
  media.Pos = 2.5;
  // steps is the running total after the row's ticks. From -1 the count goes to 0, 9, 10, 19, 20
  // and 50; a step falls on 10, 20, 30, 40 and 50, while the first tick, count 0, runs none.
  struct {
    int ticks;
    std::int64_t steps;
  } const rows[] = {{1, 0}, {9, 0}, {1, 1}, {9, 1}, {1, 2}, {30, 5}};
  for (const auto& r : rows) {
    Ticks(0, r.ticks);
    EXPECT_EQ(W().StepsRun[0], r.steps) << "tick count " << W().StepTickCount[0];
  }
  // Only the entries due by 2.5 s are played, one per step.
  EXPECT_EQ(W().Contents43.MasterCursor[0], cursor0 + 2);
  EXPECT_EQ(W().lblTime->text(), "00:02");
  EXPECT_DOUBLE_EQ(W().jtMediaTracker->Value(), 2.5);
}

TEST_F(TransportRepeatRange, StartPausesAndHoldsPlayUntilTheEnd) {
  ContentsFolder f("transport-range");
  f.Master(0, 1, kPassedKind, 1);
  Open(f);
  OpenAndPlay();
  media.Pos = 20;
  Char('[');
  EXPECT_EQ(media.State, 2);
  EXPECT_FALSE(W().btnPlay->isEnabled()) << "the pause must not enable play before ']'";
  EXPECT_DOUBLE_EQ(W().jtMediaTracker->SelStart(), 20);
  EXPECT_DOUBLE_EQ(W().jtMediaTracker->SelEnd(), 600);
  Key(Qt::Key_Space, Qt::NoModifier, " ");
  EXPECT_EQ(media.State, 2);

  media.Pos = 50;
  Char(']');
  EXPECT_DOUBLE_EQ(W().jtMediaTracker->SelEnd(), 50);
  EXPECT_FALSE(W().jtMediaTracker->isEnabled());
  EXPECT_TRUE(W().btnPlay->isEnabled());
  // Player43 holds the end in media seconds, the bar in bar seconds. They agree here because the
  // contents have no play ranges.
  EXPECT_DOUBLE_EQ(W().Player43->SelEnd, 50);

  // Played on to the end of the range: the main writer's step stops the
  // media, and the replay waits at the range's start.
  Key(Qt::Key_Space, Qt::NoModifier, " ");
  ASSERT_EQ(media.State, 3);
  W().StopTimers();
  media.Pos = 50.2;
  // Eleven ticks are enough for one step from a fresh count: -1 goes to 10. From a later count,
  // ten ticks in a row already pass a multiple of ten.
  Ticks(0, 11);
  media.Deliver(W());
  EXPECT_EQ(media.State, 1);
  // The media's Stop rewinds to 0, so 20 proves that the window set the position again afterwards.
  EXPECT_DOUBLE_EQ(media.Pos, 20);
  EXPECT_DOUBLE_EQ(W().jtMediaTracker->Value(), 20);

  Char('\\');
  // -1 marks a missing range, since 0 is a valid start.
  EXPECT_DOUBLE_EQ(W().jtMediaTracker->SelStart(), -1);
  EXPECT_DOUBLE_EQ(W().jtMediaTracker->SelEnd(), -1);
  EXPECT_TRUE(W().jtMediaTracker->isEnabled());
  EXPECT_LT(W().Player43->SelEnd, 0);
}

TEST_F(TransportRepeatRange, EndWithoutStartRunsFromZero) {
  OpenAndPlay();
  media.Pos = 75;
  Char(']');
  EXPECT_DOUBLE_EQ(W().jtMediaTracker->SelStart(), 0);
  EXPECT_DOUBLE_EQ(W().jtMediaTracker->SelEnd(), 75);
}

TEST_F(TransportRepeatRange, NewStartPastTheEndDropsTheEnd) {
  OpenAndPlay();
  media.Pos = 30;
  Char(']');
  media.Pos = 40;
  W().btnSelStartClick();
  EXPECT_DOUBLE_EQ(W().jtMediaTracker->SelStart(), 40);
  EXPECT_DOUBLE_EQ(W().jtMediaTracker->SelEnd(), 600) << "an end before the start gives way to the bar's end";
}

// ---- play ranges: 100..200 and 300..350 s, 150 s of bar time

TEST_F(TransportPlayRanges, OpenStartsAtTheFirstRangeWithItsTotal) {
  ContentsFolder f("transport-ranges");
  f.Master(0, 1, kPassedKind, 1);
  Open(f, {{100, 200}, {300, 350}});
  OpenAndPlay();
  // 100 s and 50 s of ranges make 150 s. With play ranges the labels carry hours, unlike the 00:07
  // form without them.
  EXPECT_EQ(W().lblTotalTime->text(), "0:02:30");
  EXPECT_EQ(W().lblTime->text(), "0:00:00");
  EXPECT_DOUBLE_EQ(W().jtMediaTracker->Maximum(), 150);
  EXPECT_DOUBLE_EQ(W().jtMediaTracker->Value(), 0);
  EXPECT_DOUBLE_EQ(media.Pos, 100);
  EXPECT_EQ(media.State, 3);
}

TEST_F(TransportPlayRanges, BarValueAndMediaPositionAreMapped) {
  ContentsFolder f("transport-ranges-map");
  f.Master(0, 1, kPassedKind, 1);
  Open(f, {{100, 200}, {300, 350}});
  // Bar 0 to 100 covers media 100 to 200, and bar 100 to 150 covers 300 to 350. Bar 101 uses up
  // the first 100 s and lands 1 s into the second range, at 301. Bar 100 sits on the seam and goes
  // to the first range's end, 200, not to 300.
  struct {
    double bar, media;
  } const rows[] = {{0, 100}, {50, 150}, {100, 200}, {101, 301}, {150, 350}};
  for (const auto& r : rows) {
    EXPECT_DOUBLE_EQ(W().BarToMediaPos(r.bar), r.media) << "bar " << r.bar;
    EXPECT_DOUBLE_EQ(W().MediaPosToBar(r.media), r.bar) << "media " << r.media;
  }
  // Outside the ranges: before the first, between two (the next one's
  // start), after the last; past the bar's end.
  EXPECT_DOUBLE_EQ(W().MediaPosToBar(20), 0);
  // Mapping back does not undo this: media 250 gives bar 100, and bar 100 gives media 200.
  EXPECT_DOUBLE_EQ(W().MediaPosToBar(250), 100);
  EXPECT_DOUBLE_EQ(W().MediaPosToBar(500), 150);
  EXPECT_DOUBLE_EQ(W().BarToMediaPos(-5), 100);
  EXPECT_DOUBLE_EQ(W().BarToMediaPos(400), 350);
}

TEST_F(TransportPlayRanges, KeysStepInBarTimeAcrossRanges) {
  ContentsFolder f("transport-ranges-keys");
  f.Master(0, 1, kPassedKind, 1);
  Open(f, {{100, 200}, {300, 350}});
  OpenAndPlay();
  player::JumpTime = 10;
  media.Pos = 195;
  W().ShowPlayPosition();
  EXPECT_DOUBLE_EQ(W().jtMediaTracker->Value(), 95);
  EXPECT_EQ(W().lblTime->text(), "0:01:35");
  // 95 + 10 is bar 105, 5 s into the second range. Adding 10 to the media position would give 205,
  // in the gap.
  Key(Qt::Key_Right);
  EXPECT_DOUBLE_EQ(media.Pos, 305) << "10 s of play time on, into the second range";
  EXPECT_DOUBLE_EQ(W().jtMediaTracker->Value(), 105);
  EXPECT_DOUBLE_EQ(W().ViewingPosition(), 305);
  Key(Qt::Key_Left);
  EXPECT_DOUBLE_EQ(media.Pos, 195);
  // ShiftJumpTime is not set here; from bar 95 the clamp shows with a value of 95 s or more.
  Key(Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_DOUBLE_EQ(media.Pos, 100) << "clamped to the start of the first range";
  media.Pos = 345;
  W().ShowPlayPosition();
  // Media 345 is bar 145, and 155 would pass the bar's end at 150.
  Key(Qt::Key_Right);
  EXPECT_DOUBLE_EQ(media.Pos, 345) << "less than a jump before the end";
}

TEST_F(TransportPlayRanges, PositionBarJumpsToTheMappedPosition) {
  ContentsFolder f("transport-ranges-bar");
  f.Master(0, 1, kPassedKind, 1);
  Open(f, {{100, 200}, {300, 350}});
  OpenAndPlay();
  W().jtMediaTrackerMouseDown();
  media.Deliver(W());
  EXPECT_EQ(media.State, 2);
  EXPECT_FALSE(player::WasIdle);
  W().jtMediaTracker->SetValue(120);  // dragged into the second range
  W().jtMediaTrackerMouseUp();
  media.Deliver(W());
  EXPECT_DOUBLE_EQ(media.Pos, 320);
  EXPECT_EQ(media.State, 3) << "playing before the drag: plays on";
  EXPECT_FALSE(player::JumpInProgress);
  // Paused before the drag: stays paused.
  W().btnPlayClick();
  media.Deliver(W());
  W().jtMediaTrackerMouseDown();
  W().jtMediaTracker->SetValue(10);
  W().jtMediaTrackerMouseUp();
  media.Deliver(W());
  EXPECT_DOUBLE_EQ(media.Pos, 110);
  EXPECT_EQ(media.State, 2);
}

TEST_F(TransportPlayRanges, StopPutsTheReplayBackToTheRangeStart) {
  ContentsFolder f("transport-ranges-stop");
  f.Master(0, 1, kPassedKind, 1);
  Open(f, {{100, 200}, {300, 350}});
  OpenAndPlay();
  // A repeat range set inside the second range starts there again.
  media.Pos = 310;
  W().btnSelStartClick();
  media.Deliver(W());
  EXPECT_DOUBLE_EQ(W().jtMediaTracker->SelStart(), 110);
  media.Pos = 340;
  W().btnSelEndClick();
  EXPECT_DOUBLE_EQ(W().Player43->SelEnd, 340);
  W().btnPlayClick();
  media.Deliver(W());
  W().btnStopClick();
  media.Deliver(W());
  // The label reads zero after a stop although the bar waits at 110.
  EXPECT_EQ(W().lblTime->text(), "0:00:00");
  EXPECT_EQ(W().lblTotalTime->text(), "0:02:30");
  EXPECT_DOUBLE_EQ(media.Pos, 310);
  EXPECT_DOUBLE_EQ(W().jtMediaTracker->Value(), 110);
  EXPECT_EQ(media.State, 1);
  // Without a repeat range: the first range's start.
  W().btnSelClearClick();
  W().btnPlayClick();
  media.Deliver(W());
  W().btnStopClick();
  media.Deliver(W());
  EXPECT_DOUBLE_EQ(media.Pos, 100);
  EXPECT_DOUBLE_EQ(W().jtMediaTracker->Value(), 0);
}

}  // namespace
}  // namespace veltra::test
