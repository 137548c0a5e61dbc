// The selection's context menu through the window: objects are selected
// with real presses, the menu is opened by the right button or the frame's
// menu handle, and its items are clicked on the shown menu. Each command
// leaves what a replay needs in the saved project.
#include <QMenu>
#include <QTest>
#include <filesystem>

#include "board/selection/ObjectCommands.h"
#include "board/selection/Selection.h"
#include "board/selection/SelectionFixture.h"
#include "board/undo/Undo.h"
#include "support/BoardParts.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;

// Drives the selection's context menu on a running board and checks its effect on the objects, the
// selection and the recorded snapshots. A test draws its shapes, picks the select tool, selects by
// press or band and then runs an item through Choose, which opens the menu afresh for each
// command. Results are read from shared global state: MasterLists holds the drawing order per
// slot, ModifyEventLists the entries of the snapshots, SelectionList what is selected. Tests that
// end in SaveAndReopen copy ids or details first and look the objects up again afterwards.
class ObjectCommands : public SelectionTest {
 protected:
  void ClickAt(QPoint p) {
    Press(p);
    Release(p);
  }
  // The right button on the page opens the menu there.
  QMenu* OpenMenu(QPoint at = {700, 500}) {
    // The release reports no button as still held, because the right button is already up at that
    // moment.
    SendMouse(QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
    SendMouse(QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
    QMenu* menu = PopupMenu(*board);
    // An ASSERT needs a function returning void, so a menu that stays hidden is only reported here
    // and the helper goes on.
    EXPECT_TRUE(menu->isVisible());
    return menu;
  }
  // Clicks the item on the shown menu; false when it is disabled.
  bool Choose(QAction* item, QPoint at = {700, 500}) {
    QMenu* menu = OpenMenu(at);
    EXPECT_TRUE(item->isVisible());
    // The state is read before the click, because the command can change it: cutting empties the
    // selection that had enabled the item.
    const bool enabled = item->isEnabled();
    // The rectangle is known once the menu is laid out and shown; an action that is not in this
    // menu gives an invalid one.
    const QRect r = menu->actionGeometry(item);
    EXPECT_TRUE(r.isValid());
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, r.center());
    // A click on a disabled item leaves the menu open. It is closed here so that the next OpenMenu
    // starts from a closed menu.
    if (menu->isVisible()) menu->close();
    return enabled;
  }
  // Which items the menu offers.
  std::vector<QAction*> Offered() {
    QMenu* menu = OpenMenu();
    std::vector<QAction*> out;
    // Items are collected in menu order, so comparing the result with a vector checks the order as
    // well. Hidden and disabled items both count as not offered.
    for (QAction* a : menu->actions())
      if (!a->isSeparator() && a->isVisible() && a->isEnabled()) out.push_back(a);
    menu->close();
    return out;
  }
  static int IndexOf(const TEventMaster& EM) {
    for (std::size_t i = 0; i < MasterLists[0].size(); ++i)
      if (MasterLists[0][i].get() == &EM) return static_cast<int>(i);
    return -1;
  }
  // The objects of slot 0 in drawing order, as the ids they were made with.
  static std::vector<uint16_t> ObjectOrder() {
    // The position in the list is the drawing order, lowest first. Page and snapshot records are
    // filtered out, but deleted objects still count, since deleting only marks their detail.
    std::vector<uint16_t> out;
    for (const auto& EM : MasterLists[0])
      if (IsObjectKind(EM->Kind)) out.push_back(EM->EventID);
    return out;
  }
  // The newest snapshot of slot 0: the ids of the objects it shows.
  static std::vector<uint16_t> LastSnapshotIds() {
    std::vector<uint16_t> out;
    if (ModifyEventLists[0].empty()) return out;
    // Entries of one snapshot share their MediaPos, so the position of the last entry picks out
    // the newest group. The comparison is exact and needs identical stored values.
    const float at = ModifyEventLists[0].back()->MediaPos;
    // Entries alone are not enough for a replay: the master list must also hold an ekDel record,
    // searched here from the newest end.
    const auto last = std::find_if(MasterLists[0].rbegin(), MasterLists[0].rend(),
                                   [](const auto& m) { return m->Kind == TEventKind::ekDel; });
    EXPECT_NE(last, MasterLists[0].rend());
    for (const auto& e : ModifyEventLists[0])
      if (e->MediaPos == at) out.push_back(e->DetailID);
    return out;
  }
  // Saves the project and opens it again in the same board.
  void SaveAndReopen() {
    const fs::path file = FreshDir("objects-saved") / "lesson.vlp";
    // A failed save leaves this helper but not the calling test, which then goes on with the
    // document still open.
    ASSERT_TRUE(board->SaveDoc(file.u16string(), 0));
    board->OpenDoc(file.u16string());
  }
};

// Filled rectangles A (100,100)-(200,180), B (150,140)-(250,220),
// C (200,180)-(300,260): each overlaps the next.
constexpr QPoint kA{110, 110}, kB{240, 150}, kC{290, 250};

// The order of the steps matters: each one changes the selection or the clipboard, and the offered
// items are compared after it.
TEST_F(ObjectCommands, TheMenuOffersWhatTheSelectionAndClipboardAllow) {
  StartSelecting();
  EXPECT_EQ(Offered(), std::vector<QAction*>{}) << "an empty page offers nothing";
  DrawFigure(TEventKind::ekFillRect, {100, 100}, {200, 180});
  DrawFigure(TEventKind::ekFillRect, {150, 140}, {250, 220});
  PickSelectTool();
  // Listed in the menu's own order, because Offered keeps that order.
  const std::vector<QAction*> one{
      MenuItem(*board, "mnuCut"),       MenuItem(*board, "mnuCopy"), MenuItem(*board, "mnuDelete"),
      MenuItem(*board, "mnuSelectAll"), MenuItem(*board, "mnuBtF"),  MenuItem(*board, "mnuBF"),
      MenuItem(*board, "mnuSB"),        MenuItem(*board, "mnuStB"),  MenuItem(*board, "mnuReset")};
  EXPECT_EQ(Offered(), std::vector<QAction*>{MenuItem(*board, "mnuSelectAll")});
  ClickAt(kA);
  ASSERT_EQ(Selected().size(), 1u);
  EXPECT_EQ(Offered(), one);
  // A click on empty paper drops the selection before the band is drawn.
  ClickAt({700, 50});
  // The band starts outside both rectangles, so the press takes hold of neither. It reaches
  // (260,230) and encloses the second one, which ends at (250,220).
  DragFromTo({90, 90}, {260, 230});
  ASSERT_EQ(Selected().size(), 2u);
  std::vector<QAction*> two = one;
  // Group and ungroup stand just before the last item, mnuReset, hence the insertion at end() - 1.
  two.insert(two.end() - 1, {MenuItem(*board, "mnuGroup"), MenuItem(*board, "mnuUngroup")});
  EXPECT_EQ(Offered(), two);
  ASSERT_TRUE(Choose(MenuItem(*board, "mnuCopy")));
  // Copying lets go of the selection, which is why only paste and select all remain on offer.
  EXPECT_TRUE(SelectionList.empty());
  EXPECT_EQ(Offered(),
            (std::vector<QAction*>{MenuItem(*board, "mnuPaste"), MenuItem(*board, "mnuSelectAll")}));
}

TEST_F(ObjectCommands, SelectAllTakesEveryLiveObjectOfThePageInEverySlot) {
  StartSelecting();
  const TEventMaster& a = DrawFigure(TEventKind::ekFillRect, {100, 100}, {200, 180});
  const TEventMaster& gone = DrawFigure(TEventKind::ekFillRect, {400, 100}, {500, 180});
  // TMyRect takes a corner and a size, so this object covers (300,300) to (380,360).
  const TEventMaster& other = AddSlotObject(2, TEventKind::ekRect, TMyRect{300, 300, 80, 60});
  PickSelectTool();
  ClickAt({450, 140});
  ASSERT_TRUE(Choose(MenuItem(*board, "mnuDelete")));
  ASSERT_TRUE(Choose(MenuItem(*board, "mnuSelectAll")));
  // Slot 0 comes before slot 2 in the selection, and the deleted object is passed over although it
  // is still in the list.
  EXPECT_EQ(Selected(), (std::vector<const TEventMaster*>{&a, &other}));
  EXPECT_TRUE(Detail(gone).Deleted);
}

TEST_F(ObjectCommands, PastesStepTenPixelsFurtherEachTimeWithTheStrokesPoints) {
  StartSelecting();
  TEventMaster& rect = DrawFigure(TEventKind::ekFillRect, {100, 100}, {200, 180});
  TEventMaster& stroke = DrawStroke(Line({300, 300}, {400, 350}, 6));
  const TMyRect strokeBound = Detail(stroke).BoundRF;
  // Copying leaves the original in place, so its points can serve as the reference for both
  // pastes.
  const auto strokePoints = PointsOf(0, stroke.EventID);
  PickSelectTool();
  DragFromTo({90, 90}, {410, 360});
  ASSERT_EQ(Selected().size(), 2u);
  ASSERT_TRUE(Choose(MenuItem(*board, "mnuCopy")));
  for (int n = 1; n <= 2; ++n) {
    const std::size_t before = MasterLists[0].size();
    ASSERT_TRUE(Choose(MenuItem(*board, "mnuPaste")));
    // Pasted objects are appended in the order of the selection, so the index `before` is the
    // rectangle and the next one the stroke.
    ASSERT_EQ(MasterLists[0].size(), before + 2);
    const TEventMaster& r = *MasterLists[0][before];
    const TEventMaster& s = *MasterLists[0][before + 1];
    // The shift is counted from the copied object: the first paste puts the rectangle at
    // (110,110), the second at (120,120), with the size staying 100 by 80.
    const int d = 10 * n;
    EXPECT_EQ(r.Kind, TEventKind::ekFillRect);
    EXPECT_EQ(Detail(r).BoundRF, (TMyRect{100 + d, 100 + d, 100, 80}));
    EXPECT_EQ(Detail(r).msP, (TMyPoint{100 + d, 100 + d}));
    EXPECT_EQ(Detail(r).PenColor, Detail(rect).PenColor);
    EXPECT_EQ(Detail(s).BoundRF.X, strokeBound.X + d);
    EXPECT_EQ(Detail(s).BoundRF.Y, strokeBound.Y + d);
    const auto pasted = PointsOf(0, s.EventID);
    ASSERT_EQ(pasted.size(), strokePoints.size());
    for (std::size_t i = 0; i < pasted.size(); ++i) {
      // The original points oP move along with the shown points mP. Returning a pasted stroke to
      // its initial shape therefore keeps it where it was pasted.
      EXPECT_EQ(pasted[i]->oP, (TMyPoint{strokePoints[i]->oP.X + d, strokePoints[i]->oP.Y + d}));
      EXPECT_EQ(pasted[i]->mP, (TMyPoint{strokePoints[i]->mP.X + d, strokePoints[i]->mP.Y + d}));
    }
    // The pasted objects become the selection, ready to be moved.
    EXPECT_EQ(Selected(), (std::vector<const TEventMaster*>{&r, &s}));
    EXPECT_EQ(board->EventKind(), TEventKind::ekSelect);
  }
  EXPECT_FALSE(Detail(rect).Deleted);
}

TEST_F(ObjectCommands, CutObjectsComeBackOnAnotherPageAndTheRecordsSurviveASave) {
  StartSelecting();
  TEventMaster& rect = DrawFigure(TEventKind::ekFillRect, {100, 100}, {200, 180});
  // The id is copied now, because the object has to be found again by it after the project is
  // reopened.
  const uint16_t cutId = rect.EventID;
  const std::u16string firstPage = PageName();
  PickSelectTool();
  ClickAt({150, 140});
  ASSERT_TRUE(Choose(MenuItem(*board, "mnuCut")));
  EXPECT_TRUE(Detail(rect).Deleted);
  EXPECT_TRUE(SelectionList.empty());
  // The cut object was the only one on the page, so the snapshot is an ekDel record without
  // entries and LastSnapshotIds takes its early return.
  ASSERT_EQ(Snapshots(), 1);
  EXPECT_EQ(LastSnapshotIds(), std::vector<uint16_t>{}) << "the replay takes the cut object away";

  board->LoadNote(1);
  ASSERT_EQ(board->CurrNote(), 2);
  const std::u16string secondPage = PageName();
  ASSERT_NE(secondPage, firstPage);
  PickSelectTool();
  ASSERT_TRUE(Choose(MenuItem(*board, "mnuPaste")));
  const TEventMaster& pasted = *MasterLists[0].back();
  const uint16_t pastedId = pasted.EventID;
  EXPECT_EQ(pasted.NoteName, secondPage);
  // The shift of ten pixels applies on another page too: (100,100) becomes (110,110).
  EXPECT_EQ(Detail(pasted).BoundRF, (TMyRect{110, 110, 100, 80}));
  EXPECT_FALSE(Detail(pasted).Deleted);

  SaveAndReopen();
  const auto find = [](uint16_t id) -> const TEventMaster* {
    for (const auto& m : MasterLists[0])
      if (m->EventID == id) return m.get();
    return nullptr;
  };
  const TEventMaster* cut = find(cutId);
  const TEventMaster* back = find(pastedId);
  ASSERT_NE(cut, nullptr);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(cut->NoteName, firstPage);
  EXPECT_TRUE(Detail(*cut).Deleted);
  EXPECT_EQ(back->NoteName, secondPage);
  EXPECT_EQ(Detail(*back).BoundRF, (TMyRect{110, 110, 100, 80}));
  // The record is counted by the page it names, so the cut must have left exactly one for the
  // first page, and it must have come through the save.
  const auto snapshot = std::count_if(MasterLists[0].begin(), MasterLists[0].end(), [&](const auto& m) {
    return m->Kind == TEventKind::ekDel && m->NoteName == firstPage;
  });
  EXPECT_EQ(snapshot, 1);
}

// One command applied to one of three overlapping rectangles. Order lists the objects by creation
// number at their final places: {1, 2, 0} means B lowest, C above it and A on top.
struct TZCase {
  const char* Name;
  QPoint Select;
  const char* Item;        // the context menu item's object name
  std::vector<int> Order;  // the objects A=0, B=1, C=2 from bottom to top
};

TEST_F(ObjectCommands, TheZOrderCommandsReorderTheSlotAndRecordIt) {
  const TZCase cases[] = {
      {"bring A to front", kA, "mnuBtF", {1, 2, 0}},
      {"send C to back", kC, "mnuStB", {2, 0, 1}},
      {"bring A forward", kA, "mnuBF", {1, 0, 2}},
      {"bring B forward", kB, "mnuBF", {0, 2, 1}},
      {"bring C forward, already on top", kC, "mnuBF", {0, 1, 2}},
      {"send C backward", kC, "mnuSB", {0, 2, 1}},
      {"send A backward, already lowest", kA, "mnuSB", {0, 1, 2}},
  };
  for (const TZCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case starts over, so the order left by the previous one cannot reach it.
    Fresh();
    StartSelecting();
    std::vector<uint16_t> ids;
    ids.push_back(DrawFigure(TEventKind::ekFillRect, {100, 100}, {200, 180}).EventID);
    ids.push_back(DrawFigure(TEventKind::ekFillRect, {150, 140}, {250, 220}).EventID);
    ids.push_back(DrawFigure(TEventKind::ekFillRect, {200, 180}, {300, 260}).EventID);
    PickSelectTool();
    // Each select point lies in one rectangle only: kB (240,150), for example, is right of A,
    // which ends at x = 200, and above C, which starts at y = 180.
    ClickAt(c.Select);
    ASSERT_EQ(Selected().size(), 1u);
    ASSERT_TRUE(Choose(MenuItem(*board, c.Item)));
    std::vector<uint16_t> expected;
    for (int i : c.Order) expected.push_back(ids[static_cast<std::size_t>(i)]);
    EXPECT_EQ(ObjectOrder(), expected);
    // A command that cannot move the object, such as bringing C forward when it is on top, still
    // records one snapshot.
    EXPECT_EQ(Snapshots(), 1);
    SaveAndReopen();
    EXPECT_EQ(ObjectOrder(), expected) << "the saved project keeps the order";
  }
}

TEST_F(ObjectCommands, AnObjectOfAnotherSlotKeepsItsPlaceInTheZOrderCommands) {
  StartSelecting();
  const uint16_t a = DrawFigure(TEventKind::ekFillRect, {100, 100}, {200, 180}).EventID;
  const uint16_t b = DrawFigure(TEventKind::ekFillRect, {300, 100}, {400, 180}).EventID;
  TEventMaster& other = AddSlotObject(2, TEventKind::ekFillRect, TMyRect{100, 300, 80, 60});
  PickSelectTool();
  // The band encloses the first rectangle and the slot 2 object, which ends at (180,360). The
  // second rectangle starts at x = 300 and stays out.
  DragFromTo({90, 90}, {210, 370});
  ASSERT_EQ(Selected().size(), 2u);
  ASSERT_TRUE(Choose(MenuItem(*board, "mnuBtF")));
  EXPECT_EQ(ObjectOrder(), (std::vector<uint16_t>{b, a}));
  EXPECT_EQ(MasterLists[2].front().get(), &other);
}

TEST_F(ObjectCommands, ReturnToInitialShapeUndoesTheMoveAndTheTurnOfALine) {
  StartSelecting();
  TEventMaster& line = DrawFigure(TEventKind::ekLine, {100, 300}, {300, 400});
  // A copy, not a reference: the detail itself changes with the turn and the move below.
  const TEventDetail first = Detail(line);
  PickSelectTool();
  ClickAt({200, 350});
  ASSERT_EQ(Selected().size(), 1u);
  // Frame (95, 295)-(305, 405): the rotate handle 20 pixels above its middle.
  Press({200, 275});
  // The drag leads from straight above the centre (200,350) to straight right of it, about a
  // quarter turn.
  MoveTo({300, 250});
  MoveTo({400, 350});
  Release({400, 350});
  ASSERT_NE(Detail(line).Angle, 0);
  ClickAt({600, 100});
  // The centre stays on the line whatever its angle, so the turned line can be selected there
  // again.
  ClickAt({200, 350});
  ASSERT_EQ(Selected().size(), 1u);
  DragFromTo({200, 350}, {260, 380});
  ASSERT_NE(Detail(line).BoundRF, first.BoundRF);
  // The turn and the move may have left snapshots of their own, so only the difference made by the
  // reset counts.
  const int before = Snapshots();
  ClickAt({600, 100});
  ClickAt({260, 380});
  ASSERT_EQ(Selected().size(), 1u);
  ASSERT_TRUE(Choose(MenuItem(*board, "mnuReset")));
  const TEventDetail& now = Detail(line);
  EXPECT_EQ(now.msP, first.osP);
  EXPECT_EQ(now.meP, first.oeP);
  EXPECT_EQ(now.BoundRF, first.OriginRF);
  EXPECT_EQ(now.Angle, 0);
  EXPECT_TRUE(SelectionList.empty());
  // The selection keeps an angle of its own besides the object's, and it has to return to zero as
  // well.
  EXPECT_EQ(board->Selection().RotateAngle, 0);
  ASSERT_EQ(Snapshots(), before + 1);
  // The line is the only object, so the last entry belongs to it.
  const TModifyEvent& shot = *ModifyEventLists[0].back();
  EXPECT_EQ(shot.DetailID, line.EventID);
  EXPECT_EQ(shot.BoundRF, first.OriginRF);
  EXPECT_EQ(shot.Angle, 0);
  SaveAndReopen();
  ASSERT_FALSE(ModifyEventLists[0].empty());
  EXPECT_EQ(ModifyEventLists[0].back()->BoundRF, first.OriginRF);
  EXPECT_EQ(ModifyEventLists[0].back()->Angle, 0);
}

TEST_F(ObjectCommands, AStrokeReturnsToThePointsItWasDrawnWith) {
  StartSelecting();
  TEventMaster& stroke = DrawStroke(Line({300, 300}, {400, 350}, 6));
  PickSelectTool();
  ClickAt({350, 325});
  // The drag takes the stroke by its middle and moves it by (50,75). That middle is then at
  // (400,400), where it is selected again below.
  DragFromTo({350, 325}, {400, 400});
  const auto moved = PointsOf(0, stroke.EventID);
  // Moving changes mP and leaves oP alone; without this difference the final comparison would
  // prove nothing.
  ASSERT_NE(moved.front()->mP, moved.front()->oP);
  ClickAt({600, 100});
  ClickAt({400, 400});
  ASSERT_TRUE(Choose(MenuItem(*board, "mnuReset")));
  for (const TFreePenPoints* p : PointsOf(0, stroke.EventID)) EXPECT_EQ(p->mP, p->oP);
}

TEST_F(ObjectCommands, DeleteErasesTheObjectsForTheReplayAndTheUndoHistory) {
  StartSelecting();
  TEventMaster& a = DrawFigure(TEventKind::ekFillRect, {100, 100}, {200, 180});
  TEventMaster& b = DrawFigure(TEventKind::ekFillRect, {400, 100}, {500, 180});
  const uint16_t aId = a.EventID, bId = b.EventID;
  PickSelectTool();
  ClickAt({150, 140});
  ASSERT_TRUE(Choose(MenuItem(*board, "mnuDelete")));
  EXPECT_TRUE(Detail(a).Deleted);
  EXPECT_FALSE(Detail(b).Deleted);
  // The history is searched by address: an entry left for the deleted object would let undo reach
  // it.
  EXPECT_TRUE(std::find(board->Undo().UndoList.begin(), board->Undo().UndoList.end(), &a) == board->Undo().UndoList.end());
  // The middle of the deleted rectangle shows paper again, so the page picture was redrawn too.
  EXPECT_TRUE(IsPaper(Page(150, 140)));
  ASSERT_EQ(Snapshots(), 1);
  EXPECT_EQ(LastSnapshotIds(), std::vector<uint16_t>{bId});
  SaveAndReopen();
  const auto find = [](uint16_t id) -> const TEventMaster* {
    for (const auto& m : MasterLists[0])
      if (m->EventID == id) return m.get();
    return nullptr;
  };
  ASSERT_NE(find(aId), nullptr);
  EXPECT_TRUE(Detail(*find(aId)).Deleted);
  EXPECT_EQ(LastSnapshotIds(), std::vector<uint16_t>{bId});
}

TEST_F(ObjectCommands, GroupingJoinsTheSlotZeroObjectsBeforeTheLastOneAndLeavesOtherSlots) {
  StartSelecting();
  const uint16_t a = DrawFigure(TEventKind::ekFillRect, {100, 100}, {200, 180}).EventID;
  const uint16_t x = DrawFigure(TEventKind::ekFillRect, {500, 100}, {560, 160}).EventID;
  const uint16_t c = DrawFigure(TEventKind::ekFillRect, {300, 300}, {380, 360}).EventID;
  TEventMaster& other = AddSlotObject(2, TEventKind::ekFillRect, TMyRect{250, 200, 60, 50});
  PickSelectTool();
  // The band selects a, c and then the object of slot 2, which has no place
  // in slot 0's order: a joins c directly below it.
  DragFromTo({90, 90}, {390, 370});
  ASSERT_EQ(Selected().size(), 3u);
  ASSERT_EQ(Selected().back(), &other);
  ASSERT_TRUE(Choose(MenuItem(*board, "mnuGroup")));
  // The order was a, x, c. Moving a up to just below c lets x drop to the bottom.
  EXPECT_EQ(ObjectOrder(), (std::vector<uint16_t>{x, a, c}));
  // The id is taken from the slot 2 object and compared with the others, so the group is shared
  // across slots although the order there does not change.
  const TGUID g = other.Group;
  EXPECT_NE(g, TGUID{});
  for (const auto& m : MasterLists[0])
    if (m->EventID == a || m->EventID == c) {
      EXPECT_EQ(m->Group, g);
    }
  EXPECT_EQ(MasterLists[2].front().get(), &other);
  // A click on one member selects the whole group again; ungroup lets go.
  ClickAt({600, 30});
  ClickAt({150, 140});
  EXPECT_GE(Selected().size(), 2u);
  ASSERT_TRUE(Choose(MenuItem(*board, "mnuUngroup")));
  EXPECT_TRUE(SelectionList.empty());
  // An empty TGUID marks an object without a group.
  for (const auto& m : MasterLists[0]) EXPECT_EQ(m->Group, TGUID{});
}

TEST_F(ObjectCommands, TheFramesMenuHandleOpensTheMenuToo) {
  StartSelecting();
  DrawFigure(TEventKind::ekFillRect, {200, 150}, {360, 250});
  PickSelectTool();
  ClickAt({280, 200});
  // The frame stands 5 pixels outside the figure, at (195,145) to (365,255). The menu handle lies
  // 20 pixels above its top edge and 30 to the right of its middle.
  Press({310, 125});
  QMenu* menu = PopupMenu(*board);
  ASSERT_TRUE(menu->isVisible());
  EXPECT_TRUE(MenuItem(*board, "mnuCopy")->isEnabled());
  // The item is clicked directly, because Choose would open the menu by the right button and
  // bypass the handle under test.
  QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier,
                    menu->actionGeometry(MenuItem(*board, "mnuCopy")).center());
  Release({310, 125});
  EXPECT_EQ(board->ObjectCommands().ClipboardList.size(), 1u);
  EXPECT_TRUE(SelectionList.empty());
}

}  // namespace
}  // namespace veltra::test
