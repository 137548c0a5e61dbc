// InputTypes: the state the board keeps per pointer slot while a stroke is
// drawn, the tablet's pressure packets the brush reads, and the seams
// through which the input engine and the tool bar reach board features that
// live elsewhere (selection, zoom, window modes, gestures, multi-user
// areas). Everything here belongs to the board window's thread.
#pragma once

#include <QtGlobal>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/GPTypes.h"
#include "shared/uBrushPath.h"
#include "shared/uEvent_43.h"
#include "shared/uTypes.h"

namespace veltra::platform {
class TGPGraphics;
class TGPPen;
}  // namespace veltra::platform

namespace veltra {

// Pointer actions of SingleUserPointer and MultiUserPointer.
constexpr int kActionDown = 50;
constexpr int kActionMove = 10;
constexpr int kActionUp = 60;

// The tool of one stroke in the multi-user mode.
struct TMultiUserTool {
  TEventKind Kind = TEventKind::ekNone;
  TColor PenColor = 0;
  int32_t PenWidth = 0;
  bool Active = false;
};

// What one pointer slot keeps while its stroke runs.
struct TSlotStroke {
  TPoint Start, Last;
  TPoint LastMove;                // the newest move point (not the up point)
  std::size_t MastersAtDown = 0;  // size of the slot's master list when the stroke began
  // A down began the stroke and no up has ended it: moves and ups without
  // their down (a flag left set while the pointer driver held the mouse)
  // must not draw on or complete the slot's previous object.
  bool Begun = false;
  TPoint Max, Min;       // running bounding box of the stroke's points
  TColor AutoColor = 0;  // the stroke's colour when the pen colour is automatic
  bool Light = false;    // a half-transparent stroke drawn straight onto the screen
  std::unique_ptr<platform::TGPPen> LightPen;
  TGPPoint LightStart;
  int32_t MoveCount = 0;
  // The brush without a tablet: its pen and simulated pressure.
  std::unique_ptr<platform::TGPGraphics> BrushGraphics;
  std::unique_ptr<platform::TGPPen> BrushPen;
  float BrushWidth = 0;
  float BrushMaxWidth = 0;
  long double BrushStep = 0;  // length of the last drawn brush segment
  TBrushPath BrushPath;        // the smoothed points its replay walks again
  // The bitmap pixels the newest move painted (left, top, right, bottom,
  // inclusive); a move shows only them on the screen, so its cost does not
  // grow with the stroke. Empty when the last drawing was no single move.
  bool SegmentShown = false;
  int SegLeft = 0, SegTop = 0, SegRight = -1, SegBottom = -1;
  float TabletPressure = 0;  // last non-zero pressure of the tablet brush
  TMultiUserTool UserTool;
  bool PreviewShown = false;  // a figure's rubber band stands on the screen
  bool Tablet = false;        // the brush stroke takes the tablet's pressure
};

// One tablet packet: the pen's normal pressure, 0 .. PenStress.
struct TTabletPacket {
  int32_t NormalPressure = 0;
};

// The description of the board's tablet context: what the board asks of the
// tablet (cursor, buttons, position and normal pressure in each packet, the
// buttons reported relative) and the output extent, ten units a pixel of the
// primary screen.
struct TTabletContext {
  std::string Name;
  uint32_t Options = 0;
  uint32_t PktData = 0;
  uint32_t PktMode = 0;
  uint32_t MoveMask = 0;
  uint32_t BtnDnMask = 0;
  uint32_t BtnUpMask = 0;
  int32_t OutOrgX = 0, OutOrgY = 0;
  int32_t OutExtX = 0, OutExtY = 0;
};

// The pen tablet's context and its packet queue: the pressure packets the
// tablet reports, taken by the brush. The queue holds only the packets of
// the pen's present contact with the tablet: it is emptied when the pen
// touches down and when it lifts, and a pen hovering over the tablet queues
// nothing, so that neither hovering nor an earlier stroke can make a later
// stroke a tablet stroke or give it a pressure of the past. A disabled
// context queues nothing. Holds at most the last Capacity packets.
class TTabletPacketQueue {
 public:
  static constexpr int Capacity = 128;
  static constexpr int32_t PenStress = 1024;  // the pressure that counts as full
  static constexpr uint32_t kCxoMessages = 4;
  static constexpr uint32_t kPacketData = 0x5E0;  // cursor, buttons, X, Y, normal pressure
  static constexpr uint32_t kPacketModeRelativeButtons = 0x40;

  // Describes and opens the context for a primary screen of the size, then
  // enables it (active) or disables it. Opened once; later calls only
  // describe it again and switch it.
  void TabletInit(bool active, int screenWidth, int screenHeight) {
    FContext.Name = "Korvane Pen Computing";
    FContext.Options |= kCxoMessages;
    FContext.PktData = kPacketData;
    FContext.PktMode = kPacketModeRelativeButtons;
    FContext.MoveMask = kPacketData;
    FContext.BtnUpMask = FContext.BtnDnMask;
    FContext.OutOrgX = 0;
    FContext.OutOrgY = 0;
    FContext.OutExtX = screenWidth * 10;
    FContext.OutExtY = screenHeight * 10;
    FOpen = true;
    if (active)
      Enable();
    else
      Disable();
  }
  // Switches the open context on or off; nothing without one.
  void Enable() {
    if (FOpen) FDisabled = false;
  }
  void Disable() {
    if (!FOpen) return;
    FDisabled = true;
    EndContact();
  }
  [[nodiscard]] bool Open() const { return FOpen; }
  [[nodiscard]] bool Disabled() const { return FDisabled; }
  [[nodiscard]] const TTabletContext& Context() const { return FContext; }

  // The pen touches the tablet: a new contact with its first packet.
  void BeginContact(double pressure) {
    if (!Active()) return;
    FPackets.clear();
    FContact = true;
    Push(pressure);
  }
  // A report of the pen: queued only while it touches the tablet.
  void Report(double pressure) {
    if (FContact) Push(pressure);
  }
  // The pen lifts: its packets go with its contact.
  void EndContact() {
    FContact = false;
    FPackets.clear();
  }
  [[nodiscard]] bool InContact() const { return FContact; }

  // Queues a pressure of 0..1 from the tablet.
  void Push(double pressure) {
    if (!Active()) return;
    if (FPackets.size() == Capacity) FPackets.pop_front();
    const double p = pressure < 0 ? 0 : pressure > 1 ? 1 : pressure;
    FPackets.push_back({static_cast<int32_t>(p * PenStress + 0.5)});
  }
  // Takes up to max packets, oldest first; the number taken.
  int PacketsGet(int max, std::vector<TTabletPacket>& out) {
    out.clear();
    while (static_cast<int>(out.size()) < max && !FPackets.empty()) {
      out.push_back(FPackets.front());
      FPackets.pop_front();
    }
    return static_cast<int>(out.size());
  }
  void Clear() { FPackets.clear(); }
  [[nodiscard]] bool Empty() const { return FPackets.empty(); }

 private:
  [[nodiscard]] bool Active() const { return FOpen && !FDisabled; }

  TTabletContext FContext;
  bool FOpen = false;
  bool FDisabled = false;
  bool FContact = false;
  std::deque<TTabletPacket> FPackets;
};

// Board operations that belong to other features. Each is empty until the
// feature that owns it is wired in; the tool bar and the input engine then
// call it where the board's behaviour asks for it.
struct TBoardHooks {
  // The pointer on the page (slot 0) with a tool the input engine does not
  // draw itself: selection, object and area eraser, zoom rectangle, move
  // page, image placement. Each feature registers the handlers of its tools.
  struct TToolHandlers {
    std::function<void(int X, int Y, Qt::MouseButton, Qt::KeyboardModifiers)> Down;
    std::function<void(int X, int Y, Qt::MouseButtons, Qt::KeyboardModifiers)> Move;
    std::function<void(int X, int Y, Qt::MouseButton, Qt::KeyboardModifiers)> Up;
  };
  std::map<TEventKind, TToolHandlers> Tools;
  [[nodiscard]] const TToolHandlers* ToolOf(TEventKind kind) const {
    const auto found = Tools.find(kind);
    return found == Tools.end() ? nullptr : &found->second;
  }
  // The pointer over the page with no stroke running (tracker cursors).
  std::function<void(int X, int Y)> PointerHover;
  // The swipe step of a pen up; true when the up was a swipe.
  std::function<bool()> SwipeStep;
  // Gives the navigator the whole page again and redraws it.
  std::function<void()> UpdateNavigator;
  // Multi-user mode: the tool of the user whose area holds the point;
  // false outside every user area.
  std::function<bool(int X, int Y, TMultiUserTool&)> UserToolAt;
  // Multi-user mode: a press on a panel or strip becomes its button's click;
  // true when the point was over one.
  std::function<bool(int X, int Y)> PassPointerClick;
  // Tool-bar targets of other features.
  std::function<void(int)> SetZoom;
  std::function<void()> btnZoomClick;
  std::function<void()> DocumentPrint;
  std::function<void()> OpenClipart;
};

}  // namespace veltra
