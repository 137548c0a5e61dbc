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

#include "platform/Bitmap32.h"

namespace veltra::platform {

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

int ArcSegments(double radius, double sweep) {
  if (radius <= kChordTolerance) return 2;
  const double step = 2 * std::acos(1 - kChordTolerance / radius);
  return std::clamp(static_cast<int>(std::ceil(sweep / step)), 2, 1024);
}

// Appends the arc about centre with radii (rx, ry) from startAngle over sweep
// (radians, clockwise on the screen), both ends included.
void AppendArc(QPolygonF& polygon, QPointF centre, double rx, double ry, double startAngle, double sweep,
               int segments) {
  const double delta = sweep / segments;
  const double c = std::cos(delta), s = std::sin(delta);
  double ux = std::cos(startAngle), uy = std::sin(startAngle);
  for (int i = 0; i <= segments; ++i) {
    polygon << QPointF(centre.x() + rx * ux, centre.y() + ry * uy);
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
QPolygonF Capsule(QPointF a, QPointF b, double width, double scale) {
  const double r = width / 2;
  const double alpha = std::atan2(b.y() - a.y(), b.x() - a.x());
  const int segments = ArcSegments(r * scale, M_PI);
  QPolygonF polygon;
  polygon.reserve(2 * segments + 2);
  AppendArc(polygon, b, r, r, alpha - M_PI / 2, M_PI, segments);
  AppendArc(polygon, a, r, r, alpha + M_PI / 2, M_PI, segments);
  return polygon;
}

QPolygonF EllipsePolygon(const QRectF& box, double scale) {
  const double rx = box.width() / 2, ry = box.height() / 2;
  QPolygonF polygon;
  const int segments = ArcSegments(std::max(std::abs(rx), std::abs(ry)) * scale, 2 * M_PI);
  polygon.reserve(segments + 1);
  AppendArc(polygon, box.center(), rx, ry, 0, 2 * M_PI, segments);
  return polygon;
}

// The pixels of a w x h device whose centres lie inside the path as the
// transform places it.
QRegion PixelsInside(const QPainterPath& path, const QTransform& transform, int w, int h) {
  if (w <= 0 || h <= 0) return {};
  QImage mask(w, h, QImage::Format_Alpha8);
  mask.fill(0);
  {
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setTransform(transform);
    p.fillPath(path, Qt::black);
  }
  std::vector<QRect> runs;
  for (int y = 0; y < h; ++y) {
    const uchar* line = mask.constScanLine(y);
    for (int x = 0; x < w;) {
      if (!line[x]) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < w && line[x]) ++x;
      runs.emplace_back(start, y, x - start, 1);
    }
  }
  QRegion region;
  if (!runs.empty()) region.setRects(runs.data(), static_cast<int>(runs.size()));
  return region;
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

void TGPGraphicsPath::AddLine(float x1, float y1, float x2, float y2) {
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
  d->soleEllipse.reset();
  d->Add({rect.X, rect.Y}, Impl::ptStart);
  d->Add({rect.X + rect.Width, rect.Y}, Impl::ptLine);
  d->Add({rect.X + rect.Width, rect.Y + rect.Height}, Impl::ptLine);
  d->Add({rect.X, rect.Y + rect.Height}, Impl::ptLine);
  d->CloseLast();
}

void TGPGraphicsPath::AddEllipse(float x, float y, float width, float height) {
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
  bool antialias = false;
  QTransform world;
  std::optional<QRegion> clip;  // device pixels; none: everything
  std::uint64_t stamp = NextStamp();

  [[nodiscard]] QSize DeviceSize() const {
    if (bitmap) return {bitmap->Width(), bitmap->Height()};
    if (external && external->device()) return {external->device()->width(), external->device()->height()};
    return {};
  }

  // The painter with this object's antialiasing and clip in place; the
  // caller sets the transform and what it draws with. For a borrowed painter
  // the caller brackets the drawing with save and restore.
  QPainter* Begin() {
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

  // Where vector geometry lands on the device.
  [[nodiscard]] QTransform VectorTransform() const { return antialias ? world * kPixelCentres : world; }
};

TGPGraphics::TGPGraphics(TBitmap32& bitmap) : d(std::make_unique<Impl>()) {
  d->bitmap = &bitmap;
}

TGPGraphics::TGPGraphics(QPainter& painter) : d(std::make_unique<Impl>()) {
  d->external = &painter;
}

TGPGraphics::~TGPGraphics() = default;

void TGPGraphics::SetSmoothingMode(TSmoothingMode mode) {
  d->antialias = mode == TSmoothingMode::SmoothingModeAntiAlias;
  d->Changed();
}

TSmoothingMode TGPGraphics::GetSmoothingMode() const {
  return d->antialias ? TSmoothingMode::SmoothingModeAntiAlias : TSmoothingMode::SmoothingModeNone;
}

void TGPGraphics::TranslateTransform(float dx, float dy, TMatrixOrder order) {
  const QTransform step = QTransform::fromTranslate(dx, dy);
  d->world = order == TMatrixOrder::MatrixOrderAppend ? d->world * step : step * d->world;
}

void TGPGraphics::RotateTransform(float angleDegrees, TMatrixOrder order) {
  QTransform step;
  step.rotate(angleDegrees);
  d->world = order == TMatrixOrder::MatrixOrderAppend ? d->world * step : step * d->world;
}

void TGPGraphics::ResetTransform() {
  d->world.reset();
}

void TGPGraphics::SetClip(const TGPGraphicsPath& path, TCombineMode mode) {
  const QSize size = d->DeviceSize();
  // The mask is rasterised aliased: pixels whose centres lie inside.
  const QRegion inside = PixelsInside(path.d->ToQt(true), d->world, size.width(), size.height());
  const QRegion all(0, 0, size.width(), size.height());
  switch (mode) {
    case TCombineMode::CombineModeReplace:
      d->clip = inside;
      break;
    case TCombineMode::CombineModeIntersect:
      d->clip = d->clip ? d->clip->intersected(inside) : inside;
      break;
    case TCombineMode::CombineModeExclude:
      d->clip = (d->clip ? *d->clip : all).subtracted(inside);
      break;
  }
  d->Changed();
}

void TGPGraphics::ResetClip() {
  d->clip.reset();
  d->Changed();
}

TStatus TGPGraphics::DrawLine(const TGPPen& pen, float x1, float y1, float x2, float y2) {
  TGPGraphicsPath line;
  line.AddLine(x1, y1, x2, y2);
  return DrawPath(pen, line);
}

TStatus TGPGraphics::DrawPath(const TGPPen& pen, const TGPGraphicsPath& path) {
  QPointF from, to;
  const bool capsule = pen.GetStartCap() == TLineCap::LineCapRound &&
                       pen.GetEndCap() == TLineCap::LineCapRound && pen.GetWidth() >= 1 &&
                       path.d->SoleLine(from, to);
  // Qt would draw a figure without extent as a dot under round or square
  // caps; it draws nothing here.
  const QPainterPath strokable = capsule ? QPainterPath() : path.d->ToQt(false);
  if (!capsule && strokable.isEmpty()) return TStatus::Ok;
  QPainter* p = d->Begin();
  if (!p) return TStatus::InvalidParameter;
  const QTransform transform = d->VectorTransform();
  p->setTransform(transform);
  if (capsule) {
    p->setPen(Qt::NoPen);
    p->setBrush(ToQColor(pen.GetColor()));
    p->drawPolygon(Capsule(from, to, pen.GetWidth(), ScaleOf(transform)));
  } else {
    p->strokePath(strokable, ToQPen(pen));
  }
  d->End(p);
  return TStatus::Ok;
}

TStatus TGPGraphics::FillPath(const TGPSolidBrush& brush, const TGPGraphicsPath& path) {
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
  const float alpha = attributes ? attributes->GetColorMatrixAlpha() : 1.0f;
  if (alpha <= 0.0f) return TStatus::Ok;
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
  QFont qfont(QString::fromStdU16String(font.GetFamily()));
  qfont.setPixelSize(std::max(1, static_cast<int>(std::lround(font.GetSize()))));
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
