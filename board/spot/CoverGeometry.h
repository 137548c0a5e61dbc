// Where the spotlight and the screen shade stand, as plain rectangle
// arithmetic the windows and their tests share: the cover's place over the
// board for each tool-bar position, the spotlight's hole in the middle of
// its cover, and the limits that keep a dragged shade a grip-able size and
// on the screen.
#pragma once

#include <QRect>
#include <QSize>

#include "shared/uTypes.h"

namespace veltra::cover {

// The side of the buttons on the covers.
constexpr int kButtonSide = 25;
// The transparency steps of both covers: 0 %, 10 %, 20 %, 30 %.
constexpr int kAlphaSteps[4] = {255, 225, 200, 175};
// The spotlight's hole sizes (small, medium, large).
constexpr int kSpotSmall = 100, kSpotMedium = 250, kSpotLarge = 400;
// The shade is never smaller than this, and never pushed further off the
// screen than to leave a strip of this height or width.
constexpr int kShadeMinimum = 71;
constexpr int kShadeKeptOnScreen = 69;
// The board's horizontal bar, which a shade over a bottom bar stays above.
constexpr int kHorizontalBarHeight = 45;

struct TCoverPlacement {
  QRect Bounds;   // the cover on the screen
  int CloseLeft;  // the close button's x inside the cover
};

// The cover over the board's drawing area: Base is the whole desktop (two
// monitors shared) or the board window, VerticalBarLeft the left edge of a
// right-hand bar, VerticalBarWidth the width of a left-hand one. The
// multi-user bar is kept clear as the bottom bar is; before the bar has a
// position the cover takes the whole area.
[[nodiscard]] TCoverPlacement PlaceCover(TToolPosition Position, const QRect& Base, int VerticalBarLeft,
                                         int VerticalBarWidth);

// The hole of side SpotSize centred in a cover of the given size.
[[nodiscard]] QRect CentredSpot(QSize Cover, int SpotSize);

// The shade's bounds after a change: at least 71 x 71, and a top or left
// edge near the screen's far side pulled back so that 69 pixels stay in
// sight (above the bottom bar when the bar is at the bottom).
[[nodiscard]] QRect LimitShade(const QRect& Wanted, QSize Screen, TToolPosition Position);

}  // namespace veltra::cover
