// The select tool through the window: picked with the tool bar's button,
// then real presses, drags and releases on the page select objects (alone,
// with their group, with a rubber band), show their frame and handles, and
// move, resize and turn them; every committed edit leaves one snapshot of
// the page.
#include <QMenu>

#include "SelectionFixture.h"
#include "board/selection/ObjectCommands.h"
#include "board/selection/Selection.h"
#include "board/undo/Undo.h"
#include "support/BoardParts.h"

namespace veltra::test {
namespace {

// A filled rectangle (200, 150)-(360, 250): frame (195, 145)-(365, 255),
// rotate handle at (280, 125), menu handle at (310, 125).
constexpr QPoint kRectFrom{200, 150}, kRectTo{360, 250};
constexpr TMyRect kRect{200, 150, 160, 100};

class SelectTool : public SelectionTest {
 protected:
  TEventMaster& StartWithRectangle() {
    StartSelecting();
    TEventMaster& rect = DrawFigure(TEventKind::ekFillRect, kRectFrom, kRectTo);
    EXPECT_EQ(Detail(rect).BoundRF, kRect);
    PickSelectTool();
    return rect;
  }
  // Selects the object under the point with a click.
  void ClickAt(QPoint p) {
    Press(p);
    Release(p);
  }
};

TEST_F(SelectTool, ClickingAnObjectSelectsItAndShowsItsFrameWithHandles) {
  TEventMaster& rect = StartWithRectangle();
  ClickAt({280, 200});
  ASSERT_EQ(Selected(), (std::vector<const TEventMaster*>{&rect}));
  EXPECT_EQ(Snapshots(), 0);
  // The frame's corner boxes are white, the rotate handle green, the menu handle cyan.
  EXPECT_EQ(Screen(190, 140), 0xFFFFFFFFu);
  const platform::TColor32 rotate = Screen(275, 125), menu = Screen(302, 117);
  EXPECT_TRUE(Channel(rotate, 8) > 200 && Channel(rotate, 16) < 60 && Channel(rotate, 0) < 60);
  EXPECT_TRUE(Channel(menu, 8) > 200 && Channel(menu, 0) > 200 && Channel(menu, 16) < 60);
  // The page itself keeps no frame.
  EXPECT_TRUE(IsPaper(Page(275, 125)));
  // A press on the empty page lets it go and takes the frame away.
  ClickAt({600, 400});
  EXPECT_TRUE(SelectionList.empty());
  EXPECT_TRUE(ScreenIsPage(QRect(180, 110, 200, 160)));
}

struct THoverCase {
  QPoint At;
  int trNum;
  Qt::CursorShape Cursor;
};

TEST_F(SelectTool, TheHandlesAreHitInTheirTwentyPixelBoxesWithTheirCursors) {
  StartWithRectangle();
  ClickAt({280, 200});
  const THoverCase cases[] = {
      {{185, 135}, 1, Qt::SizeFDiagCursor},     {{205, 155}, 1, Qt::SizeFDiagCursor},
      {{365, 145}, 3, Qt::SizeBDiagCursor},     {{375, 155}, 3, Qt::SizeBDiagCursor},
      {{365, 255}, 5, Qt::SizeFDiagCursor},     {{195, 255}, 7, Qt::SizeBDiagCursor},
      {{280, 125}, 9, Qt::BitmapCursor},        {{290, 135}, 9, Qt::BitmapCursor},
      {{310, 125}, 11, Qt::PointingHandCursor}, {{300, 115}, 11, Qt::PointingHandCursor},
      {{280, 200}, 10, Qt::SizeAllCursor},      {{206, 156}, 10, Qt::SizeAllCursor},
      {{280, 145}, -1, Qt::PointingHandCursor},  // the middle of an edge has no handle
      {{376, 200}, -1, Qt::PointingHandCursor}, {{600, 400}, -1, Qt::PointingHandCursor},
  };
  for (const THoverCase& c : cases) {
    Hover(c.At);
    EXPECT_EQ(board->Selection().trNum, c.trNum) << c.At.x() << ", " << c.At.y();
    EXPECT_EQ(PagePaintBox(*board)->cursor().shape(), c.Cursor) << c.At.x() << ", " << c.At.y();
  }
}

TEST_F(SelectTool, DraggingTheInsideMovesTheObjectAndRecordsOneSnapshot) {
  TEventMaster& rect = StartWithRectangle();
  ClickAt({280, 200});
  DragFromTo({280, 200}, {340, 240});
  EXPECT_EQ(Detail(rect).BoundRF, (TMyRect{260, 190, 160, 100}));
  EXPECT_EQ(Detail(rect).OriginRF, kRect);
  ASSERT_EQ(Snapshots(), 1);
  const TEventMaster& record = *MasterLists[0].back();
  EXPECT_EQ(record.Kind, TEventKind::ekDel);
  EXPECT_EQ(record.NoteName, PageName());
  const auto snapshot = SnapshotAt(record.MediaPos);
  ASSERT_EQ(snapshot.size(), 1u);
  EXPECT_EQ(snapshot[0]->DetailID, rect.EventID);
  EXPECT_EQ(snapshot[0]->BoundRF, (TMyRect{260, 190, 160, 100}));
  // The page shows it at its new place, the old place is paper again.
  EXPECT_TRUE(IsRed(Page(400, 280)));
  EXPECT_TRUE(IsPaper(Page(210, 160)));
  // The selection stays, its frame with it.
  EXPECT_EQ(Selected(), (std::vector<const TEventMaster*>{&rect}));
  Hover({425, 295});
  EXPECT_EQ(board->Selection().trNum, 5);
}

TEST_F(SelectTool, AMoveOfTenPixelsOrLessIsDropped) {
  TEventMaster& rect = StartWithRectangle();
  ClickAt({280, 200});
  Press({280, 200});
  MoveTo({300, 230});
  MoveTo({290, 210});
  Release({290, 210});
  EXPECT_EQ(Detail(rect).BoundRF, kRect);
  EXPECT_EQ(Snapshots(), 0);
  // The outline the drag drew is gone and the next drag starts from the frame.
  EXPECT_TRUE(ScreenIsPage(QRect(210, 160, 140, 80)));
  DragFromTo({280, 200}, {280, 260});
  EXPECT_EQ(Detail(rect).BoundRF, (TMyRect{200, 210, 160, 100}));
}

struct TResizeCase {
  QPoint Handle, To;
  TMyRect Bound;
};

TEST_F(SelectTool, DraggingACornerResizesAndTheSidesNotDraggedStayWhereTheyWere) {
  const TResizeCase cases[] = {
      {{365, 255}, {415, 285}, {200, 150, 210, 130}},  // bottom right
      {{195, 145}, {155, 125}, {160, 130, 200, 120}},  // top left
      {{365, 145}, {385, 175}, {200, 180, 180, 70}},   // top right
      {{195, 255}, {245, 275}, {250, 150, 110, 120}},  // bottom left
  };
  for (const TResizeCase& c : cases) {
    Fresh();
    TEventMaster& rect = StartWithRectangle();
    ClickAt({280, 200});
    DragFromTo(c.Handle, c.To);
    EXPECT_EQ(Detail(rect).BoundRF, c.Bound) << c.Handle.x() << ", " << c.Handle.y();
    EXPECT_EQ(Snapshots(), 1);
    // Grabbing the same corner again and letting go where it stands changes nothing.
    Press(c.To);
    Release(c.To);
    EXPECT_EQ(Detail(rect).BoundRF, c.Bound);
    EXPECT_EQ(Snapshots(), 1);
  }
}

TEST_F(SelectTool, AResizedStrokeHasItsPointsScaledAndAFlatOneStaysFlat) {
  StartSelecting();
  TEventMaster& stroke = DrawStroke(Line({100, 400}, {300, 400}, 20));
  ASSERT_EQ(Detail(stroke).BoundRF, (TMyRect{100, 400, 200, 1}));
  PickSelectTool();
  ClickAt({200, 400});
  ASSERT_EQ(SelectionList.size(), 1u);
  // The frame (95, 395)-(305, 406): its bottom edge pulled above the
  // object's middle leaves the stroke without height.
  DragFromTo({305, 406}, {305, 399});
  EXPECT_EQ(Detail(stroke).BoundRF, (TMyRect{100, 397, 200, 0}));
  for (const TFreePenPoints* p : PointsOf(0, stroke.EventID)) EXPECT_EQ(p->mP.Y, 397);
  // Pulled out again (from the lower part of the bottom-right box, which the
  // top-right box overlaps on a frame this flat) and twice as wide: the
  // points spread, none goes astray.
  DragFromTo({305, 410}, {505, 440});
  EXPECT_EQ(Detail(stroke).BoundRF, (TMyRect{100, 397, 400, 38}));
  const auto points = PointsOf(0, stroke.EventID);
  EXPECT_EQ(points.front()->mP, (TMyPoint{100, 397}));
  EXPECT_EQ(points.back()->mP, (TMyPoint{500, 397}));
  for (const TFreePenPoints* p : points) EXPECT_EQ(p->mP, (TMyPoint{100 + 2 * (p->oP.X - 100), 397}));
  EXPECT_EQ(Snapshots(), 2);
}

struct TRotateCase {
  QPoint To;
  float Angle;
};

TEST_F(SelectTool, DraggingTheRotateHandleTurnsTheObjectWithTheSnap) {
  // The rectangle's centre is (280, 200).
  const TRotateCase cases[] = {
      {{480, 203}, 90},   // within 5 degrees of a quarter
      {{380, 100}, 45},   // up and to the right
      {{280, 400}, 180},  // straight down
      {{80, 195}, 270},  {{282, 50}, 0},
  };
  for (const TRotateCase& c : cases) {
    Fresh();
    TEventMaster& rect = StartWithRectangle();
    ClickAt({280, 200});
    DragFromTo({280, 125}, c.To);
    EXPECT_NEAR(Detail(rect).Angle, c.Angle, 0.01) << c.To.x() << ", " << c.To.y();
    EXPECT_EQ(Detail(rect).BoundRF, kRect);
    EXPECT_EQ(Snapshots(), 1);
  }
}

TEST_F(SelectTool, ATurnedObjectIsMovedFromInsideItsTurnedOutlineAndShowsTurnedHandles) {
  TEventMaster& rect = StartWithRectangle();
  ClickAt({280, 200});
  DragFromTo({280, 125}, {480, 203});
  ASSERT_EQ(Detail(rect).Angle, 90);
  // Turned a quarter about (280, 200) it covers (230, 120)-(330, 280); the
  // rotate handle stands to its right, the menu handle below that.
  EXPECT_TRUE(IsRed(Page(280, 130)));
  EXPECT_TRUE(IsPaper(Page(210, 200)));
  Hover({280, 130});
  EXPECT_EQ(board->Selection().trNum, 10);
  Hover({210, 200});
  EXPECT_EQ(board->Selection().trNum, -1);
  Hover({355, 200});
  EXPECT_EQ(board->Selection().trNum, 9);
  Hover({355, 230});
  EXPECT_EQ(board->Selection().trNum, 11);
  DragFromTo({280, 130}, {280, 90});
  EXPECT_EQ(Detail(rect).BoundRF, (TMyRect{200, 110, 160, 100}));
  EXPECT_EQ(Detail(rect).Angle, 90);
}

TEST_F(SelectTool, ARotationEndingWithinTenPixelsOfItsStartChangesNothing) {
  TEventMaster& rect = StartWithRectangle();
  ClickAt({280, 200});
  Press({280, 125});
  MoveTo({480, 203});
  MoveTo({285, 130});
  Release({285, 130});
  EXPECT_EQ(Detail(rect).Angle, 0);
  EXPECT_EQ(Snapshots(), 0);
  Hover({280, 125});
  EXPECT_EQ(board->Selection().trNum, 9);
}

TEST_F(SelectTool, TheMenuHandleOpensTheContextMenu) {
  StartWithRectangle();
  ClickAt({280, 200});
  Press({310, 125});
  EXPECT_TRUE(PopupMenu(*board)->isVisible());
  EXPECT_FALSE(DrawingFlags[0]);
  EXPECT_EQ(board->Selection().trNum, -1);
  PopupMenu(*board)->close();
  Release({310, 125});
  EXPECT_EQ(Snapshots(), 0);
}

TEST_F(SelectTool, AHollowRectangleIsPickedAtItsEdgeAndAStrokeNearItsLine) {
  StartSelecting();
  TEventMaster& frame = DrawFigure(TEventKind::ekRect, {100, 100}, {300, 250});
  TEventMaster& stroke = DrawStroke(Line({400, 100}, {600, 100}, 20));
  PickSelectTool();
  ClickAt({200, 175});  // inside the hollow rectangle: nothing
  EXPECT_TRUE(SelectionList.empty());
  ClickAt({103, 175});
  EXPECT_EQ(Selected(), (std::vector<const TEventMaster*>{&frame}));
  ClickAt({500, 109});
  EXPECT_EQ(Selected(), (std::vector<const TEventMaster*>{&stroke}));
  ClickAt({500, 125});
  EXPECT_TRUE(SelectionList.empty());
}

TEST_F(SelectTool, ClickingAGroupedObjectSelectsItsGroupWhichHasOnlyRotateAndMenuHandles) {
  StartSelecting();
  TEventMaster& a = DrawFigure(TEventKind::ekFillRect, {100, 100}, {200, 160});
  TEventMaster& b = DrawFigure(TEventKind::ekFillRect, {300, 200}, {380, 280});
  TEventMaster& alone = DrawFigure(TEventKind::ekFillRect, {500, 100}, {560, 140});
  TGUID group;
  group.Bytes[0] = 7;
  a.Group = b.Group = group;
  PickSelectTool();
  ClickAt({150, 130});
  ASSERT_EQ(SelectionList.size(), 2u);
  EXPECT_EQ(Selected(), (std::vector<const TEventMaster*>{&a, &b}));
  // The group frame (95, 95)-(385, 285); its handles 30 above the objects.
  const THoverCase cases[] = {
      {{245, 70}, 9, Qt::BitmapCursor},         {{280, 70}, 11, Qt::PointingHandCursor},
      {{95, 95}, -1, Qt::PointingHandCursor},  // no corner handles
      {{385, 285}, -1, Qt::PointingHandCursor}, {{250, 180}, 10, Qt::SizeAllCursor},
  };
  for (const THoverCase& c : cases) {
    Hover(c.At);
    EXPECT_EQ(board->Selection().trNum, c.trNum) << c.At.x() << ", " << c.At.y();
    EXPECT_EQ(PagePaintBox(*board)->cursor().shape(), c.Cursor) << c.At.x() << ", " << c.At.y();
  }
  // The group moves as one.
  DragFromTo({250, 180}, {310, 220});
  EXPECT_EQ(Detail(a).BoundRF, (TMyRect{160, 140, 100, 60}));
  EXPECT_EQ(Detail(b).BoundRF, (TMyRect{360, 240, 80, 80}));
  EXPECT_EQ(Detail(alone).BoundRF, (TMyRect{500, 100, 60, 40}));
  EXPECT_EQ(Snapshots(), 1);
  EXPECT_EQ(SnapshotAt(MasterLists[0].back()->MediaPos).size(), 3u);
  // A press and a release far apart with no move between still carry the
  // group, and its frame follows: the handles stand where they stood at first.
  Press({310, 220});
  Release({250, 180});
  EXPECT_EQ(Detail(a).BoundRF, (TMyRect{100, 100, 100, 60}));
  EXPECT_EQ(Detail(b).BoundRF, (TMyRect{300, 200, 80, 80}));
  Hover({245, 70});
  EXPECT_EQ(board->Selection().trNum, 9);
  Hover({95, 95});
  EXPECT_EQ(board->Selection().trNum, -1);
  EXPECT_EQ(Snapshots(), 2);
}

TEST_F(SelectTool, TurningAGroupCarriesEachObjectAboutTheGroupsCentre) {
  StartSelecting();
  TEventMaster& a = DrawFigure(TEventKind::ekFillRect, {100, 100}, {200, 160});
  TEventMaster& b = DrawFigure(TEventKind::ekFillRect, {300, 200}, {380, 280});
  PickSelectTool();
  // A band around both.
  DragFromTo({60, 60}, {420, 320});
  ASSERT_EQ(SelectionList.size(), 2u);
  // The frame (95, 95)-(385, 285) turns about (240, 190); its rotate handle
  // at (245, 70) is dragged to the right of the centre: a quarter turn.
  DragFromTo({245, 70}, {440, 192});
  // Each object keeps its size; its centre travels on the circle.
  EXPECT_EQ(Detail(a).BoundRF, (TMyRect{250, 70, 100, 60}));
  EXPECT_EQ(Detail(b).BoundRF, (TMyRect{150, 250, 80, 80}));
  EXPECT_EQ(Detail(a).Angle, 90);
  EXPECT_EQ(Detail(b).Angle, 90);
  EXPECT_EQ(Snapshots(), 1);
  // Turned on by another quarter, each object's own angle grows by it only.
  EXPECT_EQ(board->Selection().RotateAngle, 90);
  Hover({355, 190});
  ASSERT_EQ(board->Selection().trNum, 9);
  DragFromTo({355, 190}, {238, 420});
  EXPECT_EQ(Detail(a).Angle, 180);
  EXPECT_EQ(Detail(b).Angle, 180);
  EXPECT_EQ(Detail(a).BoundRF, (TMyRect{280, 220, 100, 60}));
  EXPECT_EQ(Snapshots(), 2);
}

TEST_F(SelectTool, ARubberBandSelectsWhatItTouchesWithTheirGroupsAndLeavesNothingOnTheScreen) {
  StartSelecting();
  TEventMaster& a = DrawFigure(TEventKind::ekFillRect, {100, 100}, {200, 160});
  TEventMaster& b = DrawFigure(TEventKind::ekLine, {300, 100}, {400, 300});
  TEventMaster& mate = DrawFigure(TEventKind::ekFillEllipse, {600, 300}, {700, 380});
  DrawFigure(TEventKind::ekFillRect, {600, 100}, {700, 150});
  TGUID group;
  group.Bytes[3] = 1;
  a.Group = mate.Group = group;
  PickSelectTool();
  // From the empty page across a's corner and b's middle.
  DragFromTo({170, 230}, {370, 135});
  EXPECT_EQ(Selected(), (std::vector<const TEventMaster*>{&a, &b, &mate}));
  // A band over nothing selects nothing and leaves no band behind.
  ClickAt({500, 450});
  ASSERT_TRUE(SelectionList.empty());
  DragFromTo({450, 400}, {550, 480});
  EXPECT_TRUE(SelectionList.empty());
  EXPECT_TRUE(ScreenIsPage(QRect(440, 390, 120, 100)));
  EXPECT_EQ(Snapshots(), 0);
}

TEST_F(SelectTool, AShiftPressOnAnotherObjectKeepsTheSelection) {
  StartSelecting();
  TEventMaster& a = DrawFigure(TEventKind::ekFillRect, {100, 100}, {200, 160});
  DrawFigure(TEventKind::ekFillRect, {300, 100}, {400, 160});
  PickSelectTool();
  ClickAt({150, 130});
  ShiftPress({350, 130});
  Release({350, 130});
  EXPECT_EQ(Selected(), (std::vector<const TEventMaster*>{&a}));
}

TEST_F(SelectTool, TheSnapshotNamesTheSlotOfEachObject) {
  StartSelecting();
  TEventMaster& mine = DrawFigure(TEventKind::ekFillRect, {100, 100}, {200, 160});
  TEventMaster& other = AddSlotObject(3, TEventKind::ekFillRect, {300, 300, 100, 60});
  PickSelectTool();
  ClickAt({350, 330});
  ASSERT_EQ(Selected(), (std::vector<const TEventMaster*>{&other}));
  DragFromTo({350, 330}, {350, 400});
  EXPECT_EQ(Detail(other).BoundRF, (TMyRect{300, 370, 100, 60}));
  const auto snapshot = SnapshotAt(MasterLists[0].back()->MediaPos);
  ASSERT_EQ(snapshot.size(), 2u);
  EXPECT_EQ(snapshot[0]->TouchIndex, 0);
  EXPECT_EQ(snapshot[0]->DetailID, mine.EventID);
  EXPECT_EQ(snapshot[1]->TouchIndex, 3);
  EXPECT_EQ(snapshot[1]->DetailID, other.EventID);
  EXPECT_EQ(FindModifiedDetail(snapshot[1]), &Detail(other));
}

TEST_F(SelectTool, OnAZoomedPageEditsAreMeasuredInScreenPixelsAndKeptInNoteCoordinates) {
  TEventMaster& rect = StartWithRectangle();
  // 200 % from the zoom button's strip; the rectangle now stands at (400, 300)-(720, 500).
  Click(ToolButton(*board, "btnZoomUp"));
  ASSERT_TRUE(strip->isVisible());
  const auto twice = std::find_if(strip->Btns.begin(), strip->Btns.end(),
                                  [](const TPngImageButton* b) { return b->Tag == 5; });
  ASSERT_NE(twice, strip->Btns.end());
  (*twice)->Click();
  ASSERT_EQ(board->BGScale(), 2.0);
  PickSelectTool();
  ClickAt({560, 400});
  ASSERT_EQ(Selected(), (std::vector<const TEventMaster*>{&rect}));
  // The frame stands 5 screen pixels outside: its handles at (395, 295) and (725, 505).
  Hover({725, 505});
  EXPECT_EQ(board->Selection().trNum, 5);
  Hover({560, 275});
  EXPECT_EQ(board->Selection().trNum, 9);
  DragFromTo({560, 400}, {620, 440});
  EXPECT_EQ(Detail(rect).BoundRF, (TMyRect{230, 170, 160, 100}));
  // The new frame's bottom-right corner (785, 545) pulled 40 right and 20 down.
  DragFromTo({785, 545}, {825, 565});
  EXPECT_EQ(Detail(rect).BoundRF, (TMyRect{230, 170, 180, 110}));
  EXPECT_EQ(Snapshots(), 2);
}

TEST_F(SelectTool, TheMoveAllToolCarriesTheWholePageAndRecordsOnce) {
  StartSelecting();
  LanguageID = 1042;  // every page can move as a whole
  TEventMaster& a = DrawFigure(TEventKind::ekFillRect, {100, 100}, {200, 160});
  TEventMaster& stroke = DrawStroke(Line({300, 300}, {400, 340}, 10));
  const TMyRect strokeBound = Detail(stroke).BoundRF;
  PickMoveAllTool();
  DragFromTo({500, 400}, {560, 440});
  EXPECT_EQ(Detail(a).BoundRF, (TMyRect{160, 140, 100, 60}));
  EXPECT_EQ(Detail(stroke).BoundRF,
            (TMyRect{strokeBound.X + 60, strokeBound.Y + 40, strokeBound.Width, strokeBound.Height}));
  for (const TFreePenPoints* p : PointsOf(0, stroke.EventID))
    EXPECT_EQ(p->mP, (TMyPoint{p->oP.X + 60, p->oP.Y + 40}));
  EXPECT_EQ(Snapshots(), 1);
  EXPECT_TRUE(IsRed(Page(250, 190)));
  // No frames stand over the page while the page moves as a whole.
  EXPECT_TRUE(ScreenIsPage(QRect(90, 60, 200, 160)));
}

TEST_F(SelectTool, ClearingTheDocumentLeavesNoObjectSelectionCopyPageOrHistoryBehind) {
  StartSelecting();
  TEventMaster& rect = DrawFigure(TEventKind::ekFillRect, {100, 100}, {200, 160});
  AddSlotObject(4, TEventKind::ekLine, {300, 300, 50, 50});
  board->PushUndo(&rect);
  board->ObjectCommands().ClipboardList.push_back(std::make_unique<TEventMaster>(rect));
  StrDataList.push_back(u"picture.png");
  PickSelectTool();
  ClickAt({150, 130});
  DragFromTo({150, 130}, {150, 200});
  ASSERT_FALSE(SelectionList.empty());
  ASSERT_FALSE(ModifyEventLists[0].empty());
  board->Selection().ClearList();
  for (int slot = 0; slot < kSlotCount; ++slot) {
    EXPECT_TRUE(MasterLists[slot].empty()) << slot;
    EXPECT_TRUE(DetailLists[slot].empty()) << slot;
    EXPECT_TRUE(FreePenLists[slot].empty()) << slot;
    EXPECT_TRUE(ModifyEventLists[slot].empty()) << slot;
  }
  EXPECT_TRUE(SelectionList.empty());
  EXPECT_EQ(board->Selection().TempSelObj, nullptr);
  EXPECT_TRUE(board->ObjectCommands().ClipboardList.empty());
  EXPECT_TRUE(NoteFileList.empty());
  EXPECT_TRUE(StrDataList.empty());
  EXPECT_TRUE(board->Undo().UndoList.empty());
  EXPECT_FALSE(ToolButton(*board, "btnUndo")->isEnabled());
  EXPECT_EQ(board->Selection().RotateAngle, 0);
}

}  // namespace
}  // namespace veltra::test
