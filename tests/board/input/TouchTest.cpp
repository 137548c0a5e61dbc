// Fingers on the page: each contact draws with a pointer slot of its own,
// ten at most, and the mouse events the system makes from a finger draw
// nothing a second time.
#include "InputFixture.h"
#include "board/input/PenInput.h"
#include "board/undo/Undo.h"
#include "support/BoardParts.h"

namespace veltra::test {
namespace {

using S = QEventPoint::State;

// Drives the board with several fingers and reads the outcome from shared lists. Touch() sends one
// event with the state of its contacts; an accepted contact has its id put in VTouchIndex and the
// DrawingFlags entry of the same slot raised, and its stroke is recorded in the lists with that
// slot's number. A release ends the stroke and frees the slot for another contact.
class TouchInput : public InputTest {
 protected:
  TfrmCanvas& StartTouchBoard(TEventKind kind = TEventKind::ekFree) {
    TfrmCanvas& b = StartBoard(kind);
    AppInfo.MultiInputMode = true;
    return b;
  }
  // A slot is free when its id is -1 and its drawing flag is down, so a slot that is only half
  // cleared fails this check.
  static bool AllSlotsFree(const TfrmCanvas& b) {
    return std::all_of(b.PenInput().VTouchIndex.begin(), b.PenInput().VTouchIndex.end(),
                       [](int id) { return id == -1; }) &&
           std::none_of(DrawingFlags.begin(), DrawingFlags.end(), [](bool f) { return f; });
  }
};

TEST_F(TouchInput, TwoFingersDrawAtOnceIntoTwoSlots) {
  TfrmCanvas& b = StartTouchBoard();
  // Starting the board may already have put records in list 0, so that list is judged by its
  // growth. List 1 must be empty, because its first stroke is read below as event 0.
  const std::size_t before0 = MasterLists[0].size();
  ASSERT_TRUE(MasterLists[1].empty());

  ASSERT_TRUE(Touch({{7, S::Pressed, {100, 100}}, {9, S::Pressed, {100, 300}}}));
  EXPECT_EQ(b.PenInput().VTouchIndex[0], 7);
  EXPECT_EQ(b.PenInput().VTouchIndex[1], 9);
  EXPECT_TRUE(DrawingFlags[0]);
  EXPECT_TRUE(DrawingFlags[1]);
  // Five moves, x from 130 to 250. The second finger slopes down by y = 300 + (x - 100) / 3: 310
  // at the first move, 350 at the last.
  for (int x = 130; x <= 250; x += 30) Touch({{7, S::Updated, {x, 100}}, {9, S::Updated, {x, 300 + (x - 100) / 3}}});
  Touch({{7, S::Released, {250, 100}}, {9, S::Released, {250, 350}}});

  EXPECT_TRUE(AllSlotsFree(b));
  ASSERT_EQ(MasterLists[0].size(), before0 + 1);
  ASSERT_EQ(MasterLists[1].size(), 1u);
  const TEventMaster& second = *MasterLists[1].back();
  EXPECT_EQ(second.Kind, TEventKind::ekFree);
  EXPECT_EQ(second.EventID, 0);
  EXPECT_EQ(second.TouchIndex, 1);
  EXPECT_EQ(second.NoteName, PageName());
  EXPECT_EQ(MasterLists[0].back()->TouchIndex, 0);
  const auto points = PointsOf(1, 0);
  // One press, five moves and one release.
  ASSERT_EQ(points.size(), 7u);
  EXPECT_EQ(points.front()->oP, (TMyPoint{100, 300}));
  EXPECT_EQ(points.back()->MouseAction, TMouseBtn::mobUp);
  EXPECT_EQ(points.back()->oP, (TMyPoint{250, 350}));
  // Left, top, width and height: from (100, 300) to (250, 350) is 150 by 50.
  EXPECT_EQ(DetailLists[1].back()->OriginRF, (TMyRect{100, 300, 150, 50}));
  EXPECT_TRUE(RedNear(190, 100));
  EXPECT_TRUE(RedNear(190, 330));
  // Touch strokes are not on the undo list.
  EXPECT_TRUE(b.Undo().UndoList.empty());
}

TEST_F(TouchInput, AFreedSlotIsTakenByTheNextContactWhileOthersGoOn) {
  TfrmCanvas& b = StartTouchBoard(TEventKind::ekLine);
  Touch({{1, S::Pressed, {100, 100}}, {2, S::Pressed, {100, 200}}});
  Touch({{1, S::Updated, {200, 100}}, {2, S::Updated, {300, 200}}});
  Touch({{1, S::Updated, {250, 100}}, {2, S::Released, {310, 200}}});
  EXPECT_EQ(b.PenInput().VTouchIndex[1], -1);
  EXPECT_FALSE(DrawingFlags[1]);
  ASSERT_EQ(MasterLists[1].size(), 1u);
  EXPECT_EQ(MasterLists[1].back()->Kind, TEventKind::ekLine);
  EXPECT_EQ(DetailLists[1].back()->oeP, (TMyPoint{310, 200}));

  // Contact 3 lands while contact 1 is still drawing. It takes slot 1, which was just freed, and
  // contact 1 keeps slot 0.
  Touch({{1, S::Updated, {260, 100}}, {3, S::Pressed, {100, 400}}});
  EXPECT_EQ(b.PenInput().VTouchIndex[0], 1);
  EXPECT_EQ(b.PenInput().VTouchIndex[1], 3);
  Touch({{1, S::Updated, {280, 100}}, {3, S::Updated, {400, 400}}});
  Touch({{1, S::Released, {300, 100}}, {3, S::Released, {420, 400}}});
  EXPECT_TRUE(AllSlotsFree(b));
  ASSERT_EQ(MasterLists[1].size(), 2u);
  EXPECT_EQ(DetailLists[1].back()->osP, (TMyPoint{100, 400}));
  EXPECT_EQ(DetailLists[1].back()->oeP, (TMyPoint{420, 400}));
  EXPECT_EQ(MasterLists[0].back()->Kind, TEventKind::ekLine);
  EXPECT_EQ(DetailLists[0].back()->oeP, (TMyPoint{300, 100}));
  EXPECT_TRUE(RedNear(200, 400));
  // The first line of slot 1 stays on the page after the slot has been used again.
  EXPECT_TRUE(RedNear(200, 200));
}

TEST_F(TouchInput, AnEleventhContactIsIgnoredAndTheTenOthersDraw) {
  TfrmCanvas& b = StartTouchBoard();
  // The eleventh finger stands at x = 60 + 10 * 60 = 660 and a later contact at 700, so the page
  // must reach beyond both.
  ASSERT_GE(PagePaintBox(b)->width(), 720);
  const std::size_t before0 = MasterLists[0].size();
  std::vector<TFinger> fingers;
  for (int i = 0; i < 11; ++i) fingers.push_back({100 + i, S::Pressed, {60 + i * 60, 100}});
  ASSERT_TRUE(Touch(fingers));
  for (int slot = 0; slot < 10; ++slot) EXPECT_EQ(b.PenInput().VTouchIndex[slot], 100 + slot);

  for (int y = 130; y <= 250; y += 30) {
    // The contact without a slot moves and lifts along with the others, so its later events are
    // tested as well as its press.
    for (auto& f : fingers) f = {f.Id, S::Updated, {f.At.x(), y}};
    Touch(fingers);
  }
  for (auto& f : fingers) f.State = S::Released;
  Touch(fingers);

  EXPECT_TRUE(AllSlotsFree(b));
  EXPECT_EQ(MasterLists[0].size(), before0 + 1);
  for (int slot = 1; slot < 10; ++slot) EXPECT_EQ(MasterLists[slot].size(), 1u) << slot;
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(RedNear(60 + i * 60, 190)) << i;
  for (int y = 100; y <= 250; y += 5) EXPECT_TRUE(IsPaper(Page(60 + 10 * 60, y))) << y;

  // With the slots free again a new contact draws at once.
  Touch({{500, S::Pressed, {700, 300}}});
  EXPECT_EQ(b.PenInput().VTouchIndex[0], 500);
  Touch({{500, S::Released, {700, 300}}});
}

TEST_F(TouchInput, MouseEventsMadeFromAFingerDrawNothing) {
  StartTouchBoard();
  const std::size_t before = MasterLists[0].size();
  // The touch screen given as the sending device is what sets these apart from a real mouse
  // stroke.
  SendMouse(QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton, TouchScreen());
  SendMouse(QEvent::MouseMove, {200, 100}, Qt::NoButton, Qt::LeftButton, TouchScreen());
  SendMouse(QEvent::MouseButtonRelease, {200, 100}, Qt::LeftButton, Qt::NoButton, TouchScreen());
  EXPECT_EQ(MasterLists[0].size(), before);
  EXPECT_TRUE(IsPaper(Page(150, 100)));
}

TEST_F(TouchInput, AFingerDownCancelsTheMouseStrokeAndTheMouseWaitsWhileAFingerIsOnThePage) {
  TfrmCanvas& b = StartTouchBoard();
  Press({100, 100});
  MoveTo({150, 100});
  // Counted after the mouse has pressed and moved, so anything its stroke recorded is included and
  // the one record added later must be the finger's.
  const std::size_t afterMouseDown = MasterLists[0].size();
  Touch({{3, S::Pressed, {100, 300}}});
  EXPECT_FALSE(b.PenInput().bMouseDrawing);
  EXPECT_EQ(b.PenInput().VTouchIndex[0], 3);
  MoveTo({200, 100});  // ignored while the finger owns a slot
  Touch({{3, S::Updated, {200, 300}}});
  Touch({{3, S::Released, {200, 300}}});
  Release({200, 100});  // the cancelled mouse stroke has nothing to end

  ASSERT_EQ(MasterLists[0].size(), afterMouseDown + 1);
  const auto finger = PointsOf(0, MasterLists[0].back()->EventID);
  EXPECT_EQ(finger.front()->oP, (TMyPoint{100, 300}));
  EXPECT_EQ(finger.back()->MouseAction, TMouseBtn::mobUp);
  // x = 190 lies between the last accepted mouse position, 150, and the ignored one, 200.
  EXPECT_TRUE(IsPaper(Page(190, 100)));
  EXPECT_TRUE(RedNear(150, 300));
}

TEST_F(TouchInput, FingersDrawOnlyWithADrawingToolAndOnlyInMultiInputMode) {
  TfrmCanvas& b = StartTouchBoard(TEventKind::ekSelect);
  Touch({{1, S::Pressed, {100, 100}}});
  // With the select tool the contact gets no slot at all.
  EXPECT_EQ(b.PenInput().VTouchIndex[0], -1);
  Touch({{1, S::Released, {150, 100}}});

  AppInfo.MultiInputMode = false;
  b.SetEventKind(TEventKind::ekFree);
  const std::size_t before = MasterLists[0].size();
  // With the mode off the touch event is not even accepted, although the free pen is now the tool.
  EXPECT_FALSE(Touch({{2, S::Pressed, {100, 100}}}));
  Touch({{2, S::Released, {150, 100}}});
  EXPECT_EQ(MasterLists[0].size(), before);
  EXPECT_TRUE(AllSlotsFree(b));
}

}  // namespace
}  // namespace veltra::test
