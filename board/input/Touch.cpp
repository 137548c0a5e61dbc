// Touch input: every finger on the page draws with a pointer slot of its
// own. A contact takes the first free slot when it goes down and gives it
// back when the event that brings its release has been handled; contacts
// beyond the ten slots are left out.
#include <QTouchEvent>
#include <algorithm>

#include "board/canvas/PaintBox.h"
#include "board/input/PenInput.h"
#include "board/uCanvas.h"
#include "board/canvas/FormWidgets.h"
#include "shared/uMath.h"

namespace veltra {

namespace {

bool IsDrawingTool(TEventKind k) {
  return k >= TEventKind::ekFree && k <= TEventKind::ekEArrow;
}

}  // namespace

void TPenInput::ResetTouchSlots() {
  VTouchIndex.fill(-1);
}

bool TPenInput::WMTouch(QTouchEvent* event) {
  if (!AppInfo.MultiInputMode || !Board.Widgets().pb) return false;
  const bool multi = Board.ToolPosition() == TToolPosition::fpMulti;
  auto slotOf = [this](int id) {
    const auto it = std::find(VTouchIndex.begin(), VTouchIndex.end(), id);
    return it == VTouchIndex.end() ? -1 : static_cast<int>(it - VTouchIndex.begin());
  };
  // A finger going down ends the mouse's stroke; when a finger already
  // draws on slot 0, that stroke is the finger's and goes on.
  auto cancelMouseStroke = [this] {
    bMouseDrawing = false;
    if (VTouchIndex[0] == -1) DrawingFlags[0] = false;
  };
  auto down = [this](TEventKind kind, int slot, int X, int Y) {
    if (kind == TEventKind::ekFree)
      PenDown(X, Y, kind, slot, CurrPenWidth, Board.PenColor());
    else if (kind == TEventKind::ekBrush)
      BrushDown(X, Y, slot, CurrPenWidth, Board.PenColor());
    else
      FigureDown(X, Y, kind, slot);
  };
  auto move = [this](TEventKind kind, int slot, int X, int Y) {
    if (kind == TEventKind::ekFree)
      PenMove(X, Y, slot, kind);
    else if (kind == TEventKind::ekBrush)
      BrushMove(X, Y, slot);
    else
      FigureMove(X, Y, kind, slot);
  };
  auto up = [this](TEventKind kind, int slot, int X, int Y) {
    if (kind == TEventKind::ekFree)
      PenUp(X, Y, CurrPenWidth, slot, kind);
    else if (kind == TEventKind::ekBrush)
      BrushUp(X, Y, slot);
    else
      FigureUp(X, Y, kind, slot, Board.PenColor(), CurrPenWidth);
  };

  const TEventKind kind = Board.EventKind();
  if (event->type() == QEvent::TouchCancel) {
    // The system took the contacts away: their strokes end where they stand.
    for (int slot = 0; slot < kPointerSlots; ++slot) {
      if (VTouchIndex[slot] == -1) continue;
      const TPoint last = Strokes[slot].Last;
      if (multi) {
        MultiUserPointer(last, kActionUp, slot);
      } else if (DrawingFlags[slot] && IsDrawingTool(kind)) {
        up(kind, slot, last.X, last.Y);
        DrawingFlags[slot] = false;
      }
      VTouchIndex[slot] = -1;
    }
    event->accept();
    return true;
  }
  std::vector<int> ended;
  for (const QEventPoint& point : event->points()) {
    const QPoint local = Board.Widgets().pb->mapFromGlobal(point.globalPosition()).toPoint();
    const int X = local.x(), Y = local.y();
    const int id = point.id();
    int slot = slotOf(id);
    const QEventPoint::State state = point.state();
    if (state == QEventPoint::State::Pressed) {
      if (slot >= 0) continue;  // already owns a slot
      if (!multi && !IsDrawingTool(kind)) continue;
      cancelMouseStroke();
      slot = slotOf(-1);
      // A contact beyond the ten slots draws nothing.
      if (slot < 0) continue;
      VTouchIndex[slot] = id;
      if (multi) {
        MultiUserPointer(TPoint{X, Y}, kActionDown, slot);
      } else {
        down(kind, slot, X, Y);
        DrawingFlags[slot] = true;
      }
    } else if (state == QEventPoint::State::Updated) {
      if (slot < 0) continue;
      if (multi)
        MultiUserPointer(TPoint{X, Y}, kActionMove, slot);
      else if (DrawingFlags[slot] && IsDrawingTool(kind))
        move(kind, slot, X, Y);
    } else if (state == QEventPoint::State::Released) {
      if (slot < 0) continue;
      ended.push_back(slot);
      if (multi) {
        MultiUserPointer(TPoint{X, Y}, kActionUp, slot);
      } else if (DrawingFlags[slot] && IsDrawingTool(kind)) {
        up(kind, slot, X, Y);
        DrawingFlags[slot] = false;
      }
      Strokes[slot].Last = TPoint{0, 0};
    }
  }
  for (int slot : ended) VTouchIndex[slot] = -1;
  event->accept();
  return true;
}

}  // namespace veltra
