/*
 * Pure functions that work on plain values and keep no state between calls, so the caller carries
 * the brush width and the points from move to move. Distances are cut to whole units before they
 * are compared, so the thresholds below act on integers. The shape test tries a closed figure
 * first and a line only after that.
 */
#include "board/canvas/StrokeMath.h"

#include <algorithm>
#include <cmath>

#include "shared/uMath.h"

namespace veltra {

namespace {

int64_t TruncDistance(double ax, double ay, double bx, double by) { return Trunc(std::hypot(bx - ax, by - ay)); }

}  // namespace

float NextBrushWidth(float Width, int MoveCount, long double Step, float MaxWidth) {
  // The first six moves (MoveCount 0 to 5) grow the width by a tenth whatever the step; after that
  // long steps thin it and short ones thicken it.
  if (MoveCount > 5) {
    if (Step >= 10)
      Width -= (Width > 1.0f && Width < 2.0f) ? 0.1f : 0.3f;
    else
      Width += 0.7f;
  } else {
    Width += 0.1f * Width;
  }
  Width = std::min(Width, MaxWidth);
  // The floor is applied last, so it wins even over a MaxWidth below 1.
  return std::max(Width, 1.0f);
}

bool SameMediaMillisecond(float NewestPointPos, double CurrentPos) {
  // Both sides are rounded, so 1.0004 and 1.0006 s count as different milliseconds.
  return Round(1000.0 * NewestPointPos) == Round(1000.0 * CurrentPos);
}

TRect StrokeRefreshRect(TPoint Min, TPoint Max, double Scale) {
  // The margin is added before dividing: at Scale 2 it is 10 page units, and Min.X 100 gives 40.
  // Scale must not be zero.
  return TRect{Round32((Min.X - 20) / Scale), Round32((Min.Y - 20) / Scale), Round32((Max.X + 20) / Scale),
               Round32((Max.Y + 20) / Scale)};
}

TSmartShape RecogniseShape(std::span<const TPoint> Points, TPoint Min, TPoint Max) {
  // The down point and every move point but the last take part; a stroke
  // of fewer than two moves has no second point to measure against.
  if (Points.size() < 3) return TSmartShape::None;
  const std::size_t n = Points.size() - 1;
  const TPoint P0 = Points[0], Pn = Points[n - 1];
  const int64_t L = TruncDistance(P0.X, P0.Y, Pn.X, Pn.Y);
  // Guards the divisions by L and L2 below.
  if (L == 0) return TSmartShape::None;
  const int64_t D = TruncDistance(Min.X, Min.Y, Max.X, Max.Y);

  // Integer division: with L = 30, D = 89 gives 2 and fails, D = 90 passes.
  if (L < 100 && D / L >= 3) {
    // A closed shape: a rectangle when it passes near a corner of its box.
    int64_t m = 10000;
    const TPoint corners[4] = {{Min.X, Min.Y}, {Max.X, Min.Y}, {Max.X, Max.Y}, {Min.X, Max.Y}};
    for (std::size_t i = 0; i < n; ++i)
      for (const TPoint& c : corners) m = std::min(m, TruncDistance(Points[i].X, Points[i].Y, c.X, c.Y));
    return m >= 10 ? TSmartShape::Ellipse : TSmartShape::Rectangle;
  }

  // L = 50 gives 7, and L below 7 gives 0, which no point can beat, so such a stroke is never a
  // line.
  const int64_t tolerance = Trunc((L < 100 ? 0.15 : 0.07) * static_cast<double>(L));
  const double dx = Pn.X - P0.X, dy = Pn.Y - P0.Y;
  const double L2 = static_cast<double>(L) * static_cast<double>(L);
  std::size_t close = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const TPoint P = Points[i];
    // t is not clamped, so points past either end are measured against the extended line.
    const double t = ((P.X - P0.X) * dx + (P.Y - P0.Y) * dy) / L2;
    const double qx = static_cast<double>(Trunc(P0.X + dx * t));
    const double qy = static_cast<double>(Trunc(P0.Y + dy * t));
    if (TruncDistance(P.X, P.Y, qx, qy) < tolerance) ++close;
  }
  // With n = 10, nine points must be close.
  return static_cast<int64_t>(close) > Trunc(0.8 * static_cast<double>(n)) ? TSmartShape::Line : TSmartShape::None;
}

}  // namespace veltra
