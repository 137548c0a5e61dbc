// uBrushPath: the path of a brush stroke drawn without a tablet, from its raw
// points to the segments painted. The board's live brush, the board's redraw
// of a recorded stroke and the player's redraw all walk a stroke through this
// one unit, so a stroke rebuilt from its records lands on the pixels it was
// drawn with: the same smoothed and rounded points, and each segment the
// width that was current when it was drawn (a move's recorded pressure is the
// width from the next segment on).
#pragma once

#include "shared/uSpline.h"
#include "shared/uTypes.h"

namespace veltra {

struct TBrushSegment {
  TPoint From, To;
  float Width = 0;
};

class TBrushPath {
 public:
  // The width of a stroke's first segment for its pen width: the simulated
  // pressure starts at 0.3 of the pen and the pen at 0.3 of that.
  [[nodiscard]] static float FirstWidth(int PenWidth);

  // Starts the stroke at its down point with the first segment's width.
  void Down(int X, int Y, float Width);
  // The next raw point: returns the segment to paint (from the previous
  // smoothed point to this one, at the current width); Press becomes the
  // width of the following segment.
  [[nodiscard]] TBrushSegment Move(int X, int Y, float Press);

 private:
  TSpline FSpline;
  TPoint FPrev{};
  float FWidth = 0;
};

}  // namespace veltra
