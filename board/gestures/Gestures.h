// TGestures: the touch gestures of the board. In gesture mode the pointer
// driver sends the points of a pen's stroke as gesture points; they pan a
// zoomed page while the pen moves, and a horizontal swipe ending in the
// pen's up turns the page and takes the swipe's own ink away. It owns the
// stroke's points and direction codes, the two gesture timers and whether
// the stroke panned the page. The board window holds one and forwards the
// handlers the menu, the pointer driver and the paint box call it by name.
// Also the direction bands: the angle from the stroke's second point to its
// newest gives the direction code and the scroll steps that pan the page.
#pragma once

#include <array>
#include <cstdint>

#include "platform/Messages.h"
#include "platform/Timers.h"
#include "shared/uTypes.h"

namespace veltra {

// Codes of a gesture point's direction.
constexpr std::uint8_t kGestureUp = 1;
constexpr std::uint8_t kGestureDown = 2;
constexpr std::uint8_t kGestureLeft = 3;
constexpr std::uint8_t kGestureRight = 4;

struct TGestureBand {
  std::uint8_t Code = 0;
  int HorzStep = 0;  // added to the horizontal scroll position
  int VertStep = 0;  // added to the vertical scroll position
  friend bool operator==(const TGestureBand&, const TGestureBand&) = default;
};

// The band of an angle in whole degrees, 0 = right, 90 = down; the first
// band that holds it (bounds inclusive) wins.
[[nodiscard]] TGestureBand GestureBandOf(int Angle);

class TfrmCanvas;

class TGestures {
 public:
  explicit TGestures(TfrmCanvas& Board);
  TGestures(const TGestures&) = delete;
  TGestures& operator=(const TGestures&) = delete;

  // The gesture timers and the swipe step of the pen up.
  void WireGestures();
  void mnuGestureClick();
  [[nodiscard]] bool GestureMode() const;
  // One point of a gesture stroke: wParam's high word X, low word Y.
  void WMGesturePoint(platform::TMessage& message);
  void tmrGestureTimer();
  void tmrGesture2Timer();
  // The most frequent direction code of the stroke's points (ties: right,
  // left, up, down); 0 when there are none.
  [[nodiscard]] std::uint8_t GetSwipeDirection() const;
  // The swipe step of a pen up on the page (slot 0); true when the up was
  // taken by it and the tool's own up must not run.
  bool SwipeStep();
  // The paint box's gesture with its identifier.
  void pbGesture(std::int16_t GestureID);

  static constexpr int kGesturePointCapacity = 1001;
  std::array<TPoint, kGesturePointCapacity> GesturePoints{};
  std::array<std::uint8_t, kGesturePointCapacity> GestureCodes{};
  int GesturePointCount = 0;
  std::uint8_t GestureCode = 0;
  // A gesture panned the page during the current stroke.
  bool GesturePanned = false;
  // tmrGesture locks the board for a moment after a page turn; tmrGesture2
  // ends a stroke whose points stopped coming.
  platform::TTimer tmrGesture;
  platform::TTimer tmrGesture2;

 private:
  TfrmCanvas& Board;
};

}  // namespace veltra
