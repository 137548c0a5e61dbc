/*
 * Turns raw pen points into segments: Down starts the stroke, then each Move joins its smoothed
 * point to the last.
 */
#include "shared/uBrushPath.h"

#include "shared/uMath.h"

namespace veltra {

float TBrushPath::FirstWidth(int PenWidth) { return 0.3f * (0.3f * static_cast<float>(PenWidth)); }

void TBrushPath::Down(int X, int Y, float Width) {
  FSpline.Down_Pen(X, Y);
  FPrev = TPoint{X, Y};
  FWidth = Width;
}

TBrushSegment TBrushPath::Move(int X, int Y, float Press) {
  const TGPPointF smoothed = FSpline.Move_Pen(X, Y);
  const TPoint p{Round32(smoothed.X), Round32(smoothed.Y)};
  // Takes the old FWidth: after Down with width 3, Move with Press 5 returns width 3.
  const TBrushSegment segment{FPrev, p, FWidth};
  FPrev = p;
  FWidth = Press;
  return segment;
}

}  // namespace veltra
