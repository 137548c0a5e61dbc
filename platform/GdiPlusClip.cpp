// Clips and far geometry for the drawing layer: the pixels a clip path
// holds, and paths cut at the device's edge before they reach a raster that
// cannot take coordinates of any size.
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRect>
#include <QRegion>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/GdiPlus.h"
#include "platform/GdiPlusInternal.h"

namespace veltra::platform {

// Liang-Barsky: each edge narrows the part of the segment that lies inside.
bool ClipSegment(double ax, double ay, double bx, double by, double left, double top, double right,
                 double bottom, double& t0, double& t1) {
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

namespace gdiplus {

namespace {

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

}  // namespace

// The pixels of a w x h device whose centres lie inside the path as the
// transform places it, of those in `within` (the whole device when empty).
// Only the path's own box is rasterised, so a small clip on a large page
// costs no more than its size.
QRegion PixelsInside(const QPainterPath& path, const QTransform& transform, int w, int h, QRect within) {
  if (w <= 0 || h <= 0) return {};
  const QRect box =
      transform.map(path).boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1) & QRect(0, 0, w, h);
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
// The layer's rasters index their cells with device coordinates, and the
// painter's own scan converter works in fixed point: neither may be handed
// coordinates of any size. Geometry that reaches farther than kGuardBand
// pixels beyond the device is first cut at the device's edge grown by the
// ink's reach, which changes nothing that can be seen; nearer geometry is
// drawn exactly as given.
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

namespace {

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

}  // namespace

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

namespace {

// The parts [t0, t1] of the segment inside the box.
bool SegmentInBox(QPointF a, QPointF b, const QRectF& box, double& t0, double& t1) {
  return ClipSegment(a.x(), a.y(), b.x(), b.y(), box.left(), box.top(), box.right(), box.bottom(), t0, t1);
}

}  // namespace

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

}  // namespace gdiplus

}  // namespace veltra::platform
