/*
 * Outlines and page copies are drawn into one off-screen image, and Qt is then asked to repaint
 * just the part that was touched. The canvas's shape calls meet in Outline, which strokes the
 * image and reports the grown bounds through Changed, as CopyFrom does for the area it copied. The
 * actual painting happens later, when paintEvent transfers the exposed part. SetSurfaceSize has to
 * give the image a size first, since drawing and copying return without effect until then. Mouse
 * events go to whichever callbacks are set.
 */
#include "board/canvas/PaintBox.h"

#include <cstdint>

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygon>

#include "platform/Bitmap32.h"
#include "platform/Colors.h"

namespace veltra {

namespace {

QPainter::CompositionMode ModeOf(TPenMode mode) {
  switch (mode) {
    case TPenMode::pmNot:
      return QPainter::RasterOp_NotDestination;
    case TPenMode::pmXor:
      return QPainter::RasterOp_SourceXorDestination;
    case TPenMode::pmNotXor:
      return QPainter::RasterOp_NotSourceXorDestination;
    case TPenMode::pmCopy:
      break;
  }
  return QPainter::CompositionMode_SourceOver;
}

}  // namespace

void TPaintBoxCanvas::Polygon(std::span<const TPoint> points) { Outline(points, true); }

void TPaintBoxCanvas::Polyline(std::span<const TPoint> points) { Outline(points, false); }

void TPaintBoxCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  // The far edges are excluded, so the corners sit one pixel inside: (0, 0) to (10, 5) gives
  // corners at x 0 and 9, y 0 and 4.
  const TPoint corners[4] = {{x1, y1}, {x2 - 1, y1}, {x2 - 1, y2 - 1}, {x1, y2 - 1}};
  Outline(corners, true);
}

void TPaintBoxCanvas::Outline(std::span<const TPoint> points, bool closed) {
  QImage& surface = FOwner.Surface();
  if (points.empty() || surface.isNull()) return;
  QPolygon polygon;
  for (const TPoint& p : points) polygon << QPoint(p.X, p.Y);
  {
    // The painter has its own block so that it is finished with the surface before Changed is
    // called.
    QPainter painter(&surface);
    // Blended edge pixels would not suit the inverting modes, where a second stroke must hit
    // exactly the same pixels to undo the first.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setCompositionMode(ModeOf(Pen.Mode));
    QPen pen(QColor::fromRgb(platform::ColorRefToARGB(Pen.Color, 255)));
    pen.setWidth(Pen.Width <= 1 ? 0 : Pen.Width);
    pen.setStyle(Pen.Style == TPenStyle::psDot ? Qt::DotLine : Qt::SolidLine);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    if (closed) {
      painter.drawPolygon(polygon);
    } else {
      painter.drawPolyline(polygon);
    }
  }
  // The bounding rectangle covers the points only, while the stroke reaches beyond them: a width
  // of 5 grows it by 5 / 2 + 2 = 4 pixels on each side.
  const int grow = Pen.Width / 2 + 2;
  FOwner.Changed(polygon.boundingRect().adjusted(-grow, -grow, grow, grow));
}

TPaintBox::TPaintBox(QWidget* parent) : QWidget(parent), FCanvas(*this) {
  // Qt does not clear the background under this attribute, so paintEvent must fill its whole area,
  // even without a surface.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(false);
}

void TPaintBox::SetSurfaceSize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (FSurface.width() != width || FSurface.height() != height) {
    // A zero side gives a null image; an unchanged size keeps the picture already there.
    FSurface = width && height ? QImage(width, height, QImage::Format_RGB32) : QImage();
    if (!FSurface.isNull()) FSurface.fill(Qt::black);
  }
  resize(width, height);
}

void TPaintBox::Changed(const QRect& r) { update(r & rect()); }

void TPaintBox::CopyFrom(const platform::TBitmap32& bmp, const QRect& r) {
  if (FSurface.isNull() || bmp.Empty()) return;
  const QRect area = r & FSurface.rect() & bmp.Image().rect();
  if (area.isEmpty()) return;
  // A plain copy of rows: the page is premultiplied, so its colour bytes are
  // already the colour over black, which is what an opaque surface shows.
  // (QPainter would hand a copy this small to its thread pool, which costs
  // more than the copy itself under the pen.)
  const QImage& source = bmp.Image();
  if ((source.format() != QImage::Format_ARGB32_Premultiplied && source.format() != QImage::Format_RGB32) ||
      FSurface.format() != QImage::Format_RGB32) {
    QPainter painter(&FSurface);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(area.topLeft(), source, area);
    Changed(area);
    return;
  }
  for (int y = area.top(); y <= area.bottom(); ++y) {
    const auto* from = reinterpret_cast<const std::uint32_t*>(source.constScanLine(y)) + area.left();
    auto* to = reinterpret_cast<std::uint32_t*>(FSurface.scanLine(y)) + area.left();
    // Setting the top byte makes the pixel opaque: half-transparent red 0x80800000 becomes
    // 0xFF800000.
    for (int x = 0; x < area.width(); ++x) to[x] = from[x] | 0xFF000000u;
  }
  Changed(area);
}

void TPaintBox::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect area = event->rect();
  if (FSurface.isNull()) {
    painter.fillRect(area, Qt::black);
    return;
  }
  painter.drawImage(area.topLeft(), FSurface, area);
}

void TPaintBox::mousePressEvent(QMouseEvent* event) {
  if (OnMouseDown) OnMouseDown(event->button(), event->modifiers(), event->position().toPoint().x(),
                               event->position().toPoint().y());
}

void TPaintBox::mouseMoveEvent(QMouseEvent* event) {
  // A move has no single button of its own, so the set of held buttons is passed instead.
  if (OnMouseMove) OnMouseMove(event->buttons(), event->modifiers(), event->position().toPoint().x(),
                               event->position().toPoint().y());
}

void TPaintBox::mouseReleaseEvent(QMouseEvent* event) {
  if (OnMouseUp) OnMouseUp(event->button(), event->modifiers(), event->position().toPoint().x(),
                           event->position().toPoint().y());
}

}  // namespace veltra
