// Round shapes as polygons for the drawing layer: arcs, the capsule of a pen
// step, round-capped and round-joined strokes, ellipses. Filled by the
// painter or by the layer's own rasters (GdiPlus.cpp).
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QTransform>
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/GdiPlusInternal.h"

namespace veltra::platform::gdiplus {

namespace {

constexpr int kMaxArcSegments = 1024;

// The very same number: a remembered angle or direction stands for another
// only then (atan2 and sin tell 0 from -0).
bool Same(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// The arc cosine of the chord count, exactly as ArcSegments gives it.
int ArcSegmentsByCosine(double radius, double sweep) {
  const double step = 2 * std::acos(1 - kChordTolerance / radius);
  return std::clamp(static_cast<int>(std::ceil(sweep / step)), 2, kMaxArcSegments);
}

// The chord count of an arc as a function of its radius steps up at known
// radii: n chords suffice while 1 - kChordTolerance / radius <= cos(sweep /
// (2 n)), that is up to Bound[n] = kChordTolerance / (1 - cos(sweep / (2 n))).
// A brush's dabs ramp their radius along the walk, so that nearly every dab
// asks for a radius of its own: finding its place between the bounds costs a
// square root where the arc cosine cost more than the rest of a small outline.
class TArcBounds {
 public:
  explicit TArcBounds(double sweep) : FSweep(sweep), FBound(kMaxArcSegments + 1) {
    for (int n = 1; n <= kMaxArcSegments; ++n)
      FBound[static_cast<std::size_t>(n)] = kChordTolerance / (1 - std::cos(sweep / (2.0 * n)));
  }
  [[nodiscard]] double Sweep() const { return FSweep; }
  // The chord count, or 0 when the radius lies too near a bound for the
  // bounds, made with a rounding error of their own, to tell which side of
  // it the arc cosine puts it (or beyond the last bound).
  [[nodiscard]] int Segments(double radius) const {
    if (!(radius <= FBound[kMaxArcSegments] * (1 - kMargin))) return 0;
    // Near 1 the arc cosine of 1 - e is nearly the square root of 2 e: an
    // estimate a chord or two off, walked to the bounds around the radius.
    auto n = static_cast<int>(FSweep / (2 * std::sqrt(2 * kChordTolerance / radius))) + 1;
    n = std::clamp(n, 1, kMaxArcSegments);
    while (n > 1 && radius <= FBound[static_cast<std::size_t>(n - 1)]) --n;
    while (radius > FBound[static_cast<std::size_t>(n)]) ++n;
    if (radius > FBound[static_cast<std::size_t>(n)] * (1 - kMargin)) return 0;
    if (n > 1 && radius < FBound[static_cast<std::size_t>(n - 1)] * (1 + kMargin)) return 0;
    return std::max(n, 2);
  }

 private:
  // Far wider than the rounding errors of the bounds and of the arc cosine
  // (some 1e-10 of the radius at the last bound, far less below it).
  static constexpr double kMargin = 1e-7;
  double FSweep;
  std::vector<double> FBound;  // by chord count, from 1
};

int ArcSegments(double radius, double sweep) {
  if (radius <= kChordTolerance) return 2;
  // A pen asks for the radius of its caps at every step.
  struct TLast {
    double radius, sweep;
    int segments;
  };
  thread_local TLast last{0, 0, 0};
  if (last.segments != 0 && last.radius == radius && last.sweep == sweep) return last.segments;
  int segments = 0;
  // Round caps (half circles) and ellipses (whole ones) are all that ask.
  if (sweep == M_PI || sweep == 2 * M_PI) {
    thread_local std::vector<TArcBounds> bounds;
    auto it = std::find_if(bounds.begin(), bounds.end(),
                           [sweep](const TArcBounds& b) { return b.Sweep() == sweep; });
    if (it == bounds.end()) it = bounds.emplace(bounds.end(), sweep);
    segments = it->Segments(radius);
  }
  if (segments == 0) segments = ArcSegmentsByCosine(radius, sweep);
  last = {radius, sweep, segments};
  return segments;
}

// The rotation by one chord of an arc of sweep in segments, remembered for
// the few arcs a stroke keeps asking for.
void ArcRotation(double sweep, int segments, double& c, double& s) {
  struct TEntry {
    double sweep;
    int segments;
    double c, s;
  };
  thread_local std::array<TEntry, 8> cache{};
  thread_local std::size_t next = 0;
  for (const TEntry& e : cache) {
    if (e.segments != 0 && e.segments == segments && e.sweep == sweep) {
      c = e.c;
      s = e.s;
      return;
    }
  }
  const double delta = sweep / segments;
  c = std::cos(delta);
  s = std::sin(delta);
  cache[next] = {sweep, segments, c, s};
  next = (next + 1) % cache.size();
}

// Appends the arc about centre with radii (rx, ry) from startAngle over sweep
// (radians, clockwise on the screen), both ends included.
void AppendArc(QPolygonF& polygon, QPointF centre, double rx, double ry, double startAngle, double sweep,
               int segments) {
  double c = 0, s = 0;
  ArcRotation(sweep, segments, c, s);
  // A live pen's steps along one walk share their direction, and so the
  // start angles of their two caps: the last few are remembered.
  struct TStart {
    double angle, ux, uy;
  };
  thread_local std::array<TStart, 2> starts{{{NAN, 0, 0}, {NAN, 0, 0}}};
  thread_local std::size_t nextStart = 0;
  double ux = 0, uy = 0;
  if (Same(starts[0].angle, startAngle)) {
    ux = starts[0].ux, uy = starts[0].uy;
  } else if (Same(starts[1].angle, startAngle)) {
    ux = starts[1].ux, uy = starts[1].uy;
  } else {
    ux = std::cos(startAngle), uy = std::sin(startAngle);
    starts[nextStart] = {startAngle, ux, uy};
    nextStart ^= 1;
  }
  const qsizetype at = polygon.size();
  polygon.resize(at + std::max(segments + 1, 0));
  QPointF* out = polygon.data() + at;
  for (int i = 0; i <= segments; ++i) {
    out[i] = QPointF(centre.x() + rx * ux, centre.y() + ry * uy);
    const double nx = ux * c - uy * s;
    uy = ux * s + uy * c;
    ux = nx;
  }
}

}  // namespace

// How much the transform enlarges lengths (for the chord tolerance).
double ScaleOf(const QTransform& t) {
  return std::sqrt(std::max(std::abs(t.determinant()), 1e-12));
}

// The outline of a line from a to b of the given width with round caps.
void CapsuleInto(QPolygonF& polygon, QPointF a, QPointF b, double width, double scale) {
  const double r = width / 2;
  // The steps of one walk mostly go the same way.
  struct TDirection {
    double dx, dy, alpha;
  };
  thread_local TDirection last{NAN, NAN, 0};
  const double dx = b.x() - a.x(), dy = b.y() - a.y();
  if (!Same(dx, last.dx) || !Same(dy, last.dy)) last = {dx, dy, std::atan2(dy, dx)};
  const double alpha = last.alpha;
  const int segments = ArcSegments(r * scale, M_PI);
  polygon.clear();
  polygon.reserve(2 * segments + 2);
  AppendArc(polygon, b, r, r, alpha - M_PI / 2, M_PI, segments);
  AppendArc(polygon, a, r, r, alpha + M_PI / 2, M_PI, segments);
}

namespace {

// The outline of an open polyline stroked with round caps and round joins,
// as one polygon to fill with the winding rule. One side runs forward and
// the other back, joined by the caps; an outer corner gets an arc about the
// vertex, an inner one goes through the vertex itself, so that every part
// of the stroke has a positive winding and is painted exactly once.
// Consecutive repeated points are left out; fewer than two distinct points
// give nothing.
void AppendRoundSide(QPolygonF& outline, const std::vector<QPointF>& p, double r, double scale) {
  const std::size_t n = p.size();
  auto normal = [&](std::size_t i) {  // left of segment i -> i+1, length r
    const double dx = p[i + 1].x() - p[i].x(), dy = p[i + 1].y() - p[i].y();
    const double k = r / std::sqrt(dx * dx + dy * dy);
    return QPointF(-dy * k, dx * k);
  };
  // The angle one chord of the round parts may span.
  const double rs = r * scale;
  const double step = rs <= kStrokeTolerance ? M_PI : 2 * std::acos(1 - kStrokeTolerance / rs);
  QPointF n0 = normal(0);
  outline << p[0] + n0;
  for (std::size_t i = 1; i + 1 < n; ++i) {
    const QPointF n1 = normal(i);
    const double cross = n0.x() * n1.y() - n0.y() * n1.x();
    outline << p[i] + n0;
    if (cross < 0) {
      // This side is on the outside of the turn: round it off.
      const double dot = n0.x() * n1.x() + n0.y() * n1.y();
      const double sweep = std::atan2(cross, dot);
      const int segments = static_cast<int>(std::ceil(std::abs(sweep) / step));
      if (segments > 1) AppendArc(outline, p[i], r, r, std::atan2(n0.y(), n0.x()), sweep, segments);
    } else if (cross > 0) {
      // The inside of the turn: where the two edges meet, when they meet
      // along both segments; else through the vertex, which keeps the
      // winding positive however short the segments are.
      const QPointF a0 = p[i - 1] + n0, a1 = p[i] + n1;
      const QPointF d0 = p[i] - p[i - 1], d1 = p[i + 1] - p[i];
      const double den = d0.x() * d1.y() - d0.y() * d1.x();
      const QPointF w = a1 - a0;
      const double s0 = (w.x() * d1.y() - w.y() * d1.x()) / den;
      const double s1 = (w.x() * d0.y() - w.y() * d0.x()) / den;
      if (s0 > 0 && s0 < 1 && s1 > 0 && s1 < 1) {
        outline.removeLast();
        outline << a0 + s0 * d0;
        n0 = n1;
        continue;
      }
      outline << p[i];
    }
    outline << p[i] + n1;
    n0 = n1;
  }
  outline << p[n - 1] + n0;
  // The cap: half a circle from this side round the end to the other.
  const double a = std::atan2(n0.y(), n0.x());
  AppendArc(outline, p[n - 1], r, r, a, -M_PI, std::clamp(static_cast<int>(std::ceil(M_PI / step)), 2, 1024));
}

// Points of a polyline that lie within the tolerance of a straight line
// through their neighbours add nothing to its shape: a pen stroke made of
// one-pixel steps keeps only the points where it bends. From each kept
// point the directions that pass within the tolerance of every point so far
// form a narrowing cone; a point outside the cone makes its predecessor the
// next kept point.
std::vector<QPointF> BendPoints(const std::vector<QPointF>& points, double tolerance) {
  std::vector<QPointF> kept;
  kept.reserve(points.size());
  for (const QPointF& q : points)
    if (kept.empty() || q != kept.back()) kept.push_back(q);
  if (kept.size() < 3) return kept;
  const std::vector<QPointF> p = std::move(kept);
  kept.clear();
  kept.push_back(p.front());
  QPointF a = p.front(), lo, hi;
  bool cone = false;
  auto cross = [](QPointF u, QPointF v) { return u.x() * v.y() - u.y() * v.x(); };
  for (std::size_t j = 1; j < p.size(); ++j) {
    QPointF v = p[j] - a;
    double len = std::sqrt(v.x() * v.x() + v.y() * v.y());
    if (len <= tolerance) continue;
    QPointF u = v / len;
    if (cone && (cross(lo, u) < 0 || cross(u, hi) < 0 || u.x() * lo.x() + u.y() * lo.y() < 0)) {
      a = p[j - 1];
      kept.push_back(a);
      cone = false;
      v = p[j] - a;
      len = std::sqrt(v.x() * v.x() + v.y() * v.y());
      if (len <= tolerance) continue;
      u = v / len;
    }
    const double sn = tolerance / len, cs = std::sqrt(1 - sn * sn);
    const QPointF up(u.x() * cs - u.y() * sn, u.x() * sn + u.y() * cs);  // turned towards positive angles
    const QPointF um(u.x() * cs + u.y() * sn, -u.x() * sn + u.y() * cs);
    if (!cone) {
      lo = um, hi = up, cone = true;
    } else {
      if (cross(hi, up) < 0) hi = up;
      if (cross(lo, um) > 0) lo = um;
    }
  }
  // The last point may already stand there: a repeated point would give a
  // side of no length, whose normal is no number.
  if (p.back() != kept.back()) kept.push_back(p.back());
  return kept;
}

}  // namespace

QPolygonF RoundStroke(const std::vector<QPointF>& points, double width, double scale) {
  std::vector<QPointF> p = BendPoints(points, kStrokeTolerance / std::max(scale, 1e-6));
  if (p.size() < 2) return {};
  QPolygonF outline;
  outline.reserve(static_cast<qsizetype>(4 * p.size() + 64));
  AppendRoundSide(outline, p, width / 2, scale);
  std::reverse(p.begin(), p.end());
  AppendRoundSide(outline, p, width / 2, scale);
  return outline;
}

namespace {

// The unit circle in segments chords from angle 0, as AppendArc walks it.
const std::vector<QPointF>& UnitCircle(int segments) {
  thread_local std::vector<std::vector<QPointF>> circles;
  const auto n = static_cast<std::size_t>(segments);
  if (circles.size() <= n) circles.resize(n + 1);
  std::vector<QPointF>& circle = circles[n];
  if (circle.empty()) {
    // The same steps as AppendArc takes from angle 0.
    circle.reserve(n + 1);
    double c = 0, s = 0;
    ArcRotation(2 * M_PI, segments, c, s);
    double ux = std::cos(0.0), uy = std::sin(0.0);
    for (int i = 0; i <= segments; ++i) {
      circle.emplace_back(ux, uy);
      const double nx = ux * c - uy * s;
      uy = ux * s + uy * c;
      ux = nx;
    }
  }
  return circle;
}

}  // namespace

// The ellipse in the box as a polygon, moved by (dx, dy) after it is made
// (the way a translating transform maps it).
void EllipsePolygonInto(QPolygonF& polygon, const QRectF& box, double scale, double dx, double dy,
                        bool move) {
  const double rx = box.width() / 2, ry = box.height() / 2;
  const int segments = ArcSegments(std::max(std::abs(rx), std::abs(ry)) * scale, 2 * M_PI);
  const std::vector<QPointF>& unit = UnitCircle(segments);
  const QPointF centre = box.center();
  polygon.resize(static_cast<qsizetype>(unit.size()));
  QPointF* out = polygon.data();
  for (std::size_t i = 0; i < unit.size(); ++i) {
    QPointF p(centre.x() + rx * unit[i].x(), centre.y() + ry * unit[i].y());
    if (move) p = QPointF(p.x() + dx, p.y() + dy);
    out[i] = p;
  }
}

QPolygonF EllipsePolygon(const QRectF& box, double scale) {
  QPolygonF polygon;
  EllipsePolygonInto(polygon, box, scale);
  return polygon;
}

// The painter that rasterises clip masks on this thread, kept with its
// image: setting up a painter on a new image costs more than filling a
// small clip, and an object cut by many eraser strokes sets one per stroke.

}  // namespace veltra::platform::gdiplus
