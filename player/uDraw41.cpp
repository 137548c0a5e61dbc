#include "player/uDraw41.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "platform/GdiPlus.h"
#include "platform/PictureCache.h"
#include "player/uDraw43.h"
#include "player/uViewLayout.h"
#include "shared/uSmoothPen.h"
#include "shared/uSpline.h"
#include "shared/uTrace.h"

using namespace veltra::platform;

namespace veltra::player41 {

namespace {

// Widths and coordinates from a file are held to what a note can show, so a
// damaged record cannot ask the painter for a pen of a billion pixels.
constexpr float kMaxWidth = 1024.0f;
constexpr float kMaxCoord = 1.0e6f;

float HeldWidth(double w) {
  if (!std::isfinite(w) || w <= 0) return 0.0f;
  return static_cast<float>(std::min<double>(w, kMaxWidth));
}

float HeldCoord(double v) {
  if (!std::isfinite(v)) return 0.0f;
  return static_cast<float>(std::clamp<double>(v, -kMaxCoord, kMaxCoord));
}

std::unique_ptr<TGPPen> RoundPen(TColor32 color, float width) {
  auto pen = std::make_unique<TGPPen>(color, width);
  pen->SetStartCap(TLineCap::LineCapRound);
  pen->SetEndCap(TLineCap::LineCapRound);
  pen->SetLineJoin(TLineJoin::LineJoinRound);
  return pen;
}

bool IsStrokeKind(TDrawTool k) {
  return k == TDrawTool::ntFree || k == TDrawTool::ntBrush;
}

}  // namespace

TColor32 StateColor41(const TDrawState41& S) {
  return ColorRefToARGB(S.PenColor, S.Trans && S.Kind != TDrawTool::ntBrush ? kLightAlpha41 : 255);
}

bool HasNoteSize41(const TDrawState41& S) {
  return S.NoteWidth > 0 && S.NoteHeight > 0;
}

int RoundEven41(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int>(std::nearbyint(std::clamp(v, -1.0e9, 1.0e9)));
}

TPoint MapNotePoint41(const TDrawState41& S, int W, int H, int32_t X, int32_t Y) {
  if (!HasNoteSize41(S)) return {X, Y};
  const auto axis = [](int64_t size, int64_t v, int64_t note) {
    return static_cast<int>(std::clamp<int64_t>(size * v / note, -static_cast<int64_t>(kMaxCoord),
                                                static_cast<int64_t>(kMaxCoord)));
  };
  return {axis(W, X, S.NoteWidth), axis(H, Y, S.NoteHeight)};
}

TGPRectF MapNoteRect41(const TDrawState41& S, int W, int H, TGPRectF R) {
  if (!HasNoteSize41(S)) return R;
  const double kx = static_cast<double>(W) / S.NoteWidth, ky = static_cast<double>(H) / S.NoteHeight;
  return {HeldCoord(R.X * kx), HeldCoord(R.Y * ky), HeldCoord(R.Width * kx), HeldCoord(R.Height * ky)};
}

// The stroke of one writer under way: its smoothing spline and last
// smoothed point, the box of its NoteBmp points, and what a light pen or a
// tablet stroke collects until its up point.
struct TDraw41::TLive {
  int32_t DetailID = -1;
  TSpline Spline;
  TGPPointF Prev{};
  bool HasBox = false;
  float L = 0, T = 0, R = 0, B = 0;
  float BrushWidth = 0;  // the straight brush: width of the segment from Prev
  bool Light = false;
  bool Tablet = false;
  TColor32 Color = 0;
  float Width = 0;                  // light pen: in NoteBmp pixels
  std::vector<TGPPointF> Points;    // light pen: the path so far, NoteBmp pixels
  std::vector<TStrokePoint41> Raw;  // tablet: the recorded points, drawn at the up point
  TStrokePoint41 Last;              // the last recorded point met
  void Grow(float x, float y) {
    if (!HasBox) {
      L = R = x;
      T = B = y;
      HasBox = true;
      return;
    }
    L = std::min(L, x);
    T = std::min(T, y);
    R = std::max(R, x);
    B = std::max(B, y);
  }
};

TDraw41::TDraw41(TCanvas41& canvas, const TDrawPolicy41& policy) : FCanvas(canvas), FPolicy(policy) {}
TDraw41::~TDraw41() = default;

// ---- the note view

bool TDraw41::HasView() const {
  return !FCanvas.ViewBmp.Empty() && !FCanvas.NoteBmp.Empty() && FCanvas.DrawRect.Width() > 0 &&
         FCanvas.DrawRect.Height() > 0;
}

bool TDraw41::DrawsView() const {
  return !FNoteOnly && HasView();
}

float TDraw41::ViewFactorX() const {
  return static_cast<float>(FCanvas.DrawRect.Width()) /
         static_cast<float>(std::max(FCanvas.NoteBmp.Width(), 1));
}
float TDraw41::ViewFactorY() const {
  return static_cast<float>(FCanvas.DrawRect.Height()) /
         static_cast<float>(std::max(FCanvas.NoteBmp.Height(), 1));
}

TGPPointF TDraw41::NoteToView(TGPPointF n) const {
  return {FCanvas.DrawRect.Left + n.X * ViewFactorX(), FCanvas.DrawRect.Top + n.Y * ViewFactorY()};
}

void TDraw41::MapToView(TGPGraphics& G) const {
  G.TranslateTransform(static_cast<float>(FCanvas.DrawRect.Left), static_cast<float>(FCanvas.DrawRect.Top));
  G.ScaleTransform(ViewFactorX(), ViewFactorY());
}

void TDraw41::SetScroll(int pos, int visibleHeight) {
  FScrollPos = std::max(pos, 0);
  FScrollHeight = std::max(visibleHeight, 0);
}

void TDraw41::SetView(int width, int height, bool scrolls, float viewScale) {
  FViewWidth = std::max(width, 0);
  FViewHeight = std::max(height, 0);
  FScrolls = scrolls;
  FCanvas.ViewScale = viewScale > 0 && std::isfinite(viewScale) ? viewScale : 1.0f;
  RecreateViewBmp();
}

void TDraw41::RecreateViewBmp() {
  const int W = FCanvas.NoteBmp.Width(), H = FCanvas.NoteBmp.Height();
  if (FViewWidth <= 0 || FViewHeight <= 0 || W <= 0 || H <= 0) {
    FCanvas.ViewBmp.SetSize(0, 0);
    FCanvas.DrawRect = {};
    KeepChangesInView();
    return;
  }
  const player::TViewLayout layout = player::LayOutView(FViewWidth, FViewHeight, W, H);
  const TRect r = layout.DrawRect;
  const int vw = layout.Width, vh = layout.Height;
  FCanvas.DrawRect = r;
  FCanvas.ViewBmp.SetSize(vw, vh);
  FCanvas.ViewBmp.Clear(FCanvas.NoteColor);
  FCanvas.NoteBmp.StretchDrawTo(FCanvas.ViewBmp, r.Left, r.Top, r.Width(), r.Height());
  KeepChangesInView();
  ViewChangedWhole();
}

void TDraw41::KeepChangesInView() {
  // The boxes and the scroll target not yet taken were gathered on the view
  // as it was: a note of another shape makes a view of another size (a tall
  // note's view is as long as the note, a wide one's as high as the window),
  // and a box of the old view may reach past the new one's bitmap. They are
  // cut to the new view as every box is when it is added.
  const int vw = FCanvas.ViewBmp.Width(), vh = FCanvas.ViewBmp.Height();
  std::vector<TRect> gathered = std::move(FChanges.Rects);
  FChanges.Rects.clear();
  for (const TRect& box : gathered) FChanges.AddRect(box, vw, vh);
  if (FChanges.ScrollTo) {
    FScrollPos = std::clamp(*FChanges.ScrollTo, 0, std::max(vh - FScrollHeight, 0));
    FChanges.ScrollTo = FScrollPos;
  }
}

void TDraw41::ViewChangedWhole() {
  if (!FCanvas.ViewBmp.Empty()) FChanges.Whole = true;
}

void TDraw41::ScrollTo(int pos) {
  FScrollPos = std::max(pos, 0);
  FChanges.ScrollTo = FScrollPos;
}

TViewChanges43 TDraw41::TakeViewChanges() {
  TViewChanges43 out = std::move(FChanges);
  FChanges = {};
  return out;
}

std::vector<TLightPenOverlay43> TDraw41::LightPenOverlay() const {
  std::vector<TLightPenOverlay43> out;
  if (!HasView() || !FPolicy.LiveLight) return out;
  for (const auto& l : FLive) {
    if (!l || !l->Light || l->Points.empty()) continue;
    TLightPenOverlay43 o;
    o.Color = l->Color;
    o.Width = l->Width * ViewFactorX();
    for (const TGPPointF& p : l->Points) o.Points.push_back(NoteToView(p));
    out.push_back(std::move(o));
  }
  return out;
}

void TDraw41::AddDirtyNote(float left, float top, float right, float bottom, float reach) {
  if (!DrawsView()) return;
  const TGPPointF a = NoteToView({left, top}), b = NoteToView({right, bottom});
  const float g = kDirtyMargin41 + std::max(reach, 0.0f) * std::max(ViewFactorX(), ViewFactorY());
  const double limit = static_cast<double>(std::max(FCanvas.ViewBmp.Width(), FCanvas.ViewBmp.Height())) + 2;
  const auto held = [limit](double v) { return std::isnan(v) ? 0.0 : std::clamp(v, -limit, 2 * limit); };
  TRect r{static_cast<int>(std::floor(held(std::min(a.X, b.X) - g))),
          static_cast<int>(std::floor(held(std::min(a.Y, b.Y) - g))),
          static_cast<int>(std::ceil(held(std::max(a.X, b.X) + g))),
          static_cast<int>(std::ceil(held(std::max(a.Y, b.Y) + g)))};
  FChanges.AddRect(r, FCanvas.ViewBmp.Width(), FCanvas.ViewBmp.Height());
}

void TDraw41::ScrollToRow(float viewY) {
  // Only a tall note scrolls; a wide one is fitted into the view. The row is
  // a view row already: it is compared with the scroll position as it is.
  if (!FPolicy.Scrolls || !FScrolls || FScrollHeight <= 0 || !DrawsView()) return;
  if (FCanvas.NoteBmp.Width() >= FCanvas.NoteBmp.Height() || !std::isfinite(viewY)) return;
  const int64_t y = static_cast<int64_t>(std::clamp<double>(viewY, -1.0e9, 1.0e9));
  if (const auto to = player43::ScrollToShow43(y, FScrollPos, FScrollHeight, FCanvas.ViewBmp.Height())) {
    FScrollPos = *to;
    FChanges.ScrollTo = FScrollPos;
  }
}

// ---- figures

void TDraw41::SetRotation(TGPGraphics& G, const TDrawState41& S, int W, int H) const {
  if (!std::isfinite(S.Angle) || S.Angle == 0) return;
  const TGPRectF R = MapNoteRect41(S, W, H, S.BoundRF);
  const float cx = R.X + R.Width / 2, cy = R.Y + R.Height / 2;
  // Each step goes before the ones set already: the point is moved to the
  // centre, turned, moved back, and only then placed (the view's mapping).
  G.TranslateTransform(cx, cy);
  G.RotateTransform(std::fmod(S.Angle, 360.0f));
  G.TranslateTransform(-cx, -cy);
}

void TDraw41::DrawFigureInto(TGPGraphics& G, const TDrawState41& S, int W, int H, bool view) {
  (void)view;
  G.SetSmoothingMode(TSmoothingMode::SmoothingModeAntiAlias);
  SetRotation(G, S, W, H);
  const TColor32 color = StateColor41(S);
  const float width = HeldWidth(S.PenWidth);
  const TGPRectF R = MapNoteRect41(S, W, H, S.BoundRF);
  const TPoint a0 = MapNotePoint41(S, W, H, S.msP.X, S.msP.Y), b0 = MapNotePoint41(S, W, H, S.meP.X, S.meP.Y);
  const TGPPointF a{static_cast<float>(a0.X), static_cast<float>(a0.Y)};
  const TGPPointF b{static_cast<float>(b0.X), static_cast<float>(b0.Y)};
  switch (S.Kind) {
    case TDrawTool::ntImage: {
      (void)DrawPicture(G, S.ImageFile, R);
      break;
    }
    case TDrawTool::ntLine: {
      TGPGraphicsPath path;
      path.AddLine(a, b);
      G.DrawPath(*RoundPen(color, width), path);
      break;
    }
    case TDrawTool::ntRect:
      G.DrawRectangle(TGPPen(color, width), R.X, R.Y, R.Width, R.Height);
      break;
    case TDrawTool::ntFillRect:
      G.FillRectangle(TGPSolidBrush(color), R.X, R.Y, R.Width, R.Height);
      break;
    case TDrawTool::ntEllipse:
      G.DrawEllipse(TGPPen(color, width), R.X, R.Y, R.Width, R.Height);
      break;
    case TDrawTool::ntFillEllipse:
      G.FillEllipse(TGPSolidBrush(color), R.X, R.Y, R.Width, R.Height);
      break;
    case TDrawTool::ntBArrow:
    case TDrawTool::ntEArrow: {
      TGPGraphicsPath path;
      path.AddLine(a, b);
      TGPPointF p1, p2;
      path.StartFigure();
      player43::CalcArrow43(a, b, true, p1, p2);
      path.AddLine(p2, b);
      path.AddLine(b, p1);
      if (S.Kind == TDrawTool::ntBArrow) {
        path.StartFigure();
        player43::CalcArrow43(a, b, false, p1, p2);
        path.AddLine(p2, a);
        path.AddLine(a, p1);
      }
      G.DrawPath(*RoundPen(color, width), path);
      break;
    }
    default:
      break;
  }
}

bool TDraw41::DrawFigure(const TDrawState41& S, bool Live) {
  const int k = static_cast<int>(S.Kind);
  if (k < 1 || k > 10 || IsStrokeKind(S.Kind) || !HasNoteSize41(S) || FCanvas.NoteBmp.Empty()) return false;
  if (S.Kind == TDrawTool::ntImage) {
    if (S.ImageFile.empty() || !ObjectPictures().Decoded(S.ImageFile)) return false;
  }
  const int W = FCanvas.NoteBmp.Width(), H = FCanvas.NoteBmp.Height();
  {
    TGPGraphics G(FCanvas.NoteBmp);
    DrawFigureInto(G, S, W, H, false);
  }
  // The box the figure can reach: its frame or its end points, turned about
  // the frame's centre (a circle round it holds every angle), plus the pen
  // and the arrow heads.
  const TGPRectF R = MapNoteRect41(S, W, H, S.BoundRF);
  const TPoint a = MapNotePoint41(S, W, H, S.msP.X, S.msP.Y), b = MapNotePoint41(S, W, H, S.meP.X, S.meP.Y);
  const bool line =
      S.Kind == TDrawTool::ntLine || S.Kind == TDrawTool::ntBArrow || S.Kind == TDrawTool::ntEArrow;
  float l, t, r, bt;
  if (line) {
    l = static_cast<float>(std::min(a.X, b.X)), t = static_cast<float>(std::min(a.Y, b.Y));
    r = static_cast<float>(std::max(a.X, b.X)), bt = static_cast<float>(std::max(a.Y, b.Y));
  } else {
    l = std::min(R.X, R.X + R.Width), t = std::min(R.Y, R.Y + R.Height);
    r = std::max(R.X, R.X + R.Width), bt = std::max(R.Y, R.Y + R.Height);
  }
  if (std::isfinite(S.Angle) && S.Angle != 0) {
    const float cx = R.X + R.Width / 2, cy = R.Y + R.Height / 2;
    const float rad = std::max({std::hypot(l - cx, t - cy), std::hypot(r - cx, t - cy),
                                std::hypot(l - cx, bt - cy), std::hypot(r - cx, bt - cy)});
    l = cx - rad, t = cy - rad, r = cx + rad, bt = cy + rad;
  }
  const float reach =
      HeldWidth(S.PenWidth) + (line ? std::max(player43::kArrowLength, player43::kArrowWidth) : 0.0f);
  if (DrawsView()) {
    if (Live) ScrollToRow(NoteToView({l, t}).Y);
    TGPGraphics G(FCanvas.ViewBmp);
    MapToView(G);
    DrawFigureInto(G, S, W, H, true);
  }
  AddDirtyNote(l, t, r, bt, reach);
  return true;
}

// ---- strokes

bool TDraw41::PenDown(int Writer) const {
  return Writer >= 0 && Writer < kWriterCount && FLive[static_cast<std::size_t>(Writer)] != nullptr;
}

int32_t TDraw41::StrokeDetail(int Writer) const {
  return PenDown(Writer) ? FLive[static_cast<std::size_t>(Writer)]->DetailID : -1;
}

void TDraw41::Discard(int Writer) {
  if (Writer < 0 || Writer >= kWriterCount) return;
  auto& l = FLive[static_cast<std::size_t>(Writer)];
  // A light-pen stroke shown over the view goes with it.
  if (l && l->Light && l->HasBox) AddDirtyNote(l->L, l->T, l->R, l->B, l->Width);
  l.reset();
}

void TDraw41::DiscardAll() {
  for (int w = 0; w < kWriterCount; ++w) Discard(w);
}

void TDraw41::DrawDot(int X, int Y, const TDrawState41& S) {
  int w;
  TColor32 color;
  if (S.Trans && S.Kind != TDrawTool::ntBrush) {
    w = std::max(static_cast<int>(HeldWidth(S.PenWidth)), 1);
    color = ColorRefToARGB(S.PenColor, kLightAlpha41);
  } else {
    w = std::max(RoundEven41(HeldWidth(S.PenWidth) / 2.0), 1);
    color = ColorRefToARGB(S.PenColor, 255);
  }
  // An outline as wide as its square: the dot is a filled disc.
  const auto dot = [&](TGPGraphics& G) {
    G.SetSmoothingMode(TSmoothingMode::SmoothingModeAntiAlias);
    const float x = static_cast<float>(X - w / 2), y = static_cast<float>(Y - w / 2);
    G.DrawEllipse(TGPPen(color, static_cast<float>(w)), x, y, static_cast<float>(w), static_cast<float>(w));
  };
  {
    TGPGraphics G(FCanvas.NoteBmp);
    dot(G);
  }
  if (DrawsView()) {
    TGPGraphics G(FCanvas.ViewBmp);
    MapToView(G);
    dot(G);
  }
  AddDirtyNote(static_cast<float>(X), static_cast<float>(Y), static_cast<float>(X), static_cast<float>(Y),
               static_cast<float>(2 * w));
}

void TDraw41::EndStroke(int Writer, TLive& L, const TDrawState41& S, TPoint P) {
  const int W = FCanvas.NoteBmp.Width(), H = FCanvas.NoteBmp.Height();
  if (L.Light) {
    // The whole path at once, so the half-transparent segments do not
    // darken where they overlap. A stroke of one place is a dot instead.
    const bool onePlace = std::all_of(L.Points.begin(), L.Points.end(),
                                      [&](const TGPPointF& q) { return q == L.Points.front(); });
    if (onePlace) {
      DrawDot(P.X, P.Y, S);
    } else {
      TGPGraphicsPath path;
      for (std::size_t i = 1; i < L.Points.size(); ++i) path.AddLine(L.Points[i - 1], L.Points[i]);
      const auto pen = RoundPen(L.Color, L.Width);
      {
        TGPGraphics G(FCanvas.NoteBmp);
        G.SetSmoothingMode(TSmoothingMode::SmoothingModeAntiAlias);
        SetRotation(G, S, W, H);
        G.DrawPath(*pen, path);
      }
      if (DrawsView()) {
        TGPGraphics G(FCanvas.ViewBmp);
        G.SetSmoothingMode(TSmoothingMode::SmoothingModeAntiAlias);
        MapToView(G);
        SetRotation(G, S, W, H);
        G.DrawPath(*pen, path);
      }
    }
    AddDirtyNote(L.L, L.T, L.R, L.B, L.Width);
    (void)Writer;
    return;
  }
  if (L.Tablet) {
    // Pressure dabs are laid by the smoothing pen over the whole stroke.
    const long double limit = HeldWidth(S.PenWidth) * static_cast<long double>(kPressWidthFactor41);
    const auto lay = [&](TGPGraphics& G) {
      G.SetSmoothingMode(TSmoothingMode::SmoothingModeAntiAlias);
      SetRotation(G, S, W, H);
      TSmoothPen pen(TSmoothPenVariant::Player);
      pen.PenColor = S.PenColor;
      pen.PenWidth = static_cast<int>(HeldWidth(S.PenWidth));
      pen.PenKind = TPenKind::pkBrushPen;
      pen.isTablet = true;
      pen.fLive = true;
      bool begun = false;
      for (const TStrokePoint41& q : L.Raw) {
        const TPoint m = MapNotePoint41(S, W, H, q.mPX, q.mPY);
        if (!begun) {
          pen.Down_Pen(&G, m.X, m.Y);
          begun = true;
          continue;
        }
        const double press = std::isfinite(q.Press) && q.Press > 0 ? q.Press : 0.0;
        pen.NewPressLineSize = std::min<long double>(press, limit);
        pen.Move_Pen(m.X, m.Y, true, false);
        pen.OldPressLineSize = pen.NewPressLineSize;
      }
    };
    {
      TGPGraphics G(FCanvas.NoteBmp);
      lay(G);
    }
    if (DrawsView()) {
      TGPGraphics G(FCanvas.ViewBmp);
      MapToView(G);
      lay(G);
    }
    AddDirtyNote(L.L, L.T, L.R, L.B, static_cast<float>(limit));
  }
  // A stroke that ends at its own smallest corner (one of a single place
  // always does) gets a dot there; the straight brush looks at its largest.
  const bool atCorner = FPolicy.SmoothBrush || S.Kind != TDrawTool::ntBrush
                            ? (P.X == static_cast<int>(L.L) && P.Y == static_cast<int>(L.T))
                            : (P.X == static_cast<int>(L.R) && P.Y == static_cast<int>(L.B));
  if (atCorner && !L.Tablet) DrawDot(P.X, P.Y, S);
}

bool TDraw41::StrokePoint(int Writer, const TDrawState41& S, const TStrokePoint41& P, bool Live) {
  if (Writer < 0 || Writer >= kWriterCount) return true;
  auto& slot = FLive[static_cast<std::size_t>(Writer)];
  if (!IsStrokeKind(S.Kind) || !HasNoteSize41(S) || FCanvas.NoteBmp.Empty()) {
    slot.reset();
    return true;
  }
  try {
    const int W = FCanvas.NoteBmp.Width(), H = FCanvas.NoteBmp.Height();
    const TPoint m = MapNotePoint41(S, W, H, P.mPX, P.mPY);
    const TGPPointF n{static_cast<float>(m.X), static_cast<float>(m.Y)};
    const bool brush = S.Kind == TDrawTool::ntBrush;
    const bool down = P.MouseAction == TMouseAction::makDown;
    const bool up = P.MouseAction == TMouseAction::makUp;
    if (down || !slot || slot->DetailID != S.DetailID) {
      // A new stroke; one whose down point was lost starts where it is met.
      slot = std::make_unique<TLive>();
      TLive& L = *slot;
      L.DetailID = S.DetailID;
      L.Last = P;
      L.Light = S.Trans && !brush;
      L.Tablet = S.isTablet;
      L.Color = StateColor41(S);
      L.Width = HeldWidth(S.PenWidth);
      L.Grow(n.X, n.Y);
      L.Prev = n;
      L.BrushWidth = HeldWidth(P.PenWidth > 0 ? P.PenWidth : S.PenWidth);
      if (L.Light) L.Points.push_back(n);
      if (L.Tablet) L.Raw.push_back(P);
      if (!L.Light && !L.Tablet) L.Spline.Down_Pen(m.X, m.Y);
      if (Live && DrawsView()) ScrollToRow(NoteToView(n).Y);
      AddDirtyNote(n.X, n.Y, n.X, n.Y, L.Light ? L.Width : 0.0f);
      if (down) return false;
    }
    TLive& L = *slot;
    L.Last = P;
    L.Grow(n.X, n.Y);
    if (L.Light) {
      const TGPPointF from = L.Points.back();
      L.Points.push_back(n);
      AddDirtyNote(std::min(from.X, n.X), std::min(from.Y, n.Y), std::max(from.X, n.X), std::max(from.Y, n.Y),
                   L.Width);
    } else if (L.Tablet) {
      L.Raw.push_back(P);
    } else if (brush && !FPolicy.SmoothBrush) {
      // Straight segments, each at the width of its first point; none to the up point.
      if (!up) {
        const TGPPointF from = L.Prev;
        const auto pen = RoundPen(L.Color, L.BrushWidth);
        {
          TGPGraphics G(FCanvas.NoteBmp);
          G.SetSmoothingMode(TSmoothingMode::SmoothingModeAntiAlias);
          SetRotation(G, S, W, H);
          G.DrawLine(*pen, from.X, from.Y, n.X, n.Y);
        }
        if (DrawsView()) {
          TGPGraphics G(FCanvas.ViewBmp);
          G.SetSmoothingMode(TSmoothingMode::SmoothingModeAntiAlias);
          MapToView(G);
          SetRotation(G, S, W, H);
          G.DrawLine(*pen, from.X, from.Y, n.X, n.Y);
        }
        AddDirtyNote(std::min(from.X, n.X), std::min(from.Y, n.Y), std::max(from.X, n.X),
                     std::max(from.Y, n.Y), L.BrushWidth);
        L.Prev = n;
        L.BrushWidth = HeldWidth(P.PenWidth > 0 ? P.PenWidth : S.PenWidth);
      }
    } else {
      // One smoothed segment; a brush segment has the width recorded in its point.
      const float width = brush ? HeldWidth(P.PenWidth > 0 ? P.PenWidth : S.PenWidth) : L.Width;
      const TGPPointF sm = up ? L.Spline.Up_Pen(m.X, m.Y) : L.Spline.Move_Pen(m.X, m.Y);
      const TGPPointF from = L.Prev;
      const auto pen = RoundPen(L.Color, width);
      {
        TGPGraphics G(FCanvas.NoteBmp);
        G.SetSmoothingMode(TSmoothingMode::SmoothingModeAntiAlias);
        SetRotation(G, S, W, H);
        G.DrawLine(*pen, from.X, from.Y, sm.X, sm.Y);
      }
      if (DrawsView()) {
        TGPGraphics G(FCanvas.ViewBmp);
        G.SetSmoothingMode(TSmoothingMode::SmoothingModeAntiAlias);
        MapToView(G);
        SetRotation(G, S, W, H);
        G.DrawLine(*pen, from.X, from.Y, sm.X, sm.Y);
      }
      AddDirtyNote(std::min(from.X, sm.X), std::min(from.Y, sm.Y), std::max(from.X, sm.X),
                   std::max(from.Y, sm.Y), width);
      L.Prev = sm;
    }
    if (!up) return false;
    EndStroke(Writer, L, S, m);
    slot.reset();
    return true;
  } catch (const std::exception& e) {
    // A point that cannot be drawn ends its stroke: nothing may wait on it.
    WriteTrace(u"Draw41: a stroke point cannot be drawn");
    (void)e;
    slot.reset();
    return true;
  }
}

void TDraw41::DrawStroke(int Writer, const TDrawState41& S, std::span<const TStrokePoint41> Points,
                         bool Close) {
  bool ended = false;
  for (const TStrokePoint41& p : Points) {
    ended = StrokePoint(Writer, S, p, false);
    // What follows an up point belongs to no stroke.
    if (ended) break;
  }
  if (Close && !ended) FinishStroke(Writer, S);
}

void TDraw41::FinishStroke(int Writer, const TDrawState41& S) {
  if (!PenDown(Writer) || FLive[static_cast<std::size_t>(Writer)]->DetailID != S.DetailID) return;
  TStrokePoint41 up = FLive[static_cast<std::size_t>(Writer)]->Last;
  up.MouseAction = TMouseAction::makUp;
  StrokePoint(Writer, S, up, false);
}

}  // namespace veltra::player41
