// What the drawing layer's units (GdiPlus.cpp and GdiPlus*.cpp beside it)
// share among themselves: the Qt forms of its settings, the round outlines,
// the pen-step fill, the clip and far-geometry cuts, and a path's points.
// Nothing outside platform/ includes it; callers use GdiPlus.h.
#pragma once

#include <QPainterPath>
#include <QPointF>
#include <QPolygonF>
#include <QRect>
#include <QRectF>
#include <QRegion>
#include <QSize>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

#include "platform/GdiPlus.h"

namespace veltra::platform::gdiplus {

Qt::FillRule ToQt(TFillMode mode);

// Geometry that is no number cannot be drawn, and would poison every box
// and outline made from it: the calls that bring it add nothing.
inline bool AllFinite(std::initializer_list<float> values) {
  return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

// ---- round outlines (GdiPlusOutline.cpp)

// Round shapes drawn often (a pen step with round caps, a pressure dab) are
// filled as polygons whose chords stray at most this far from the curve, in
// pixels; that spares the stroker and the curve flattening of the general path.
inline constexpr double kChordTolerance = 0.02;
// Pen strokes: a tenth of a pixel away from the true outline is below what
// anti-aliasing can show at the edge.
inline constexpr double kStrokeTolerance = 0.1;

// How much the transform enlarges lengths (for the chord tolerance).
double ScaleOf(const QTransform& t);
// The outline of a line from a to b of the given width with round caps.
void CapsuleInto(QPolygonF& polygon, QPointF a, QPointF b, double width, double scale);
// The outline of an open polyline stroked with round caps and round joins,
// as one polygon to fill with the winding rule; empty for fewer than two
// distinct points.
QPolygonF RoundStroke(const std::vector<QPointF>& points, double width, double scale);
// The ellipse in the box as a polygon, moved by (dx, dy) after it is made
// (the way a translating transform maps it).
void EllipsePolygonInto(QPolygonF& polygon, const QRectF& box, double scale, double dx = 0, double dy = 0,
                        bool move = false);
QPolygonF EllipsePolygon(const QRectF& box, double scale);

// ---- the pen-step fill (GdiPlusStepFill.cpp)

// Fills the polygon (device points, closed) with the opaque premultiplied
// colour into the pixels of a w x h image, only within limit, as the
// painter's anti-aliased fill would. False when the polygon's box does not
// lie within the image or is too large for it: nothing is drawn then.
bool FillStep(const QPointF* points, int count, std::uint32_t color, std::uint32_t* bits,
              std::ptrdiff_t stride, int w, int h, const QRect& limit);

// ---- clips and far geometry (GdiPlusClip.cpp)

// The pixels of a w x h device whose centres lie inside the path as the
// transform places it, of those in `within` (the whole device when empty).
QRegion PixelsInside(const QPainterPath& path, const QTransform& transform, int w, int h, QRect within = {});

// Geometry reaching farther than this many pixels beyond the device is cut
// at the device's edge grown by the ink's reach before it is drawn.
inline constexpr double kGuardBand = 1 << 20;
using TPolyline = std::vector<QPointF>;

bool Finite(const QTransform& t);
// The box of the points (control points included).
QRectF BoxOf(const std::vector<TGPPointF>& points);
// True when the world box, placed on the device by the transform, stays
// within the guard band around a device of that size.
bool WithinGuard(const QRectF& worldBox, const QTransform& transform, QSize device);
// The world rectangle that holds every world point the transform puts on
// the device grown by margin pixels; empty when the transform collapses.
std::optional<QRectF> WorldWindow(const QTransform& transform, QSize device, double margin);
// The figures of a path as polylines, curves flattened near the box;
// closed tells which figures are closed.
void Figures(const std::vector<TGPPointF>& points, const std::vector<std::uint8_t>& types, const QRectF& box,
             double tolerance, std::vector<TPolyline>& figures, std::vector<bool>& closed);
// One side of the box (0 left, 1 right, 2 top, 3 bottom) cuts the polygon.
TPolyline CutPolygon(const TPolyline& in, int side, double v);
// The pieces of a polyline inside the box, each an open polyline.
void CutPolyline(TPolyline line, bool isClosed, const QRectF& box, std::vector<TPolyline>& pieces);

}  // namespace veltra::platform::gdiplus

namespace veltra::platform {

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
    path.setFillRule(gdiplus::ToQt(fillMode));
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

}  // namespace veltra::platform
