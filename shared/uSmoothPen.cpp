#include "shared/uSmoothPen.h"

#include <algorithm>
#include <cmath>

#include "platform/Bitmap32.h"
#include "platform/GdiPlus.h"

namespace veltra {

using platform::ColorRefToARGB;
using platform::TGPGraphicsPath;
using platform::TGPPen;
using platform::TGPSolidBrush;

namespace {

constexpr std::uint8_t kPenAlpha = 255;
constexpr std::uint8_t kFaintPenAlpha = 5;
constexpr std::uint8_t kFaintStrokeAlpha = 80;
constexpr std::uint8_t kDabAlpha = 90;
// A walk shorter than this starts the next one at the smoothed point itself.
constexpr float kShortWalk = 0.6f;

}  // namespace

TSmoothPen::TSmoothPen(TSmoothPenVariant variant)
    : FVariant(variant), FOwnCanvas(std::make_unique<platform::TBitmap32>()), FCanvas(FOwnCanvas.get()) {}

TSmoothPen::~TSmoothPen() = default;

void TSmoothPen::Down_Pen(platform::TGPGraphics* GP, int X, int Y) {
  StartPen = true;
  if (IsBoard()) Drawing = false;
  iLast_x = X;
  iLast_y = Y;
  ptMPoint.fill({X, Y});
  iMPointNum = kSplineWindow - 1;
  Oldnx = static_cast<float>(X);
  Oldny = static_cast<float>(Y);
  if (GP || !IsBoard()) {
    if (GP) GDIGraphic = GP;
    GDIPath = std::make_unique<TGPGraphicsPath>(platform::TFillMode::FillModeAlternate);
    GPPrevMovePos = {static_cast<float>(X), static_cast<float>(Y)};
    GPPen = std::make_unique<TGPPen>(ColorRefToARGB(PenColor, fLight ? kFaintPenAlpha : kPenAlpha),
                                     static_cast<float>(PenWidth));
    GPPen->SetStartCap(platform::TLineCap::LineCapRound);
    GPPen->SetEndCap(platform::TLineCap::LineCapRound);
    GPPen->SetLineJoin(platform::TLineJoin::LineJoinRound);
  }
  FStrokeOpen = true;
}

void TSmoothPen::Move_Pen(int X, int Y, [[maybe_unused]] bool Refresh, bool IsScreen) {
  if (!FStrokeOpen) return;
  if (!IsBoard() && X == iLast_x && Y == iLast_y) return;
  ptMPoint[static_cast<std::size_t>(iMPointNum)] = {X, Y};
  MovePos = {X, Y};
  if (StartPen && IsBoard()) OldPressLineSize = NewPressLineSize / 2;
  PaintSegment(IsScreen);
  std::shift_left(ptMPoint.begin(), ptMPoint.end(), 1);
  ptMPoint.back() = ptMPoint[kSplineWindow - 2];
  iMPointNum = kSplineWindow - 1;
  StartPen = false;
  iLast_x = X;
  iLast_y = Y;
}

void TSmoothPen::Up_Pen(int X, int Y, bool IsScreen) {
  if (!FStrokeOpen) return;
  if (!IsBoard()) {
    MovePos = {X, Y};
    ptMPoint[static_cast<std::size_t>(iMPointNum)] = {X, Y};
    PaintSegment(false);
    EnsurePath();
    if (!fLive) DrawCollected();
    FStrokeOpen = false;
    return;
  }
  Move_Pen(X, Y, false, false);
  MovePos = {X, Y};
  ptMPoint[static_cast<std::size_t>(iMPointNum)] = {X, Y};
  if (!isTablet) {
    PaintSegment(IsScreen);
    // The smoothed line trails the input; this closes the gap to the pen-up point.
    const TGPPointF up{static_cast<float>(X), static_cast<float>(Y)};
    AddStrokeLine(GPPrevMovePos, up);
    GPPrevMovePos = up;
  }
  if (!IsScreen && !fLive) DrawCollected();
  NewPressLineSize = 0;
  OldPressLineSize = 0;
  fLive = false;
  Drawing = false;
  FStrokeOpen = false;
}

void TSmoothPen::PaintSegment(bool IsScreen) {
  // Kinds without a segment of their own (the light pen paints through its own operations).
  if (PenKind == TPenKind::pkLightPen) return;

  const TGPPointF s = SmoothedPoint(ptMPoint);
  const float dx = s.X - Oldnx;
  const float dy = s.Y - Oldny;
  const float steps = std::max(std::fabs(dx), std::fabs(dy)) + 0.000001f;
  const float stepx = dx / steps;
  const float stepy = dy / steps;

  double halfWidth = PenWidth / 2.0;
  double ramp = 0.0;  // signed change of the half-width per step
  bool skip = false;
  if (PenKind == TPenKind::pkBrushPen) {
    const bool constant = IsBoard() ? Drawing : (NewPressLineSize == 0 && OldPressLineSize == 0);
    if (!constant) {
      const double diff = static_cast<double>(NewPressLineSize - OldPressLineSize);
      const double sign = diff >= 0 ? 1.0 : -1.0;
      ramp = sign * std::fabs(diff) / 2 / steps;
      halfWidth = static_cast<double>(OldPressLineSize) / 2;
    }
    skip = IsBoard() && IsScreen;
  }

  float cx = Oldnx;
  float cy = Oldny;
  for (std::int64_t i = 0; static_cast<double>(i) < steps; ++i) {
    PaintStep(cx, cy, halfWidth, skip);
    halfWidth += ramp;
    cx += stepx;
    cy += stepy;
  }
  if (steps < kShortWalk) {
    Oldnx = s.X;
    Oldny = s.Y;
  } else {
    Oldnx = cx;
    Oldny = cy;
  }
}

// One walk position: a dab per radius w - Trunc(w), w - Trunc(w) + 1, ... up
// to w. Outside tablet mode the radii after the first would only add
// zero-length lines at the same point, so one line stands for all of them.
void TSmoothPen::PaintStep(float x, float y, double halfWidth, bool skip) {
  if (skip) return;
  const double first = halfWidth - std::trunc(halfWidth);
  if (!(first <= halfWidth)) return;  // no radius at all (or a width that is not a number)
  if (!isTablet) {
    LineDab(x, y);
    return;
  }
  // first + k in one addition, so that the last radius is the half-width itself.
  for (std::int64_t k = 0;; ++k) {
    const double r = first + static_cast<double>(k);
    if (!(r <= halfWidth)) break;
    TabletDab(x, y, r);
  }
}

// A pressure dab: an ellipse of size r(2.4 - r/25) + 1 whose bounding box
// has its top-left corner at the walk position.
void TSmoothPen::TabletDab(float x, float y, double radius) {
  if (!IsBoard()) EnsurePath();
  if (!GDIPath || !GDIGraphic) return;
  const auto size = static_cast<float>(radius * (2.4 - radius / 25) + 1);
  GDIPath->Reset();
  GDIPath->AddEllipse(x, y, size, size);
  GDIGraphic->FillPath(TGPSolidBrush(ColorRefToARGB(PenColor, kDabAlpha)), *GDIPath);
}

void TSmoothPen::LineDab(float x, float y) {
  if (IsBoard() && !(x > -1 && y > -1)) return;
  GPMovePos = {x, y};
  AddStrokeLine(GPPrevMovePos, GPMovePos);
  GPPrevMovePos = GPMovePos;
}

void TSmoothPen::AddStrokeLine(TGPPointF from, TGPPointF to) {
  if (!IsBoard()) EnsurePath();
  if (!GDIPath) return;
  if (fLive) {
    GDIPath->Reset();
    GDIPath->AddLine(from, to);
    if (GDIGraphic && GPPen) GDIGraphic->DrawPath(*GPPen, *GDIPath);
  } else {
    GDIPath->AddLine(from, to);
  }
}

void TSmoothPen::DrawCollected() {
  if (!GDIGraphic || !GDIPath || !GPPen) return;
  if (fLight) GPPen->SetColor(ColorRefToARGB(PenColor, kFaintStrokeAlpha));
  GDIGraphic->DrawPath(*GPPen, *GDIPath);
}

void TSmoothPen::EnsurePath() {
  if (!GDIPath) GDIPath = std::make_unique<TGPGraphicsPath>(platform::TFillMode::FillModeAlternate);
}

}  // namespace veltra
