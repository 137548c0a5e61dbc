#include "platform/GdiPlus.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRegion>
#include <QString>
#include <QTransform>
#include <algorithm>
#include <bit>
#include <array>
#include <span>
#include <atomic>
#include <cmath>
#include <cstring>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/Bitmap32.h"
#include "platform/FixedRaster.h"

namespace veltra::platform {

// Liang-Barsky: each edge narrows the part of the segment that lies inside.
bool ClipSegment(double ax, double ay, double bx, double by, double left, double top, double right, double bottom,
                 double& t0, double& t1) {
  t0 = 0;
  t1 = 1;
  const double dx = bx - ax, dy = by - ay;
  const auto edge = [&](double p, double q) {
    if (p == 0) return q >= 0;
    const double r = q / p;
    if (p < 0) {
      if (r > t1) return false;
      t0 = std::max(t0, r);
    } else {
      if (r < t0) return false;
      t1 = std::min(t1, r);
    }
    return true;
  };
  return edge(-dx, ax - left) && edge(dx, right - ax) && edge(-dy, ay - top) && edge(dy, bottom - ay) &&
         t0 <= t1;
}

namespace {

// Anti-aliased, Qt's pixel (i, j) spans [i, i + 1]; ours is centred on (i, j).
// Aliased, Qt already samples at the integer points.
const QTransform kPixelCentres = QTransform::fromTranslate(0.5, 0.5);

std::uint64_t NextStamp() {
  static std::atomic<std::uint64_t> counter{0};
  return ++counter;
}

QColor ToQColor(TColor32 argb) {
  return QColor::fromRgba(argb);
}

Qt::PenCapStyle ToQt(TLineCap cap) {
  switch (cap) {
    case TLineCap::LineCapSquare:
      return Qt::SquareCap;
    case TLineCap::LineCapRound:
      return Qt::RoundCap;
    case TLineCap::LineCapFlat:
      break;
  }
  return Qt::FlatCap;
}

Qt::PenJoinStyle ToQt(TLineJoin join) {
  switch (join) {
    case TLineJoin::LineJoinBevel:
      return Qt::BevelJoin;
    case TLineJoin::LineJoinRound:
      return Qt::RoundJoin;
    case TLineJoin::LineJoinMiter:
      break;
  }
  return Qt::MiterJoin;
}

QPen ToQPen(const TGPPen& pen) {
  QPen result(QBrush(ToQColor(pen.GetColor())), pen.GetWidth(), Qt::SolidLine, ToQt(pen.GetStartCap()),
              ToQt(pen.GetLineJoin()));
  return result;
}

Qt::FillRule ToQt(TFillMode mode) {
  return mode == TFillMode::FillModeWinding ? Qt::WindingFill : Qt::OddEvenFill;
}

// Round shapes drawn often (a pen step with round caps, a pressure dab) are
// filled as polygons whose chords stray at most this far from the curve, in
// pixels; that spares the stroker and the curve flattening of the general path.
constexpr double kChordTolerance = 0.02;
// Pen strokes: a tenth of a pixel away from the true outline is below what
// anti-aliasing can show at the edge.
constexpr double kStrokeTolerance = 0.1;

int ArcSegments(double radius, double sweep) {
  if (radius <= kChordTolerance) return 2;
  // A pen's steps and dabs ask for the same few radii over and over; the
  // arc cosine costs more than the rest of a small outline.
  struct TEntry {
    double radius, sweep;
    int segments;
  };
  thread_local std::array<TEntry, 8> cache{};
  thread_local std::size_t next = 0;
  for (const TEntry& e : cache)
    if (e.segments != 0 && e.radius == radius && e.sweep == sweep) return e.segments;
  const double step = 2 * std::acos(1 - kChordTolerance / radius);
  const int segments = std::clamp(static_cast<int>(std::ceil(sweep / step)), 2, 1024);
  cache[next] = {radius, sweep, segments};
  next = (next + 1) % cache.size();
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
  double ux = std::cos(startAngle), uy = std::sin(startAngle);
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

// How much the transform enlarges lengths (for the chord tolerance).
double ScaleOf(const QTransform& t) {
  return std::sqrt(std::max(std::abs(t.determinant()), 1e-12));
}

// The outline of a line from a to b of the given width with round caps.
void CapsuleInto(QPolygonF& polygon, QPointF a, QPointF b, double width, double scale) {
  const double r = width / 2;
  const double alpha = std::atan2(b.y() - a.y(), b.x() - a.x());
  const int segments = ArcSegments(r * scale, M_PI);
  polygon.clear();
  polygon.reserve(2 * segments + 2);
  AppendArc(polygon, b, r, r, alpha - M_PI / 2, M_PI, segments);
  AppendArc(polygon, a, r, r, alpha + M_PI / 2, M_PI, segments);
}

// ---- the painter's own fill of a live pen step
//
// A live pen paints a short round-capped step per pixel it moves, each one
// blended over the last, and the ink it leaves has always been the
// painter's anti-aliased polygon fill of those steps (the pen tests hold it
// to those pixels). Setting up the painter's scan converter for every small
// polygon costs several times the fill itself, so the fill is worked out
// here with the painter's own arithmetic: the points to 1/64 pixel, rounded
// half up; the edges walked in 1/256 pixel cells, each crossing of a row or
// a column found by integer division with the remainder carried; a cell's
// coverage from its area and the cover of the cells left of it, under the
// odd-even rule; an opaque colour laid over what was there as the painter
// lays it. Polygons whose box reaches past the device go to the painter.
class TStepFill {
 public:
  // Fills the polygon (device points, closed) with the opaque premultiplied
  // colour into the pixels of a w x h image, only within limit. False when
  // the polygon's box does not lie within the image, or is larger than the
  // cells kept here: nothing is drawn then.
  bool Fill(const QPointF* points, int count, std::uint32_t color, std::uint32_t* bits, std::ptrdiff_t stride,
            int w, int h, const QRect& limit) {
    if (count < 2) return true;
    FPoints.resize(static_cast<std::size_t>(count));
    int lx = 0, ly = 0, hx = 0, hy = 0;
    for (int i = 0; i < count; ++i) {
      // Rounded half up: truncation of a positive number is its floor.
      const double fx = points[i].x() * 64 + 0.5, fy = points[i].y() * 64 + 0.5;
      if (!(fx >= 0 && fy >= 0 && fx < 64.0 * w && fy < 64.0 * h && fx < kMaxFixed && fy < kMaxFixed)) return false;
      const int x = static_cast<int>(fx), y = static_cast<int>(fy);
      FPoints[static_cast<std::size_t>(i)] = {x * 4, y * 4};
      if (i == 0) {
        lx = hx = x;
        ly = hy = y;
      }
      lx = std::min(lx, x);
      hx = std::max(hx, x);
      ly = std::min(ly, y);
      hy = std::max(hy, y);
    }
    FMinX = lx >> 6;
    FMinY = ly >> 6;
    const int maxX = (hx + 63) >> 6, maxY = (hy + 63) >> 6;
    if (maxX > w || maxY > h) return false;
    FCountX = maxX - FMinX;
    FCountY = maxY - FMinY;
    if (FCountX <= 0 || FCountY <= 0) return true;
    // The walk's products stay well within 32 bits in a box of this size.
    if (FCountX > kMaxSide || FCountY > kMaxSide) return false;
    // A point on the box's right or bottom side touches the cell beyond it:
    // one more column and row take those, and the sweep empties them.
    FStride = FCountX + 1;
    const auto cells = static_cast<std::size_t>(FStride) * static_cast<std::size_t>(FCountY + 1);
    // The cells are left empty after every fill.
    if (FCells.size() < cells) FCells.resize(cells);
    FWords = (FStride + 63) / 64;
    // The marks too are left clear after every fill.
    const auto words = static_cast<std::size_t>(FWords) * static_cast<std::size_t>(FCountY + 1);
    if (FMarks.size() < words) FMarks.resize(words);
    FX = FPoints[0].x;
    FY = FPoints[0].y;
    FArea = FCover = 0;
    FCellX = (FX >> 8) - FMinX;
    FCellY = (FY >> 8) - FMinY;
    for (int i = 1; i < count; ++i) Line(FPoints[static_cast<std::size_t>(i)].x, FPoints[static_cast<std::size_t>(i)].y);
    Line(FPoints[0].x, FPoints[0].y);
    Flush();
    if (color != FInkColor) {
      // A stroke keeps its colour: its inks at every coverage are made once.
      for (std::uint32_t c = 0; c < 256; ++c) FInk[c] = ByteMul(color, c);
      FInkColor = color;
    }
    Sweep(color, bits, stride, limit);
    return true;
  }

 private:
  // Wider steps go to the painter: the cells a thread keeps stay small.
  static constexpr int kMaxSide = 256;
  static constexpr double kMaxFixed = 1 << 24;  // 1/64 pixels
  struct TPoint {
    int x, y;
  };
  struct TCell {
    std::int32_t area, cover;
  };

  // The walk's cell; what was added to the one it leaves goes into the cells.
  void SetCell(int ex, int ey) {
    const int x = ex - FMinX, y = ey - FMinY;
    if (x == FCellX && y == FCellY) return;
    Flush();
    FCellX = x;
    FCellY = y;
  }
  void Add(int area, int cover) {
    FArea += area;
    FCover += cover;
  }
  // The walk's cell lies in the box or just right of or below it (there it
  // changes no pixel).
  void Flush() {
    if ((FArea | FCover) == 0) return;
    const auto row = static_cast<std::size_t>(FCellY);
    const int x = FCellX;
    TCell& c = FCells[row * static_cast<std::size_t>(FStride) + static_cast<std::size_t>(x)];
    c.area += FArea;
    c.cover += FCover;
    FArea = FCover = 0;
    FMarks[row * static_cast<std::size_t>(FWords) + static_cast<std::size_t>(x >> 6)] |= std::uint64_t{1}
                                                                                          << (x & 63);
  }
  // Quotient and a remainder that is never negative.
  static void DivMod(int dividend, int divisor, int& quotient, int& remainder) {
    quotient = dividend / divisor;
    remainder = dividend % divisor;
    if (remainder < 0) {
      --quotient;
      remainder += divisor;
    }
  }
  // The part of an edge within row ey, from (x1, y1) to (x2, y2), the y
  // within the row.
  void Scanline(int ey, int x1, int y1, int x2, int y2) {
    int ex1 = x1 >> 8;
    const int ex2 = x2 >> 8;
    if (y1 == y2) {
      SetCell(ex2, ey);
      return;
    }
    int fx1 = x1 & 255;
    const int fx2 = x2 & 255;
    if (ex1 != ex2) {
      int dx = x2 - x1, p, first, incr;
      const int dy = y2 - y1;
      if (dx > 0) {
        p = (256 - fx1) * dy;
        first = 256;
        incr = 1;
      } else {
        p = fx1 * dy;
        first = 0;
        incr = -1;
        dx = -dx;
      }
      int delta, mod;
      DivMod(p, dx, delta, mod);
      Add((fx1 + first) * delta, delta);
      y1 += delta;
      ex1 += incr;
      SetCell(ex1, ey);
      if (ex1 != ex2) {
        int lift, rem;
        DivMod(256 * dy, dx, lift, rem);
        do {
          delta = lift;
          mod += rem;
          if (mod >= dx) {
            mod -= dx;
            ++delta;
          }
          Add(256 * delta, delta);
          y1 += delta;
          ex1 += incr;
          SetCell(ex1, ey);
        } while (ex1 != ex2);
      }
      fx1 = 256 - first;
    }
    const int dy = y2 - y1;
    Add((fx1 + fx2) * dy, dy);
  }
  void Line(int tx, int ty) {
    int ey1 = FY >> 8;
    const int ey2 = ty >> 8;
    const int fy1 = FY & 255, fy2 = ty & 255;
    if (ey1 == ey2) {
      Scanline(ey1, FX, fy1, tx, fy2);
    } else if (tx == FX) {
      // Upright: the same share of every row it crosses.
      const int ex = FX >> 8, twoFx = (FX & 255) << 1;
      const int first = ty > FY ? 256 : 0, incr = ty > FY ? 1 : -1;
      int delta = first - fy1;
      Add(twoFx * delta, delta);
      delta = first + first - 256;
      ey1 += incr;
      SetCell(ex, ey1);
      while (ey1 != ey2) {
        Add(twoFx * delta, delta);
        ey1 += incr;
        SetCell(ex, ey1);
      }
      delta = fy2 - 256 + first;
      Add(twoFx * delta, delta);
    } else {
      const int dx = tx - FX;
      int dy = ty - FY, p, first, incr;
      if (dy > 0) {
        p = (256 - fy1) * dx;
        first = 256;
        incr = 1;
      } else {
        p = fy1 * dx;
        first = 0;
        incr = -1;
        dy = -dy;
      }
      int delta, mod;
      DivMod(p, dy, delta, mod);
      int x = FX + delta;
      Scanline(ey1, FX, fy1, x, first);
      ey1 += incr;
      SetCell(x >> 8, ey1);
      if (ey1 != ey2) {
        int lift, rem;
        DivMod(256 * dx, dy, lift, rem);
        do {
          delta = lift;
          mod += rem;
          if (mod >= dy) {
            mod -= dy;
            ++delta;
          }
          const int x2 = x + delta;
          Scanline(ey1, x, 256 - first, x2, first);
          x = x2;
          ey1 += incr;
          SetCell(x >> 8, ey1);
        } while (ey1 != ey2);
      }
      Scanline(ey1, x, 256 - first, tx, fy2);
    }
    FX = tx;
    FY = ty;
  }
  // A pixel's coverage, 0 to 255, from twice its area in 1/256 pixel units
  // under the odd-even rule.
  static std::uint32_t Coverage(std::int32_t area) {
    int coverage = area >> 9;
    if (coverage < 0) coverage = -coverage;
    coverage &= 511;
    if (coverage > 256) return static_cast<std::uint32_t>(512 - coverage);
    return coverage == 256 ? 255u : static_cast<std::uint32_t>(coverage);
  }
  // Pixels [from, to) of a line at one coverage.
  void Paint(std::uint32_t* line, int from, int to, std::uint32_t coverage, std::uint32_t color) const {
    if (coverage == 0 || from >= to) return;
    if (coverage == 255) {
      int x = from;
#if defined(__SSE2__)
      const __m128i four = _mm_set1_epi32(static_cast<int>(color));
      for (; x + 4 <= to; x += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(line + x), four);
#endif
      for (; x < to; ++x) line[x] = color;
      return;
    }
    const std::uint32_t ink = FInk[coverage], keep = 255 - coverage;
    for (int x = from; x < to; ++x) line[x] = ink + ByteMul(line[x], keep);
  }
  // Each pixel's coverage from the running cover of its row and its own
  // cell's area; a run of cells no edge touched takes the cover alone. The
  // cells and their marks are emptied on the way.
  void Sweep(std::uint32_t color, std::uint32_t* bits, std::ptrdiff_t stride, const QRect& limit) {
    const int left = std::max(limit.left() - FMinX, 0), right = std::min(limit.right() + 1 - FMinX, FCountX);
    for (int row = 0; row <= FCountY; ++row) {
      TCell* cells = FCells.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(FStride);
      std::uint64_t* marks = FMarks.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(FWords);
      const int y = FMinY + row;
      const bool shown = row < FCountY && y >= limit.top() && y <= limit.bottom() && left < right;
      std::uint32_t* line = shown ? bits + static_cast<std::ptrdiff_t>(y) * stride + FMinX : nullptr;
      const auto paint = [&](int from, int to, std::uint32_t coverage) {
        if (shown) Paint(line, std::max(from, left), std::min(to, right), coverage, color);
      };
      std::int32_t cover = 0;
      int next = 0;  // the first pixel not yet painted
      for (int w = 0; w < FWords; ++w) {
        for (std::uint64_t m = marks[w]; m != 0; m &= m - 1) {
          const int x = w * 64 + std::countr_zero(m);
          TCell& cell = cells[x];
          if (x == FCountX) {
            cell = {0, 0};
            continue;
          }
          if (x > next && cover != 0) paint(next, x, Coverage(cover * 512));
          cover += cell.cover;
          const std::int32_t area = cover * 512 - cell.area;
          cell = {0, 0};
          paint(x, x + 1, Coverage(area));
          next = x + 1;
        }
        marks[w] = 0;
      }
      // What lies beyond the box's right side leaves the cover as it is up to it.
      if (cover != 0) paint(next, FCountX, Coverage(cover * 512));
    }
  }
  // Each of the four channels times a / 255, rounded as the painter does.
  static std::uint32_t ByteMul(std::uint32_t x, std::uint32_t a) {
    std::uint64_t t = ((std::uint64_t{x} | (std::uint64_t{x} << 24)) & 0x00ff00ff00ff00ffULL) * a;
    t = (t + ((t >> 8) & 0x00ff00ff00ff00ffULL) + 0x0080008000800080ULL) >> 8;
    t &= 0x00ff00ff00ff00ffULL;
    return static_cast<std::uint32_t>(t) | static_cast<std::uint32_t>(t >> 24);
  }

  std::vector<TPoint> FPoints;
  std::vector<TCell> FCells;
  std::uint32_t FInkColor = 0;  // the colour of FInk (black at no coverage is 0 too)
  std::array<std::uint32_t, 256> FInk{};  // the colour times each coverage
  std::vector<std::uint64_t> FMarks;  // a bit for each cell an edge touched, FWords a row
  int FWords = 0;
  int FStride = 0;  // cells a row
  int FMinX = 0, FMinY = 0, FCountX = 0, FCountY = 0;
  int FCellX = 0, FCellY = 0;
  int FArea = 0, FCover = 0;  // added to the walk's cell since it came there
  int FX = 0, FY = 0;  // where the walk is, 1/256 pixel
};

// The painter fills with the colour and draws no outline; what it already
// has stays (setting a brush makes the engine prepare it anew).
void SetFill(QPainter& p, const QColor& color) {
  if (p.pen().style() != Qt::NoPen) p.setPen(Qt::NoPen);
  const QBrush& brush = p.brush();
  if (brush.style() != Qt::SolidPattern || brush.color() != color || !brush.transform().isIdentity())
    p.setBrush(color);
}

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

// The ellipse in the box as a polygon, moved by (dx, dy) after it is made
// (the way a translating transform maps it).
void EllipsePolygonInto(QPolygonF& polygon, const QRectF& box, double scale, double dx = 0, double dy = 0,
                        bool move = false) {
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
// The image only grows; each use clears and reads the part it draws in.
class TClipMask {
 public:
  ~TClipMask() {
    if (FPainter.isActive()) FPainter.end();
  }
  // A cleared w x h corner of the image to fill with the painter, which
  // draws nowhere else.
  QPainter& Begin(int w, int h) {
    if (FImage.width() < w || FImage.height() < h) {
      if (FPainter.isActive()) FPainter.end();
      FImage = QImage(std::max(w, FImage.width()), std::max(h, FImage.height()), QImage::Format_Alpha8);
      FImage.fill(0);
      FPainter.begin(&FImage);
      FPainter.setRenderHint(QPainter::Antialiasing, false);
    }
    for (int y = 0; y < h; ++y) std::memset(FImage.scanLine(y), 0, static_cast<std::size_t>(w));
    // The clip is taken in the painter's coordinates.
    FPainter.resetTransform();
    FPainter.setClipRect(QRect(0, 0, w, h));
    return FPainter;
  }
  [[nodiscard]] const uchar* Line(int y) const { return FImage.constScanLine(y); }
  // A mask grown for a page-sized clip is let go after use rather than
  // kept by every worker thread.
  void Trim() {
    if (static_cast<std::int64_t>(FImage.width()) * FImage.height() <= kKeptPixels) return;
    FPainter.end();
    FImage = QImage();
  }

 private:
  static constexpr std::int64_t kKeptPixels = std::int64_t{1} << 20;
  QImage FImage;
  QPainter FPainter;
};

// The first index in [x, end) whose byte is (set: not) zero, else end;
// eight bytes at a time over the long runs a clip mask is made of.
int NextEdge(const uchar* line, int x, int end, bool set) {
  const std::uint64_t skip = set ? 0 : ~std::uint64_t{0};
  while (x < end && (x & 7)) {
    if ((line[x] != 0) == set) return x;
    ++x;
  }
  for (; x + 8 <= end; x += 8) {
    std::uint64_t word;
    std::memcpy(&word, line + x, 8);
    if (word != skip) break;
  }
  while (x < end && (line[x] != 0) != set) ++x;
  return x;
}

// The pixels of a w x h device whose centres lie inside the path as the
// transform places it, of those in `within` (the whole device when empty).
// Only the path's own box is rasterised, so a small clip on a large page
// costs no more than its size.
QRegion PixelsInside(const QPainterPath& path, const QTransform& transform, int w, int h, QRect within = {}) {
  if (w <= 0 || h <= 0) return {};
  const QRect box = transform.map(path).boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1) & QRect(0, 0, w, h);
  if (box.isEmpty()) return {};
  // Only the part of the box the caller asks about is read; the mask keeps
  // the box's origin, so the path lands on the same pixels as in the whole.
  const QRect read = (within.isEmpty() ? box : box & within).translated(-box.topLeft());
  if (read.isEmpty()) return {};
  static thread_local TClipMask mask;
  {
    QPainter& p = mask.Begin(read.right() + 1, read.bottom() + 1);
    p.setTransform(transform * QTransform::fromTranslate(-box.x(), -box.y()));
    p.fillPath(path, Qt::black);
  }
  std::vector<QRect> runs;
  for (int y = read.top(); y <= read.bottom(); ++y) {
    const uchar* line = mask.Line(y);
    for (int x = NextEdge(line, read.left(), read.right() + 1, true); x <= read.right();) {
      const int start = x;
      x = NextEdge(line, x, read.right() + 1, false);
      runs.emplace_back(box.x() + start, box.y() + y, x - start, 1);
      x = NextEdge(line, x, read.right() + 1, true);
    }
  }
  mask.Trim();
  QRegion region;
  if (!runs.empty()) region.setRects(runs.data(), static_cast<int>(runs.size()));
  return region;
}

// ---- geometry far beyond the device
//
// The raster above indexes its cells with device coordinates, and the
// painter's own scan converter works in fixed point: neither may be handed
// coordinates of any size. Geometry that reaches farther than kGuardBand
// pixels beyond the device is first cut at the device's edge grown by the
// ink's reach, which changes nothing that can be seen; nearer geometry is
// drawn exactly as given.
constexpr double kGuardBand = 1 << 20;

bool Finite(const QTransform& t) {
  return std::isfinite(t.m11()) && std::isfinite(t.m12()) && std::isfinite(t.m13()) &&
         std::isfinite(t.m21()) && std::isfinite(t.m22()) && std::isfinite(t.m23()) &&
         std::isfinite(t.m31()) && std::isfinite(t.m32()) && std::isfinite(t.m33());
}

// The box of the points (control points included).
QRectF BoxOf(const std::vector<TGPPointF>& points) {
  if (points.empty()) return {};
  double l = points[0].X, t = points[0].Y, r = l, b = t;
  for (const TGPPointF& p : points) {
    l = std::min<double>(l, p.X);
    t = std::min<double>(t, p.Y);
    r = std::max<double>(r, p.X);
    b = std::max<double>(b, p.Y);
  }
  return QRectF(QPointF(l, t), QPointF(r, b));
}

// True when the world box, placed on the device by the transform, stays
// within the guard band around a device of that size.
bool WithinGuard(const QRectF& worldBox, const QTransform& transform, QSize device) {
  const QRectF box = transform.mapRect(worldBox);
  return box.left() >= -kGuardBand && box.top() >= -kGuardBand &&
         box.right() <= device.width() + kGuardBand && box.bottom() <= device.height() + kGuardBand;
}

// The world rectangle that holds every world point the transform puts on
// the device grown by margin pixels; empty when the transform collapses.
std::optional<QRectF> WorldWindow(const QTransform& transform, QSize device, double margin) {
  bool invertible = false;
  const QTransform back = transform.inverted(&invertible);
  if (!invertible || !Finite(back)) return std::nullopt;
  return back.mapRect(QRectF(-margin, -margin, device.width() + 2 * margin, device.height() + 2 * margin));
}

using TPolyline = std::vector<QPointF>;

// The points of a cubic Bezier from p0 to p3 that lie in or near the box,
// appended to out (p0 is not; p3 is). A piece whose control points all lie
// outside the box on one side is replaced by its chord, which stays outside
// too; pieces inside are flattened to the tolerance.
void FlattenCubic(QPointF p0, QPointF p1, QPointF p2, QPointF p3, const QRectF& box, double tolerance,
                  int depth, TPolyline& out) {
  const double l = std::min({p0.x(), p1.x(), p2.x(), p3.x()}), r = std::max({p0.x(), p1.x(), p2.x(), p3.x()});
  const double t = std::min({p0.y(), p1.y(), p2.y(), p3.y()}), b = std::max({p0.y(), p1.y(), p2.y(), p3.y()});
  const bool outside = r < box.left() || l > box.right() || b < box.top() || t > box.bottom();
  // Flat enough: both inner control points lie within the tolerance of the chord.
  const auto off = [&](QPointF q) {
    const double dx = p3.x() - p0.x(), dy = p3.y() - p0.y();
    const double len = std::hypot(dx, dy);
    if (len == 0) return std::hypot(q.x() - p0.x(), q.y() - p0.y());
    return std::abs((q.x() - p0.x()) * dy - (q.y() - p0.y()) * dx) / len;
  };
  if (outside || depth >= 40 || (off(p1) <= tolerance && off(p2) <= tolerance)) {
    out.push_back(p3);
    return;
  }
  const QPointF a = (p0 + p1) / 2, bq = (p1 + p2) / 2, c = (p2 + p3) / 2;
  const QPointF ab = (a + bq) / 2, bc = (bq + c) / 2, m = (ab + bc) / 2;
  FlattenCubic(p0, a, ab, m, box, tolerance, depth + 1, out);
  FlattenCubic(m, bc, c, p3, box, tolerance, depth + 1, out);
}

// The figures of a path as polylines, curves flattened near the box;
// closed tells which figures are closed.
void Figures(const std::vector<TGPPointF>& points, const std::vector<std::uint8_t>& types, const QRectF& box,
             double tolerance, std::vector<TPolyline>& figures, std::vector<bool>& closed) {
  constexpr std::uint8_t kStart = 0, kBezier = 3, kClose = 0x80;
  const std::size_t count = points.size();
  const auto at = [&](std::size_t i) { return QPointF(points[i].X, points[i].Y); };
  for (std::size_t start = 0; start < count;) {
    std::size_t end = start + 1;
    while (end < count && (types[end] & ~kClose) != kStart) ++end;
    TPolyline figure{at(start)};
    for (std::size_t i = start + 1; i < end; ++i) {
      if ((types[i] & ~kClose) == kBezier && i + 2 < end) {
        FlattenCubic(figure.back(), at(i), at(i + 1), at(i + 2), box, tolerance, 0, figure);
        i += 2;
      } else {
        figure.push_back(at(i));
      }
    }
    figures.push_back(std::move(figure));
    closed.push_back((types[end - 1] & kClose) != 0);
    start = end;
  }
}

// One side of the box cuts the polygon (Sutherland-Hodgman): inside the box
// the cut polygon covers exactly what the polygon covered, under either fill
// rule.
TPolyline CutPolygon(const TPolyline& in, int side, double v) {
  TPolyline out;
  const auto inside = [&](QPointF p) {
    switch (side) {
      case 0:
        return p.x() >= v;
      case 1:
        return p.x() <= v;
      case 2:
        return p.y() >= v;
      default:
        return p.y() <= v;
    }
  };
  const auto cross = [&](QPointF a, QPointF b) {
    const double t = side < 2 ? (v - a.x()) / (b.x() - a.x()) : (v - a.y()) / (b.y() - a.y());
    return side < 2 ? QPointF(v, a.y() + t * (b.y() - a.y())) : QPointF(a.x() + t * (b.x() - a.x()), v);
  };
  for (std::size_t i = 0; i < in.size(); ++i) {
    const QPointF a = in[i], b = in[(i + 1) % in.size()];
    const bool ia = inside(a), ib = inside(b);
    if (ia) out.push_back(a);
    if (ia != ib) out.push_back(cross(a, b));
  }
  return out;
}

// The parts [t0, t1] of the segment inside the box.
bool SegmentInBox(QPointF a, QPointF b, const QRectF& box, double& t0, double& t1) {
  return ClipSegment(a.x(), a.y(), b.x(), b.y(), box.left(), box.top(), box.right(), box.bottom(), t0, t1);
}

// The pieces of a polyline inside the box, each an open polyline whose ends
// that were cut lie on the box's edge. A closed figure is walked from a point
// outside, so that no piece ends where the figure closed.
void CutPolyline(TPolyline line, bool isClosed, const QRectF& box, std::vector<TPolyline>& pieces) {
  if (isClosed && line.size() > 1) {
    const auto out = std::find_if(line.begin(), line.end(), [&](QPointF p) { return !box.contains(p); });
    if (out == line.end()) {
      line.push_back(line.front());
      pieces.push_back(std::move(line));
      return;
    }
    std::rotate(line.begin(), out, line.end());
    line.push_back(line.front());
  }
  TPolyline piece;
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    double t0 = 0, t1 = 1;
    const QPointF a = line[i], b = line[i + 1];
    if (!SegmentInBox(a, b, box, t0, t1)) {
      if (piece.size() > 1) pieces.push_back(std::move(piece));
      piece.clear();
      continue;
    }
    const QPointF from = a + t0 * (b - a), to = a + t1 * (b - a);
    if (piece.empty() || t0 > 0) {
      if (piece.size() > 1) pieces.push_back(std::move(piece));
      piece = {from};
    }
    piece.push_back(to);
    if (t1 < 1) {
      pieces.push_back(std::move(piece));
      piece.clear();
    }
  }
  if (piece.size() > 1) pieces.push_back(std::move(piece));
  if (line.size() == 1 && box.contains(line.front())) pieces.push_back(line);
}

}  // namespace

// ---------------------------------------------------------------- path

// Points are kept as GDI+ keeps them: each with a type, a figure starting at
// a start point, lines and Bézier curves after it, the last point of a closed
// figure flagged. The Qt path is built from them when drawing.
struct TGPGraphicsPath::Impl {
  enum TPointType : std::uint8_t { ptStart = 0, ptLine = 1, ptBezier = 3, ptCloseFlag = 0x80 };
  std::vector<TGPPointF> points;
  std::vector<std::uint8_t> types;
  TFillMode fillMode = TFillMode::FillModeAlternate;
  bool figureOpen = false;
  std::optional<QRectF> soleEllipse;  // the path is this one ellipse and nothing else

  // The open figures of a path made of straight lines only, each as its
  // points; false when a figure is closed or holds a curve.
  [[nodiscard]] bool OpenPolylines(std::vector<std::vector<QPointF>>& figures) const {
    const std::size_t count = points.size();
    for (std::size_t start = 0; start < count;) {
      std::size_t end = start + 1;
      while (end < count && (types[end] & ~ptCloseFlag) != ptStart) ++end;
      if (types[end - 1] & ptCloseFlag) return false;
      std::vector<QPointF> figure;
      figure.reserve(end - start);
      for (std::size_t i = start; i < end; ++i) {
        if (i > start && (types[i] & ~ptCloseFlag) != ptLine) return false;
        figure.emplace_back(points[i].X, points[i].Y);
      }
      figures.push_back(std::move(figure));
      start = end;
    }
    return true;
  }

  // The path is one straight line between two distinct points.
  [[nodiscard]] bool SoleLine(QPointF& from, QPointF& to) const {
    if (points.size() != 2 || types[0] != ptStart || types[1] != ptLine || points[0] == points[1])
      return false;
    from = QPointF(points[0].X, points[0].Y);
    to = QPointF(points[1].X, points[1].Y);
    return true;
  }

  void Add(TGPPointF p, std::uint8_t type) {
    points.push_back(p);
    types.push_back(type);
  }
  void CloseLast() {
    if (!types.empty()) types.back() |= ptCloseFlag;
    figureOpen = false;
  }

  // pointFigures: keep figures whose points all coincide (for filling and
  // bounds); drawing leaves them out.
  [[nodiscard]] QPainterPath ToQt(bool pointFigures) const {
    QPainterPath path;
    path.setFillRule(veltra::platform::ToQt(fillMode));
    const std::size_t count = points.size();
    for (std::size_t start = 0; start < count;) {
      std::size_t end = start + 1;
      while (end < count && (types[end] & ~ptCloseFlag) != ptStart) ++end;
      bool point = true;
      for (std::size_t i = start + 1; i < end && point; ++i) point = points[i] == points[start];
      if (!point || pointFigures) {
        path.moveTo(points[start].X, points[start].Y);
        for (std::size_t i = start + 1; i < end; ++i) {
          if ((types[i] & ~ptCloseFlag) == ptBezier && i + 2 < end) {
            path.cubicTo(points[i].X, points[i].Y, points[i + 1].X, points[i + 1].Y, points[i + 2].X,
                         points[i + 2].Y);
            i += 2;
          } else {
            path.lineTo(points[i].X, points[i].Y);
          }
        }
        if (types[end - 1] & ptCloseFlag) path.closeSubpath();
      }
      start = end;
    }
    return path;
  }
};

TGPGraphicsPath::TGPGraphicsPath(TFillMode fillMode) : d(std::make_unique<Impl>()) {
  d->fillMode = fillMode;
}

TGPGraphicsPath::~TGPGraphicsPath() = default;

void TGPGraphicsPath::Reset() {
  d->points.clear();
  d->types.clear();
  d->fillMode = TFillMode::FillModeAlternate;
  d->figureOpen = false;
  d->soleEllipse.reset();
}

void TGPGraphicsPath::SetFillMode(TFillMode fillMode) {
  d->fillMode = fillMode;
}

TFillMode TGPGraphicsPath::GetFillMode() const {
  return d->fillMode;
}

void TGPGraphicsPath::StartFigure() {
  d->figureOpen = false;
}

void TGPGraphicsPath::CloseFigure() {
  if (d->figureOpen) d->CloseLast();
}

namespace {
// Geometry that is no number cannot be drawn, and would poison every box
// and outline made from it: the calls that bring it add nothing.
bool AllFinite(std::initializer_list<float> values) {
  return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}
}  // namespace

void TGPGraphicsPath::AddLine(float x1, float y1, float x2, float y2) {
  if (!AllFinite({x1, y1, x2, y2})) return;
  d->soleEllipse.reset();
  const TGPPointF from{x1, y1};
  if (!d->figureOpen) {
    d->Add(from, Impl::ptStart);
    d->figureOpen = true;
  } else if (d->points.back() != from) {
    d->Add(from, Impl::ptLine);
  }
  d->Add({x2, y2}, Impl::ptLine);
}

void TGPGraphicsPath::AddRectangle(TGPRectF rect) {
  if (!AllFinite({rect.X, rect.Y, rect.Width, rect.Height})) return;
  d->soleEllipse.reset();
  d->Add({rect.X, rect.Y}, Impl::ptStart);
  d->Add({rect.X + rect.Width, rect.Y}, Impl::ptLine);
  d->Add({rect.X + rect.Width, rect.Y + rect.Height}, Impl::ptLine);
  d->Add({rect.X, rect.Y + rect.Height}, Impl::ptLine);
  d->CloseLast();
}

void TGPGraphicsPath::AddEllipse(float x, float y, float width, float height) {
  if (!AllFinite({x, y, width, height})) return;
  // Four Bézier quarters starting at the right, clockwise on the screen.
  if (d->points.empty()) {
    d->soleEllipse = QRectF(x, y, width, height);
  } else {
    d->soleEllipse.reset();
  }
  constexpr float kappa = 0.5522847498f;
  const float rx = width / 2, ry = height / 2;
  const float cx = x + rx, cy = y + ry;
  const float kx = rx * kappa, ky = ry * kappa;
  d->Add({cx + rx, cy}, Impl::ptStart);
  const TGPPointF curve[12] = {{cx + rx, cy + ky}, {cx + kx, cy + ry}, {cx, cy + ry},      {cx - kx, cy + ry},
                               {cx - rx, cy + ky}, {cx - rx, cy},      {cx - rx, cy - ky}, {cx - kx, cy - ry},
                               {cx, cy - ry},      {cx + kx, cy - ry}, {cx + rx, cy - ky}, {cx + rx, cy}};
  for (const TGPPointF& p : curve) d->Add(p, Impl::ptBezier);
  d->CloseLast();
}

int TGPGraphicsPath::GetPointCount() const {
  return static_cast<int>(d->points.size());
}

std::vector<TGPPointF> TGPGraphicsPath::GetPathPoints() const {
  return d->points;
}

TGPRectF TGPGraphicsPath::GetBounds() const {
  if (d->points.empty()) return {};
  const QRectF r = d->ToQt(true).boundingRect();
  return {static_cast<float>(r.x()), static_cast<float>(r.y()), static_cast<float>(r.width()),
          static_cast<float>(r.height())};
}

// ---------------------------------------------------------------- image

struct TGPImage::Impl {
  QImage image;
  TStatus status = TStatus::Ok;
};

TGPImage::TGPImage(const std::filesystem::path& fileName) : d(std::make_unique<Impl>()) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(fileName, ec)) {
    d->status = TStatus::FileNotFound;
    return;
  }
  QImage loaded(QString::fromStdU16String(fileName.u16string()));
  if (loaded.isNull()) {
    d->status = TStatus::UnknownImageFormat;
    return;
  }
  d->image = loaded.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

TGPImage::~TGPImage() = default;

TStatus TGPImage::GetLastStatus() const {
  return d->status;
}
int TGPImage::GetWidth() const {
  return d->image.width();
}
int TGPImage::GetHeight() const {
  return d->image.height();
}

void TGPImageAttributes::SetColorMatrixAlpha(float alphaFactor) {
  FAlpha = std::isnan(alphaFactor) ? 1.0f : std::clamp(alphaFactor, 0.0f, 1.0f);
}

// ---------------------------------------------------------------- graphics

struct TGPGraphics::Impl {
  TBitmap32* bitmap = nullptr;
  QPainter* external = nullptr;
  TFillRecording* recording = nullptr;  // recording: fills are kept here, nothing is painted
  QSize recordSize;
  bool antialias = false;
  QTransform world;
  std::optional<QRegion> clip;  // device pixels; none: everything
  std::uint64_t stamp = NextStamp();

  [[nodiscard]] QSize DeviceSize() const {
    if (recording) return recordSize;
    if (bitmap) return {bitmap->Width(), bitmap->Height()};
    if (external && external->device()) return {external->device()->width(), external->device()->height()};
    return {};
  }

  // The painter with this object's antialiasing and clip in place; the
  // caller sets the transform and what it draws with. For a borrowed painter
  // the caller brackets the drawing with save and restore.
  QPainter* Begin() {
    if (recording) {
      // The object must be painted; its fills alone do not make it.
      recording->NeedsPainter = true;
      return nullptr;
    }
    QPainter* p = nullptr;
    bool stateKept = false;
    if (bitmap) {
      p = bitmap->PainterFor(stamp, stateKept);
    } else if (external && external->isActive()) {
      p = external;
      p->save();
    }
    if (!p || stateKept) return p;
    p->setRenderHint(QPainter::Antialiasing, antialias);
    p->setRenderHint(QPainter::SmoothPixmapTransform, true);
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->setOpacity(1.0);
    p->resetTransform();
    if (clip) {
      p->setClipRegion(*clip, external ? Qt::IntersectClip : Qt::ReplaceClip);
    } else if (bitmap) {
      p->setClipping(false);
    }
    return p;
  }

  void End(QPainter* p) const {
    if (p && p == external) p->restore();
  }

  void Changed() { stamp = NextStamp(); }

  void CombineClip(const QRegion& inside, TCombineMode mode) {
    const QSize size = DeviceSize();
    const QRegion all(0, 0, size.width(), size.height());
    switch (mode) {
      case TCombineMode::CombineModeReplace:
        clip = inside;
        break;
      case TCombineMode::CombineModeIntersect:
        clip = clip ? clip->intersected(inside) : inside;
        break;
      case TCombineMode::CombineModeExclude:
        clip = (clip ? *clip : all).subtracted(inside);
        break;
    }
    Changed();
  }

  // Where vector geometry lands on the device.
  // Asked for by every pen step and dab: made once after each change of
  // the transform or the smoothing.
  [[nodiscard]] const QTransform& VectorTransform() const {
    if (!vectorValid) {
      vector = antialias ? world * kPixelCentres : world;
      vectorValid = true;
    }
    return vector;
  }
  mutable QTransform vector;
  mutable bool vectorValid = false;

  // Shapes may go straight into a bitmap's pixels (or into a recording)
  // when nothing stands in the way: drawn anti-aliased, under a transform
  // that keeps circles round.
  [[nodiscard]] bool Direct() const {
    const bool conformal =
        std::abs(world.m11() - world.m22()) < 1e-9 && std::abs(world.m12() + world.m21()) < 1e-9;
    if (recording) return antialias && conformal;
    return bitmap && antialias && conformal && bitmap->FImage.format() == QImage::Format_ARGB32_Premultiplied;
  }

  // A live pen's step straight into the bitmap's pixels, as the painter
  // would fill its outline: for an opaque pen under a translation, inside
  // the device and at most one clip rectangle. False when the painter must
  // draw it.
  bool FillStep(QPointF from, QPointF to, const TGPPen& pen) {
    if (!bitmap || recording || !antialias || pen.GetColor() >> 24 != 0xFF ||
        bitmap->FImage.format() != QImage::Format_ARGB32_Premultiplied)
      return false;
    const QTransform& transform = VectorTransform();
    if (transform.type() > QTransform::TxTranslate) return false;
    const QSize size = DeviceSize();
    QRect limit(0, 0, size.width(), size.height());
    if (clip) {
      if (clip->rectCount() > 1) return false;
      limit &= clip->boundingRect();
      if (limit.isEmpty()) return true;
    }
    thread_local QPolygonF outline;
    CapsuleInto(outline, from, to, pen.GetWidth(), ScaleOf(transform));
    const double dx = transform.dx(), dy = transform.dy();
    for (QPointF& q : outline) q = QPointF(q.x() + dx, q.y() + dy);
    // Writing the pixels may not give the image new memory under a painter still at work on it.
    if (!bitmap->FImage.isDetached()) bitmap->EndPainting();
    thread_local TStepFill fill;
    auto* bits = reinterpret_cast<std::uint32_t*>(bitmap->FImage.bits());
    return fill.Fill(outline.constData(), static_cast<int>(outline.size()), pen.GetColor(), bits,
                     bitmap->FImage.bytesPerLine() / 4, size.width(), size.height(), limit);
  }

  // Fills the device polygons together, once, under the non-zero rule with
  // the colour, inside the clip. False when they cover too large an area
  // for the raster or lie beyond it, and the caller paints some other way.
  bool FillDirect(const std::vector<QPolygonF>& outlines, TColor32 color) {
    const QSize size = DeviceSize();
    const QRect device(0, 0, size.width(), size.height());
    const QRect bounds = clip ? (clip->rectCount() ? clip->boundingRect() & device : QRect()) : device;
    if (bounds.isEmpty()) return true;
    static thread_local std::vector<TFixedEdge> edges;
    edges.clear();
    for (const QPolygonF& outline : outlines) {
      if (outline.isEmpty()) continue;
      // QPointF is a pair of doubles.
      const std::span<const double> xy(reinterpret_cast<const double*>(outline.constData()),
                                       static_cast<std::size_t>(outline.size()) * 2);
      if (!AppendPolygonEdges(xy, edges)) return false;
    }
    const TPixelBox limit{bounds.left(), bounds.top(), bounds.right() + 1, bounds.bottom() + 1};
    static thread_local TFixedRaster raster;
    if (!recording && !(clip && clip->rectCount() > 1)) {
      // The raster cuts the edges' own box to the limit, and refuses a box
      // too large for it, as below: no need to measure the edges twice.
      if (!bitmap->FImage.isDetached()) bitmap->EndPainting();
      auto* bits = reinterpret_cast<std::uint32_t*>(bitmap->FImage.bits());
      return raster.Fill(edges, color, limit, bits, bitmap->FImage.bytesPerLine() / 4);
    }
    const TPixelBox box = EdgeBounds(edges).Intersected(limit);
    if (box.Empty()) return true;
    static thread_local std::vector<TPixelBox> rects;
    rects.clear();
    if (clip && clip->rectCount() > 1) {
      // Rows from the box's top down to `covered` lie wholly inside the
      // clip. An object cut by an eraser stroke keeps most of its fills
      // clear of the cut: for those the clip changes nothing, and they
      // fill (and are kept) without it.
      int covered = box.Top;
      for (const QRect& r : *clip) {
        const TPixelBox b{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
        if (!b.Intersects(box)) continue;
        rects.push_back(b);
        // The rectangles come sorted by their tops.
        if (b.Top <= covered && b.Left <= box.Left && b.Right >= box.Right) covered = std::max(covered, b.Bottom);
      }
      if (rects.empty()) return true;
      if (covered >= box.Bottom) rects.clear();
    }
    if (recording) {
      // Kept fills are painted again a tile or a changed box at a time:
      // indexed by rows, such a part costs what lies in it.
      TRecordedFill& kept = recording->Fills.emplace_back();
      kept.Edges = edges;
      kept.Color = color;
      kept.Bounds = box;
      kept.Clip = rects;
      IndexRows(kept);
      return true;
    }
    if ((box.Right - box.Left) * static_cast<std::int64_t>(box.Bottom - box.Top) > TFixedRaster::kMaxCells)
      return false;
    // Writing the pixels may not give the image new memory under a painter still at work on it.
    if (!bitmap->FImage.isDetached()) bitmap->EndPainting();
    auto* bits = reinterpret_cast<std::uint32_t*>(bitmap->FImage.bits());
    return raster.Fill(edges, color, box, bits, bitmap->FImage.bytesPerLine() / 4, rects);
  }
};

TGPGraphics::TGPGraphics(TBitmap32& bitmap) : d(std::make_unique<Impl>()) {
  d->bitmap = &bitmap;
}

TGPGraphics::TGPGraphics(QPainter& painter) : d(std::make_unique<Impl>()) {
  d->external = &painter;
}

TGPGraphics::TGPGraphics(int width, int height, TFillRecording& recording) : d(std::make_unique<Impl>()) {
  d->recording = &recording;
  d->recordSize = QSize(std::max(width, 0), std::max(height, 0));
}

TGPGraphics::~TGPGraphics() = default;

void TGPGraphics::SetSmoothingMode(TSmoothingMode mode) {
  d->antialias = mode == TSmoothingMode::SmoothingModeAntiAlias;
  d->vectorValid = false;
  d->Changed();
}

TSmoothingMode TGPGraphics::GetSmoothingMode() const {
  return d->antialias ? TSmoothingMode::SmoothingModeAntiAlias : TSmoothingMode::SmoothingModeNone;
}

void TGPGraphics::TranslateTransform(float dx, float dy, TMatrixOrder order) {
  if (!AllFinite({dx, dy})) return;  // a transform of no number would lose every later drawing
  const QTransform step = QTransform::fromTranslate(dx, dy);
  d->world = order == TMatrixOrder::MatrixOrderAppend ? d->world * step : step * d->world;
  d->vectorValid = false;
}

void TGPGraphics::RotateTransform(float angleDegrees, TMatrixOrder order) {
  if (!AllFinite({angleDegrees})) return;
  QTransform step;
  step.rotate(angleDegrees);
  d->world = order == TMatrixOrder::MatrixOrderAppend ? d->world * step : step * d->world;
  d->vectorValid = false;
}

void TGPGraphics::ScaleTransform(float sx, float sy, TMatrixOrder order) {
  if (!AllFinite({sx, sy})) return;
  const QTransform step = QTransform::fromScale(sx, sy);
  d->world = order == TMatrixOrder::MatrixOrderAppend ? d->world * step : step * d->world;
  d->vectorValid = false;
}

void TGPGraphics::ResetTransform() {
  d->world.reset();
  d->vectorValid = false;
}

void TGPGraphics::SetClip(const TGPGraphicsPath& path, TCombineMode mode) {
  const QSize size = d->DeviceSize();
  // The mask is rasterised aliased: pixels whose centres lie inside.
  const auto cut = Guarded(path, d->world, 2, true);
  // Excluding or intersecting changes only pixels of the clip there is.
  const QRect within =
      mode != TCombineMode::CombineModeReplace && d->clip ? d->clip->boundingRect() : QRect();
  if (mode != TCombineMode::CombineModeReplace && d->clip && within.isEmpty()) {
    d->CombineClip(QRegion(), mode);
    return;
  }
  d->CombineClip(
      PixelsInside((cut ? *cut : path).d->ToQt(true), d->world, size.width(), size.height(), within), mode);
}

void TGPGraphics::SetClip(TGPRectF rect, TCombineMode mode) {
  const QSize size = d->DeviceSize();
  if (d->world.type() <= QTransform::TxTranslate) {
    // An upright rectangle needs no mask: the pixels from the first whole
    // one at or after its left edge up to the one before its right edge.
    const double x1 = rect.X + d->world.dx(), y1 = rect.Y + d->world.dy();
    if (!(std::isfinite(x1) && std::isfinite(y1) && std::isfinite(rect.Width) &&
          std::isfinite(rect.Height))) {
      d->CombineClip(QRegion(), mode);
      return;
    }
    // Edges far off the device are held at the guard band: the pixels they
    // bound on the device are the same.
    const auto pixel = [](double v) {
      return static_cast<int>(std::clamp(std::ceil(v - 0.5), -kGuardBand, kGuardBand));
    };
    const int left = pixel(x1), top = pixel(y1);
    const int right = pixel(x1 + rect.Width);
    const int bottom = pixel(y1 + rect.Height);
    const QRect r = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)) & QRect(0, 0, size.width(), size.height());
    d->CombineClip(r.isValid() ? QRegion(r) : QRegion(), mode);
    return;
  }
  TGPGraphicsPath path;
  path.AddRectangle(rect);
  SetClip(path, mode);
}

void TGPGraphics::ResetClip() {
  d->clip.reset();
  d->Changed();
}

TGPRectF TGPGraphics::GetVisibleClipBounds() const {
  const QSize size = d->DeviceSize();
  QRect visible(0, 0, size.width(), size.height());
  if (d->clip) visible &= d->clip->boundingRect();
  if (visible.isEmpty()) return {};
  bool invertible = false;
  const QTransform back = d->VectorTransform().inverted(&invertible);
  if (!invertible) return {};  // a collapsed transform puts nothing on the device
  const QRectF r = back.mapRect(QRectF(visible));
  return {static_cast<float>(r.x()), static_cast<float>(r.y()), static_cast<float>(r.width()),
          static_cast<float>(r.height())};
}

TStatus TGPGraphics::DrawLine(const TGPPen& pen, float x1, float y1, float x2, float y2) {
  TGPGraphicsPath line;
  line.AddLine(x1, y1, x2, y2);
  return DrawPath(pen, line);
}

std::unique_ptr<TGPGraphicsPath> TGPGraphics::Guarded(const TGPGraphicsPath& path,
                                                      const QTransform& transform, double reach,
                                                      bool fill) const {
  if (path.d->points.empty()) return nullptr;
  const QSize device = d->DeviceSize();
  if (Finite(transform) && WithinGuard(BoxOf(path.d->points), transform, device)) return nullptr;
  auto cut = std::make_unique<TGPGraphicsPath>(path.GetFillMode());
  if (!Finite(transform) || device.isEmpty()) return cut;
  const auto window = WorldWindow(transform, device, reach + 2);
  if (!window) return cut;
  const double tolerance = kStrokeTolerance / std::max(ScaleOf(transform), 1e-9);
  std::vector<TPolyline> figures;
  std::vector<bool> closed;
  Figures(path.d->points, path.d->types, *window, tolerance, figures, closed);
  const auto add = [&cut](const TPolyline& line, bool close) {
    if (line.size() < 2) return;
    cut->StartFigure();
    for (std::size_t j = 0; j + 1 < line.size(); ++j)
      cut->AddLine(static_cast<float>(line[j].x()), static_cast<float>(line[j].y()),
                   static_cast<float>(line[j + 1].x()), static_cast<float>(line[j + 1].y()));
    if (close) cut->CloseFigure();
  };
  for (std::size_t i = 0; i < figures.size(); ++i) {
    TPolyline& figure = figures[i];
    if (fill) {
      const double edges[4] = {window->left(), window->right(), window->top(), window->bottom()};
      for (int side = 0; side < 4 && figure.size() > 2; ++side)
        figure = CutPolygon(figure, side, edges[side]);
      if (figure.size() > 2) add(figure, true);
    } else if (closed[i] &&
               std::all_of(figure.begin(), figure.end(), [&](QPointF p) { return window->contains(p); })) {
      add(figure, true);
    } else {
      std::vector<TPolyline> pieces;
      CutPolyline(std::move(figure), closed[i], *window, pieces);
      for (const TPolyline& piece : pieces) add(piece, false);
    }
  }
  return cut;
}

TStatus TGPGraphics::DrawPath(const TGPPen& pen, const TGPGraphicsPath& path) {
  const double width = pen.GetWidth();
  const double scale = ScaleOf(d->world);
  // A width that is no number, or one wider than the guard band, is garbage.
  if (!(width >= 0 && width * scale <= kGuardBand)) return TStatus::InvalidParameter;
  // Miter joins reach out up to twice the width beyond the line.
  if (const auto cut = Guarded(path, d->VectorTransform(), 2 * std::max(width, 1.0) * scale + 2, false))
    return StrokeWithin(pen, *cut);
  return StrokeWithin(pen, path);
}

TStatus TGPGraphics::StrokeWithin(const TGPPen& pen, const TGPGraphicsPath& path) {
  QPointF from, to;
  const bool roundEnds = pen.GetStartCap() == TLineCap::LineCapRound &&
                         pen.GetEndCap() == TLineCap::LineCapRound && pen.GetWidth() >= 1;
  const bool capsule = roundEnds && path.d->SoleLine(from, to);
  // Pen strokes are long polylines of short steps: their round outline is
  // made here, far quicker than the general stroker makes it.
  std::vector<std::vector<QPointF>> polylines;
  if (!capsule && roundEnds && pen.GetLineJoin() == TLineJoin::LineJoinRound && path.GetPointCount() > 2 &&
      path.d->OpenPolylines(polylines)) {
    const double scale = ScaleOf(d->world);
    if (d->Direct()) {
      const QTransform transform = d->VectorTransform();
      std::vector<QPolygonF> outlines;
      outlines.reserve(polylines.size());
      for (const auto& figure : polylines) {
        QPolygonF outline = transform.map(RoundStroke(figure, pen.GetWidth(), scale));
        if (!outline.isEmpty()) outlines.push_back(std::move(outline));
      }
      if (d->FillDirect(outlines, pen.GetColor())) return TStatus::Ok;
    }
    QPainter* p = d->Begin();
    if (!p) return TStatus::InvalidParameter;
    const QTransform transform = d->VectorTransform();
    p->setTransform(transform);
    p->setPen(Qt::NoPen);
    p->setBrush(ToQColor(pen.GetColor()));
    if (polylines.size() == 1) {
      const QPolygonF outline = RoundStroke(polylines.front(), pen.GetWidth(), ScaleOf(transform));
      if (!outline.isEmpty()) p->drawPolygon(outline, Qt::WindingFill);
    } else {
      QPainterPath outlines;
      outlines.setFillRule(Qt::WindingFill);
      for (const auto& figure : polylines) {
        const QPolygonF outline = RoundStroke(figure, pen.GetWidth(), ScaleOf(transform));
        if (!outline.isEmpty()) outlines.addPolygon(outline);
      }
      if (!outlines.isEmpty()) p->drawPath(outlines);
    }
    d->End(p);
    return TStatus::Ok;
  }
  // Qt would draw a figure without extent as a dot under round or square
  // caps; it draws nothing here.
  const QPainterPath strokable = capsule ? QPainterPath() : path.d->ToQt(false);
  if (!capsule && strokable.isEmpty()) return TStatus::Ok;
  if (capsule && d->FillStep(from, to, pen)) return TStatus::Ok;
  QPainter* p = d->Begin();
  if (!p) return TStatus::InvalidParameter;
  const QTransform transform = d->VectorTransform();
  if (!capsule || p->transform() != transform) p->setTransform(transform);
  if (capsule) {
    // A live pen draws one such step per pixel it moves: the painter keeps
    // what it already has, and the outline reuses its memory.
    SetFill(*p, ToQColor(pen.GetColor()));
    thread_local QPolygonF outline;
    CapsuleInto(outline, from, to, pen.GetWidth(), ScaleOf(transform));
    p->drawPolygon(outline);
  } else {
    p->strokePath(strokable, ToQPen(pen));
  }
  d->End(p);
  return TStatus::Ok;
}

TStatus TGPGraphics::FillPath(const TGPSolidBrush& brush, const TGPGraphicsPath& path) {
  if (const auto cut = Guarded(path, d->VectorTransform(), 2, true)) return FillWithin(brush, *cut);
  return FillWithin(brush, path);
}

TStatus TGPGraphics::FillWithin(const TGPSolidBrush& brush, const TGPGraphicsPath& path) {
  if (path.d->soleEllipse && d->Direct()) {
    // A lone ellipse (a pen's dot, a brush's dab) is small: setting up the
    // painter for it would cost far more than filling its polygon straight
    // into the pixels. A brush lays many a second: the outline keeps its memory.
    const QTransform transform = d->VectorTransform();
    thread_local std::vector<QPolygonF> outlines(1);
    QPolygonF& outline = outlines.front();
    if (transform.type() <= QTransform::TxTranslate) {
      EllipsePolygonInto(outline, *path.d->soleEllipse, ScaleOf(d->world), transform.dx(), transform.dy(),
                         true);
    } else {
      outline = transform.map(EllipsePolygon(*path.d->soleEllipse, ScaleOf(d->world)));
    }
    if (d->FillDirect(outlines, brush.GetColor())) return TStatus::Ok;
  }
  QPainter* p = d->Begin();
  if (!p) return TStatus::InvalidParameter;
  const QTransform transform = d->VectorTransform();
  p->setTransform(transform);
  if (path.d->soleEllipse) {
    p->setPen(Qt::NoPen);
    p->setBrush(ToQColor(brush.GetColor()));
    p->drawPolygon(EllipsePolygon(*path.d->soleEllipse, ScaleOf(transform)));
  } else {
    p->fillPath(path.d->ToQt(true), ToQColor(brush.GetColor()));
  }
  d->End(p);
  return TStatus::Ok;
}

TStatus TGPGraphics::DrawRectangle(const TGPPen& pen, float x, float y, float width, float height) {
  TGPGraphicsPath path;
  path.AddRectangle({x, y, width, height});
  return DrawPath(pen, path);
}

TStatus TGPGraphics::FillRectangle(const TGPSolidBrush& brush, float x, float y, float width, float height) {
  TGPGraphicsPath path;
  path.AddRectangle({x, y, width, height});
  return FillPath(brush, path);
}

TStatus TGPGraphics::DrawEllipse(const TGPPen& pen, float x, float y, float width, float height) {
  TGPGraphicsPath path;
  path.AddEllipse(x, y, width, height);
  return DrawPath(pen, path);
}

TStatus TGPGraphics::FillEllipse(const TGPSolidBrush& brush, float x, float y, float width, float height) {
  TGPGraphicsPath path;
  path.AddEllipse(x, y, width, height);
  return FillPath(brush, path);
}

TStatus TGPGraphics::DrawImage(const TGPImage& image, float x, float y, float width, float height) {
  return DrawImage(image, {x, y, width, height},
                   {0, 0, static_cast<float>(image.GetWidth()), static_cast<float>(image.GetHeight())},
                   nullptr);
}

TStatus TGPGraphics::DrawImage(const TGPImage& image, TGPRectF dest, TGPRectF src,
                               const TGPImageAttributes* attributes) {
  if (image.GetLastStatus() != TStatus::Ok) return TStatus::InvalidParameter;
  if (!AllFinite({dest.X, dest.Y, dest.Width, dest.Height, src.X, src.Y, src.Width, src.Height}))
    return TStatus::InvalidParameter;
  const float alpha = attributes ? attributes->GetColorMatrixAlpha() : 1.0f;
  if (alpha <= 0.0f) return TStatus::Ok;
  const QRectF target(dest.X, dest.Y, dest.Width, dest.Height);
  if (!Finite(d->world)) return TStatus::InvalidParameter;
  if (!WithinGuard(target.normalized(), d->world, d->DeviceSize())) {
    // Only the part of the picture that can land on the device is drawn:
    // the same part of the source into the same part of the target.
    const auto window = WorldWindow(d->world, d->DeviceSize(), 2);
    if (!window || dest.Width == 0 || dest.Height == 0) return TStatus::Ok;
    const QRectF shown = target.normalized() & *window;
    if (shown.isEmpty()) return TStatus::Ok;
    // Per axis: the shown interval, in the direction the target runs (a
    // negative size mirrors the picture), and the source along with it.
    const auto axis = [](float& d0, float& dw, float& s0, float& sw, double lo, double hi) {
      const double k = static_cast<double>(sw) / dw;
      const double from = dw > 0 ? lo : hi, to = dw > 0 ? hi : lo;
      s0 = static_cast<float>(s0 + (from - d0) * k);
      sw = static_cast<float>((to - from) * k);
      d0 = static_cast<float>(from);
      dw = static_cast<float>(to - from);
    };
    axis(dest.X, dest.Width, src.X, src.Width, shown.left(), shown.right());
    axis(dest.Y, dest.Height, src.Y, src.Height, shown.top(), shown.bottom());
  }
  QPainter* p = d->Begin();
  if (!p) return TStatus::InvalidParameter;
  p->setTransform(d->world);
  p->setOpacity(alpha);
  p->drawImage(QRectF(dest.X, dest.Y, dest.Width, dest.Height), image.d->image,
               QRectF(src.X, src.Y, src.Width, src.Height));
  p->setOpacity(1.0);
  d->End(p);
  return TStatus::Ok;
}

TStatus TGPGraphics::DrawString(std::u16string_view text, const TGPFont& font, TGPPointF origin,
                                const TGPStringFormat* format, const TGPSolidBrush& brush) {
  if (!AllFinite({origin.X, origin.Y, font.GetSize()})) return TStatus::InvalidParameter;
  // Text is laid out in fixed point: an origin far off the device draws
  // nothing that could be seen, and is not handed on.
  if (!Finite(d->world) || !WithinGuard(QRectF(origin.X, origin.Y, 0, 0), d->world, d->DeviceSize()))
    return TStatus::Ok;
  QFont qfont(QString::fromStdU16String(font.GetFamily()));
  qfont.setPixelSize(static_cast<int>(std::lround(std::clamp(font.GetSize(), 1.0f, 4096.0f))));
  const TFontStyle style = font.GetStyle();
  qfont.setBold(style == TFontStyle::FontStyleBold || style == TFontStyle::FontStyleBoldItalic);
  qfont.setItalic(style == TFontStyle::FontStyleItalic || style == TFontStyle::FontStyleBoldItalic);
  const QString qtext = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
  const QFontMetricsF metrics(qfont);
  const qreal width = metrics.horizontalAdvance(qtext);
  qreal x = origin.X;
  const TStringAlignment alignment = format ? format->GetAlignment() : TStringAlignment::StringAlignmentNear;
  if (alignment == TStringAlignment::StringAlignmentFar) x -= width;
  if (alignment == TStringAlignment::StringAlignmentCenter) x -= width / 2;

  QPainter* p = d->Begin();
  if (!p) return TStatus::InvalidParameter;
  p->setTransform(d->world);
  p->setFont(qfont);
  p->setPen(ToQColor(brush.GetColor()));
  p->drawText(QPointF(x, origin.Y + metrics.ascent()), qtext);
  d->End(p);
  return TStatus::Ok;
}

}  // namespace veltra::platform
