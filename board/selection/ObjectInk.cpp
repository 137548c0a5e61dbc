/*
 * Tells whether the ink of one drawn object may reach a box of bitmap pixels. The constructor
 * scales and rotates the object's stored geometry into an outline, with arrow barbs kept apart,
 * then works out how far ink spreads from it and the bounds that follow. Under can then be asked
 * about many boxes: it rejects by the bounds first, measures the distance from outline to box
 * next, and last looks for a box inside a filled shape. The distance helpers build on one another,
 * from point to segment to whole path.
 */
#include "board/selection/ObjectInk.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "board/canvas/PageRender.h"
#include "platform/GdiPlus.h"
#include "shared/uMath.h"

namespace veltra {

namespace {

// Ink reaches a little beyond half the pen: anti-aliasing everywhere, and
// the smoothing pen's curve, which bends between the recorded points.
constexpr double kFigureMargin = 2;
constexpr double kStrokeMargin = 3;
// Sides of the polygon an ellipse is tested as.
constexpr int kEllipseSides = 72;
// A damaged file's width or pressure must not make one stroke cover the page.
constexpr double kMaxInkWidth = 1000;

bool IsStroke(TEventKind k) {
  return k == TEventKind::ekFree || k == TEventKind::ekBrush;
}
bool IsLine(TEventKind k) {
  return k == TEventKind::ekLine || k == TEventKind::ekBArrow || k == TEventKind::ekEArrow;
}
bool IsFigure(TEventKind k) {
  return k == TEventKind::ekRect || k == TEventKind::ekFillRect || k == TEventKind::ekEllipse ||
         k == TEventKind::ekFillEllipse;
}
bool IsFilled(TEventKind k) {
  return k == TEventKind::ekFillRect || k == TEventKind::ekFillEllipse;
}

// With Y growing downwards, positive degrees turn clockwise on the screen: (10, 0) about (0, 0) by
// 90 gives (0, 10).
TShapePoint Turn(TShapePoint p, TShapePoint c, double degrees) {
  const double a = degrees * std::numbers::pi / 180.0;
  const double dx = p.X - c.X, dy = p.Y - c.Y;
  const double cs = std::cos(a), sn = std::sin(a);
  return {c.X + dx * cs - dy * sn, c.Y + dx * sn + dy * cs};
}

TShapePoint Of(TPoint p) {
  return {static_cast<double>(p.X), static_cast<double>(p.Y)};
}

// Zero for a point inside the box or on its edge. For a box from 0 to 10 both ways, (13, 14) is 3
// and 4 away, so the result is 5.
double PointBox(TShapePoint p, double left, double top, double right, double bottom) {
  const double dx = std::max({left - p.X, 0.0, p.X - right});
  const double dy = std::max({top - p.Y, 0.0, p.Y - bottom});
  return std::hypot(dx, dy);
}

// Distance from the polyline (closed: back to its first point) to the box.
double PathBox(std::span<const TShapePoint> path, bool closed, double left, double top, double right,
               double bottom) {
  // Infinity is beyond every reach, so an empty path never counts as touching.
  if (path.empty()) return INFINITY;
  // A single point is a dot, measured as a segment of no length.
  if (path.size() == 1) return ink::SegmentBox(path[0], path[0], left, top, right, bottom);
  double best = INFINITY;
  for (std::size_t i = 0; i + 1 < path.size() && best > 0; ++i)
    best = std::min(best, ink::SegmentBox(path[i], path[i + 1], left, top, right, bottom));
  if (closed && best > 0)
    best = std::min(best, ink::SegmentBox(path.back(), path.front(), left, top, right, bottom));
  return best;
}

}  // namespace

namespace ink {

// t is the place of the nearest point along the segment, held to 0..1 so that it cannot pass an
// end. From (0, 0) to (10, 0), the point (13, 4) gives t = 1 and the distance 5. When both ends
// coincide, t is 0 and the division is skipped.
double PointSegment(TShapePoint p, TShapePoint a, TShapePoint b) {
  const double vx = b.X - a.X, vy = b.Y - a.Y;
  const double len2 = vx * vx + vy * vy;
  const double t = len2 > 0 ? std::clamp(((p.X - a.X) * vx + (p.Y - a.Y) * vy) / len2, 0.0, 1.0) : 0.0;
  return std::hypot(p.X - (a.X + t * vx), p.Y - (a.Y + t * vy));
}

double SegmentBox(TShapePoint a, TShapePoint b, double left, double top, double right, double bottom) {
  double t0 = 0, t1 = 1;
  if (platform::ClipSegment(a.X, a.Y, b.X, b.Y, left, top, right, bottom, t0, t1)) return 0;
  // Apart, the nearest points are an end of the segment or a corner of the box.
  double best = std::min(PointBox(a, left, top, right, bottom), PointBox(b, left, top, right, bottom));
  for (TShapePoint corner : {TShapePoint{left, top}, TShapePoint{right, top}, TShapePoint{right, bottom},
                             TShapePoint{left, bottom}})
    best = std::min(best, PointSegment(corner, a, b));
  return best;
}

// Counts the sides crossed by a ray running right from p; an odd number means inside. The side
// from the last point to the first is included. Level sides fail the first test, so the division
// never meets a zero height.
bool InPolygon(std::span<const TShapePoint> polygon, TShapePoint p) {
  bool inside = false;
  const std::size_t n = polygon.size();
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const TShapePoint& a = polygon[i];
    const TShapePoint& b = polygon[j];
    if ((a.Y > p.Y) != (b.Y > p.Y) && p.X < (b.X - a.X) * (p.Y - a.Y) / (b.Y - a.Y) + a.X) inside = !inside;
  }
  return inside;
}

}  // namespace ink

TObjectInk::TObjectInk(const TEventMaster& EM, const TEventDetail& D, TPointsView points, int BW, int BH)
    : FKind(EM.Kind) {
  const TGPRectF R = ScaleMyRect(BW, BH, D.BoundRF, D.NoteWidth, D.NoteHeight);
  const TShapePoint c{R.X + R.Width / 2.0, R.Y + R.Height / 2.0};
  const TPoint cr{Round32(c.X), Round32(c.Y)};
  // An infinite or NaN angle would spoil every rotated point, so it counts as no rotation.
  const float angle = std::isfinite(D.Angle) ? D.Angle : 0.0f;
  double width = std::clamp<double>(D.PenWidth, 0, kMaxInkWidth);

  if (IsStroke(FKind)) {
    // A stroke counts as finished only once a point with mobUp is found; until then Under answers
    // false for it.
    FFinished = false;
    for (const TFreePenPoints* F : points) {
      if (!F) continue;
      const TPoint p = ScaleMyPoint(BW, BH, F->mP, D.NoteWidth, D.NoteHeight);
      FPath.push_back(Of(RotatePoint(p, cr, angle)));
      if (F->MouseAction == TMouseBtn::mobUp) FFinished = true;
      // The brush's pressure is its width where it was drawn.
      if (FKind == TEventKind::ekBrush && std::isfinite(F->Press)) {
        const double press = D.isTablet ? std::min<double>(F->Press, D.PenWidth * BrushPressLimit) : F->Press;
        // The widest point sets the width for the whole stroke. With a pen of 4 and pressures 3
        // and 9, the width is 9 everywhere, so thin parts may be reported a little early but wide
        // ones are not missed.
        width = std::max(width, std::clamp(press, 0.0, kMaxInkWidth));
      }
    }
    // A light pen's end dot is as wide as the pen.
    FReach = (D.Transparent == 255 ? width / 2 : width) + kStrokeMargin;
  } else if (IsLine(FKind)) {
    const TPoint s = ScaleMyPoint(BW, BH, D.msP, D.NoteWidth, D.NoteHeight);
    const TPoint e = ScaleMyPoint(BW, BH, D.meP, D.NoteWidth, D.NoteHeight);
    FPath = {Of(RotatePoint(s, cr, angle)), Of(RotatePoint(e, cr, angle))};
    // The barbs are computed on the unrotated line and turned afterwards, like its ends. FHeads
    // takes them as pairs of barb and tip, which Under reads two at a time.
    const auto head = [&](bool atEnd) {
      TPoint p1, p2;
      CalcArrow(TGPPoint{s.X, s.Y}, TGPPoint{e.X, e.Y}, p1, p2, atEnd);
      const TPoint tip = atEnd ? e : s;
      for (TPoint barb : {p1, p2}) {
        FHeads.push_back(Of(RotatePoint(barb, cr, angle)));
        FHeads.push_back(Of(RotatePoint(tip, cr, angle)));
      }
    };
    if (FKind != TEventKind::ekLine) head(true);
    if (FKind == TEventKind::ekBArrow) head(false);
    FReach = width / 2 + kFigureMargin;
  } else if (IsFigure(FKind)) {
    if (FKind == TEventKind::ekEllipse || FKind == TEventKind::ekFillEllipse) {
      // Steps of 5 degrees put the corners on the ellipse, so the sides run slightly inside it:
      // for a circle of radius 1000 by about 0.95 pixels, which kFigureMargin covers.
      for (int i = 0; i < kEllipseSides; ++i) {
        const double t = 2 * std::numbers::pi * i / kEllipseSides;
        FPath.push_back(
            Turn({c.X + R.Width / 2.0 * std::cos(t), c.Y + R.Height / 2.0 * std::sin(t)}, c, angle));
      }
    } else {
      for (TShapePoint corner :
           {TShapePoint{R.X, R.Y}, TShapePoint{R.X + R.Width, R.Y},
            TShapePoint{R.X + R.Width, R.Y + R.Height}, TShapePoint{R.X, R.Y + R.Height}})
        FPath.push_back(Turn(corner, c, angle));
    }
    // Filled shapes are painted without an outline.
    FReach = (IsFilled(FKind) ? 0 : width / 2) + kFigureMargin;
  }

  // The bounds include the reach, so FReach must be set by now. An object of another kind leaves
  // the path empty and the bounds inside out.
  FLeft = FTop = INFINITY;
  FRight = FBottom = -INFINITY;
  for (const auto* list : {&FPath, &FHeads})
    for (const TShapePoint& p : *list) {
      FLeft = std::min(FLeft, p.X - FReach);
      FTop = std::min(FTop, p.Y - FReach);
      FRight = std::max(FRight, p.X + FReach);
      FBottom = std::max(FBottom, p.Y + FReach);
    }
}

bool TObjectInk::Under(const TPixelBox& box) const {
  if (box.Empty() || FPath.empty()) return false;
  if (IsStroke(FKind) && !FFinished) return false;
  // The box's pixels, by their centres.
  const double l = box.Left, t = box.Top, r = box.Right - 1, b = box.Bottom - 1;
  // A cheap rejection before the distances are measured. Right and Bottom are exclusive, so a box
  // from 0 to 256 is tested as 0 to 255.
  if (r < FLeft || l > FRight || b < FTop || t > FBottom) return false;
  // Only figures are closed; strokes and lines have no side from their end back to their start. A
  // box that gets past this test touches no side, so it lies wholly inside or wholly outside, and
  // one corner is enough for the filled test at the end.
  if (PathBox(FPath, IsFigure(FKind), l, t, r, b) <= FReach) return true;
  for (std::size_t i = 0; i + 1 < FHeads.size(); i += 2)
    if (ink::SegmentBox(FHeads[i], FHeads[i + 1], l, t, r, b) <= FReach) return true;
  // A box wholly inside a filled shape.
  return IsFilled(FKind) && ink::InPolygon(FPath, {l, t});
}

}  // namespace veltra
