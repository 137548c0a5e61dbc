#include "shared/uSmoothPen.h"

#include <algorithm>
#include <cmath>

#include "platform/Bitmap32.h"
#include "platform/GdiPlus.h"

namespace veltra {

using platform::ColorRefToARGB;
using platform::TGPGraphicsPath;
using platform::TGPRectF;
using platform::TGPPen;
using platform::TGPSolidBrush;

namespace {

constexpr std::uint8_t kPenAlpha = 255;
constexpr std::uint8_t kFaintPenAlpha = 5;
constexpr std::uint8_t kFaintStrokeAlpha = 80;
constexpr std::uint8_t kDabAlpha = 90;
// A walk shorter than this starts the next one at the smoothed point itself.
constexpr float kShortWalk = 0.6f;
// Walks of up to this many steps are painted whole whatever the device's size.
constexpr float kAlwaysWalked = 64;
// A pen or dab reaching farther than this is garbage; the walk is bounded by it.
constexpr double kMaxInkReach = 4096;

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

  // The walk visits positions i = 0, 1, ... while i < steps. A garbage point
  // (a wild jump from a file or a device) would make that billions of steps,
  // so a long walk paints only the positions whose ink can reach the device.
  const TWalk walk{Oldnx, Oldny, stepx, stepy, halfWidth, ramp, skip};
  const auto count = static_cast<std::int64_t>(std::ceil(static_cast<double>(steps)));
  std::int64_t from = 0, to = count;
  if (steps > kAlwaysWalked) VisibleWalk(walk, count, from, to);
  if (from > 0) SkipDabs(walk, 0, from);

  float cx = Oldnx;
  float cy = Oldny;
  if (from > 0) {
    cx = static_cast<float>(Oldnx + static_cast<double>(from) * stepx);
    cy = static_cast<float>(Oldny + static_cast<double>(from) * stepy);
    halfWidth += static_cast<double>(from) * ramp;
  }
  for (std::int64_t i = from; i < to; ++i) {
    PaintStep(cx, cy, halfWidth, skip);
    halfWidth += ramp;
    cx += stepx;
    cy += stepy;
  }
  if (to < count) {
    SkipDabs(walk, std::max(from, to), count);
  }
  if (from > 0 || to < count) {
    // Where the whole walk would have ended.
    cx = static_cast<float>(Oldnx + static_cast<double>(count) * stepx);
    cy = static_cast<float>(Oldny + static_cast<double>(count) * stepy);
  }
  if (steps < kShortWalk) {
    Oldnx = s.X;
    Oldny = s.Y;
  } else {
    Oldnx = cx;
    Oldny = cy;
  }
}

// How far beyond a walk position its ink can reach: half the line width, or
// the size of a pressure dab (drawn below and to the right of the position),
// plus a margin for anti-aliasing, the pixel-centre offset and one step.
double TSmoothPen::InkReach() const {
  double reach = std::fabs(PenWidth / 2.0);
  if (GPPen) reach = std::max(reach, std::fabs(static_cast<double>(GPPen->GetWidth())) / 2);
  if (isTablet && PenKind == TPenKind::pkBrushPen) {
    const double r = std::max({std::fabs(static_cast<double>(OldPressLineSize)),
                               std::fabs(static_cast<double>(NewPressLineSize)), std::fabs(PenWidth / 1.0)}) /
                     2;
    reach = std::max(reach, r * (2.4 + r / 25) + 1);
  }
  if (!(reach <= kMaxInkReach)) reach = kMaxInkReach;  // also a width that is not a number
  return reach + 4;
}

// The positions [from, to) of a walk of count positions that lie within the
// ink reach of the graphics object's device (of the canvas when there is
// none). Positions outside cannot leave ink on the device. The clip is not
// the bound: the positions left out are replaced by a straight line, which
// changes the outline's pixels a little near where it is cut, so a stroke
// drawn under a clip (a band of the note, say) would not give inside it the
// pixels of the stroke drawn whole.
void TSmoothPen::VisibleWalk(const TWalk& walk, std::int64_t count, std::int64_t& from, std::int64_t& to) const {
  TGPRectF area{0, 0, static_cast<float>(FCanvas->Width()), static_cast<float>(FCanvas->Height())};
  if (GDIGraphic) area = GDIGraphic->GetDeviceBounds();
  from = to = 0;
  if (!(area.Width > 0 && area.Height > 0)) return;
  const double reach = InkReach();
  double lo = 0, hi = static_cast<double>(count - 1);
  const auto within = [&](double o, double d, double min, double max) {
    if (d == 0) {
      if (!(o >= min && o <= max)) hi = -1;
      return;
    }
    double t1 = (min - o) / d, t2 = (max - o) / d;
    if (t1 > t2) std::swap(t1, t2);
    lo = std::max(lo, t1);
    hi = std::min(hi, t2);
  };
  within(walk.x, walk.stepx, area.X - reach, static_cast<double>(area.X) + area.Width + reach);
  within(walk.y, walk.stepy, area.Y - reach, static_cast<double>(area.Y) + area.Height + reach);
  if (!(lo <= hi)) return;
  from = static_cast<std::int64_t>(std::ceil(lo));
  to = static_cast<std::int64_t>(std::floor(hi)) + 1;
  if (from >= to) from = to = 0;
}

// Positions [first, last) of a walk that are not painted: their ink would
// fall off the device, but the stroke's line must go on from where the last
// of them would have put it, so that the next line does not start elsewhere.
void TSmoothPen::SkipDabs(const TWalk& walk, std::int64_t first, std::int64_t last) {
  if (walk.skip || first >= last) return;
  if (!IsBoard()) EnsurePath();
  if (isTablet) return;  // pressure dabs leave no line behind
  double lo = static_cast<double>(first), hi = static_cast<double>(last - 1);
  // The dab of position i draws a line when v + i * dv > -1 holds for each
  // of these: the half-width (it has a radius), and on the board x and y.
  const auto above = [&](double v, double dv) {
    if (!std::isfinite(v) || !std::isfinite(dv)) {
      hi = -1;
    } else if (dv == 0) {
      if (!(v > -1)) hi = -1;
    } else if (dv > 0) {
      lo = std::max(lo, std::floor((-1 - v) / dv) + 1);
    } else {
      hi = std::min(hi, std::ceil((-1 - v) / dv) - 1);
    }
  };
  above(walk.halfWidth, walk.ramp);
  if (IsBoard()) {
    above(walk.x, walk.stepx);
    above(walk.y, walk.stepy);
  }
  if (!(lo <= hi)) return;
  const auto at = [&walk](double i) {
    return TGPPointF{static_cast<float>(walk.x + i * walk.stepx), static_cast<float>(walk.y + i * walk.stepy)};
  };
  // A collected stroke is one figure: it keeps the lines' course off the
  // page (they lie in a row, so two lines stand for all of them), else the
  // figure would join where the stroke left the page to where it came back.
  if (!fLive && GDIPath) {
    GDIPath->AddLine(GPPrevMovePos, at(lo));
    if (hi > lo) GDIPath->AddLine(at(lo), at(hi));
  }
  GPMovePos = at(hi);
  GPPrevMovePos = GPMovePos;
}

// One walk position: a dab per radius w - Trunc(w), w - Trunc(w) + 1, ... up
// to w. Outside tablet mode the radii after the first would only add
// zero-length lines at the same point, so one line stands for all of them.
void TSmoothPen::PaintStep(float x, float y, double halfWidth, bool skip) {
  if (skip) return;
  // A finite half-width beyond any ink's reach is garbage: held there, so
  // that its dabs are counted, not endless (1e30 + 1 is 1e30). One that is
  // no finite number paints nothing below.
  if (std::isfinite(halfWidth)) halfWidth = std::min(halfWidth, kMaxInkReach);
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
