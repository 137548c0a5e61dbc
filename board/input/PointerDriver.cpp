// The pointer driver: another program that turns the pens of an interactive
// board into messages to the board window. Each pen is a pointer slot (the
// main pen slot 0), every pen message carries a screen point and an action;
// further messages make the board ignore or take its own mouse again, carry
// the points of a gesture stroke, and exchange the two windows' handles.
#include <QApplication>
#include <QMetaObject>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include "board/canvas/PaintBox.h"
#include "board/desktop/uWinMode.h"
#include "board/gestures/Gestures.h"
#include "board/input/PenInput.h"
#include "board/uCanvas.h"
#include "board/canvas/FormWidgets.h"
#include "shared/uToolForm.h"

namespace veltra {

namespace {

constexpr std::uint32_t WM_POINTER_NOP = platform::WM_USER + 107;
constexpr std::uint32_t WM_POINTER_SLOT1 = platform::WM_USER + 115;  // .. +123: slots 1..9
constexpr std::uint32_t WM_POINTER_SLOT0 = platform::WM_USER + 126;
constexpr std::uint32_t WM_IGNORE_MOUSE_ON = platform::WM_USER + 127;
constexpr std::uint32_t WM_IGNORE_MOUSE_ON2 = platform::WM_USER + 129;
constexpr std::uint32_t WM_GESTURE_POINT = platform::WM_USER + 130;
constexpr std::uint32_t WM_IGNORE_MOUSE_OFF = platform::WM_USER + 131;
constexpr std::uint32_t WM_IGNORE_MOUSE_OFF2 = platform::WM_USER + 133;

// Beside a visible scroll bar, this many pixels at the screen's edge belong
// to the bar: the main pen does not draw there.
constexpr int kScrollBarReach = 20;

bool IsKnownAction(int action) {
  return action == kActionDown || action == kActionMove || action == kActionUp;
}

bool IsWindowType(const QWidget* w, Qt::WindowType type) {
  return (w->windowFlags() & Qt::WindowType_Mask) == type;
}

}  // namespace

void TPenInput::WirePointerDriver() {
  Board.OnMessage(WM_POINTER_NOP, [](platform::TMessage&) {});
  Board.OnMessage(WM_POINTER_SLOT0, [this](platform::TMessage& m) { WMPointerSlot(0, m); });
  for (int slot = 1; slot <= 9; ++slot)
    Board.OnMessage(WM_POINTER_SLOT1 + static_cast<std::uint32_t>(slot) - 1,
                    [this, slot](platform::TMessage& m) { WMPointerSlot(slot, m); });
  // The driver's meaning of each pair is its own; the board treats them alike.
  Board.OnMessage(WM_IGNORE_MOUSE_ON, [this](platform::TMessage& m) { WMIgnoreMouseOn(m); });
  Board.OnMessage(WM_IGNORE_MOUSE_ON2, [this](platform::TMessage& m) { WMIgnoreMouseOn(m); });
  Board.OnMessage(WM_IGNORE_MOUSE_OFF, [this](platform::TMessage& m) { WMIgnoreMouseOff(m); });
  Board.OnMessage(WM_IGNORE_MOUSE_OFF2, [this](platform::TMessage& m) { WMIgnoreMouseOff(m); });
  Board.OnMessage(WM_GESTURE_POINT, [this](platform::TMessage& m) { Board.Gestures().WMGesturePoint(m); });
  Board.OnMessage(WM_OMNEL_BOARD, [this](platform::TMessage& m) { WMDriverHandshake(m); });
  // A driver already running is told of the board's modes from the start;
  // one started later introduces itself with its handshake. Looked for once
  // the window is made: the search answers other processes meanwhile, whose
  // messages must find the whole board.
  QMetaObject::invokeMethod(
      &Board,
      [this] {
        if (Board.DriverHandle == 0) Board.DriverHandle = FindOmnelToolWindow();
      },
      Qt::QueuedConnection);
}

std::u16string TPenInput::WindowClassAt(QPoint Global) const {
  TFormWidgets& W = Board.Widgets();
  QWidget* hit = QApplication::widgetAt(Global);
  QWidget* top = hit ? hit->window() : nullptr;
  // The board's tool windows and strips float above it, whatever order the
  // window system keeps them in.
  if (!top || IsWindowType(top, Qt::Window)) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w == top || !w->isVisible() || !w->geometry().contains(Global)) continue;
      if (IsWindowType(w, Qt::Tool) || IsWindowType(w, Qt::Popup)) {
        top = w;
        hit = w->childAt(w->mapFromGlobal(Global));
        if (!hit) hit = w;
        break;
      }
    }
  }
  for (QWidget* w = hit; w; w = w->parentWidget()) {
    if (w == W.ScrollBox1) return u"TScrollBox";
    // What the board shows over the page without a window of its own (the
    // page number, pictures) lets the page take the pen.
    if (w == &Board && W.ScrollBox1 && W.ScrollBox1->isVisible() &&
        QRect(W.ScrollBox1->mapToGlobal(QPoint(0, 0)), W.ScrollBox1->size()).contains(Global))
      return u"TScrollBox";
    if (w->objectName().startsWith(QLatin1String("pnl"))) return u"TPanel";
    if (const auto* window = dynamic_cast<const platform::TMessageWindow*>(w)) return window->ClassName();
    if (w->isWindow()) break;
  }
  return {};
}

void TPenInput::WMPointerSlot(int Slot, platform::TMessage& message) {
  TFormWidgets& W = Board.Widgets();
  if (Slot < 0 || Slot >= kPointerSlots || !W.pb) return;
  const int action = static_cast<int>(message.LParam);
  if (!IsKnownAction(action)) return;
  // X in the high word, Y in the low word.
  const QPoint global(static_cast<int>((message.WParam >> 16) & 0xFFFF),
                      static_cast<int>(message.WParam & 0xFFFF));
  const bool multi = Board.ToolPosition() == TToolPosition::fpMulti;
  const std::u16string windowClass = WindowClassAt(global);
  if (windowClass != u"TScrollBox") {
    // In the multi-user layout a user's pen presses the buttons of the user
    // panels and strips as the mouse and fingers do.
    const bool userControl =
        windowClass == u"TPanel" || windowClass == u"TfrmMenu" || windowClass.starts_with(u"TfrmMenu_User");
    if (multi && Slot <= 3 && action == kActionDown && userControl) {
      const QPoint p = W.pb->mapFromGlobal(global);
      MultiUserPointer(TPoint{p.x(), p.y()}, kActionDown, Slot);
      return;
    }
    // A pen that leaves the page ends its stroke where it last was, as its
    // up would: the figure's rubber band goes, the stroke gets its geometry
    // and its up point. Later moves of it draw nothing until its next down.
    if (DrawingFlags[static_cast<std::size_t>(Slot)]) {
      const TPoint last = Strokes[static_cast<std::size_t>(Slot)].Last;
      if (multi)
        MultiUserPointer(last, kActionUp, Slot);
      else
        SingleUserPointer(last, kActionUp, Slot);
    }
    DrawingFlags[static_cast<std::size_t>(Slot)] = false;
    return;
  }
  if (Slot == 0) {
    const platform::TScreenMetrics screen = Board.Screen();
    if (W.ScrollBox1->verticalScrollBar()->isVisible() && global.x() >= screen.Width - kScrollBarReach)
      return;
    if (W.ScrollBox1->horizontalScrollBar()->isVisible() && global.y() >= screen.Height - kScrollBarReach)
      return;
  }
  // Page coordinates: the scroll positions and wherever the page stands.
  const QPoint p = W.pb->mapFromGlobal(global);
  const TPoint point{p.x(), p.y()};
  if (multi) {
    if (Slot <= 3) MultiUserPointer(point, action, Slot);
    return;
  }
  // With multi-touch input the fingers have the slots 1..9; the driver
  // keeps its main pen.
  if (Slot == 0 || !AppInfo.MultiInputMode) SingleUserPointer(point, action, Slot);
}

void TPenInput::WMIgnoreMouseOn(platform::TMessage&) {
  IgnoreMouseInput = true;
}

void TPenInput::WMIgnoreMouseOff(platform::TMessage&) {
  IgnoreMouseInput = false;
}

void TPenInput::WMDriverHandshake(platform::TMessage& message) {
  // The driver's window may have been made anew since the board started.
  Board.DriverHandle = static_cast<std::uintptr_t>(message.WParam);
  std::int64_t answer = 0;
  if (Board.ClassState() == TClassState::csWinMode) {
    // The intelligent mode keeps the driver as it is.
    if (frmWinMode && frmWinMode->Tag == 2) return;
    answer = 1;
  }
  // The driver waits in its send meanwhile and answers this one first.
  platform::SendMessage(Board.DriverHandle, WM_OMNEL_BOARD, Board.Handle(), answer);
}

}  // namespace veltra
