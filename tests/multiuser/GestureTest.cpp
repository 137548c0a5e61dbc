// Touch gestures: the direction bands of the gesture points, the swipe's
// majority direction, the points panning a zoomed page, and the swipe at a
// pen's up turning the page and taking only its own ink away.
#include <QAction>
#include <QScrollArea>
#include <QScrollBar>

#include "board/gestures/Gestures.h"
#include "board/input/InputFixture.h"
#include "board/input/PenInput.h"
#include "board/multiuser/MultiUser.h"
#include "board/uFloatMain.h"
#include "board/undo/Undo.h"
#include "platform/Messages.h"
#include "support/BoardParts.h"

namespace veltra::test {
namespace {

// ---------------------------------------------------------------- bands

struct TBandCase {
  // Degrees, growing from 0 for a move to the right through 90 for down and 180 for left to 270
  // for up, as the codes 4, 2, 3 and 1 below show.
  int Angle;
  TGestureBand Band;
};

class GestureBands : public ::testing::TestWithParam<TBandCase> {};

TEST_P(GestureBands, TheFirstBandHoldingTheAngleGivesCodeAndSteps) {
  EXPECT_EQ(GestureBandOf(GetParam().Angle), GetParam().Band) << GetParam().Angle;
}

// The bands' numbers are the code, then the view's step across and down, against the pen's way.
// The angles sit at the edges, so a bound shifted by one degree fails: 15 still has no step down
// and 16 has -20; 74 is still code 4 and 75 is code 2.
INSTANTIATE_TEST_SUITE_P(Bounds, GestureBands,
                         ::testing::Values(TBandCase{0, {4, -30, 0}}, TBandCase{15, {4, -30, 0}},
                                           TBandCase{16, {4, -30, -20}}, TBandCase{74, {4, -30, -20}},
                                           TBandCase{75, {2, 0, -20}}, TBandCase{90, {2, 0, -20}},
                                           TBandCase{105, {2, 0, -20}}, TBandCase{106, {3, 30, -20}},
                                           TBandCase{165, {3, 30, 0}}, TBandCase{180, {3, 30, 0}},
                                           TBandCase{195, {3, 30, 0}}, TBandCase{196, {3, 30, 20}},
                                           TBandCase{255, {1, 0, 20}}, TBandCase{270, {1, 0, 20}},
                                           TBandCase{285, {1, 0, 20}}, TBandCase{286, {4, -30, 20}},
                                           TBandCase{345, {4, -30, 0}}, TBandCase{359, {4, -30, 0}}));

// ---------------------------------------------------------------- the board

class Gestures : public InputTest {
 protected:
  // Starts a board with gesture mode on. The menu item has to be checked before a test sends
  // points, since the handler drops points while it is unchecked.
  TfrmCanvas& StartGestures(TEventKind kind = TEventKind::ekFree) {
    TfrmCanvas& b = StartBoard(kind);
    b.SetToolPosition(TToolPosition::fpBottom);
    b.SetEventKind(kind);
    MenuItem(b, "mnuGesture")->setChecked(true);
    return b;
  }
  // A gesture point as the pointer driver sends it (screen pixels).
  void Point(int x, int y) {
    // x goes above bit 16 and y below it, so (500, 400) travels as 500 * 65536 + 400 = 32768400.
    // Both must lie in 0 to 65535: a larger or negative y would spill into x. The handler is
    // called directly, so a test can read the result on its next line.
    platform::TMessage m{platform::WM_USER + 130,
                         (static_cast<std::uint64_t>(x) << 16) | static_cast<std::uint64_t>(y), 0, 0};
    board->WMGesturePoint(m);
  }
  // The pen's stroke on the page from `from` by (dx, dy), each move reported
  // also as a gesture point; the end point is held until the smoothing has
  // reached it.
  void Swipe(QPoint from, int dx, int dy, bool release = true) {
    Press(from);
    Point(from.x(), from.y());
    constexpr int kSteps = 8;
    for (int i = 1; i <= kSteps; ++i) {
      // Multiplying before dividing makes the last step land exactly on the end: for 51 pixels, 51
      // * 8 / 8 = 51, while 51 / 8 * 8 would stop at 48 and spoil the test of the 50-pixel limit.
      const QPoint p = from + QPoint(dx * i / kSteps, dy * i / kSteps);
      MoveTo(p);
      Point(p.x(), p.y());
    }
    const QPoint end = from + QPoint(dx, dy);
    for (int i = 0; i < 12; ++i) Point(end.x(), end.y());
    // Without the release the stroke stays open, so a test can look at the codes and the pan flag,
    // or change them, before the pen's up evaluates and clears them. Such a test must call Release
    // itself.
    if (release) Release(end);
  }
  // Two pages, the first shown.
  void TwoPages() {
    board->LoadNote(1);
    // A failed ASSERT leaves this helper but not the test that called it.
    ASSERT_EQ(NoteFileList.size(), 2u);
    SetCurrNote(*board, 1);
  }
  // Counts the strokes and figures still kept, over every slot and whichever page is shown. A
  // removed stroke can stay in its list marked Deleted, so list sizes would not do. The kind check
  // relies on the enum's order from ekFree to ekEArrow.
  static int Drawings() {
    int n = 0;
    for (int slot = 0; slot < kSlotCount; ++slot)
      for (const auto& EM : MasterLists[slot]) {
        const TEventDetail* D = FindEventDetail(EM.get());
        n += D && !D->Deleted && EM->Kind >= TEventKind::ekFree && EM->Kind <= TEventKind::ekEArrow ? 1 : 0;
      }
    return n;
  }
};

struct TTieCase {
  std::vector<std::uint8_t> Codes;
  std::uint8_t Expected;
};

// The codes are 4 right, 3 left, 1 up and 2 down. {3, 3, 4, 4} is a tie that right wins, while {2,
// 2, 2, 4} goes to 2 because a majority comes before that order.
TEST_F(Gestures, TheSwipeGoesTheMostFrequentWayWithRightLeftUpDownOnTies) {
  TfrmCanvas& b = StartGestures();
  const TTieCase cases[] = {{{}, 0},           {{3}, 3},          {{3, 3, 4, 4}, 4}, {{1, 1, 3, 3}, 3},
                            {{2, 2, 1, 1}, 1}, {{2, 2, 2, 4}, 2}, {{0, 0}, 0}};
  for (const TTieCase& c : cases) {
    // One more than the codes, for the first point's slot. Codes of a longer case stay in the
    // store behind the count: {0, 0} follows {2, 2, 2, 4}, and its result 0 also shows that slots
    // past the count are not read.
    b.Gestures().GesturePointCount = static_cast<int>(c.Codes.size()) + 1;
    b.Gestures().GestureCodes[0] = 4;  // the first point has no direction and never counts
    for (std::size_t i = 0; i < c.Codes.size(); ++i) b.Gestures().GestureCodes[i + 1] = c.Codes[i];
    EXPECT_EQ(b.Gestures().GetSwipeDirection(), c.Expected) << ::testing::PrintToString(c.Codes);
  }
}

TEST_F(Gestures, PointsCountOnlyInGestureModeAndOutsideTheMultiUserMode) {
  TfrmCanvas& b = StartGestures();
  MenuItem(b, "mnuGesture")->setChecked(false);
  Point(100, 100);
  EXPECT_EQ(b.Gestures().GesturePointCount, 0);
  MenuItem(b, "mnuGesture")->setChecked(true);
  b.MultiUser().StartMultiUser(2);
  Point(100, 100);
  EXPECT_EQ(b.Gestures().GesturePointCount, 0);
  // Leaves the multi-user mode. The menu item stayed checked throughout, so the next point counts
  // without setting it again.
  b.MultiUser().btnLeftReturnSingleClick();
  Point(100, 100);
  EXPECT_EQ(b.Gestures().GesturePointCount, 1);
}

TEST_F(Gestures, ALonePointEndsWithTheStrokesTimeAndTheNextStrokeStartsAfresh) {
  TfrmCanvas& b = StartGestures();
  Point(300, 200);
  EXPECT_EQ(b.Gestures().GesturePointCount, 1);
  EXPECT_TRUE(b.Gestures().tmrGesture2.Enabled());
  ASSERT_TRUE(WaitUntil([&] { return b.Gestures().GesturePointCount == 0; }, 20000));
  EXPECT_FALSE(b.Gestures().tmrGesture2.Enabled());
  Point(500, 400);
  // A stroke's first point is stored as sent. Had the lone point survived, (300, 200) would still
  // be in slot 0.
  EXPECT_EQ(b.Gestures().GesturePoints[0], (TPoint{500, 400}));
}

TEST_F(Gestures, AStrokeBeyondTheStoreKeepsItsNewestPointLast) {
  TfrmCanvas& b = StartGestures();
  for (int i = 0; i < 1100; ++i) Point(100 + i % 300, 100);
  EXPECT_EQ(b.Gestures().GesturePointCount, TGestures::kGesturePointCapacity);
  // The repeats let the smoothed position travel from the earlier points, at x 399 or less, to
  // 700. The count stays at capacity, so the new points must replace the last slot.
  for (int i = 0; i < 12; ++i) Point(700, 100);
  EXPECT_EQ(b.Gestures().GesturePointCount, TGestures::kGesturePointCapacity);
  EXPECT_EQ(b.Gestures().GesturePoints.back(), (TPoint{700, 100}));
}

TEST_F(Gestures, AtFullSizePointsOnlyCollectCodes) {
  TfrmCanvas& b = StartGestures();
  // The view's place before the stroke, to show that the points leave it alone while the page is
  // not enlarged.
  const int h = PageScrollBox(b)->horizontalScrollBar()->value(),
            v = PageScrollBox(b)->verticalScrollBar()->value();
  for (int x = 400; x >= 200; x -= 20) Point(x, 300);
  EXPECT_EQ(b.Gestures().GestureCode, kGestureLeft);
  EXPECT_EQ(b.Gestures().GetSwipeDirection(), kGestureLeft);
  EXPECT_FALSE(b.Gestures().GesturePanned);
  EXPECT_EQ(PageScrollBox(b)->horizontalScrollBar()->value(), h);
  EXPECT_EQ(PageScrollBox(b)->verticalScrollBar()->value(), v);
}

TEST_F(Gestures, WhileZoomedThePointsPanAndTheirInkGoesAtTheUpWithoutAPageTurn) {
  TfrmCanvas& b = StartGestures();
  TwoPages();
  b.SetZoom(5);
  // Panning depends on the page being enlarged; without this check, a zoom step that did not
  // enlarge it would leave the rest testing the ordinary swipe.
  ASSERT_GT(b.BGScale(), 1.0);
  // Starts away from the left and top edges, so the view has room to move either way.
  b.ScrollViewTo(300, 300);
  QScrollBar* h = PageScrollBox(b)->horizontalScrollBar();
  const int before = Drawings();
  // Leftwards: each point after the second moves the view 30 to the right.
  Swipe({400, 300}, -200, 0, false);
  // Read before the release, because the up clears the flag.
  EXPECT_TRUE(b.Gestures().GesturePanned);
  EXPECT_GT(h->value(), 300);
  Release({200, 300});
  // At full size these 200 pixels to the left would have turned to page 2; having panned rules the
  // turn out.
  EXPECT_EQ(b.CurrNote(), 1);
  EXPECT_FALSE(b.Gestures().GesturePanned);
  EXPECT_EQ(Drawings(), before);
  EXPECT_FALSE(b.PenInput().Strokes[0].Begun);

  // A short pan that is no swipe loses its ink too.
  b.ScrollViewTo(300, 300);
  // At 30 pixels this is below the swipe's limit, and at full size such a stroke would be kept as
  // ink. Here the pan alone decides that it goes.
  Swipe({300, 300}, 0, 30);
  EXPECT_EQ(Drawings(), before);
  EXPECT_FALSE(b.Gestures().GesturePanned);
}

struct TDistanceCase {
  int Distance;
  bool Turns;
};

TEST_F(Gestures, ASwipeNeedsMoreThanFiftyPixels) {
  // The limit itself does not turn the page: 50 keeps page 1 and the stroke, 51 goes to page 2 and
  // removes it.
  for (const TDistanceCase c : {TDistanceCase{50, false}, TDistanceCase{51, true}}) {
    SCOPED_TRACE(c.Distance);
    TfrmCanvas& b = StartGestures();
    TwoPages();
    const int before = Drawings();
    Swipe({400, 300}, -c.Distance, 0);
    EXPECT_EQ(b.CurrNote(), c.Turns ? 2 : 1);
    // A stroke that turned the page is gone; one that did not is kept whole.
    EXPECT_EQ(Drawings(), c.Turns ? before : before + 1);
    EXPECT_FALSE(b.PenInput().Strokes[0].Begun);
    // The next round needs a new board and empty lists, not the pages and the kept stroke of this
    // one.
    board.reset();
    ResetGlobals();
  }
}

TEST_F(Gestures, ASwipeTakesOnlyWhatItsOwnStrokeRecorded) {
  TfrmCanvas& b = StartGestures();
  TwoPages();
  b.SetEventKind(TEventKind::ekLine);  // a figure records nothing before its up
  Drag(Line({100, 500}, {300, 500}, 4));
  const int before = Drawings();
  ASSERT_EQ(before, 1);
  ASSERT_TRUE(RedNear(200, 500));
  Swipe({600, 300}, -200, 0);
  EXPECT_EQ(b.CurrNote(), 2);
  // The line drawn before is kept; the swipe's own line was never kept.
  EXPECT_EQ(Drawings(), before);
  const auto line = std::find_if(MasterLists[0].begin(), MasterLists[0].end(),
                                 [](const auto& EM) { return EM->Kind == TEventKind::ekLine; });
  // The start point tells the two lines apart: the kept one begins at (100, 500), the swipe's
  // would begin at (600, 300).
  ASSERT_NE(line, MasterLists[0].end());
  EXPECT_EQ(FindEventDetail(line->get())->osP, (TMyPoint{100, 500}));
}

TEST_F(Gestures, AtTheLastAndFirstPageTheSwipesInkGoesAndThePageStays) {
  TfrmCanvas& b = StartGestures();
  // TwoPages is not called here, so the single page is both the first and the last.
  const int before = Drawings();
  Swipe({600, 300}, -200, 0);  // left: there is no next page
  EXPECT_EQ(b.CurrNote(), 1);
  EXPECT_EQ(Drawings(), before);
  EXPECT_TRUE(IsPaper(Page(500, 300)));
  // The left swipe's points have to be gone first; otherwise their codes would be counted together
  // with those of the swipe to the right.
  ASSERT_TRUE(WaitUntil([&] { return b.Gestures().GesturePointCount == 0; }, 20000));
  Swipe({300, 300}, 200, 0);  // right: there is no previous page
  EXPECT_EQ(b.CurrNote(), 1);
  EXPECT_EQ(Drawings(), before);
}

TEST_F(Gestures, AnUpSwipeTurnsNothingAndItsStrokeIsFinished) {
  TfrmCanvas& b = StartGestures();
  TwoPages();
  const int before = Drawings();
  // Long enough for a swipe at 200 pixels, but up has no page to turn to, so the stroke is treated
  // as ordinary ink.
  Swipe({400, 400}, 0, -200);
  EXPECT_EQ(b.CurrNote(), 1);
  ASSERT_EQ(Drawings(), before + 1);
  EXPECT_FALSE(b.PenInput().Strokes[0].Begun);
  const auto points = PointsOf(0, MasterLists[0].back()->EventID);
  ASSERT_FALSE(points.empty());
  // The closing point shows that the stroke was ended properly and not left open when the swipe
  // was turned down.
  EXPECT_EQ(points.back()->MouseAction, TMouseBtn::mobUp);
  EXPECT_TRUE(RedNear(400, 300));
}

TEST_F(Gestures, APageTurnLocksTheBoardForASecondSwipe) {
  TfrmCanvas& b = StartGestures();
  TwoPages();
  // A further page after the second. Without it, staying on page 2 below could come from having no
  // next page and would prove nothing about the lock.
  b.LoadNote(1);
  SetCurrNote(b, 1);
  Swipe({600, 300}, -200, 0);
  EXPECT_EQ(b.CurrNote(), 2);
  EXPECT_TRUE(b.Gestures().tmrGesture.Enabled());
  // The lock is held long enough for a busy machine to send the next swipe
  // within it, then given its own time back.
  b.Gestures().tmrGesture.SetInterval(60000);
  Swipe({600, 300}, -200, 0);
  EXPECT_EQ(b.CurrNote(), 2);
  b.Gestures().tmrGesture.SetInterval(200);
  ASSERT_TRUE(WaitUntil([&] { return !b.Gestures().tmrGesture.Enabled(); }, 20000));
  EXPECT_EQ(b.Gestures().GesturePointCount, 0);
  // Two codes each way: right wins, back to the previous page.
  Swipe({300, 300}, 200, 0, false);
  // The codes are rewritten while the stroke is open, since the up reads them. Slot 0 is left
  // alone because it does not count. Slots 1 and 2 become left, 3 and 4 right, the rest 0. Swipe
  // sends 21 points, so with each one stored 16 zeros stand against two codes each way and must
  // not win.
  const int n = b.Gestures().GesturePointCount;
  for (int i = 1; i < n; ++i)
    b.Gestures().GestureCodes[static_cast<std::size_t>(i)] = i <= 2 ? kGestureLeft : i <= 4 ? kGestureRight : 0;
  Release({500, 300});
  EXPECT_EQ(b.CurrNote(), 1);
}

TEST_F(Gestures, BothGestureItemsFollowTheSettingAndItIsSavedAtExit) {
  // Set before the start, when the board reads it.
  SetIni(u"Option", u"GestureMode", u"1");
  TfrmCanvas& b = Start();
  EXPECT_TRUE(MenuItem(b, "mnuGesture")->isChecked());
  ASSERT_TRUE(FloatMainOf(b));
  EXPECT_TRUE(FloatMainOf(b)->mnuGesture->isChecked());
  EXPECT_TRUE(MenuItem(b, "mnuGesture")->isVisible() && MenuItem(b, "mnuGesture")->isEnabled());
  EXPECT_TRUE(FloatMainOf(b)->mnuGesture->isVisible() && FloatMainOf(b)->mnuGesture->isEnabled());
  ASSERT_TRUE(Close());
  EXPECT_EQ(Ini(u"Option", u"GestureMode"), u"1");

  board.reset();
  TfrmCanvas& again = Start();
  EXPECT_TRUE(MenuItem(again, "mnuGesture")->isChecked());
  // Each item is triggered in turn to show that the other follows. The mode goes from on to off,
  // on and off again, so the "0" read at the end differs from the "1" saved before and must have
  // been written by this exit.
  FloatMainOf(again)->mnuGesture->trigger();
  EXPECT_FALSE(MenuItem(again, "mnuGesture")->isChecked());
  MenuItem(again, "mnuGesture")->trigger();
  EXPECT_TRUE(FloatMainOf(again)->mnuGesture->isChecked());
  MenuItem(again, "mnuGesture")->trigger();
  ASSERT_TRUE(Close());
  EXPECT_EQ(Ini(u"Option", u"GestureMode"), u"0");
}

TEST_F(Gestures, ThePaintBoxGestureTurnsASmartFigureStrokeIntoAnUndoableFigure) {
  TfrmCanvas& b = StartGestures(TEventKind::ekSmartFigure);
  // The recognition is called directly through pbGesture below and does not need the mode for
  // gesture points.
  MenuItem(b, "mnuGesture")->setChecked(false);
  Drag(Line({100, 100}, {400, 100}, 30));
  // Taken after the stroke, so that the two calls that must do nothing are measured against a
  // state that already holds smart-figure ink.
  const std::size_t undo = b.Undo().UndoList.size();
  const std::size_t masters = MasterLists[0].size();
  b.pbGesture(100);  // not a recognising gesture
  b.SetEventKind(TEventKind::ekFree);
  b.pbGesture(1);  // not the smart-figure tool
  EXPECT_EQ(b.Undo().UndoList.size(), undo);
  EXPECT_EQ(MasterLists[0].size(), masters);
  b.SetEventKind(TEventKind::ekSmartFigure);
  Drag(Line({100, 300}, {400, 300}, 30));
  b.pbGesture(-30);
  ASSERT_EQ(b.Undo().UndoList.size(), undo + 1);
  // Compares addresses: the undo entry points to the very object the master list owns, not to a
  // copy.
  EXPECT_EQ(b.Undo().UndoList.back(), MasterLists[0].back().get());
  EXPECT_EQ(MasterLists[0].back()->Kind, TEventKind::ekLine);
  EXPECT_TRUE(ToolButton(b, "btnUndo")->isEnabled());
}

}  // namespace
}  // namespace veltra::test
