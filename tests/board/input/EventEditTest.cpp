// What strokes leave besides their drawing: the removal of a slot's newest
// event, the undo list of the pointer driver's first pen, and the records of
// the free eraser.
#include "InputFixture.h"
#include "board/undo/Undo.h"
#include "support/BoardParts.h"

namespace veltra::test {
namespace {

// Draws on a started board, either with mouse events through Drag or straight through
// SingleUserPointer with a slot number, and then reads the global per-slot lists that the board
// filled. The newest object stands at the back of its slot's master and detail lists, and its
// event id leads to its points and eraser records. StartBoard comes before any stroke, because it
// opens the board and sets the tool and the pen.
class EventEdits : public InputTest {};

TEST_F(EventEdits, DeletePrevEventRemovesTheNewestObjectEverywhereItIsListed) {
  TfrmCanvas& b = StartBoard();
  Drag(Line({100, 100}, {200, 100}, 5));
  TEventMaster* first = MasterLists[0].back().get();
  const std::size_t firstPoints = PointsOf(0, first->EventID).size();
  Drag(Line({100, 200}, {200, 200}, 5));
  TEventMaster* second = MasterLists[0].back().get();
  // The id is copied out because the removal takes second out of its list, after which the pointer
  // must not be followed.
  const uint16_t id = second->EventID;
  const std::size_t masters = MasterLists[0].size(), details = DetailLists[0].size();
  // Mouse strokes do not enter the undo list by themselves, so both lists are filled by hand. The
  // older object stands beside the newest to show that it stays.
  b.Undo().UndoList = {first, second};
  b.Undo().RedoList = {second};
  AddSelection(PageBitmap(b)->Width(), PageBitmap(b)->Height(), second);
  ASSERT_EQ(SelectionList.size(), 1u);

  b.DeletePrevEvent(0);

  EXPECT_EQ(MasterLists[0].size(), masters - 1);
  EXPECT_EQ(MasterLists[0].back().get(), first);
  EXPECT_EQ(DetailLists[0].size(), details - 1);
  EXPECT_NE(DetailLists[0].back()->EventID, id);
  EXPECT_TRUE(PointsOf(0, id).empty());
  EXPECT_EQ(PointsOf(0, first->EventID).size(), firstPoints);
  EXPECT_EQ(b.Undo().UndoList, std::vector<TEventMaster*>{first});
  EXPECT_TRUE(b.Undo().RedoList.empty());
  EXPECT_TRUE(SelectionList.empty());
}

TEST_F(EventEdits, DeletePrevEventKeepsAPageChangeAndIgnoresAnEmptyOrUnknownSlot) {
  TfrmCanvas& b = StartBoard();
  // The newest event of a fresh board is its page change, so the call for slot 0 finds an event
  // that it must leave alone.
  ASSERT_EQ(MasterLists[0].back()->Kind, TEventKind::ekNoteChange);
  const std::size_t masters = MasterLists[0].size();
  b.DeletePrevEvent(0);
  b.DeletePrevEvent(3);
  b.DeletePrevEvent(-1);
  b.DeletePrevEvent(10);
  EXPECT_EQ(MasterLists[0].size(), masters);
  EXPECT_TRUE(MasterLists[3].empty());
}

struct TDriverCase {
  int Slot;
  TEventKind Kind;
  QPoint To;
  bool Recorded, Undoable;
};

class DriverStrokes : public InputTest, public ::testing::WithParamInterface<TDriverCase> {};

TEST_P(DriverStrokes, OnlyAnObjectOfTheFirstPenGoesOnTheUndoList) {
  const TDriverCase& c = GetParam();
  TfrmCanvas& b = StartBoard(c.Kind);
  const std::size_t before = MasterLists[c.Slot].size();
  b.SingleUserPointer({100, 100}, kActionDown, c.Slot);
  // The flag rises at the down even for a stroke that is later dropped as too short, and it has to
  // fall again at the up.
  EXPECT_TRUE(DrawingFlags[c.Slot]);
  b.SingleUserPointer({(100 + c.To.x()) / 2, (100 + c.To.y()) / 2}, kActionMove, c.Slot);
  b.SingleUserPointer({c.To.x(), c.To.y()}, kActionMove, c.Slot);
  b.SingleUserPointer({c.To.x(), c.To.y()}, kActionUp, c.Slot);
  EXPECT_FALSE(DrawingFlags[c.Slot]);

  EXPECT_EQ(MasterLists[c.Slot].size(), before + (c.Recorded ? 1 : 0));
  if (c.Undoable) {
    ASSERT_EQ(b.Undo().UndoList.size(), 1u);
    EXPECT_EQ(b.Undo().UndoList.back(), MasterLists[0].back().get());
    EXPECT_TRUE(ToolButton(b, "btnUndo")->isEnabled());
  } else {
    EXPECT_TRUE(b.Undo().UndoList.empty());
  }
}

// The line runs 5 pixels each way and is dropped, so it leaves neither a record nor an undo entry.
// The pen stroke in slot 4 is recorded but stays off the undo list.
INSTANTIATE_TEST_SUITE_P(
    Pointer, DriverStrokes,
    ::testing::Values(TDriverCase{0, TEventKind::ekFree, {200, 140}, true, true},
                      TDriverCase{0, TEventKind::ekBrush, {200, 140}, true, true},
                      TDriverCase{0, TEventKind::ekRect, {200, 140}, true, true},
                      TDriverCase{0, TEventKind::ekLine, {105, 105}, false, false},
                      TDriverCase{4, TEventKind::ekFree, {200, 140}, true, false}));

TEST_F(EventEdits, AMouseStrokeIsNotOnTheUndoList) {
  TfrmCanvas& b = StartBoard();
  Drag(Line({100, 100}, {200, 100}, 5));
  EXPECT_TRUE(b.Undo().UndoList.empty());
}

// A slot whose 16-bit event ids are all taken refuses new strokes, and the
// refused stroke's moves and up leave the slot's newest object alone.
TEST_F(EventEdits, AFullSlotRefusesNewStrokesAndLeavesItsNewestObjectAlone) {
  for (const TEventKind kind : {TEventKind::ekFree, TEventKind::ekBrush, TEventKind::ekLine, TEventKind::ekFreeEraser}) {
    SCOPED_TRACE(static_cast<int>(kind));
    TfrmCanvas& b = StartBoard();
    Drag(Line({100, 200}, {300, 200}, 10));
    // A copy, since the checks need the state before the refused stroke. The filler below grows
    // the master list alone, so this detail stays the newest.
    const TEventDetail before = *DetailLists[0].back();
    const std::size_t points = FreePenLists[0].size();
    while (MasterLists[0].size() < kMaxSlotEvents) MasterLists[0].push_back(std::make_unique<TEventMaster>(*MasterLists[0].back()));
    b.FreeEraserSize = 20;
    b.SetEventKind(kind);
    platform::TDialogScript::Begin();
    // The path crosses the stroke at y = 200, so an eraser that was let through would touch it. A
    // down, six moves and an up go out, yet one message may appear.
    Drag(Line({120, 150}, {180, 260}, 6));
    EXPECT_EQ(MasterLists[0].size(), kMaxSlotEvents);
    ASSERT_EQ(platform::TDialogScript::Shown().size(), 1u) << "said once";
    EXPECT_EQ(platform::TDialogScript::Shown()[0].Text, kSlotFullMessage);
    EXPECT_EQ(DetailLists[0].back()->BoundRF, before.BoundRF);
    EXPECT_EQ(FreePenLists[0].size(), points);
    EXPECT_TRUE(ErasePointsLists[0].empty());
    board.reset();
    ResetGlobals();
  }
}

TEST_F(EventEdits, TheFreeEraserRecordsItsPathAndEachObjectItTouchesOnceAndUncoversThePage) {
  TfrmCanvas& b = StartBoard();
  Drag(Line({100, 200}, {300, 200}, 10));
  const uint16_t strokeID = DetailLists[0].back()->EventID;
  const TMyRect strokeBound = DetailLists[0].back()->BoundRF;
  ASSERT_TRUE(RedNear(200, 200));

  b.FreeEraserSize = 20;
  b.SetEventKind(TEventKind::ekFreeEraser);
  // Across the stroke, back over it, and away again.
  Drag({{200, 150}, {200, 180}, {200, 210}, {200, 240}, {205, 200}, {205, 150}});

  const TEventMaster& M = *MasterLists[0].back();
  EXPECT_EQ(M.Kind, TEventKind::ekFreeEraser);
  EXPECT_EQ(M.NoteName, PageName());
  const TEventDetail& D = *DetailLists[0].back();
  EXPECT_EQ(D.EventID, M.EventID);
  EXPECT_EQ(D.PenWidth, 20);
  std::vector<TMouseBtn> actions;
  for (const auto& p : ErasePointsLists[0])
    if (p->EventID == M.EventID) actions.push_back(p->MouseAction);
  // Six points make seven records: a down at the first, five moves, and an up that repeats the
  // last.
  ASSERT_EQ(actions.size(), 7u);
  EXPECT_EQ(actions.front(), TMouseBtn::mobDown);
  EXPECT_EQ(actions[1], TMouseBtn::mobMove);
  EXPECT_EQ(actions.back(), TMouseBtn::mobUp);
  // The path crosses y = 200 on the way down and again on the way back, but the stroke gets a
  // single entry.
  ASSERT_EQ(DetailSubLists[0].size(), 1u);
  const TEventDetailSub& sub = *DetailSubLists[0].front();
  EXPECT_EQ(sub.EventID, strokeID);
  EXPECT_EQ(sub.EraseID, M.EventID);
  EXPECT_EQ(sub.BoundRF, strokeBound);
  EXPECT_EQ(sub.Size, 20);

  // The eraser is 20 wide and runs along x = 200 here; the points at 120 and 280 lie far outside
  // it and keep their red.
  for (int y = 195; y <= 205; ++y) EXPECT_TRUE(IsPaper(Page(200, y))) << y;
  EXPECT_TRUE(RedNear(120, 200));
  EXPECT_TRUE(RedNear(280, 200));
}

}  // namespace
}  // namespace veltra::test
