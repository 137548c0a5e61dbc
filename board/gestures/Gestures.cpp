// TGestures: gesture points, the swipe of the pen's up and the paint box's gesture.
#include "board/canvas/FloatWindows.h"
#include "board/gestures/Gestures.h"

#include <QAction>
#include <QScrollArea>
#include <QScrollBar>
#include <cmath>

#include "board/input/PenInput.h"
#include "board/uCanvas.h"
#include "board/menus/BoardMenus.h"
#include "board/canvas/FormWidgets.h"
#include "board/uFloatMain.h"
#include "board/uNavi.h"
#include "board/zoom/Zoom.h"
#include "board/render/PageView.h"
#include "shared/uMath.h"

namespace veltra {

namespace {

// Strokes shorter than this, first to last point, are no swipe.
constexpr int kSwipeDistance = 50;

bool IsPenKind(TEventKind k) {
  return k == TEventKind::ekFree || k == TEventKind::ekSmartFigure || k == TEventKind::ekBrush;
}

bool IsFigureKind(TEventKind k) {
  return k >= TEventKind::ekLine && k <= TEventKind::ekEArrow;
}

}  // namespace

TGestureBand GestureBandOf(int Angle) {
  struct TBand {
    int From, To;
    TGestureBand Band;
  };
  // In the order they are tried: the straight directions before the
  // diagonals, so a bound shared by two bands belongs to the straight one.
  static constexpr TBand kBands[] = {
      {75, 105, {kGestureDown, 0, -20}},   {255, 285, {kGestureUp, 0, 20}},
      {345, 375, {kGestureRight, -30, 0}}, {165, 195, {kGestureLeft, 30, 0}},
      {195, 255, {kGestureLeft, 30, 20}},  {105, 165, {kGestureLeft, 30, -20}},
      {15, 75, {kGestureRight, -30, -20}}, {285, 345, {kGestureRight, -30, 20}},
  };
  for (const TBand& b : kBands) {
    if (b.From <= Angle && Angle <= b.To) return b.Band;
    // The rightward band wraps round zero.
    if (b.From == 345 && Angle <= 15) return b.Band;
  }
  return {};
}

TGestures::TGestures(TfrmCanvas& Board) : Board(Board) {}

// ---------------------------------------------------------------- mode

void TGestures::WireGestures() {
  tmrGesture.SetOnTimer([this] { tmrGestureTimer(); });
  tmrGesture2.SetEnabled(false);
  tmrGesture2.SetInterval(300);
  tmrGesture2.SetOnTimer([this] { tmrGesture2Timer(); });
  Board.Hooks.SwipeStep = [this] { return SwipeStep(); };
}

bool TGestures::GestureMode() const {
  return Board.Menus().mnuGesture && Board.Menus().mnuGesture->isChecked();
}

void TGestures::mnuGestureClick() {
  // The item is checkable: the trigger has turned its mark already.
  if (Board.Floats().FloatMain) Board.Floats().FloatMain->mnuGesture->setChecked(Board.Menus().mnuGesture->isChecked());
}

// ---------------------------------------------------------------- points

void TGestures::WMGesturePoint(platform::TMessage& message) {
  TFormWidgets& W = Board.Widgets();
  if (!GestureMode() || Board.ToolPosition() == TToolPosition::fpMulti || !Board.BoardSpline) return;
  const int X = static_cast<int>((message.WParam >> 16) & 0xFFFF);
  const int Y = static_cast<int>(message.WParam & 0xFFFF);
  TPoint point{X, Y};
  if (GesturePointCount == 0) {
    Board.BoardSpline->Down_Pen(X, Y);
  } else {
    const TGPPointF smoothed = Board.BoardSpline->Move_Pen(X, Y);
    point = TPoint{Round32(smoothed.X), Round32(smoothed.Y)};
  }
  // A stroke longer than the store keeps its newest point in the last place.
  if (GesturePointCount < kGesturePointCapacity) ++GesturePointCount;
  const auto newest = static_cast<std::size_t>(GesturePointCount) - 1;
  GesturePoints[newest] = point;
  tmrGesture2.SetInterval(500);
  tmrGesture2.SetEnabled(false);
  // Even a lone point ends with the stroke's time, so it never becomes the
  // start of a stroke much later.
  if (GesturePointCount < 2) {
    tmrGesture2.SetEnabled(true);
    return;
  }
  const TGestureBand band = GestureBandOf(GetPointAngle(GesturePoints[1], point));
  GestureCode = band.Code;
  const bool zoomed = Board.BGScale() > 1.0;
  if (zoomed && W.ScrollBox1) {
    QScrollBar* h = W.ScrollBox1->horizontalScrollBar();
    QScrollBar* v = W.ScrollBox1->verticalScrollBar();
    Board.ScrollViewTo(h->value() + band.HorzStep, v->value() + band.VertStep);
  }
  GestureCodes[newest] = GestureCode;
  if (zoomed) {
    if (Board.FZoom->frmNavi) Board.FZoom->frmNavi->DrawNaviAtScrollPos();
    GesturePanned = true;
  }
  tmrGesture2.SetEnabled(true);
}

void TGestures::tmrGesture2Timer() {
  tmrGesture2.SetEnabled(false);
  GesturePointCount = 0;
}

void TGestures::tmrGestureTimer() {
  tmrGesture.SetEnabled(false);
  GesturePointCount = 0;
}

std::uint8_t TGestures::GetSwipeDirection() const {
  std::array<int, 5> counts{};
  for (int i = 1; i < GesturePointCount; ++i) {
    const std::uint8_t code = GestureCodes[static_cast<std::size_t>(i)];
    if (code >= 1 && code <= 4) ++counts[code];
  }
  const int most = *std::max_element(counts.begin() + 1, counts.end());
  if (most == 0) return 0;
  for (std::uint8_t code : {kGestureRight, kGestureLeft, kGestureUp, kGestureDown})
    if (counts[code] == most) return code;
  return 0;
}

// ---------------------------------------------------------------- the pen's up

bool TGestures::SwipeStep() {
  if (Board.ToolPosition() == TToolPosition::fpMulti) return false;
  // What this stroke recorded, if anything, and only that, goes with a
  // swipe or a pan: a pen records its object at the down, a figure at the up.
  auto removeStroke = [this] {
    TSlotStroke& s = Board.PenInput().Strokes[0];
    const TEventKind kind = Board.EventKind();
    const std::size_t before = MasterLists[0].size();
    bool recorded = IsPenKind(kind) && s.Begun && before > 0;
    if (IsPenKind(kind) && kind != TEventKind::ekBrush) {
      Board.PenInput().PenUp(s.Last.X, s.Last.Y, CurrPenWidth, 0, kind);
    } else if (kind == TEventKind::ekBrush) {
      Board.PenInput().BrushUp(s.Last.X, s.Last.Y, 0);
    } else if (IsFigureKind(kind) && s.Begun) {
      Board.PenInput().FigureUp(s.Last.X, s.Last.Y, kind, 0, Board.PenColor(), CurrPenWidth);
      recorded = MasterLists[0].size() > before;
    }
    if (recorded) Board.PenInput().DeletePrevEvent(0);
  };

  const bool swipe =
      GesturePointCount >= 2 &&
      static_cast<int>(std::trunc(std::hypot(
          double(GesturePoints[0].X - GesturePoints[static_cast<std::size_t>(GesturePointCount) - 1].X),
          double(GesturePoints[0].Y - GesturePoints[static_cast<std::size_t>(GesturePointCount) - 1].Y)))) >
          kSwipeDistance;
  if (!swipe) {
    // A pan that is no swipe: the ink drawn while the page moved under the
    // pen goes, as with a swipe.
    if (!GesturePanned) return false;
    removeStroke();
    Board.UpdateCanvas(true, true);
    GesturePanned = false;
    return true;
  }

  const std::uint8_t direction = GetSwipeDirection();
  const int pages = static_cast<int>(NoteFileList.size());
  bool handled = true;
  if (direction == kGestureLeft || direction == kGestureRight) {
    const bool hasPage = direction == kGestureLeft ? pages > Board.CurrNote() : Board.CurrNote() > 1;
    if (hasPage) {
      if (!tmrGesture.Enabled() && Board.BGScale() == 1.0) {
        removeStroke();
        Board.PageView().DrawBS();
        tmrGesture.SetEnabled(true);
        if (direction == kGestureLeft)
          Board.btnNextMouseUp();
        else
          Board.btnPrevMouseUp();
      }
    } else {
      removeStroke();
      Board.UpdateCanvas(true, true);
    }
  } else if (!GesturePanned) {
    // Up, down or no direction turns nothing: the stroke is finished as any
    // other by the tool's own up.
    handled = false;
  }
  GesturePointCount = 0;
  if (GesturePanned) {
    removeStroke();
    Board.UpdateCanvas(true, true);
    GesturePanned = false;
  }
  return handled;
}

// ---------------------------------------------------------------- the paint box's gesture

void TGestures::pbGesture(std::int16_t GestureID) {
  if (Board.ToolPosition() == TToolPosition::fpMulti) return;
  const bool known = GestureID == 1 || GestureID == 2 || GestureID == 3 || GestureID == 4 ||
                     GestureID == 23 || GestureID == 27 || (GestureID >= -32 && GestureID <= -29) ||
                     GestureID == -15 || (GestureID >= -6 && GestureID <= -1);
  if (!known || Board.EventKind() != TEventKind::ekSmartFigure) return;
  if (Board.PenInput().RecogniseSmartFigure() && !MasterLists[0].empty())
    Board.PushUndo(MasterLists[0].back().get());
}

// ---------------------------------------------------------------- the window's handlers

void TfrmCanvas::mnuGestureClick() {
  FGestures->mnuGestureClick();
}

void TfrmCanvas::WMGesturePoint(platform::TMessage& message) {
  FGestures->WMGesturePoint(message);
}

void TfrmCanvas::pbGesture(std::int16_t GestureID) {
  FGestures->pbGesture(GestureID);
}

}  // namespace veltra
