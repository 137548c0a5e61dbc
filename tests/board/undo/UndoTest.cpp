// Undo and redo: which strokes the history takes, the order in which undo
// hides and redo shows them, what erasers do to the history, what empties
// it, and the six buttons that follow it (hidden, but enabled by its state).
#include <functional>

#include "board/input/InputFixture.h"
#include "board/uFloatFigure.h"
#include "board/uMenu.h"
#include "board/undo/Undo.h"
#include "platform/Dialogs.h"
#include "support/BoardParts.h"

namespace veltra::test {
namespace {

// Drives a board through pen strokes, erasers and button clicks, then reads back the undo and redo
// lists, each stroke's Deleted flag, the red pixels on the page and the state of the buttons.
// DriverStroke feeds the history and returns the new stroke, so a test can compare it by address
// with the list entries. DrawingFlags is shared between tests, which is why the fixture resets it.
class Undo : public InputTest {
 protected:
  void TearDown() override {
    // One test sets a drawing flag by hand; left standing, it would make the next test's undo
    // clicks do nothing.
    InputTest::TearDown();
    DrawingFlags.fill(false);
  }
  // A stroke of the pointer driver's pen: the history takes it.
  TEventMaster& DriverStroke(QPoint from, QPoint to) {
    // The pen is chosen anew for each stroke, since a test may have left an eraser selected.
    board->SetEventKind(TEventKind::ekFree);
    const auto points = Line(from, to, 10);
    board->SingleUserPointer({from.x(), from.y()}, kActionDown, 0);
    // Starts at 1 because the down event has already given the starting point.
    for (std::size_t i = 1; i < points.size(); ++i)
      board->SingleUserPointer({points[i].x(), points[i].y()}, kActionMove, 0);
    board->SingleUserPointer({to.x(), to.y()}, kActionUp, 0);
    // The new stroke is the last in the list, so this must be read before anything else is
    // recorded.
    return *MasterLists[0].back();
  }
  // The result of the lookup is used unchecked, so M must have a detail.
  static bool Hidden(const TEventMaster& M) { return FindEventDetail(&M)->Deleted; }
  void ClickUndo() { ToolButton(*board, "btnUndo")->Click(); }
  void ClickRedo() { ToolButton(*board, "btnRedo")->Click(); }
  // The undo group and the redo group: enabled as given.
  ::testing::AssertionResult Buttons(bool undo, bool redo) const {
    // A widget's enabled state does not depend on its visibility, so hidden buttons can be checked
    // too. The first button that differs ends the check and is named in the failure.
    const TfrmCanvas& b = *board;
    for (const TPngImageButton* u :
         {ToolButton(b, "btnUndo"), ToolButton(b, "btnUndoLR"), FloatFigureOf(b)->btnUndo})
      if (u->isEnabled() != undo) return ::testing::AssertionFailure() << u->objectName().toStdString();
    for (const TPngImageButton* r :
         {ToolButton(b, "btnRedo"), ToolButton(b, "btnRedoLR"), FloatFigureOf(b)->btnRedo})
      if (r->isEnabled() != redo) return ::testing::AssertionFailure() << r->objectName().toStdString();
    return ::testing::AssertionSuccess();
  }
};

TEST_F(Undo, TheButtonsAreHiddenButFollowTheHistory) {
  TfrmCanvas& b = StartBoard();
  for (const TPngImageButton* button :
       {ToolButton(b, "btnUndo"), ToolButton(b, "btnRedo"), ToolButton(b, "btnUndoLR"),
        ToolButton(b, "btnRedoLR"), FloatFigureOf(b)->btnUndo, FloatFigureOf(b)->btnRedo})
    EXPECT_TRUE(button->isHidden()) << button->objectName().toStdString();
  EXPECT_TRUE(Buttons(false, false));
  DriverStroke({50, 100}, {300, 100});
  EXPECT_TRUE(Buttons(true, false));
  EXPECT_TRUE(ToolButton(b, "btnUndo")->isHidden());
}

TEST_F(Undo, UndoHidesTheNewestAndRedoShowsTheLastUndoneFirst) {
  TfrmCanvas& b = StartBoard();
  TEventMaster& A = DriverStroke({50, 100}, {300, 100});
  TEventMaster& B = DriverStroke({50, 200}, {300, 200});
  ASSERT_EQ(b.Undo().UndoList, (std::vector<TEventMaster*>{&A, &B}));
  // Counted before the first undo, to show at the end that undo and redo add no master.
  const std::size_t masters = MasterLists[0].size();
  ClickUndo();
  EXPECT_TRUE(Hidden(B));
  EXPECT_FALSE(Hidden(A));
  EXPECT_FALSE(RedNear(150, 200));
  EXPECT_TRUE(Buttons(true, true));
  // The ring's button undoes as the bar's does.
  FloatFigureOf(b)->btnUndo->Click();
  EXPECT_TRUE(Hidden(A) && Hidden(B));
  // The stroke undone last stands at the end, and redo takes from there: A returns before B,
  // although B was drawn later.
  EXPECT_EQ(b.Undo().RedoList, (std::vector<TEventMaster*>{&B, &A}));
  EXPECT_TRUE(Buttons(false, true));
  ClickRedo();
  EXPECT_FALSE(Hidden(A));
  EXPECT_TRUE(Hidden(B));
  EXPECT_TRUE(RedNear(150, 100));
  EXPECT_EQ(b.Undo().UndoList, (std::vector<TEventMaster*>{&A}));
  EXPECT_TRUE(Buttons(true, true));
  // Neither records anything.
  EXPECT_EQ(MasterLists[0].size(), masters);
}

// A new stroke does not empty the redo list here, as it does in many editors.
TEST_F(Undo, ANewStrokeAfterAnUndoLeavesTheUndoneStrokeToRedo) {
  TfrmCanvas& b = StartBoard();
  TEventMaster& A = DriverStroke({50, 100}, {300, 100});
  ClickUndo();
  TEventMaster& C = DriverStroke({50, 200}, {300, 200});
  EXPECT_EQ(b.Undo().RedoList, (std::vector<TEventMaster*>{&A}));
  EXPECT_TRUE(Buttons(true, true));
  ClickRedo();
  EXPECT_FALSE(Hidden(A));
  // The redone stroke goes to the end, so the list follows the order of showing, not of drawing: A
  // now stands after C.
  EXPECT_EQ(b.Undo().UndoList, (std::vector<TEventMaster*>{&C, &A}));
  EXPECT_TRUE(RedNear(150, 100) && RedNear(150, 200));
}

TEST_F(Undo, NothingHappensWhileAnyPointerDraws) {
  TfrmCanvas& b = StartBoard();
  TEventMaster& A = DriverStroke({50, 100}, {300, 100});
  // The flag alone stands for a pointer in mid-stroke; no stroke is under way.
  DrawingFlags[4] = true;
  ClickUndo();
  EXPECT_FALSE(Hidden(A));
  EXPECT_EQ(b.Undo().UndoList.size(), 1u);
  // The undo buttons stay enabled, so the click is refused by the drawing flag and not by a
  // disabled button.
  EXPECT_TRUE(Buttons(true, false));
}

TEST_F(Undo, MouseStrokesAndEraserStrokesAreNotTaken) {
  TfrmCanvas& b = StartBoard();
  Drag(Line({50, 100}, {300, 100}, 10));
  b.FreeEraserSize = 20;
  b.SetEventKind(TEventKind::ekFreeEraser);
  // Crosses the mouse stroke at (100, 100), so the eraser has something to erase.
  Drag(Line({100, 50}, {100, 150}, 10));
  EXPECT_TRUE(b.Undo().UndoList.empty());
  EXPECT_TRUE(Buttons(false, false));
}

// The object eraser leaves the history alone: undo and redo move the erased
// object between the lists and redo shows it again. The area eraser takes
// what it erases off both lists for good.
TEST_F(Undo, ErasersAndTheHistory) {
  TfrmCanvas& b = StartBoard();
  TEventMaster& A = DriverStroke({50, 100}, {300, 100});
  TEventMaster& B = DriverStroke({50, 200}, {300, 200});
  b.SetEventKind(TEventKind::ekSelEraser);
  Press({150, 200});
  Release({150, 200});
  ASSERT_TRUE(Hidden(B));
  EXPECT_EQ(b.Undo().UndoList.size(), 2u);
  // B is already hidden, yet it is still the newest entry: undo moves it to the redo list and
  // leaves it hidden.
  ClickUndo();
  EXPECT_TRUE(Hidden(B));
  EXPECT_EQ(b.Undo().RedoList, (std::vector<TEventMaster*>{&B}));
  ClickRedo();
  EXPECT_FALSE(Hidden(B));
  EXPECT_TRUE(RedNear(150, 200));

  b.SetEventKind(TEventKind::ekAreaEraser);
  // The slanting drag crosses A at (125, 100) and B at (175, 200), both within the strokes' span
  // of x from 50 to 300.
  Drag(Line({100, 50}, {200, 250}, 4));
  EXPECT_TRUE(Hidden(A) && Hidden(B));
  EXPECT_TRUE(b.Undo().UndoList.empty());
  EXPECT_TRUE(b.Undo().RedoList.empty());
  // With both lists empty, neither click may bring an erased stroke back.
  ClickUndo();
  ClickRedo();
  EXPECT_TRUE(Hidden(A) && Hidden(B));
}

// Name becomes the end of the test's name, so it must be unique and hold only letters, digits or
// underscores. Act is the step expected to empty the history.
struct TClearCase {
  const char* Name;
  std::function<void(TfrmCanvas&)> Act;
};

class UndoCleared : public Undo, public ::testing::WithParamInterface<TClearCase> {};

TEST_P(UndoCleared, EmptiesBothListsAndDisablesTheSixButtons) {
  TfrmCanvas& b = StartBoard();
  // The page changes come before the strokes, because changing page empties the history. The
  // second page also gives the NextPage case somewhere to go.
  b.LoadNote(1);  // a second page, then back to the first
  b.btnPrevMouseUp();
  DriverStroke({50, 100}, {300, 100});
  DriverStroke({50, 200}, {300, 200});
  // One undo of two strokes leaves one on each list, so the later checks cannot pass on a list
  // that was empty anyway.
  ClickUndo();
  ASSERT_TRUE(Buttons(true, true));
  GetParam().Act(b);
  EXPECT_TRUE(b.Undo().UndoList.empty());
  EXPECT_TRUE(b.Undo().RedoList.empty());
  EXPECT_TRUE(Buttons(false, false));
}

INSTANTIATE_TEST_SUITE_P(Actions, UndoCleared,
                         ::testing::Values(TClearCase{"NextPage", [](TfrmCanvas& b) { b.btnNextMouseUp(); }},
                                           TClearCase{"NewPage", [](TfrmCanvas& b) { b.LoadNote(1); }},
                                           TClearCase{"NewDocument",
                                                      [](TfrmCanvas& b) { b.PrepareNew(u""); }},
                                           TClearCase{"EraseAllAnsweredNo",
                                                      [](TfrmCanvas& b) {
                                                        AppInfo.ConfirmAllEraser = true;
                                                        // The answer is set up before ChangeEraser asks the
                                                        // question. Even when the answer is No, the history
                                                        // is expected to be emptied.
                                                        platform::TDialogScript::AnswerMessageBox(7);
                                                        b.ChangeEraser(1);
                                                      }}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace veltra::test
