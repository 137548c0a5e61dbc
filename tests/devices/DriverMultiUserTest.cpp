// The pointer driver's pens in the multi-user layout, pressing the users'
// buttons and strips as a user's finger would, and its gesture points
// panning a zoomed page.
#include <QAction>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "DriverPeer.h"
#include "board/gestures/Gestures.h"
#include "board/input/InputFixture.h"
#include "board/input/PenInput.h"
#include "board/multiuser/MultiUser.h"
#include "board/uMenu.h"
#include "support/BoardParts.h"

namespace veltra::test {
namespace {

constexpr std::uint32_t kGesturePoint = platform::WM_USER + 130;

// Packs a screen point as the driver does, X in the high word and Y in the low one: (400, 200)
// becomes 400 * 65536 + 200 = 26214600. Neither value is masked, so both must be non-negative and
// Y below 65536, or Y would spill into X.
std::uint64_t PointParam(QPoint global) {
  return (static_cast<std::uint64_t>(global.x()) << 16) | static_cast<std::uint64_t>(global.y());
}

class DriverMultiUser : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    ASSERT_TRUE(TDriverPeer::StartBus());
  }
  // The order matters: "find" gives the peer the window that its later pen messages go to, so the
  // board must exist first. The checks are EXPECT because ASSERT needs a function returning void.
  TfrmCanvas& StartTwoUsers() {
    TfrmCanvas& b = StartBoard();
    EXPECT_NE(peer.Start(), 0u);
    EXPECT_EQ(peer.Command("find"), QStringLiteral("board %1").arg(b.Handle()));
    b.MultiUser().StartMultiUser(2);
    EXPECT_EQ(b.ToolPosition(), TToolPosition::fpMulti);
    return b;
  }
  static QPoint CentreOf(const QWidget* w) { return w->mapToGlobal(w->rect().center()); }
  // Each Pen call waits for the peer's answer, which comes after its send to the board has
  // returned, so the down is handled before the up is sent.
  void Tap(int slot, QPoint global) {
    peer.Pen(slot, kPenDown, global);
    peer.Pen(slot, kPenUp, global);
  }
  // A point of user u's area (board coordinates) on the screen.
  QPoint InArea(int u, int dx, int dy) const {
    const TRect& area = UserAreas[static_cast<std::size_t>(u)];
    return board->mapToGlobal(QPoint(area.Left + dx, area.Top + dy));
  }

  TDriverPeer peer;
};

TEST_F(DriverMultiUser, AUsersPenDrawsInItsAreaAndItsEraserButtonErasesThatArea) {
  TfrmCanvas& b = StartTwoUsers();
  const QPoint from = InArea(0, 60, 80), to = InArea(0, 160, 100);
  peer.Pen(0, kPenDown, from);
  peer.Pen(0, kPenMove, (from + to) / 2);
  peer.Pen(0, kPenUp, to);
  ASSERT_FALSE(DetailLists[0].empty());
  // The reference stays on this record across the eraser press: erasing is expected to set Deleted
  // and leave the record in the list.
  const TEventDetail& D = *DetailLists[0].back();
  EXPECT_FALSE(D.Deleted);
  // The midpoint is also the point of the move, so the sampled pixel lies on the stroke.
  const QPoint middle = PagePaintBox(b)->mapFromGlobal((from + to) / 2);
  const platform::TColor32 inked = Page(middle.x(), middle.y());
  EXPECT_FALSE(IsPaper(inked));

  // The eraser button of user 1, pressed with the pen.
  ASSERT_TRUE(b.MultiUser().btnEraserUser[0] && b.MultiUser().btnEraserUser[0]->isVisible());
  Tap(0, CentreOf(b.MultiUser().btnEraserUser[0]));
  EXPECT_TRUE(D.Deleted);
  EXPECT_TRUE(IsPaper(Page(middle.x(), middle.y())));
}

TEST_F(DriverMultiUser, AUsersColourButtonOpensItsStripAndAPressOnTheStripChoosesTheColour) {
  TfrmCanvas& b = StartTwoUsers();
  TPngImageButton* colour = b.MultiUser().btnColorUser[0];
  ASSERT_TRUE(colour && colour->isVisible());
  // Slot 1 presses the button at index 0, yet user 1's colour changes below: the button decides
  // the user, not the pen's slot.
  Tap(1, CentreOf(colour));
  ASSERT_TRUE(frmMenu->isVisible());
  ASSERT_EQ(frmMenu->MenuKind(), 8);
  // Makes sure that the strip, and not the page below it, is the window found at the button.
  ASSERT_EQ(b.PenInput().WindowClassAt(CentreOf(frmMenu->Btns[2])), u"TfrmMenu");

  // Beside every button the strip stays open.
  std::optional<QPoint> beside;
  const QRect strip = frmMenu->geometry();
  // Looks row by row, in steps of two pixels, for the first point outside the buttons; if they
  // cover the strip, beside stays empty and that check is skipped.
  for (int y = strip.top(); y <= strip.bottom() && !beside; y += 2)
    for (int x = strip.left(); x <= strip.right() && !beside; x += 2) {
      bool onButton = false;
      for (const TPngImageButton* btn : frmMenu->Btns)
        onButton |= btn && QRect(btn->mapToGlobal(QPoint(0, 0)), btn->size()).contains(x, y);
      if (!onButton) beside = QPoint(x, y);
    }
  if (beside) {
    Tap(1, *beside);
    EXPECT_TRUE(frmMenu->isVisible());
  }

  TPngImageButton* choice = frmMenu->Btns[2];
  const int tag = choice->Tag;
  // Tags count from 1 and PenColors from 0, so tag 3 means PenColors[2]; a tag of 0 would wrap the
  // index below.
  ASSERT_GE(tag, 1);
  Tap(1, CentreOf(choice));
  EXPECT_EQ(b.MultiUser().UserPenColor(1), PenColors[static_cast<std::size_t>(tag) - 1]);
  EXPECT_FALSE(frmMenu->isVisible());
}

TEST_F(DriverMultiUser, APressOnAStripOfAnotherKindOnlyClosesIt) {
  TfrmCanvas& b = StartTwoUsers();
  const TColor before = b.MultiUser().UserPenColor(1);
  frmMenu->SetMenuKind(2);  // the tool bar's colours, not a user's
  frmMenu->move(b.mapToGlobal(QPoint(200, 150)));
  frmMenu->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frmMenu));
  ASSERT_FALSE(frmMenu->Btns.empty());
  const std::size_t masters = MasterLists[0].size();
  Tap(0, CentreOf(frmMenu->Btns[3]));
  EXPECT_FALSE(frmMenu->isVisible());
  EXPECT_EQ(b.MultiUser().UserPenColor(1), before);
  EXPECT_EQ(MasterLists[0].size(), masters) << "the press drew nothing under the strip";
}

TEST_F(DriverMultiUser, PensOfTheFirstFourSlotsDrawAndTheOthersDoNot) {
  TfrmCanvas& b = StartTwoUsers();
  for (int slot : {3, 4}) {
    const std::size_t before = MasterLists[static_cast<std::size_t>(slot)].size();
    // Slot 3 draws at 180 and slot 4 at 220 below the area's top, so the strokes stay apart; only
    // slot 3 adds a record.
    const QPoint from = InArea(1, 40, 60 + 40 * slot), to = InArea(1, 200, 60 + 40 * slot);
    peer.Pen(slot, kPenDown, from);
    peer.Pen(slot, kPenMove, (from + to) / 2);
    peer.Pen(slot, kPenUp, to);
    EXPECT_EQ(MasterLists[static_cast<std::size_t>(slot)].size(), before + (slot <= 3 ? 1 : 0)) << slot;
  }
  (void)b;
}

TEST_F(DriverMultiUser, GesturePointsPanAZoomedPage) {
  TfrmCanvas& b = StartBoard();
  ASSERT_NE(peer.Start(), 0u);
  ASSERT_EQ(peer.Command("find"), QStringLiteral("board %1").arg(b.Handle()));
  MenuItem(b, "mnuGesture")->setChecked(true);
  SetPageScale(b, 2.0);
  ASSERT_TRUE(b.ApplyZoomSize());
  QScrollBar* h = PageScrollBox(b)->horizontalScrollBar();
  ASSERT_GT(h->maximum(), 0);
  // From the middle the page can pan either way, so the bar is not held at an end.
  h->setValue(h->maximum() / 2);
  const int before = h->value();
  const QPoint start = PageScrollBox(b)->mapToGlobal(QPoint(400, 200));
  // Six points run left from 400 to 250 in steps of 30; the last check asks only that the bar
  // moved, not how far.
  for (int i = 0; i < 6; ++i) peer.Send(kGesturePoint, PointParam(start - QPoint(30 * i, 0)));
  EXPECT_EQ(b.Gestures().GesturePointCount, 6);
  EXPECT_NE(h->value(), before);
}

}  // namespace
}  // namespace veltra::test
