// uViewLayout: where a note goes in the note view, for the 4.3 replay and the
// older lessons' alike.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "shared/uTypes.h"

namespace veltra::player {

// The view bitmap's size and the note's place in it.
struct TViewLayout {
  int Width = 0, Height = 0;
  TRect DrawRect;
};

// A view of viewWidth x viewHeight over a note of noteWidth x noteHeight (all
// above 0): a portrait note takes the view's width and its proportional
// height (the view scrolls over it); a landscape one is fitted into the view
// keeping its aspect, centred.
inline TViewLayout LayOutView(int viewWidth, int viewHeight, int noteWidth, int noteHeight) {
  const int W = noteWidth, H = noteHeight;
  TViewLayout out{viewWidth, viewHeight, {}};
  TRect& r = out.DrawRect;
  if (W < H) {
    out.Height = std::max(static_cast<int>(static_cast<int64_t>(viewWidth) * H / W), 1);
    r = {0, 0, out.Width, out.Height};
  } else {
    const double k = std::min(static_cast<double>(viewWidth) / W, static_cast<double>(viewHeight) / H);
    const int dw = std::max(static_cast<int>(std::lround(W * k)), 1);
    const int dh = std::max(static_cast<int>(std::lround(H * k)), 1);
    r.Left = (viewWidth - dw) / 2;
    r.Top = (viewHeight - dh) / 2;
    r.Right = r.Left + dw;
    r.Bottom = r.Top + dh;
  }
  return out;
}

}  // namespace veltra::player
