// The object eraser and the area eraser picked from the eraser strip and
// used with the mouse on the page, the area eraser of a user in the
// multi-user mode, and fingers in the multi-user mode.
#include "ErasersFixture.h"

namespace veltra::test {
namespace {

using ObjectEraser = EraserTest;
using AreaEraser = EraserTest;

TEST_F(ObjectEraser, APressErasesTheObjectDrawnLastUnderItAndRecordsTheRest) {
  TfrmCanvas& b = StartErasing();
  const TEventMaster& below = Figure(TEventKind::ekFillRect, {100, 100}, {200, 200});
  const TEventMaster& above = Figure(TEventKind::ekFillRect, {150, 150}, {250, 250});
  PickFromStrip(2);
  ASSERT_EQ(b.EventKind(), TEventKind::ekSelEraser);
  const std::size_t masters = MasterLists[0].size();
  const std::size_t modified = ModifyEventLists[0].size();
  Press({175, 175});
  Release({175, 175});
  EXPECT_TRUE(Deleted(above));
  EXPECT_FALSE(Deleted(below));
  EXPECT_TRUE(RedNear(175, 175));  // the one below shows again
  EXPECT_FALSE(RedNear(230, 230));
  ASSERT_EQ(MasterLists[0].size(), masters + 1);
  EXPECT_EQ(MasterLists[0].back()->Kind, TEventKind::ekDel);
  ASSERT_EQ(ModifyEventLists[0].size(), modified + 1);
  EXPECT_EQ(ModifyEventLists[0].back()->DetailID, below.EventID);

  // An empty spot: nothing happens, nothing is recorded.
  Press({350, 60});
  Release({350, 60});
  EXPECT_EQ(MasterLists[0].size(), masters + 1);
  EXPECT_FALSE(Deleted(below));
}

TEST_F(ObjectEraser, AnObjectOfTheMouseWinsOverOneOfAnotherPointerDrawnLater) {
  TfrmCanvas& b = StartErasing();
  const TEventMaster& mouse = Figure(TEventKind::ekFillRect, {100, 100}, {200, 200});
  b.SetEventKind(TEventKind::ekFillRect);
  b.SingleUserPointer({120, 120}, kActionDown, 3);
  b.SingleUserPointer({220, 220}, kActionMove, 3);
  b.SingleUserPointer({220, 220}, kActionUp, 3);
  ASSERT_EQ(MasterLists[3].size(), 1u);
  PickFromStrip(2);
  Press({150, 150});
  Release({150, 150});
  EXPECT_TRUE(Deleted(mouse));
  EXPECT_FALSE(Deleted(*MasterLists[3][0]));
}

TEST_F(AreaEraser, AHollowFrameSurvivesABandInsideItAndGoesWithOneCrossingItsEdge) {
  TfrmCanvas& b = StartErasing();
  const TEventMaster& frame = Figure(TEventKind::ekRect, {100, 100}, {300, 250});
  const TEventMaster& filled = Figure(TEventKind::ekFillRect, {320, 100}, {420, 200});
  const TEventMaster& inner = PenStroke({170, 170}, {230, 170});
  PickFromStrip(3);
  ASSERT_EQ(b.EventKind(), TEventKind::ekAreaEraser);
  const std::size_t masters = MasterLists[0].size();

  // A band that reaches nothing.
  Drag(Line({20, 270}, {60, 290}, 4));
  EXPECT_EQ(MasterLists[0].size(), masters);

  // Inside the frame, over the stroke: the stroke goes, the frame stays.
  Drag(Line({150, 150}, {250, 200}, 4));
  EXPECT_TRUE(Deleted(inner));
  EXPECT_FALSE(Deleted(frame));
  ASSERT_EQ(MasterLists[0].size(), masters + 1);
  EXPECT_EQ(MasterLists[0].back()->Kind, TEventKind::ekDel);
  // The band is gone from the screen with its release.
  EXPECT_TRUE(IsPaper(Screen(200, 150)) && IsPaper(Screen(150, 180)));

  // Across the frame's left edge.
  Drag(Line({80, 120}, {130, 140}, 4));
  EXPECT_TRUE(Deleted(frame));
  EXPECT_FALSE(RedNear(100, 180));

  // A filled rectangle goes with any band that touches it.
  Drag(Line({410, 190}, {440, 230}, 4));
  EXPECT_TRUE(Deleted(filled));
  EXPECT_FALSE(RedNear(370, 150));
}

// A user of the multi-user mode whose tool is the area eraser erases with
// a band too, and leaves no object of the eraser's kind behind.
TEST_F(AreaEraser, AUsersAreaEraserErasesWhatItsBandTouches) {
  TfrmCanvas& b = StartErasing();
  const TEventMaster& pen = PenStroke({100, 150}, {300, 150});
  MultiUserCount = 2;
  b.SetToolPosition(TToolPosition::fpMulti);
  b.Hooks.UserToolAt = [](int, int, TMultiUserTool& tool) {
    tool.Kind = TEventKind::ekAreaEraser;
    return true;
  };
  const std::size_t masters = MasterLists[0].size();
  Drag(Line({150, 120}, {250, 180}, 4));
  EXPECT_TRUE(Deleted(pen));
  ASSERT_EQ(MasterLists[0].size(), masters + 1);
  EXPECT_EQ(MasterLists[0].back()->Kind, TEventKind::ekDel);
}

// In the multi-user mode every finger draws with its user's tool, whatever
// tool the single-user bar last had.
TEST_F(AreaEraser, FingersDrawInTheMultiUserModeWhateverTheBarsTool) {
  AppInfo.MultiInputMode = true;
  TfrmCanvas& b = StartErasing();
  PickFromStrip(2);
  MultiUserCount = 2;
  b.SetToolPosition(TToolPosition::fpMulti);
  b.Hooks.UserToolAt = [](int, int, TMultiUserTool& tool) {
    tool.Kind = TEventKind::ekLine;
    tool.PenColor = kRed;
    tool.PenWidth = 6;
    return true;
  };
  ASSERT_TRUE(Touch({{1, QEventPoint::State::Pressed, {100, 100}}}));
  ASSERT_TRUE(Touch({{1, QEventPoint::State::Updated, {200, 120}}}));
  ASSERT_TRUE(Touch({{1, QEventPoint::State::Released, {300, 140}}}));
  ASSERT_EQ(MasterLists[0].empty(), false);
  EXPECT_EQ(MasterLists[0].back()->Kind, TEventKind::ekLine);
  EXPECT_TRUE(RedNear(200, 120));
}

}  // namespace
}  // namespace veltra::test
