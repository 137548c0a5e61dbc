/*
 * Works out the selection's geometry: where handles go, how a dragged corner reshapes the frame,
 * and whether a point or a rectangle meets a shape. Objects are upright rectangles in note
 * coordinates plus an angle; ObjectRect and TNoteScale convert between these and page pixels. A
 * turned shape is tested either by turning the point back with Unturn into the object's own axes,
 * or by turning the corners and testing on the page. Angles are in degrees, clockwise on the
 * screen because y grows downwards, and outlines list their corners clockwise from the top left.
 * Stroke points are looked up through an index built on first use.
 */
#include "board/selection/SelectionMath.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "platform/GdiPlus.h"
#include "shared/uMath.h"

namespace veltra::sel {

namespace {

// Degrees times this give radians; RotationAngle divides by it to come back from atan2.
constexpr double kDegrees = std::numbers::pi / 180.0;
// Ellipses are tested as polygons of this many corners: on a page of a few
// thousand pixels they stay within a pixel of the true curve.
constexpr int kEllipseCorners = 128;

// Keeps the fractions, unlike RectCentre; the shape hit tests turn about this centre.
TGPPointF Centre(const TGPRectF& R) {
  return TGPPointF{R.X + R.Width / 2, R.Y + R.Height / 2};
}

// The corners of R turned by angle about its centre, unrounded.
std::array<TGPPointF, 4> TurnedRect(const TGPRectF& R, float angle) {
  const TGPPointF c = Centre(R);
  const double a = angle * kDegrees, cs = std::cos(a), sn = std::sin(a);
  const auto turn = [&](double x, double y) {
    const double dx = x - c.X, dy = y - c.Y;
    return TGPPointF{static_cast<float>(c.X + dx * cs - dy * sn),
                     static_cast<float>(c.Y + dx * sn + dy * cs)};
  };
  return {turn(R.X, R.Y), turn(R.X + R.Width, R.Y), turn(R.X + R.Width, R.Y + R.Height),
          turn(R.X, R.Y + R.Height)};
}

// The ellipse inscribed in R as a polygon, turned by angle about R's centre.
std::vector<TGPPointF> EllipsePolygon(const TGPRectF& R, float angle) {
  const TGPPointF c = Centre(R);
  const double rx = R.Width / 2.0, ry = R.Height / 2.0;
  const double a = angle * kDegrees, cs = std::cos(a), sn = std::sin(a);
  std::vector<TGPPointF> out;
  out.reserve(kEllipseCorners);
  for (int i = 0; i < kEllipseCorners; ++i) {
    // The corners run once round without repeating the first, so callers join the last to the
    // first themselves. The offset is taken along the ellipse's own axes and turned afterwards.
    const double t = 2 * std::numbers::pi * i / kEllipseCorners;
    const double dx = rx * std::cos(t), dy = ry * std::sin(t);
    out.push_back(
        TGPPointF{static_cast<float>(c.X + dx * cs - dy * sn), static_cast<float>(c.Y + dx * sn + dy * cs)});
  }
  return out;
}

bool IsEllipse(TEventKind kind) {
  return kind == TEventKind::ekEllipse || kind == TEventKind::ekFillEllipse;
}

// Separating-axis test of a convex polygon against the box [L, R] x [T, B].
bool ConvexTouchesBox(std::span<const TGPPointF> poly, double L, double T, double R, double B) {
  if (poly.empty()) return false;
  double minX = poly[0].X, maxX = minX, minY = poly[0].Y, maxY = minY;
  for (const TGPPointF& p : poly) {
    minX = std::min<double>(minX, p.X), maxX = std::max<double>(maxX, p.X);
    minY = std::min<double>(minY, p.Y), maxY = std::max<double>(maxY, p.Y);
  }
  // The upright extents cover the box's own two axes, which leaves the polygon's edges for the
  // loop. The comparisons are strict, so shapes that just meet count as touching.
  if (maxX < L || minX > R || maxY < T || minY > B) return false;
  const TGPPointF box[4] = {{static_cast<float>(L), static_cast<float>(T)},
                            {static_cast<float>(R), static_cast<float>(T)},
                            {static_cast<float>(R), static_cast<float>(B)},
                            {static_cast<float>(L), static_cast<float>(B)}};
  for (std::size_t i = 0; i < poly.size(); ++i) {
    const TGPPointF a = poly[i], b = poly[(i + 1) % poly.size()];
    // The edge's normal is the axis to project on; its length doesn't matter, as both spans scale
    // alike. For the diamond (0,-10), (10,0), (0,10), (-10,0) and the box from (8,8) to (20,20)
    // the extents overlap, but the edge from (10,0) to (0,10) gives the normal (-10,-10). The
    // diamond then spans -100 to 100 and the box -400 to -160, and the gap proves them apart.
    const double nx = -(static_cast<double>(b.Y) - a.Y), ny = static_cast<double>(b.X) - a.X;
    // Two equal neighbouring corners give no direction; a zero normal would project everything to
    // 0 and could never part the shapes.
    if (nx == 0 && ny == 0) continue;
    double pMin = std::numeric_limits<double>::max(), pMax = -pMin, bMin = pMin, bMax = -pMin;
    for (const TGPPointF& p : poly) {
      const double v = nx * p.X + ny * p.Y;
      pMin = std::min(pMin, v), pMax = std::max(pMax, v);
    }
    for (const TGPPointF& p : box) {
      const double v = nx * p.X + ny * p.Y;
      bMin = std::min(bMin, v), bMax = std::max(bMax, v);
    }
    if (pMax < bMin || bMax < pMin) return false;
  }
  return true;
}

}  // namespace

int Rnd(double v) {
  return Round32(v);
}

// ---------------------------------------------------------------- scales

TGPPointF TNoteScale::InF(TGPPointF p) const {
  return TGPPointF{static_cast<float>(static_cast<double>(BW) * p.X / NW),
                   static_cast<float>(static_cast<double>(BH) * p.Y / NH)};
}

// Goes from note to page: with BW 500 and NW 1000, x 300 becomes 150. The product is made in
// double, so it can't overflow an int.
TPoint TNoteScale::In(TPoint p) const {
  return TPoint{Rnd(static_cast<double>(p.X) * BW / NW), Rnd(static_cast<double>(p.Y) * BH / NH)};
}

// Goes from page to note, and divides by 1 when the page has no width or height. Rounding loses
// detail on a smaller page: with BW 500 and NW 1000, x 301 comes back from In and Out as 300 or
// 302.
TPoint TNoteScale::Out(TPoint p) const {
  return TPoint{Rnd(static_cast<double>(NW) * p.X / std::max(BW, 1)),
                Rnd(static_cast<double>(NH) * p.Y / std::max(BH, 1))};
}

TGPPointF TNoteScale::OutF(TGPPointF p) const {
  return TGPPointF{static_cast<float>(static_cast<double>(NW) * p.X / std::max(BW, 1)),
                   static_cast<float>(static_cast<double>(NH) * p.Y / std::max(BH, 1))};
}

// ---------------------------------------------------------------- handles

TGPRectF HandleBox(TPoint p) {
  return TGPRectF{static_cast<float>(p.X - kHandleSize / 2), static_cast<float>(p.Y - kHandleSize / 2),
                  static_cast<float>(kHandleSize), static_cast<float>(kHandleSize)};
}

bool PtInTracker(const TGPRectF& box, int X, int Y) {
  // The edges belong to the box on all four sides: one from 10 to 20 takes both 10 and 20.
  return box.X <= X && X <= box.X + box.Width && box.Y <= Y && Y <= box.Y + box.Height;
}

float RotationAngle(double cx, double cy, int X, int Y) {
  // The arguments are centre minus pointer, so the raw angle is 90 with the pointer straight above
  // the centre, 180 to its right, -90 below and 0 to its left. The branches turn these into 0, 90,
  // 180 and 270, an angle that grows clockwise from the top, where the rotate handle stands on an
  // unturned frame. A pointer exactly on the centre gives 270.
  const double a = std::atan2(cy - Y, cx - X) / kDegrees;
  double angle;
  if (a < 0)
    angle = 270 - std::abs(a);
  else if (a < 90)
    angle = a + 270;
  else
    angle = a - 90;
  return static_cast<float>(angle);
}

float SnapAngle(float angle) {
  // The pull works from less than 5 degrees away: 87 becomes 90, while 85 itself stays 85. Both
  // 357 and 2 become 0, so a full turn isn't returned as 360.
  if (angle > 85 && angle < 95) return 90;
  if (angle > 175 && angle < 185) return 180;
  if (angle > 265 && angle < 275) return 270;
  if (angle > 355 || angle < 5) return 0;
  return angle;
}

TGPRectF ObjectRect(const TEventDetail& D, int BW, int BH) {
  return ScaleMyRect(BW, BH, D.BoundRF, D.NoteWidth, D.NoteHeight);
}

TGPRectF ObjectFrame(const TEventDetail& D, int BW, int BH) {
  TGPRectF F = ObjectRect(D, BW, BH);
  // The position moves back by one margin and the size grows by two, so the centre stays put and
  // frame and object turn about the same point.
  F.X -= kFrameMargin;
  F.Y -= kFrameMargin;
  F.Width += 2 * kFrameMargin;
  F.Height += 2 * kFrameMargin;
  return F;
}

// TurnedFrame and SingleTrackers both turn about this whole-pixel centre, so the corner trackers
// fall exactly on the turned frame's corners.
TPoint RectCentre(const TGPRectF& R) {
  return TPoint{Rnd((2.0 * R.X + R.Width) / 2), Rnd((2.0 * R.Y + R.Height) / 2)};
}

std::array<TPoint, 4> RectCorners(const TGPRectF& R) {
  const double x = R.X, y = R.Y, w = R.Width, h = R.Height;
  // Size is added before rounding, so the far corners are the true edges rounded; rounding the
  // size by itself could move them a pixel.
  return {TPoint{Rnd(x), Rnd(y)}, TPoint{Rnd(x + w), Rnd(y)}, TPoint{Rnd(x + w), Rnd(y + h)},
          TPoint{Rnd(x), Rnd(y + h)}};
}

std::array<TPoint, 4> TurnedFrame(const TEventDetail& D, int BW, int BH) {
  const TGPRectF F = ObjectFrame(D, BW, BH);
  const TPoint C = RectCentre(F);
  std::array<TPoint, 4> out = RectCorners(F);
  for (TPoint& p : out) p = RotatePoint(p, C, D.Angle);
  return out;
}

std::array<TGPPointF, 4> TurnedCorners(const TMyRect& R, float angle) {
  return TurnedRect(TGPRectF{static_cast<float>(R.X), static_cast<float>(R.Y), static_cast<float>(R.Width),
                             static_cast<float>(R.Height)},
                    angle);
}

void EnsureFrameCorners(TEventDetail& D) {
  const auto& p = D.mRPts;
  // Four equal corners are taken as not yet worked out. They are made from BoundRF in note
  // coordinates, with no page scale. An object of no size also comes through here, and its corners
  // come out equal again.
  if (p[0] == p[1] && p[1] == p[2] && p[2] == p[3]) D.mRPts = TurnedCorners(D.BoundRF, D.Angle);
}

TSingleHandlePoints SingleHandlePoints(const TGPRectF& F) {
  TSingleHandlePoints h;
  h.Corners = RectCorners(F);
  // The rise and the step follow the unturned frame. SingleTrackers turns the points afterwards,
  // while DrawSelectionFrames turns the whole drawing.
  h.Rotate = TPoint{Rnd(F.X + F.Width / 2.0), Rnd(F.Y) - kRotateRise};
  h.Menu = TPoint{h.Rotate.X + kMenuStep, h.Rotate.Y};
  return h;
}

void SingleTrackers(const TEventDetail& D, int BW, int BH, std::array<TGPRectF, 11>& trackers) {
  const TGPRectF F = ObjectFrame(D, BW, BH);
  const TPoint C = RectCentre(F);
  const TSingleHandlePoints h = SingleHandlePoints(F);
  const TPoint points[6] = {h.Corners[0], h.Corners[1], h.Corners[2], h.Corners[3], h.Rotate, h.Menu};
  // The point is turned but the box around it stays upright, which keeps PtInTracker a plain range
  // check. The six points fill slots 0, 2, 4, 6, 8 and 10; the odd slots keep what they had.
  for (int i = 0; i < 6; ++i) trackers[2 * i] = HandleBox(RotatePoint(points[i], C, D.Angle));
}

// TL and BR are the bounds without the frame's margin, so kGroupRise counts from the objects' top
// edge and not from the frame.
TGroupHandles GroupHandles(TPoint TL, TPoint BR) {
  const int width = BR.X - TL.X + 2 * kFrameMargin;
  const TPoint rotate{(TL.X + TL.X + width) / 2, TL.Y - kGroupRise};
  return TGroupHandles{HandleBox(rotate), HandleBox(TPoint{rotate.X + kGroupMenuStep, rotate.Y})};
}

TGroupHandles TurnedGroupHandles(const std::array<TPoint, 4>& Q, float angle) {
  // Corners 0 and 1 end the top edge, and 0 and 2 lie across from each other, so the two midpoints
  // are the top's middle and the centre at any angle.
  const TPoint T{(Q[0].X + Q[1].X) / 2, (Q[0].Y + Q[1].Y) / 2};
  const TPoint K{(Q[0].X + Q[2].X) / 2, (Q[0].Y + Q[2].Y) / 2};
  // Straight up is a plain subtraction just in the upright frame, so the top's middle is turned
  // back about the centre, the handles are placed above it, and both are turned forward again. 360
  // - angle is the reverse turn.
  const TPoint top = RotatePoint(T, K, 360 - angle);
  const TPoint rotate = RotatePoint(TPoint{top.X, top.Y - kRotateRise}, K, angle);
  const TPoint menu = RotatePoint(TPoint{top.X + kTurnedMenuStep, top.Y - kRotateRise}, K, angle);
  return TGroupHandles{HandleBox(rotate), HandleBox(menu)};
}

std::array<TPoint, 4> BoxCorners(TPoint TL, TPoint BR) {
  return {TL, TPoint{BR.X, TL.Y}, BR, TPoint{TL.X, BR.Y}};
}

bool PointInPolygon(std::span<const TPoint> polygon, double X, double Y) {
  bool inside = false;
  // For an empty polygon j wraps round to a huge value, but the loop body doesn't run and the
  // answer is false.
  for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    const double xi = polygon[i].X, yi = polygon[i].Y, xj = polygon[j].X, yj = polygon[j].Y;
    // Counts the sides crossed by a ray going right from the point; an odd count means inside. In
    // the square from (0,0) to (10,10), the point (5,5) crosses just the right side. Comparing
    // with > at both ends counts a shared corner once, and it skips level sides, so yj - yi is not
    // zero in the division.
    if ((yi > Y) != (yj > Y) && X < (xj - xi) * (Y - yi) / (yj - yi) + xi) inside = !inside;
  }
  return inside;
}

// ---------------------------------------------------------------- resize

bool ResizeOutline(std::array<TPoint, 4>& outline, int trNum, TPoint p, float angle) {
  // The xNeighbour shares the dragged corner's left or right side and takes over its x; the
  // yNeighbour shares the top or bottom and takes over its y. For the top left corner, 0, these
  // are 3 and 1.
  int dragged, xNeighbour, yNeighbour;
  switch (trNum) {
    case kTrackTopLeft:
      dragged = 0, xNeighbour = 3, yNeighbour = 1;
      break;
    case kTrackTopRight:
      dragged = 1, xNeighbour = 2, yNeighbour = 0;
      break;
    case kTrackBottomRight:
      dragged = 2, xNeighbour = 1, yNeighbour = 3;
      break;
    case kTrackBottomLeft:
      dragged = 3, xNeighbour = 0, yNeighbour = 2;
      break;
    default:
      return false;
  }
  // The comparisons are made in the frame's own axes, turned back about the
  // corner that stays.
  const TPoint anchor = outline[(dragged + 2) % 4];
  const auto unturned = [&](TPoint q) { return Unturn(q.X, q.Y, anchor.X, anchor.Y, angle); };
  const TGPPointF up = unturned(p), u0 = unturned(outline[0]), u1 = unturned(outline[1]),
                  u2 = unturned(outline[2]);
  bool fits = false;
  switch (trNum) {
    case kTrackTopLeft:
      fits = up.X < u1.X && up.Y < u2.Y;
      break;
    case kTrackTopRight:
      fits = up.X > u0.X && up.Y < u2.Y;
      break;
    case kTrackBottomRight:
      fits = up.X > u0.X && up.Y > u1.Y;
      break;
    case kTrackBottomLeft:
      fits = up.X < u1.X && up.Y > u1.Y;
      break;
  }
  // A pointer that reaches or passes one of the opposite sides is refused before the outline is
  // touched, so the frame can't turn inside out and the caller keeps the last shape that fitted.
  if (!fits) return false;
  outline[dragged] = p;
  TPoint& nx = outline[xNeighbour];
  // Turning p back about the neighbour leaves the neighbour in place and shows p's x in the
  // frame's own axes; the moved neighbour is then turned forward. At angle 0, with the outline
  // (0,0), (100,0), (100,50), (0,50), dragging the top left to (10,5) moves corner 3 to (10,50)
  // and corner 1 to (100,5).
  const TPoint ux = RotatePoint(p, nx, 360 - angle);
  nx = RotatePoint(TPoint{ux.X, nx.Y}, nx, angle);
  TPoint& ny = outline[yNeighbour];
  const TPoint uy = RotatePoint(p, ny, 360 - angle);
  ny = RotatePoint(TPoint{ny.X, uy.Y}, ny, angle);
  return true;
}

TMyRect ResizedBound(const std::array<TPoint, 4>& outline, float angle, const TNoteScale& scale) {
  const TPoint K{(outline[0].X + outline[2].X) / 2, (outline[0].Y + outline[2].Y) / 2};
  std::array<TPoint, 4> U;
  for (int i = 0; i < 4; ++i) U[i] = RotatePoint(outline[i], K, 360 - angle);
  // Takes off the margin that ObjectFrame adds, so the stored bound is the object's and not the
  // frame's.
  int left = U[0].X + kFrameMargin, right = U[1].X - kFrameMargin;
  int top = U[0].Y + kFrameMargin, bottom = U[3].Y - kFrameMargin;
  // A frame dragged smaller than its margins leaves the object a line
  // through the frame's middle.
  if (right < left) left = right = (left + right) / 2;
  // With top 12 and bottom 8 both become 10, which makes the height 0 and not negative.
  if (bottom < top) top = bottom = (top + bottom) / 2;
  const TPoint a = scale.Out(TPoint{left, top}), b = scale.Out(TPoint{right, bottom});
  // Sizes are stored in 16 bits. Without the clamp 70000 would wrap to 4464; with it the size
  // stops at 65535.
  const auto size16 = [](int v) { return static_cast<uint16_t>(std::clamp(v, 0, 0xFFFF)); };
  return TMyRect{a.X, a.Y, size16(b.X - a.X), size16(b.Y - a.Y)};
}

int32_t RescaleAxis(int32_t v, int32_t oldPos, int32_t oldSize, int32_t newPos, int32_t newSize) {
  // The value keeps its relative place: 30 in a span at 10 of size 40 is halfway, and in a span at
  // 100 of size 80 it becomes 140. A span of size 0 divides by 1, so a value at oldPos lands on
  // newPos.
  const double from = oldSize == 0 ? 1.0 : static_cast<double>(oldSize);
  return Rnd((static_cast<double>(v) - oldPos) * newSize / from + newPos);
}

// ---------------------------------------------------------------- hit tests

TGPPointF Unturn(double X, double Y, double cx, double cy, float angle) {
  // The reverse of Turn, but unrounded, so comparisons in the object's own axes don't lose part of
  // a pixel.
  const double a = -angle * kDegrees, cs = std::cos(a), sn = std::sin(a);
  const double dx = X - cx, dy = Y - cy;
  return TGPPointF{static_cast<float>(cx + dx * cs - dy * sn), static_cast<float>(cy + dx * sn + dy * cs)};
}

TPoint Turn(double X, double Y, double cx, double cy, float angle) {
  // On the screen (10,0) turned by 90 about (0,0) goes to (0,10), a quarter turn clockwise.
  const double a = angle * kDegrees, cs = std::cos(a), sn = std::sin(a);
  const double dx = X - cx, dy = Y - cy;
  return TPoint{Rnd(cx + dx * cs - dy * sn), Rnd(cy + dx * sn + dy * cs)};
}

double SegmentDistance(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  const double len2 = dx * dx + dy * dy;
  // The nearest point's place along the segment, 0 at a and 1 at b. The clamp below makes a
  // pointer beyond an end measure to that end, and a segment of no length is measured as its one
  // point.
  double t = len2 == 0 ? 0 : ((px - ax) * dx + (py - ay) * dy) / len2;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

bool NearPolyline(std::span<const TPoint> points, double X, double Y, double reach) {
  if (points.empty()) return false;
  // A lone point has no segment, so the loop below would miss it.
  if (points.size() == 1) return std::hypot(X - points[0].X, Y - points[0].Y) <= reach;
  for (std::size_t i = 1; i < points.size(); ++i)
    if (SegmentDistance(X, Y, points[i - 1].X, points[i - 1].Y, points[i].X, points[i].Y) <= reach)
      return true;
  return false;
}

bool ShapeRegionHolds(TEventKind kind, const TGPRectF& R, float angle, double X, double Y) {
  // This also keeps the half axes below from being zero when they divide.
  if (R.Width <= 0 || R.Height <= 0) return false;
  const TGPPointF c = Centre(R);
  const TGPPointF u = Unturn(X, Y, c.X, c.Y, angle);
  if (IsEllipse(kind)) {
    // Dividing by the half axes turns the ellipse into a circle of radius 1, so one comparison
    // decides, edge included.
    const double nx = (u.X - c.X) / (R.Width / 2.0), ny = (u.Y - c.Y) / (R.Height / 2.0);
    return nx * nx + ny * ny <= 1.0;
  }
  // The left and top edges belong to the rectangle, the right and bottom don't.
  return R.X <= u.X && u.X < R.X + R.Width && R.Y <= u.Y && u.Y < R.Y + R.Height;
}

bool MayHit(const TGPRectF& R, float angle, int X, int Y, double reach) {
  const TGPPointF c = Centre(R);
  // Turning the pointer back lets an upright box stand for a turned object. True means a hit is
  // possible, not certain, since the box also holds places the shape doesn't reach.
  const TGPPointF u = Unturn(X, Y, c.X, c.Y, angle);
  // Stroke points are turned about the rounded centre: a pixel more.
  const double slack = reach + 2;
  return R.X - slack <= u.X && u.X <= R.X + R.Width + slack && R.Y - slack <= u.Y &&
         u.Y <= R.Y + R.Height + slack;
}

bool ShapeHit(TEventKind kind, const TGPRectF& R, float angle, std::span<const TPoint> line, int X, int Y) {
  switch (kind) {
    case TEventKind::ekImage:
    case TEventKind::ekFillRect:
    case TEventKind::ekFillEllipse:
      return ShapeRegionHolds(kind, R, angle, X, Y);
    case TEventKind::ekRect: {
      const TGPPointF c = Centre(R);
      const TGPPointF u = Unturn(X, Y, c.X, c.Y, angle);
      const double x0 = R.X, x1 = R.X + R.Width, y0 = R.Y, y1 = R.Y + R.Height;
      double d;
      if (u.X >= x0 && u.X <= x1 && u.Y >= y0 && u.Y <= y1) {
        // Just the outline counts, so a pointer inside is measured to the nearest side. In a
        // rectangle from (0,0) to (100,60), the point (50,30) is 30 away, and (103,64) outside it
        // is 3 and 4 off, so 5 away.
        d = std::min({u.X - x0, x1 - u.X, u.Y - y0, y1 - u.Y});
      } else {
        const double dx = std::max({x0 - u.X, 0.0, u.X - x1}), dy = std::max({y0 - u.Y, 0.0, u.Y - y1});
        d = std::hypot(dx, dy);
      }
      return d <= kOutlineReach;
    }
    case TEventKind::ekEllipse: {
      // The exact distance to an ellipse has no simple formula, so the polygon's sides stand for
      // the curve. They are already turned, so the pointer is used as it is.
      const std::vector<TGPPointF> poly = EllipsePolygon(R, angle);
      for (std::size_t i = 0; i < poly.size(); ++i) {
        const TGPPointF a = poly[i], b = poly[(i + 1) % poly.size()];
        if (SegmentDistance(X, Y, a.X, a.Y, b.X, b.Y) <= kOutlineReach) return true;
      }
      return false;
    }
    case TEventKind::ekFree:
    case TEventKind::ekBrush:
    case TEventKind::ekLine:
    case TEventKind::ekBArrow:
    case TEventKind::ekEArrow:
      // R and angle play no part here, so the points must come in page pixels and already turned.
      return NearPolyline(line, X, Y, kLineReach);
    default:
      return false;
  }
}

bool ShapeRegionTouches(TEventKind kind, const TGPRectF& R, float angle, int L, int T, int Rt, int Bm) {
  // A band without width or height touches nothing, even when it lies inside the shape.
  if (R.Width <= 0 || R.Height <= 0 || L >= Rt || T >= Bm) return false;
  if (IsEllipse(kind)) {
    const std::vector<TGPPointF> poly = EllipsePolygon(R, angle);
    return ConvexTouchesBox(poly, L, T, Rt, Bm);
  }
  const std::array<TGPPointF, 4> poly = TurnedRect(R, angle);
  return ConvexTouchesBox(poly, L, T, Rt, Bm);
}

bool SegmentCrossesBand(TPoint a, TPoint b, int L, int T, int Rt, int Bm) {
  double t0, t1;
  return platform::ClipSegment(a.X, a.Y, b.X, b.Y, L, T, Rt, Bm, t0, t1);
}

// ---------------------------------------------------------------- stroke points

std::span<TFreePenPoints* const> TStrokePoints::Of(int slot, uint16_t id) {
  if (slot < 0 || slot >= kSlotCount) return {};
  auto& index = FSlots[static_cast<std::size_t>(slot)];
  // The slot's index is built on the first request and keeps pointers into the list, grouped by
  // EventID in list order. Later calls don't rebuild it, so points added afterwards aren't found
  // through it, and the listed elements must not move while it stands.
  if (!index) {
    index.emplace();
    for (TFreePenPoints& p : FLists[static_cast<std::size_t>(slot)]) (*index)[p.EventID].push_back(&p);
  }
  const auto found = index->find(id);
  if (found == index->end()) return {};
  // The span looks into the index's own storage, so it is good just as long as the index is kept.
  return found->second;
}

}  // namespace veltra::sel
