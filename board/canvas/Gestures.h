// The direction bands of a gesture stroke: the angle from the stroke's
// second point to its newest gives the direction code and the scroll steps
// that pan a zoomed page.
#pragma once

#include <cstdint>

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

}  // namespace veltra
