// The drawing layer's paths: figures of lines and curves kept as GDI+ keeps
// them (the points and their types), made into Qt paths when drawn.
#include <QPainterPath>
#include <cmath>

#include "platform/GdiPlus.h"
#include "platform/GdiPlusInternal.h"

namespace veltra::platform {

using gdiplus::AllFinite;

TGPGraphicsPath::TGPGraphicsPath(TFillMode fillMode) : d(std::make_unique<Impl>()) {
  d->fillMode = fillMode;
}

TGPGraphicsPath::~TGPGraphicsPath() = default;

// The fill mode goes back to alternate whatever the constructor was given, so a caller that needs
// another mode sets it again afterwards.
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

// No point is stored here. Dropping the flag makes the next AddLine begin with a start point
// instead of joining on to the last one.
void TGPGraphicsPath::StartFigure() {
  d->figureOpen = false;
}

void TGPGraphicsPath::CloseFigure() {
  if (d->figureOpen) d->CloseLast();
}

void TGPGraphicsPath::AddLine(float x1, float y1, float x2, float y2) {
  // Tested before anything changes, so a NaN or infinite coordinate drops the whole line and
  // leaves the path as it was.
  if (!AllFinite({x1, y1, x2, y2})) return;
  d->soleEllipse.reset();
  const TGPPointF from{x1, y1};
  // An open figure has at least one point, which back() relies on. Lines (0,0)-(5,0) and
  // (5,0)-(5,5) store three points, the shared corner once; a second line starting elsewhere is
  // first joined to the last point by a line.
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
    // Set only while the path is still empty, so this test has to come before the points are
    // added; a shape added later clears it.
    d->soleEllipse = QRectF(x, y, width, height);
  } else {
    d->soleEllipse.reset();
  }
  // The usual fraction of the radius at which a cubic's control points make it follow a quarter
  // circle: about 55.2 for a radius of 100.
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
  // Qt's boundingRect measures the curves themselves, not their control points.
  const QRectF r = d->ToQt(true).boundingRect();
  return {static_cast<float>(r.x()), static_cast<float>(r.y()), static_cast<float>(r.width()),
          static_cast<float>(r.height())};
}

}  // namespace veltra::platform
