// A board with the tool bar at the bottom, objects drawn on its page with
// the mouse, and the select tool picked with the bar's own button: the
// pointer then presses, drags and releases on the page as a user would.
#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <algorithm>
#include <memory>

#include "board/input/InputFixture.h"
#include "board/uMenu.h"
#include "shared/PngImageButton.h"
#include "support/BoardParts.h"

namespace veltra::test {

class SelectionTest : public InputTest {
 protected:
  // A new board on a new document, for one case of a table.
  void Fresh() {
    board.reset();
    ResetGlobals();
    settings = FreshDir("settings");
  }

  TfrmCanvas& StartSelecting() {
    TfrmCanvas& b = StartBoard(TEventKind::ekFillRect);
    b.SetToolPosition(TToolPosition::fpBottom);
    return b;
  }

  // ---- objects drawn with the mouse (slot 0, note coordinates = page pixels)
  TEventMaster& DrawFigure(TEventKind kind, QPoint from, QPoint to) {
    board->SetEventKind(kind);
    Drag(Line(from, to, 8));
    return *MasterLists[0].back();
  }
  TEventMaster& DrawStroke(const std::vector<QPoint>& points) {
    board->SetEventKind(TEventKind::ekFree);
    Drag(points);
    return *MasterLists[0].back();
  }
  // An object of another writer's slot, as the pointer driver leaves it.
  TEventMaster& AddSlotObject(int slot, TEventKind kind, TMyRect bound) {
    auto EM = std::make_unique<TEventMaster>();
    EM->Kind = kind;
    EM->EventID = static_cast<uint16_t>(MasterLists[slot].size());
    EM->TouchIndex = static_cast<uint8_t>(slot);
    EM->NoteName = PageName();
    auto D = std::make_unique<TEventDetail>();
    D->EventID = EM->EventID;
    D->osP = D->msP = TMyPoint{bound.X, bound.Y};
    D->oeP = D->meP = TMyPoint{bound.X + bound.Width, bound.Y + bound.Height};
    D->OriginRF = D->BoundRF = bound;
    D->PenColor = kRed;
    D->PenWidth = 4;
    D->Transparent = 255;
    D->NoteWidth = static_cast<uint16_t>(PageBitmap(*board)->Width());
    D->NoteHeight = static_cast<uint16_t>(PageBitmap(*board)->Height());
    MasterLists[slot].push_back(std::move(EM));
    DetailLists[slot].push_back(std::move(D));
    board->UpdateCanvas(true, true);
    return *MasterLists[slot].back();
  }
  static TEventDetail& Detail(const TEventMaster& EM) {
    TEventDetail* D = FindEventDetail(&EM);
    EXPECT_NE(D, nullptr);
    return *D;
  }

  // ---- the tool bar's buttons
  static void Click(QWidget* w) {
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent e(type, QPointF(5, 5), QPointF(w->mapToGlobal(QPoint(5, 5))), Qt::LeftButton,
                    type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(w, &e);
    }
  }
  void PickSelectTool() {
    Click(ToolButton(*board, "btnSelect"));
    ASSERT_EQ(board->EventKind(), TEventKind::ekSelect);
  }
  // The move-all button of the select button's strip.
  void PickMoveAllTool() {
    Click(ToolButton(*board, "btnSelUp"));
    ASSERT_TRUE(strip->isVisible());
    const auto moveAll = std::find_if(strip->Btns.begin(), strip->Btns.end(),
                                      [](const TPngImageButton* b) { return b->Tag == 2; });
    ASSERT_NE(moveAll, strip->Btns.end());
    ASSERT_TRUE((*moveAll)->isEnabled());
    (*moveAll)->Click();
    ASSERT_EQ(board->EventKind(), TEventKind::ekMoveAll);
  }

  // ---- the pointer on the page
  void Hover(QPoint p) { SendMouse(QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton); }
  void ShiftPress(QPoint p) {
    QWidget* pb = PagePaintBox(*board);
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(p), QPointF(pb->mapToGlobal(p)), Qt::LeftButton,
                      Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(pb, &event);
  }
  // A drag in a few steps from one point to another.
  void DragFromTo(QPoint from, QPoint to) { Drag(Line(from, to, 6)); }

  // ---- what the board recorded
  static int Snapshots() {
    return static_cast<int>(std::count_if(MasterLists[0].begin(), MasterLists[0].end(),
                                          [](const auto& m) { return m->Kind == TEventKind::ekDel; }));
  }
  static std::vector<const TModifyEvent*> SnapshotAt(float mediaPos) {
    std::vector<const TModifyEvent*> out;
    for (const auto& e : ModifyEventLists[0])
      if (e->MediaPos == mediaPos) out.push_back(e.get());
    return out;
  }
  static std::vector<const TEventMaster*> Selected() {
    std::vector<const TEventMaster*> out;
    for (const auto& e : SelectionList) out.push_back(e->EM);
    return out;
  }

  // The screen shows the page as it is, without a band or outline left on it.
  ::testing::AssertionResult ScreenIsPage(const QRect& area) const {
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        if (Screen(x, y) != (Page(x, y) | 0xFF000000u))
          return ::testing::AssertionFailure() << "the screen differs from the page at " << x << ", " << y;
    return ::testing::AssertionSuccess();
  }

  TfrmMenu*& strip = frmMenu;  // the tool bar's strip, made beside the board
};

}  // namespace veltra::test
