// The transport against a scripted media control: the order of the
// control's states, what each state enables, play, pause, stop, the end of
// the media, the blinking time label, and the keyboard with its jump times
// and clamps.
#include "TransportFixture.h"

#include "player/uPub.h"

#include <QLabel>
#include <QTreeWidget>
#include <QTabWidget>

namespace veltra::test {
namespace {

using TransportStates = TransportTest;
using TransportControls = TransportTest;
using TransportKeys = TransportTest;

// The ready event makes the window call Play while Deliver is still emptying its queue, so state 3
// is queued behind 10 and handed over in the same run. 754 s is 12:34.
TEST_F(TransportStates, OpenThenReadyPlaysFromTheStart) {
  media.Length = 754;
  OpenAndPlay();
  // ready (10) plays; the control reports playing (3) afterwards.
  EXPECT_EQ(media.Delivered, (std::vector<int>{10, 3}));
  EXPECT_EQ(media.State, 3);
  EXPECT_EQ(W().lblTime->text(), "00:00");
  EXPECT_EQ(W().lblTotalTime->text(), "12:34");
  EXPECT_DOUBLE_EQ(W().jtMediaTracker->Maximum(), 754);
  EXPECT_DOUBLE_EQ(W().jtMediaTracker->Value(), 0);
  EXPECT_TRUE(W().btnStop->isEnabled());
  EXPECT_FALSE(W().btnOpen->isEnabled());
}

TEST_F(TransportStates, ReadyWhileOpeningOrClosingDoesNotPlay) {
  for (bool* flag : {&player::Opening, &player::Closing}) {
    *flag = true;
    // Assigned in place, so the window's pointer to the media stays valid while the state and log
    // of the last round are dropped.
    media = FakeMedia{};
    player::WasIdle = true;  // the jump to the start does not play either
    OpenAndPlay();
    EXPECT_EQ(media.Delivered, (std::vector<int>{10})) << (flag == &player::Opening ? "Opening" : "Closing");
    *flag = false;
  }
}

TEST_F(TransportStates, PlayButtonPausesResumesAndRestartsFromZero) {
  OpenAndPlay();
  media.Pos = 42;
  W().btnPlayClick();
  media.Deliver(W());
  EXPECT_EQ(media.State, 2);
  W().btnPlayClick();  // paused: resume where it stands
  media.Deliver(W());
  EXPECT_EQ(media.State, 3);
  EXPECT_DOUBLE_EQ(media.Pos, 42);
  W().btnStopClick();
  media.Deliver(W());
  EXPECT_EQ(media.State, 1);
  EXPECT_DOUBLE_EQ(W().jtMediaTracker->Value(), 0);
  W().btnPlayClick();  // stopped at 0: put back and play
  media.Deliver(W());
  // Ready, play, pause, resume, stop, play again. The whole log is compared, so an extra pause or
  // stop on the way would show.
  EXPECT_EQ(media.Delivered, (std::vector<int>{10, 3, 2, 3, 1, 3}));
}

TEST_F(TransportStates, EndOfMediaStopsAndWaitsAtTheStart) {
  OpenAndPlay();
  // Queues 8, the end-of-stream call and a settle event. The handler's Stop sets state 1 and
  // queues it behind them; the settle event then finds 1 instead of 8 and adds nothing, so the log
  // holds a single 1.
  media.ReachEnd();
  media.Deliver(W());
  // The end-of-stream handler stops the media: one stop, then the replay is
  // put back to the start and waits there.
  EXPECT_EQ(media.Delivered, (std::vector<int>{10, 3, 8, 1}));
  EXPECT_EQ(media.State, 1);
  EXPECT_DOUBLE_EQ(media.Pos, 0);
  EXPECT_DOUBLE_EQ(W().jtMediaTracker->Value(), 0);
  EXPECT_DOUBLE_EQ(W().jtMediaTracker->Maximum(), media.Length);
  EXPECT_TRUE(player::WasIdle);
  EXPECT_TRUE(W().btnOpen->isEnabled());
  EXPECT_FALSE(W().btnStop->isEnabled());
}

TEST_F(TransportStates, PausedTimeLabelBlinksUntilPlayed) {
  OpenAndPlay();
  W().btnPlayClick();
  media.Deliver(W());
  ASSERT_TRUE(W().tmrPause.Enabled());
  EXPECT_EQ(W().tmrPause.Interval(), 500);
  W().tmrPauseTimer();
  // isHidden tells whether the label itself was hidden and, unlike isVisible, does not depend on
  // the window being on screen.
  EXPECT_TRUE(W().lblTime->isHidden());
  W().tmrPauseTimer();
  EXPECT_FALSE(W().lblTime->isHidden());
  // The third toggle hides the label again, so that the play below has something to restore.
  W().tmrPauseTimer();
  W().btnPlayClick();
  media.Deliver(W());
  EXPECT_FALSE(W().tmrPause.Enabled());
  EXPECT_FALSE(W().lblTime->isHidden()) << "the label must not stay hidden after the pause";
}

TEST_F(TransportStates, WithoutMediaControlNothingHappens) {
  W().SetMediaControl(nullptr);
  // The window's own player goes too, so the calls below find neither control. The scripted media
  // stays alive, and its counters show that no call reached it.
  W().MediaPlayer.reset();
  W().btnPlayClick();
  W().btnSelStartClick();
  W().UpdateControls();
  W().JumpContents(10, false);
  EXPECT_EQ(media.Plays + media.Pauses + media.Stops, 0);
}

TEST_F(TransportControls, EnablingFollowsTheState) {
  struct Row {
    int state, kind;
    // range stands for the play, step, selection and note buttons, swap for btnSwap and
    // btnEntireVideo, open for btnOpen and btnConfig.
    bool range, swap, stop, open, blink;
  };
  // Stop needs state 2 or 3, open needs 0, 1 or 2, the range group needs 1, 2 or 3, and swap needs
  // those same states with kind 2. States 8 and 10 disable all of these. The 3 row right after the
  // 2 row also checks that the blinking is turned off again.
  const Row rows[] = {
      // state kind  range swap   stop   open   blink
      {0, 1, false, false, false, true, false},  {1, 1, true, false, false, true, false},
      {2, 1, true, false, true, true, true},      {3, 1, true, false, true, false, false},
      {3, 2, true, true, true, false, false},    {8, 2, false, false, false, false, false},
      {10, 2, false, false, false, false, false}, {1, 2, true, true, false, true, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "state " << r.state << " kind " << r.kind);
    player::ContentsInfo.MediaKind = static_cast<std::uint8_t>(r.kind);
    // Written past the media's queue: UpdateControls has to work from the control's state, without
    // a play-state event.
    media.State = r.state;
    W().UpdateControls();
    for (QWidget* b : std::initializer_list<QWidget*>{W().btnSelStart, W().btnSelEnd, W().btnSelClear, W().btnPlay,
                                                       W().btnPrev, W().btnNext, W().btnEntireNote})
      EXPECT_EQ(b->isEnabled(), r.range) << b->objectName().toStdString();
    EXPECT_EQ(W().btnSwap->isEnabled(), r.swap);
    EXPECT_EQ(W().btnEntireVideo->isEnabled(), r.swap);
    EXPECT_EQ(W().btnStop->isEnabled(), r.stop);
    EXPECT_EQ(W().btnOpen->isEnabled(), r.open);
    EXPECT_EQ(W().btnConfig->isEnabled(), r.open);
    EXPECT_EQ(W().tmrPause.Enabled(), r.blink);
    EXPECT_FALSE(W().lblTime->isHidden());
  }
}

// ---- keys

struct KeyCase {
  const char* name;
  int key;
  Qt::KeyboardModifiers mods;
  double from, to;  // bar value before and after (the media lasts 600 s)
};

TEST_F(TransportKeys, ArrowsJumpByTheirTimeAndClamp) {
  player::JumpTime = 10;
  player::CtrlJumpTime = 60;
  player::ShiftJumpTime = 300;
  // The three times differ so that each result tells which one was used: from 100, Ctrl gives 40
  // and Ctrl+Shift gives 90. Left clamps, 5 - 10 to 0, but right does not: 590 + 10 reaches 600
  // and jumps, while 595 + 10 is past the end and stays.
  const KeyCase cases[] = {
      {"left 10 s after the start", Qt::Key_Left, Qt::NoModifier, 10, 0},
      {"left at 5 s clamps to 0", Qt::Key_Left, Qt::NoModifier, 5, 0},
      {"left with Ctrl", Qt::Key_Left, Qt::ControlModifier, 100, 40},
      {"left with Shift", Qt::Key_Left, Qt::ShiftModifier, 400, 100},
      {"left with Ctrl+Shift takes the plain time", Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier, 100, 90},
      {"left with Alt takes the plain time", Qt::Key_Left, Qt::AltModifier, 100, 90},
      {"right", Qt::Key_Right, Qt::NoModifier, 100, 110},
      {"right with Ctrl", Qt::Key_Right, Qt::ControlModifier, 100, 160},
      {"right ending on the end", Qt::Key_Right, Qt::NoModifier, 590, 600},
      {"right too near the end does nothing", Qt::Key_Right, Qt::NoModifier, 595, 595},
      {"right with Shift beyond the end does nothing", Qt::Key_Right, Qt::ShiftModifier, 301, 301},
  };
  OpenAndPlay();
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    media.Pos = c.from;
    // Setting media.Pos leaves the bar behind, so both are put on the starting value.
    W().jtMediaTracker->SetValue(c.from);
    Key(c.key, c.mods);
    EXPECT_DOUBLE_EQ(W().jtMediaTracker->Value(), c.to);
    EXPECT_DOUBLE_EQ(media.Pos, c.to);
    EXPECT_EQ(media.State, 3) << "a jump while playing plays on";
  }
}

TEST_F(TransportKeys, JumpWhilePausedStaysPaused) {
  OpenAndPlay();
  media.Pos = 100;
  W().jtMediaTracker->SetValue(100);
  W().btnPlayClick();
  media.Deliver(W());
  Key(Qt::Key_Left);
  EXPECT_DOUBLE_EQ(media.Pos, 90);
  EXPECT_EQ(media.State, 2);
}

TEST_F(TransportKeys, SpaceAndLettersPressTheirButtons) {
  OpenAndPlay();
  Key(Qt::Key_Space, Qt::NoModifier, " ");
  EXPECT_EQ(media.State, 2);
  Key(Qt::Key_Space, Qt::NoModifier, " ");
  EXPECT_EQ(media.State, 3);
  // Char sends key code 0, so the text alone selects the button.
  Char('s');
  EXPECT_EQ(media.State, 1);
  Key(Qt::Key_F7);
  EXPECT_EQ(W().AdvPageControl1->currentIndex(), 1);
  Key(Qt::Key_F8);
  EXPECT_EQ(W().AdvPageControl1->currentIndex(), 2);
}

TEST_F(TransportKeys, TakenWhereverTheFocusIsInTheWindow) {
  OpenAndPlay();
  media.Pos = 100;
  W().jtMediaTracker->SetValue(100);
  // The note list would move its selection with the arrow keys.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
  // Sent to the list itself, since Key sends to the window. The window has to take the key before
  // the list does.
  QApplication::sendEvent(W().lvNotes, &press);
  media.Deliver(W());
  EXPECT_DOUBLE_EQ(media.Pos, 90);
}

TEST_F(TransportKeys, NothingWithoutShortKeys) {
  OpenAndPlay();
  player::UseShortKey = false;
  media.Pos = 100;
  W().jtMediaTracker->SetValue(100);
  Key(Qt::Key_Left);
  Key(Qt::Key_Space, Qt::NoModifier, " ");
  Char('[');
  Char('S');
  EXPECT_DOUBLE_EQ(media.Pos, 100);
  EXPECT_EQ(media.State, 3);
  // -1 shows that '[' set no start, and state 3 above that neither Space nor S acted.
  EXPECT_DOUBLE_EQ(W().jtMediaTracker->SelStart(), -1);
}

TEST_F(TransportKeys, StopKeyOnlyWhenStopIsEnabled) {
  OpenAndPlay();
  Char('S');
  media.Deliver(W());
  // The media counts a Stop even when it is already stopped, so the count reveals a second stop
  // that the state would hide.
  const int stops = media.Stops;
  Char('s');  // stopped: the stop button is disabled
  EXPECT_EQ(media.Stops, stops);
}

}  // namespace
}  // namespace veltra::test
