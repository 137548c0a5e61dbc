// TPenInput: the pen input of the board. It takes the paint box's mouse
// (slot 0, a pen tablet included), the fingers of a touch screen (one
// pointer slot each) and the pens of the pointer driver (slots 0..9), and
// draws their strokes: the free pen and the smart figure through each slot's
// smoothing pen, the brush with the tablet's or a simulated pressure, and
// figures with a rubber band, appending every stroke's records to its
// slot's lists. It owns per slot the stroke in progress (Strokes), the
// drawing objects bound to the page bitmap (SlotGraphics, SmoothPens), the
// fingers' slots (VTouchIndex), the smart figure's points, the tablet's
// pressure packets (TabletPackets, TabletDraw) and whether the pointer
// driver holds the mouse (IgnoreMouseInput); the driver's window
// (DriverHandle) stays the board's, as the desktop mode tells it too. The
// board window holds one and forwards the mouse handlers the paint box, the
// pictures and the gallery call it by name, and the driver's pointer actions
// (SingleUserPointer, DeletePrevEvent); other owners call the strokes' ends
// and the rubber band here.
#pragma once

#include <QPoint>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "board/canvas/InputTypes.h"
#include "platform/Messages.h"
#include "shared/uEvent_43.h"
#include "shared/uTypes.h"

class QEvent;
class QTabletEvent;
class QTouchEvent;

namespace veltra::platform {
class TBitmap32;
class TGPGraphics;
}  // namespace veltra::platform

namespace veltra {

class TfrmCanvas;
class TSmoothPen;
class TSpline;

class TPenInput {
 public:
  // A pointer slot for each of the event lists' slots.
  static constexpr int kSlots = kSlotCount;

  explicit TPenInput(TfrmCanvas& Board);
  ~TPenInput();
  TPenInput(const TPenInput&) = delete;
  TPenInput& operator=(const TPenInput&) = delete;

  // The paint box's mouse and touch, the tablet's context and the pointer
  // driver's messages.
  void WireInput();
  // The page's and its viewport's events: touch, tablet, drops, and the
  // mouse events a finger made (true when taken).
  bool FilterPaintBoxEvent(QEvent* event);
  // Makes each slot's graphics object, smoothing pen and spline anew,
  // bound to the page bitmap; after every creation or resize of it.
  void BindDrawingObjects(platform::TBitmap32& Page);

  // The paint box's mouse (slot 0). Points are paint-box (page-bitmap)
  // coordinates.
  void pbMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
  void pbMouseMove(Qt::MouseButtons Buttons, Qt::KeyboardModifiers Shift, int X, int Y);
  void pbMouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
  // Action 50 down, 10 move, 60 up.
  void SingleUserPointer(TPoint Point, int Action, int Slot);
  void MultiUserPointer(TPoint Point, int Action, int Slot);
  // The touch points of one touch event; true when it was taken.
  bool WMTouch(QTouchEvent* event);
  void ResetTouchSlots();
  // A pressure report of the pen tablet.
  void TabletPacket(QTabletEvent* event);

  // The pointer driver: answers its messages and finds its window by its title.
  void WirePointerDriver();
  // A pen message of slot 0..9: X in the high word of WParam, Y in the low
  // word (screen pixels), the action in LParam.
  void WMPointerSlot(int Slot, platform::TMessage& message);
  void WMIgnoreMouseOn(platform::TMessage& message);
  void WMIgnoreMouseOff(platform::TMessage& message);
  // Message 2024: WParam the driver's window; answered with 2024 by state.
  void WMDriverHandshake(platform::TMessage& message);
  // The class name of the board's window under the screen point, as the
  // driver's routing knows them: "TScrollBox" (the page), "TPanel" (a bar or
  // user panel), "TfrmMenu", "TfrmMenu_User1".."TfrmMenu_User3" (the
  // strips), another window's own class name, or empty over none.
  [[nodiscard]] std::u16string WindowClassAt(QPoint Global) const;

  // The strokes of a slot.
  void PenDown(int X, int Y, TEventKind Kind, int Slot, int Width, TColor Color);
  void PenMove(int X, int Y, int Slot, TEventKind Kind);
  void PenUp(int X, int Y, int Width, int Slot, TEventKind Kind);
  void BrushDown(int X, int Y, int Slot, int Width, TColor Color);
  void BrushMove(int X, int Y, int Slot);
  void BrushUp(int X, int Y, int Slot);
  void FigureDown(int X, int Y, TEventKind Kind, int Slot);
  void FigureMove(int X, int Y, TEventKind Kind, int Slot);
  void FigureUp(int X, int Y, TEventKind Kind, int Slot, TColor Color, int Width);
  void AddFigureEvent(TEventKind Kind, int X, TColor Color, int Width, int Slot, int Y);
  // The outline of a figure (or an eraser's or zoom's band) from the slot's
  // start to its last point, with the paint box's xor pen: drawn twice, it
  // is gone.
  void DrawRubberBand(TEventKind Kind, int Slot);
  // Removes the newest event of the slot (not a page change).
  void DeletePrevEvent(int TouchIndex);
  // Turns the last smart-figure stroke into a line, rectangle or ellipse;
  // true when it recorded one.
  bool RecogniseSmartFigure();
  void SelectPageObjects();
  // A stroke of some slot is being drawn: its ink is live on the page bitmap.
  [[nodiscard]] bool InkLive() const;

  // Per slot: the stroke in progress.
  std::array<TSlotStroke, kSlots> Strokes;
  // Per slot the live drawing objects, bound to the page bitmap.
  std::array<std::unique_ptr<platform::TGPGraphics>, kSlots> SlotGraphics;
  std::array<std::unique_ptr<TSmoothPen>, kSlots> SmoothPens;
  std::array<std::unique_ptr<TSpline>, kSlots> Splines;
  // The light pen's segment ends on the screen.
  std::array<TGPPoint, kSlots> ObjectStartPoints{}, ObjectEndPoints{};
  // The mouse draws a stroke (a finger going down ends it).
  bool bMouseDrawing = false;
  // Per slot the touch point that owns it (-1: free).
  std::array<int, kSlots> VTouchIndex{};
  // The down point and the move points of the current smart-figure stroke.
  std::vector<TPoint> SmartFigurePoints;
  static constexpr std::size_t kSmartFigureCapacity = 1000;
  // Set by the pointer driver: the mouse draws nothing while it is set.
  bool IgnoreMouseInput = false;
  // The pen tablet's pressure packets and whether the brush uses them.
  TTabletPacketQueue TabletPackets;
  bool TabletDraw = false;

 private:
  // False (after saying so) when the slot can take no more events.
  [[nodiscard]] bool AppendStrokeMaster(TEventKind Kind, int Slot);
  TEventDetail& AppendStrokeDetail(int Slot, TColor Color, int Width, uint8_t Transparent);
  void AppendPenPoint(int Slot, TMouseBtn Action, float Press, int X, int Y, bool Throttle);
  void CompleteDetail(int Slot, TPoint From, TPoint To, bool WithCorners);
  void GrowStroke(int Slot, int X, int Y);
  void RefreshStroke(int Slot);
  // Shows the pixels a move painted: the box of Points grown by Reach.
  void ShowSegment(int Slot, std::span<const TGPPointF> Points, double Reach);
  TColor StrokeColor(int Slot, TColor Color);

  TfrmCanvas& Board;
  bool FTabletActive = false;
};

}  // namespace veltra
