// The drawing layer's graphics object: transforms, clips, and the drawing of
// lines, paths, shapes and images onto a bitmap, a painter or a fill
// recording. Round outlines, the pen-step fill, clips and far geometry, and
// paths live in the GdiPlus*.cpp units beside it (GdiPlusInternal.h).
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
#include <atomic>
#include <cmath>
#include <optional>
#include <span>

#include "platform/Bitmap32.h"
#include "platform/FixedRaster.h"
#include "platform/GdiPlusInternal.h"

namespace veltra::platform {

namespace gdiplus {

Qt::FillRule ToQt(TFillMode mode) {
  return mode == TFillMode::FillModeWinding ? Qt::WindingFill : Qt::OddEvenFill;
}

}  // namespace gdiplus

using namespace gdiplus;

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

// The painter fills with the colour and draws no outline; what it already
// has stays (setting a brush makes the engine prepare it anew).
void SetFill(QPainter& p, const QColor& color) {
  if (p.pen().style() != Qt::NoPen) p.setPen(Qt::NoPen);
  const QBrush& brush = p.brush();
  if (brush.style() != Qt::SolidPattern || brush.color() != color || !brush.transform().isIdentity())
    p.setBrush(color);
}

}  // namespace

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

TGPImage::TGPImage(const QImage& decoded) : d(std::make_unique<Impl>()) {
  if (decoded.isNull()) {
    d->status = TStatus::UnknownImageFormat;
    return;
  }
  d->image = decoded.format() == QImage::Format_ARGB32_Premultiplied
                 ? decoded
                 : decoded.convertToFormat(QImage::Format_ARGB32_Premultiplied);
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
std::size_t TGPImage::Bytes() const {
  return static_cast<std::size_t>(d->image.sizeInBytes());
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
    auto* bits = reinterpret_cast<std::uint32_t*>(bitmap->FImage.bits());
    return gdiplus::FillStep(outline.constData(), static_cast<int>(outline.size()), pen.GetColor(), bits,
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
        if (b.Top <= covered && b.Left <= box.Left && b.Right >= box.Right)
          covered = std::max(covered, b.Bottom);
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

bool TGPGraphics::WorldTranslation(double& dx, double& dy) const {
  if (d->world.type() > QTransform::TxTranslate) return false;
  dx = d->world.dx();
  dy = d->world.dy();
  return true;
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
    const QRect r =
        QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)) & QRect(0, 0, size.width(), size.height());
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

namespace {
// A device rectangle taken back through the world transform.
TGPRectF InWorld(const QRect& visible, const QTransform& transform) {
  if (visible.isEmpty()) return {};
  bool invertible = false;
  const QTransform back = transform.inverted(&invertible);
  if (!invertible) return {};  // a collapsed transform puts nothing on the device
  const QRectF r = back.mapRect(QRectF(visible));
  return {static_cast<float>(r.x()), static_cast<float>(r.y()), static_cast<float>(r.width()),
          static_cast<float>(r.height())};
}
}  // namespace

TGPRectF TGPGraphics::GetVisibleClipBounds() const {
  const QSize size = d->DeviceSize();
  QRect visible(0, 0, size.width(), size.height());
  if (d->clip) visible &= d->clip->boundingRect();
  return InWorld(visible, d->VectorTransform());
}

TGPRectF TGPGraphics::GetDeviceBounds() const {
  const QSize size = d->DeviceSize();
  return InWorld(QRect(0, 0, size.width(), size.height()), d->VectorTransform());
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
