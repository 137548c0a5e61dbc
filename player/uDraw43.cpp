#include "player/uDraw43.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstring>
#include <optional>

#include "platform/GdiPlus.h"
#include "platform/PictureCache.h"
#include "shared/uSmoothPen.h"
#include "shared/uBrushPath.h"
#include "shared/uSpline.h"
#include "shared/uTrace.h"

namespace fs = std::filesystem;
using namespace veltra::platform;

namespace veltra::player43 {

int Round43(double v) {
  // Held to the 32-bit range (no number: 0), so that a value from a damaged
  // file can never make the conversion undefined.
  if (std::isnan(v)) return 0;
  return static_cast<int>(
      std::nearbyint(std::clamp(v, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX))));
}

TColor32 DetailColor43(const TEventDetail& D) {
  return ColorRefToARGB(D.PenColor, D.Transparent);
}

void CalcArrow43(TGPPointF Start, TGPPointF End, bool AtEnd, TGPPointF& Pt1, TGPPointF& Pt2) {
  const TGPPointF tip = AtEnd ? End : Start;
  const TGPPointF tail = AtEnd ? Start : End;
  const double dx = tip.X - tail.X, dy = tip.Y - tail.Y;
  const double len = std::hypot(dx, dy);
  if (len == 0) {
    Pt1 = Pt2 = tip;
    return;
  }
  const double ux = dx / len, uy = dy / len;
  const double bx = tip.X - kArrowLength * ux, by = tip.Y - kArrowLength * uy;
  const double half = kArrowWidth / 2;
  Pt1 = {static_cast<float>(Round43(bx - half * uy)), static_cast<float>(Round43(by + half * ux))};
  Pt2 = {static_cast<float>(Round43(bx + half * uy)), static_cast<float>(Round43(by - half * ux))};
}

void DrawDot43(TBitmap32& Bmp, int X, int Y, const TEventDetail& D) {
  int w;
  TColor32 color;
  if (D.Transparent == 255) {
    w = std::max(Round43(D.PenWidth / 2.0), 1);
    color = ColorRefToARGB(D.PenColor, 255);
  } else {
    w = std::max<int>(D.PenWidth, 1);
    color = DetailColor43(D);
  }
  TGPGraphics G(Bmp);
  G.SetSmoothingMode(TSmoothingMode::SmoothingModeAntiAlias);
  TGPPen pen(color, static_cast<float>(w));
  G.DrawEllipse(pen, X - w / 2.0f, Y - w / 2.0f, static_cast<float>(w), static_cast<float>(w));
}

void EraseLineTo43(int X, int Y, int W, int H, const TBitmap32* Source, TBitmap32* Dest, TPoint& Slot,
                   TGPGraphicsPath* Path, const TRect* Area) {
  const TPoint from = Slot;
  Slot = TPoint{X, Y};
  W = std::max(W, 0);
  H = std::max(H, 0);
  TRect area;
  if (Area)
    area = *Area;
  else if (Dest)
    area = TRect{0, 0, Dest->Width(), Dest->Height()};
  else
    return;  // nothing to erase in, nowhere to collect the squares
  if (!Path && !(Source && Dest)) return;
  // Only the part of the line whose squares can reach the bitmap is walked:
  // a point far off the note would otherwise cost a step per pixel of the
  // way. The walk is cut at the bitmap, not at the area: a walk begun again
  // from a point rounded onto a smaller area's edge steps through other
  // pixels than the whole line, and a part of the picture would not show
  // what the picture painted whole shows.
  const TRect walk = Dest && !Path ? TRect{0, 0, Dest->Width(), Dest->Height()} : area;
  constexpr int64_t kMargin = 64;
  const double left = static_cast<double>(walk.Left) - W - kMargin,
               top = static_cast<double>(walk.Top) - H - kMargin;
  const double right = static_cast<double>(walk.Right) + W + kMargin;
  const double bottom = static_cast<double>(walk.Bottom) + H + kMargin;
  int64_t x = from.X, y = from.Y, ex = X, ey = Y;
  const auto inside = [&](int64_t px, int64_t py) {
    return px >= left && px <= right && py >= top && py <= bottom;
  };
  if (!inside(x, y) || !inside(ex, ey)) {
    double t0 = 0, t1 = 1;
    if (!platform::ClipSegment(static_cast<double>(x), static_cast<double>(y), ex, ey, left, top, right, bottom, t0,
                     t1))
      return;
    const double dx = static_cast<double>(ex - x), dy = static_cast<double>(ey - y);
    const int64_t sx0 = std::llround(x + t0 * dx), sy0 = std::llround(y + t0 * dy);
    ex = std::llround(x + t1 * dx);
    ey = std::llround(y + t1 * dy);
    x = sx0;
    y = sy0;
  }
  const int64_t dx = std::abs(ex - x), dy = std::abs(ey - y);
  const int64_t sx = x < ex ? 1 : -1, sy = y < ey ? 1 : -1;
  int64_t err = dx - dy;
  for (;;) {
    const int left1 = static_cast<int>(x - W / 2), top1 = static_cast<int>(y - H / 2);
    if (Path) {
      Path->AddRectangle(TGPRectF{static_cast<float>(left1), static_cast<float>(top1), static_cast<float>(W),
                                  static_cast<float>(H)});
    } else if (Area) {
      // Only the part of the square inside the area: the pixels beyond it
      // belong to someone else (another tile of a kept picture).
      const int l = std::max(left1, area.Left), t = std::max(top1, area.Top);
      const int r = static_cast<int>(std::min<int64_t>(int64_t{left1} + W, area.Right));
      const int b = static_cast<int>(std::min<int64_t>(int64_t{top1} + H, area.Bottom));
      if (r > l && b > t) Source->DrawTo(*Dest, l, t, l, t, r - l, b - t);
    } else {
      Source->DrawTo(*Dest, left1, top1, left1, top1, W, H);
    }
    if (x == ex && y == ey) break;
    const int64_t e2 = 2 * err;
    if (e2 > -dy) {
      err -= dy;
      x += sx;
    }
    if (e2 < dx) {
      err += dx;
      y += sy;
    }
  }
}

std::vector<const TPenPoint43*> StrokePoints43(const TContents43& Doc, int Track, uint16_t EventID) {
  const std::vector<TPenPoint43*>& points = Doc.PenPointsOf(Track, EventID);
  return {points.begin(), points.end()};
}

namespace {

TGPPointF F(TPoint p) {
  return {static_cast<float>(p.X), static_cast<float>(p.Y)};
}

std::unique_ptr<TGPPen> MakePen(const TEventDetail& D, TColor32 color, float width) {
  auto pen = std::make_unique<TGPPen>(color, width);
  pen->SetStartCap(TLineCap::LineCapRound);
  pen->SetEndCap(TLineCap::LineCapRound);
  pen->SetLineJoin(TLineJoin::LineJoinRound);
  (void)D;
  return pen;
}

// Draws the picture of an image object stretched into R; a name that is
// unsafe or a file that cannot be read draws nothing.
void DrawObjectImage(const TContents43& Doc, uint16_t strData, TGPGraphics& G, const TGPRectF& R) {
  if (strData >= Doc.StrDataList.size() || !IsPlainName43(Doc.StrDataList[strData])) {
    WriteTrace(u"DrawEvent43: an image object without a usable file name is skipped");
    return;
  }
  if (DrawPicture(G, Doc.WorkFolder / fs::path(Doc.StrDataList[strData]), R) == TStatus::FileNotFound)
    WriteTrace(u"DrawEvent43: the image cannot be read: " + Doc.StrDataList[strData]);
}

// An opaque free-pen stroke through the smoothing pen, as the board draws it.
template <typename Points, typename Map>
void SmoothStroke(TGPGraphics& G, const TEventDetail& D, const Points& pts, Map map, bool brush) {
  TSmoothPen pen(TSmoothPenVariant::Player);
  pen.PenColor = D.PenColor;
  pen.PenWidth = D.PenWidth;
  pen.PenKind = brush ? TPenKind::pkBrushPen : TPenKind::pkNormalPen;
  pen.isTablet = brush;
  const long double limit = D.PenWidth * static_cast<long double>(kBrushPressLimit);
  for (const TPenPoint43* p : pts) {
    const TPoint q = map(*p);
    switch (p->MouseAction) {
      case TMouseBtn::mobDown:
        pen.Down_Pen(&G, q.X, q.Y);
        break;
      case TMouseBtn::mobMove:
        if (brush) pen.NewPressLineSize = std::min<long double>(p->Press, limit);
        pen.Move_Pen(q.X, q.Y, true, false);
        if (brush) pen.OldPressLineSize = pen.NewPressLineSize;
        break;
      case TMouseBtn::mobUp:
        pen.Up_Pen(q.X, q.Y, false);
        break;
      default:
        break;
    }
  }
}

// A mouse brush stroke: the board's own brush path, so the note shows the
// stroke as it was drawn (smoothed points, each segment the width of the
// move before; the up point adds nothing).
template <typename Points, typename Map>
void BrushSegments(TGPGraphics& G, TGPPen& pen, const TEventDetail& D, const Points& pts, Map map) {
  TBrushPath path;
  bool open = false;
  for (const TPenPoint43* p : pts) {
    const TPoint q = map(*p);
    if (p->MouseAction == TMouseBtn::mobDown) {
      path.Down(q.X, q.Y, TBrushPath::FirstWidth(D.PenWidth));
      open = true;
    } else if (open && p->MouseAction == TMouseBtn::mobMove) {
      const TBrushSegment seg = path.Move(q.X, q.Y, static_cast<float>(p->Press));
      pen.SetWidth(seg.Width);
      G.DrawLine(pen, static_cast<float>(seg.From.X), static_cast<float>(seg.From.Y), static_cast<float>(seg.To.X),
                 static_cast<float>(seg.To.Y));
    } else if (p->MouseAction == TMouseBtn::mobUp) {
      open = false;
    }
  }
}

// Lines and arrows into the path.
void AddLineFigure(TGPGraphicsPath& path, TEventKind kind, TGPPointF s, TGPPointF e) {
  path.AddLine(s, e);
  if (kind == TEventKind::ekEArrow || kind == TEventKind::ekBArrow) {
    TGPPointF p1, p2;
    path.StartFigure();
    CalcArrow43(s, e, true, p1, p2);
    path.AddLine(p1, e);
    path.AddLine(e, p2);
    if (kind == TEventKind::ekBArrow) {
      path.StartFigure();
      CalcArrow43(s, e, false, p1, p2);
      path.AddLine(p1, s);
      path.AddLine(s, p2);
    }
  }
}

// A shape of a figure kind from s to e in its frame R: outlines and fills are
// drawn at once, lines and arrows are added to the path for the caller to
// draw. False for a kind that is no figure.
bool AddShapeFigure(TGPGraphics& G, TGPPen& pen, const TGPSolidBrush& brush, TEventKind kind, TGPPointF s,
                    TGPPointF e, const TGPRectF& R, TGPGraphicsPath& path) {
  switch (kind) {
    case TEventKind::ekLine:
    case TEventKind::ekEArrow:
    case TEventKind::ekBArrow:
      AddLineFigure(path, kind, s, e);
      return true;
    case TEventKind::ekRect:
      G.DrawRectangle(pen, R.X, R.Y, R.Width, R.Height);
      return true;
    case TEventKind::ekFillRect:
      G.FillRectangle(brush, R.X, R.Y, R.Width, R.Height);
      return true;
    case TEventKind::ekEllipse:
      G.DrawEllipse(pen, R.X, R.Y, R.Width, R.Height);
      return true;
    case TEventKind::ekFillEllipse:
      G.FillEllipse(brush, R.X, R.Y, R.Width, R.Height);
      return true;
    default:
      return false;
  }
}

// The path of a light-pen stroke is drawn once; a stroke of one point is a dot.
void DrawLightPath(TGPGraphics& G, TGPPen& pen, const TGPGraphicsPath& path, const TEventDetail& D) {
  if (path.GetPointCount() == 0) return;
  const auto pts = path.GetPathPoints();
  if (pts.size() == 2 && pts[0] == pts[1]) {
    const float w = D.PenWidth;
    TGPSolidBrush brush(DetailColor43(D));
    G.FillEllipse(brush, pts[0].X - w / 2, pts[0].Y - w / 2, w, w);
  } else {
    G.DrawPath(pen, path);
  }
}

}  // namespace

bool IsShapeKind43(TEventKind Kind) {
  switch (Kind) {
    case TEventKind::ekImage:
    case TEventKind::ekLine:
    case TEventKind::ekEArrow:
    case TEventKind::ekBArrow:
    case TEventKind::ekRect:
    case TEventKind::ekFillRect:
    case TEventKind::ekEllipse:
    case TEventKind::ekFillEllipse:
      return true;
    default:
      return false;
  }
}

namespace {
// DrawShape43 with a document only where an image needs one.
void DrawShapeInto(const TContents43* Doc, TGPGraphics& G, const TEventDetail& D, TEventKind Kind, uint16_t StrData,
                   int W, int H, bool UseOrigin) {
  const TColor32 color = DetailColor43(D);
  auto pen = MakePen(D, color, D.PenWidth);
  TGPSolidBrush brush(color);
  const TGPRectF R = ScaleMyRect(W, H, UseOrigin ? D.OriginRF : D.BoundRF, D.NoteWidth, D.NoteHeight);
  const TGPPointF s = F(ScaleMyPoint(W, H, UseOrigin ? D.osP : D.msP, D.NoteWidth, D.NoteHeight));
  const TGPPointF e = F(ScaleMyPoint(W, H, UseOrigin ? D.oeP : D.meP, D.NoteWidth, D.NoteHeight));
  switch (Kind) {
    case TEventKind::ekImage:
      if (!Doc) break;
      DrawObjectImage(*Doc, StrData, G, R);
      break;
    default: {
      TGPGraphicsPath path(TFillMode::FillModeAlternate);
      if (AddShapeFigure(G, *pen, brush, Kind, s, e, R, path) && path.GetPointCount() > 0) G.DrawPath(*pen, path);
      break;
    }
  }
}

}  // namespace

void DrawShape43(const TContents43& Doc, TGPGraphics& G, const TEventDetail& D, TEventKind Kind, uint16_t StrData,
                 int W, int H, bool UseOrigin) {
  DrawShapeInto(&Doc, G, D, Kind, StrData, W, H, UseOrigin);
}

namespace {

// A stroke or a shape of D (no image, no eraser) into G on a W x H note,
// at the recorded (UseOrigin) or current geometry; pts: the stroke's points.
template <typename Points>
void DrawObjectInto(const TContents43* Doc, TGPGraphics& G, int W, int H, TEventKind Kind, uint16_t StrData,
                    const TEventDetail& D, const Points& pts, bool UseOrigin) {
  G.SetSmoothingMode(TSmoothingMode::SmoothingModeAntiAlias);
  const TColor32 color = DetailColor43(D);
  auto pen = MakePen(D, color, D.PenWidth);
  TGPGraphicsPath path(TFillMode::FillModeAlternate);
  const auto map = [&](const TPenPoint43& p) {
    return ScaleMyPoint(W, H, UseOrigin ? p.oP : p.mP, D.NoteWidth, D.NoteHeight);
  };
  bool light = false;
  switch (Kind) {
    case TEventKind::ekFree:
      if (D.Transparent == 255) {
        SmoothStroke(G, D, pts, map, false);
      } else {
        light = true;
        for (const TPenPoint43* p : pts) {
          const TGPPointF q = F(map(*p));
          path.AddLine(q, q);
        }
      }
      break;
    case TEventKind::ekBrush:
      // A tablet stroke is painted with pressure dabs, as a modification redraws it.
      if (D.isTablet)
        SmoothStroke(G, D, pts, map, true);
      else
        BrushSegments(G, *pen, D, pts, map);
      break;
    case TEventKind::ekLine:
    case TEventKind::ekEArrow:
    case TEventKind::ekBArrow:
    case TEventKind::ekRect:
    case TEventKind::ekFillRect:
    case TEventKind::ekEllipse:
    case TEventKind::ekFillEllipse:
      DrawShapeInto(Doc, G, D, Kind, StrData, W, H, UseOrigin);
      break;
    default:
      break;
  }
  if (light)
    DrawLightPath(G, *pen, path, D);
  else if (path.GetPointCount() > 0)
    G.DrawPath(*pen, path);
}

TRect RectOf(const TPixelBox& b) { return TRect{b.Left, b.Top, b.Right, b.Bottom}; }

// Keeps the pixels of a box of a bitmap that lie outside another box, and
// puts them back when it ends.
class TKeepOutside {
 public:
  TKeepOutside(TBitmap32& bmp, TPixelBox area, TPixelBox within)
      : FBmp(bmp), FArea(area.Intersected({0, 0, bmp.Width(), bmp.Height()})), FWithin(within) {
    if (FArea.Empty() || (FWithin.Left <= FArea.Left && FWithin.Top <= FArea.Top && FWithin.Right >= FArea.Right &&
                          FWithin.Bottom >= FArea.Bottom)) {
      FArea = {};
      return;
    }
    const int w = FArea.Right - FArea.Left;
    FKept.resize(static_cast<std::size_t>(w) * (FArea.Bottom - FArea.Top));
    const std::uint32_t* from = FBmp.ConstBits();
    const std::ptrdiff_t stride = FBmp.Stride();
    for (int y = FArea.Top; y < FArea.Bottom; ++y)
      std::memcpy(&FKept[static_cast<std::size_t>(y - FArea.Top) * w], from + y * stride + FArea.Left,
                  static_cast<std::size_t>(w) * 4);
  }
  ~TKeepOutside() {
    if (FArea.Empty()) return;
    const int w = FArea.Right - FArea.Left;
    std::uint32_t* to = FBmp.Bits();
    const std::ptrdiff_t stride = FBmp.Stride();
    const TPixelBox inside = FArea.Intersected(FWithin);
    for (int y = FArea.Top; y < FArea.Bottom; ++y) {
      const std::uint32_t* row = &FKept[static_cast<std::size_t>(y - FArea.Top) * w];
      std::uint32_t* line = to + y * stride;
      if (inside.Empty() || y < inside.Top || y >= inside.Bottom) {
        std::memcpy(line + FArea.Left, row, static_cast<std::size_t>(w) * 4);
        continue;
      }
      std::memcpy(line + FArea.Left, row, static_cast<std::size_t>(inside.Left - FArea.Left) * 4);
      std::memcpy(line + inside.Right, row + (inside.Right - FArea.Left),
                  static_cast<std::size_t>(FArea.Right - inside.Right) * 4);
    }
  }
  TKeepOutside(const TKeepOutside&) = delete;
  TKeepOutside& operator=(const TKeepOutside&) = delete;

 private:
  TBitmap32& FBmp;
  TPixelBox FArea;
  TPixelBox FWithin;
  std::vector<std::uint32_t> FKept;
};

}  // namespace

void DrawEvent43(const TContents43& Doc, TBitmap32& Bmp, const TEventMaster& M, bool UseOrigin, TBitmap32* BackBmp,
                 const TPixelBox* Within) {
  const TEventDetail* D = Doc.FindDetail(M);
  if (!D || D->Deleted || Bmp.Empty()) return;
  const int W = Bmp.Width(), H = Bmp.Height();
  const int t = TContents43::TrackOf(M.TouchIndex);
  // Drawn within a box, the object is drawn whole and the pixels it
  // changed outside the box are put back: a clip would blend the
  // anti-aliased edges it cuts a little differently from the whole drawing.
  std::optional<TKeepOutside> keep;
  // A picture is laid down pixel by pixel: cut at the box it gives there
  // the pixels of the whole, without keeping the rest of the note aside.
  TPixelBox clip;
  if (Within && M.Kind == TEventKind::ekImage) {
    clip = Within->Intersected({0, 0, W, H});
    if (clip.Empty()) return;
  } else if (Within && M.Kind != TEventKind::ekFreeEraser) {
    static const std::vector<TErasePoint43*> kNoErases;
    static const std::vector<TPenPoint43*> kNoPens;
    const bool stroke = M.Kind == TEventKind::ekFree || M.Kind == TEventKind::ekBrush;
    const TPixelBox area =
        EventArea43(W, H, M.Kind, *D, stroke ? Doc.PenPointsOf(t, D->EventID) : kNoPens, kNoErases);
    if (area.Empty() || !area.Intersects(*Within)) return;
    keep.emplace(Bmp, area, *Within);
  }
  TGPGraphics G(Bmp);
  if (!clip.Empty())
    G.SetClip(TGPRectF{static_cast<float>(clip.Left), static_cast<float>(clip.Top),
                       static_cast<float>(clip.Right - clip.Left), static_cast<float>(clip.Bottom - clip.Top)});
  switch (M.Kind) {
    case TEventKind::ekImage:
      G.SetSmoothingMode(TSmoothingMode::SmoothingModeAntiAlias);
      DrawShape43(Doc, G, *D, M.Kind, M.StrData, W, H, UseOrigin);
      if (BackBmp) BackBmp->Assign(Bmp);
      break;
    case TEventKind::ekFreeEraser: {
      if (!BackBmp) break;
      const TRect area = Within ? RectOf(*Within) : TRect{0, 0, W, H};
      TPoint slot;
      for (const TErasePoint43* p : Doc.ErasePointsOf(t, D->EventID)) {
        const TPoint q = ScaleMyPoint(W, H, p->oP, D->NoteWidth, D->NoteHeight);
        if (p->MouseAction == TMouseBtn::mobDown)
          slot = q;
        else if (p->MouseAction == TMouseBtn::mobMove)
          EraseLineTo43(q.X, q.Y, D->PenWidth, D->PenWidth, BackBmp, &Bmp, slot, nullptr, Within ? &area : nullptr);
      }
      break;
    }
    case TEventKind::ekFree:
    case TEventKind::ekBrush:
      DrawObjectInto(&Doc, G, W, H, M.Kind, M.StrData, *D, Doc.PenPointsOf(t, D->EventID), UseOrigin);
      break;
    default:
      DrawObjectInto(&Doc, G, W, H, M.Kind, M.StrData, *D, std::vector<const TPenPoint43*>{}, UseOrigin);
      break;
  }
}

void DrawEventInBand43(const TContents43& Doc, TBitmap32& Bmp, const TEventMaster& M, TBitmap32* BackBmp,
                       TPixelBox band) {
  if (M.Kind == TEventKind::ekImage) return;
  // An eraser copies squares of its source cut to the band already.
  if (M.Kind == TEventKind::ekFreeEraser) {
    DrawEvent43(Doc, Bmp, M, true, BackBmp, &band);
    return;
  }
  const TEventDetail* D = Doc.FindDetail(M);
  if (!D || D->Deleted || Bmp.Empty()) return;
  const int W = Bmp.Width(), H = Bmp.Height();
  band = band.Intersected({0, 0, W, H});
  if (band.Empty()) return;
  // Fills go through the fixed-point raster, which gives a box the pixels
  // of the whole; what the painter draws it cuts at the clip, pixel by pixel.
  TGPGraphics G(Bmp);
  G.SetClip(TGPRectF{static_cast<float>(band.Left), static_cast<float>(band.Top),
                     static_cast<float>(band.Right - band.Left), static_cast<float>(band.Bottom - band.Top)});
  const int t = TContents43::TrackOf(M.TouchIndex);
  if (M.Kind == TEventKind::ekFree || M.Kind == TEventKind::ekBrush)
    DrawObjectInto(&Doc, G, W, H, M.Kind, M.StrData, *D, Doc.PenPointsOf(t, D->EventID), true);
  else
    DrawObjectInto(&Doc, G, W, H, M.Kind, M.StrData, *D, std::vector<const TPenPoint43*>{}, true);
}

void RecordEvent43(TGPGraphics& G, int W, int H, TEventKind Kind, const TEventDetail& D,
                   const std::vector<TPenPoint43*>& Points) {
  if (D.Deleted || Kind == TEventKind::ekImage || Kind == TEventKind::ekFreeEraser) return;
  // No document: only an image would read one.
  DrawObjectInto(nullptr, G, W, H, Kind, kNoStrData, D, Points, true);
}

TPixelBox EventArea43(int W, int H, TEventKind Kind, const TEventDetail& D, const std::vector<TPenPoint43*>& Points,
                      const std::vector<TErasePoint43*>& ErasePoints) {
  if (D.Deleted || W <= 0 || H <= 0) return {};
  // Coordinates were held to the reach of the note by the loader; widths to kMaxPenWidth43.
  int64_t l = INT64_MAX, t = INT64_MAX, r = INT64_MIN, b = INT64_MIN;
  const auto add = [&](TPoint p) {
    l = std::min<int64_t>(l, p.X);
    t = std::min<int64_t>(t, p.Y);
    r = std::max<int64_t>(r, p.X);
    b = std::max<int64_t>(b, p.Y);
  };
  double grow = 0;
  switch (Kind) {
    case TEventKind::ekFree:
    case TEventKind::ekBrush: {
      // Smoothed points are weighted means of the recorded ones and stay
      // within their box; the ink reaches out by the widest pen or
      // pressure dab (a tablet dab reaches beyond its radius).
      double widest = std::max<double>(D.PenWidth, TBrushPath::FirstWidth(D.PenWidth));
      for (const TPenPoint43* p : Points) {
        add(ScaleMyPoint(W, H, p->oP, D.NoteWidth, D.NoteHeight));
        if (Kind == TEventKind::ekBrush && std::isfinite(p->Press)) widest = std::max<double>(widest, p->Press);
      }
      widest = std::min<double>(widest, kMaxPenWidth43 * kBrushPressLimit);
      const double radius = widest / 2;
      grow = radius * (2.4 + radius / 25) + 8;
      break;
    }
    case TEventKind::ekFreeEraser:
      for (const TErasePoint43* p : ErasePoints) add(ScaleMyPoint(W, H, p->oP, D.NoteWidth, D.NoteHeight));
      grow = std::max<int>(D.PenWidth, 0) + 2;
      break;
    case TEventKind::ekLine:
    case TEventKind::ekEArrow:
    case TEventKind::ekBArrow:
    case TEventKind::ekRect:
    case TEventKind::ekFillRect:
    case TEventKind::ekEllipse:
    case TEventKind::ekFillEllipse: {
      const TGPRectF R = ScaleMyRect(W, H, D.OriginRF, D.NoteWidth, D.NoteHeight);
      add(TPoint{Round43(std::floor(R.X)), Round43(std::floor(R.Y))});
      add(TPoint{Round43(std::ceil(R.X + R.Width)), Round43(std::ceil(R.Y + R.Height))});
      add(ScaleMyPoint(W, H, D.osP, D.NoteWidth, D.NoteHeight));
      add(ScaleMyPoint(W, H, D.oeP, D.NoteWidth, D.NoteHeight));
      // Round joins and caps reach half the pen beyond the outline; an arrow
      // head's sides end within its length and half width of the tip.
      const bool arrow = Kind == TEventKind::ekEArrow || Kind == TEventKind::ekBArrow;
      grow = std::max<int>(D.PenWidth, 0) + (arrow ? kArrowLength + kArrowWidth / 2 : 0) + 4;
      break;
    }
    default:
      return {};
  }
  if (l > r || t > b) return {};
  const auto held = [](double v, int limit) { return static_cast<int>(std::clamp(v, 0.0, double(limit))); };
  const TPixelBox box{held(std::floor(l - grow), W), held(std::floor(t - grow), H), held(std::ceil(r + grow + 1), W),
                      held(std::ceil(b + grow + 1), H)};
  return box.Empty() ? TPixelBox{} : box;
}

namespace {
// The work area of a modification on a W x H note: the new place grown by
// 20, turned by the angle, cut to the note; its centre c comes back too.
TPixelBox ModifiedBox(int W, int H, const TEventDetail& D, const TModifyEvent& E, TPoint& c) {
  TGPRectF R = ScaleMyRect(W, H, E.BoundRF, D.NoteWidth, D.NoteHeight);
  R = {R.X - 20, R.Y - 20, R.Width + 40, R.Height + 40};
  c = TPoint{Round43(R.X + R.Width / 2), Round43(R.Y + R.Height / 2)};
  int bl = 10000, bt = 10000, br = 0, bb = 0;
  for (TPoint corner : {TPoint{Round43(R.X), Round43(R.Y)}, TPoint{Round43(R.X + R.Width), Round43(R.Y)},
                        TPoint{Round43(R.X + R.Width), Round43(R.Y + R.Height)},
                        TPoint{Round43(R.X), Round43(R.Y + R.Height)}}) {
    const TPoint r = RotatePoint(corner, c, E.Angle);
    bl = std::min(bl, r.X);
    bt = std::min(bt, r.Y);
    br = std::max(br, r.X);
    bb = std::max(bb, r.Y);
  }
  // Only the part of the box on the bitmap is worked on: what lies beyond
  // would be dropped when the work area is laid back, and a box from a
  // damaged file could be larger than any memory.
  const TPixelBox box{std::max(bl, 0), std::max(bt, 0), std::min(br, W), std::min(bb, H)};
  return box.Empty() ? TPixelBox{} : box;
}
}  // namespace

TPixelBox ModifiedArea43(int W, int H, const TEventDetail& D, const TModifyEvent& E) {
  if (W <= 0 || H <= 0) return {};
  TPoint c;
  return ModifiedBox(W, H, D, E, c);
}

void DrawModifiedObject43(const TContents43& Doc, TBitmap32& Bmp, TEventKind Kind, const TEventDetail& D,
                          const TModifyEvent& E, const TEventMaster& M, TBitmap32* BackBmp, const TPixelBox* Within) {
  if (D.Deleted && M.MediaPos == -1.0f) return;
  if (Bmp.Empty()) return;
  const int W = Bmp.Width(), H = Bmp.Height();
  const int t = TContents43::TrackOf(E.TouchIndex);
  // The box once turned by the angle, and the centre it turns about.
  TPoint c;
  const TPixelBox area = ModifiedBox(W, H, D, E, c);
  if (area.Empty() || (Within && !area.Intersects(*Within))) return;
  const int bl = area.Left, bt = area.Top, br = area.Right, bb = area.Bottom;
  TBitmap32 T(br - bl, bb - bt);
  // Each pixel's drawing blends over that pixel alone: within a box, only
  // the part of the work area inside it is read (and laid back below).
  const TPixelBox read = Within ? area.Intersected(*Within) : area;
  Bmp.DrawTo(T, read.Left - bl, read.Top - bt, read.Left, read.Top, read.Right - read.Left, read.Bottom - read.Top);
  // Work-area coordinates of a bitmap point, held to 32 bits.
  const auto offset = [](int v, int by) {
    return static_cast<int>(std::clamp<int64_t>(int64_t{v} - by, INT32_MIN, INT32_MAX));
  };

  // From the first-drawn rectangle to the modified one; an axis without
  // extent (a horizontal or vertical line) moves by offset only.
  const auto mapX = [&](double x) {
    return D.OriginRF.Width ? Round43((x - D.OriginRF.X) * E.BoundRF.Width / D.OriginRF.Width + E.BoundRF.X)
                            : Round43(x - D.OriginRF.X + E.BoundRF.X);
  };
  const auto mapY = [&](double y) {
    return D.OriginRF.Height ? Round43((y - D.OriginRF.Y) * E.BoundRF.Height / D.OriginRF.Height + E.BoundRF.Y)
                             : Round43(y - D.OriginRF.Y + E.BoundRF.Y);
  };
  const auto toT = [&](TPoint notePoint) {
    const TPoint q = ScalePoint(W, H, notePoint, D.NoteWidth, D.NoteHeight);
    return TPoint{offset(q.X, bl), offset(q.Y, bt)};
  };

  auto graphics = std::make_unique<TGPGraphics>(T);
  TGPGraphics& G = *graphics;
  G.SetSmoothingMode(TSmoothingMode::SmoothingModeAntiAlias);
  const float cx = static_cast<float>(int64_t{c.X} - bl), cy = static_cast<float>(int64_t{c.Y} - bt);
  G.TranslateTransform(-cx, -cy);
  G.RotateTransform(E.Angle, TMatrixOrder::MatrixOrderAppend);
  G.TranslateTransform(cx, cy, TMatrixOrder::MatrixOrderAppend);

  // What erasers cut from the object, carried to its new place: each eraser
  // point is taken into the object's own frame at the time of the erasure
  // (unturned, relative to its rectangle then) and laid onto the new
  // rectangle; the clip is set under the new turn, so it turns with the object.
  TGPGraphicsPath clip(TFillMode::FillModeWinding);
  // The eraser squares are laid out unturned: those that can reach the work
  // area once turned lie in the box of the area turned back.
  TRect unturned;
  {
    const int tw = T.Width(), th = T.Height();
    const TPoint centre{Round43(cx), Round43(cy)};
    int l = INT32_MAX, tp = INT32_MAX, r = INT32_MIN, b = INT32_MIN;
    for (TPoint corner : {TPoint{0, 0}, TPoint{tw, 0}, TPoint{tw, th}, TPoint{0, th}}) {
      const TPoint q = RotatePoint(corner, centre, -E.Angle);
      l = std::min(l, q.X);
      tp = std::min(tp, q.Y);
      r = std::max(r, q.X);
      b = std::max(b, q.Y);
    }
    unturned = TRect{std::max(l, INT32_MIN + 1) - 1, std::max(tp, INT32_MIN + 1) - 1,
                     std::min(r, INT32_MAX - 1) + 1, std::min(b, INT32_MAX - 1) + 1};
  }
  for (const TEventDetailSub* G2 : Doc.DetailSubsOf(t, D.EventID)) {
    const TMyRect gb = G2->BoundRF;
    const TPoint gc{gb.X + gb.Width / 2, gb.Y + gb.Height / 2};
    const double sx = gb.Width ? double(E.BoundRF.Width) / gb.Width : 1.0;
    const double sy = gb.Height ? double(E.BoundRF.Height) / gb.Height : 1.0;
    const int w = std::max(1, Round43(G2->Size * sx * W / std::max<int>(D.NoteWidth, 1)));
    const int h = std::max(1, Round43(G2->Size * sy * H / std::max<int>(D.NoteHeight, 1)));
    TPoint slot;
    bool first = true;
    for (const TErasePoint43* P : Doc.ErasePointsOf(t, G2->EraseID)) {
      const TPoint u = RotatePoint(TPoint{P->oP.X, P->oP.Y}, gc, -G2->Angle);
      const TPoint n{Round43((static_cast<double>(u.X) - gb.X) * sx + E.BoundRF.X),
                     Round43((static_cast<double>(u.Y) - gb.Y) * sy + E.BoundRF.Y)};
      const TPoint q = toT(n);
      if (first) {
        slot = q;
        first = false;
      } else {
        EraseLineTo43(q.X, q.Y, w, h, nullptr, nullptr, slot, &clip, &unturned);
      }
    }
  }
  if (clip.GetPointCount() > 0) G.SetClip(clip, TCombineMode::CombineModeExclude);

  const TColor32 color = DetailColor43(D);
  auto pen = MakePen(D, color, D.PenWidth);
  TGPSolidBrush brush(color);
  TGPGraphicsPath path(TFillMode::FillModeAlternate);
  const TGPRectF RT = ScaleMyRect(W, H, E.BoundRF, D.NoteWidth, D.NoteHeight);
  const TGPRectF Rt{RT.X - bl, RT.Y - bt, RT.Width, RT.Height};
  const TGPPointF s = F(toT(TPoint{E.msP.X, E.msP.Y}));
  const TGPPointF e = F(toT(TPoint{E.meP.X, E.meP.Y}));
  const auto map = [&](const TPenPoint43& p) { return toT(TPoint{mapX(p.oP.X), mapY(p.oP.Y)}); };
  bool light = false;
  switch (Kind) {
    case TEventKind::ekImage:
      DrawObjectImage(Doc, E.StrData, G, Rt);
      break;
    case TEventKind::ekFree: {
      const auto pts = StrokePoints43(Doc, t, D.EventID);
      if (D.Transparent == 255) {
        SmoothStroke(G, D, pts, map, false);
      } else {
        light = true;
        for (const TPenPoint43* p : pts) {
          const TGPPointF q = F(map(*p));
          path.AddLine(q, q);
        }
      }
      break;
    }
    case TEventKind::ekBrush: {
      const auto pts = StrokePoints43(Doc, t, D.EventID);
      if (D.isTablet) {
        SmoothStroke(G, D, pts, map, true);
      } else {
        BrushSegments(G, *pen, D, pts, map);
        const auto down = std::find_if(pts.begin(), pts.end(),
                                       [](const TPenPoint43* p) { return p->MouseAction == TMouseBtn::mobDown; });
        const auto up = std::find_if(pts.begin(), pts.end(),
                                     [](const TPenPoint43* p) { return p->MouseAction == TMouseBtn::mobUp; });
        if (down != pts.end() && up != pts.end() && (*down)->oP == (*up)->oP) {
          const TPoint q = map(**up);
          DrawDot43(T, q.X, q.Y, D);
        }
      }
      break;
    }
    default:
      AddShapeFigure(G, *pen, brush, Kind, s, e, Rt, path);
      break;
  }
  if (light)
    DrawLightPath(G, *pen, path, D);
  else if (path.GetPointCount() > 0)
    G.DrawPath(*pen, path);
  // Taken before the image is drawn back: the moved image is not yet eraser background.
  if (Kind == TEventKind::ekImage && BackBmp) BackBmp->Assign(Bmp);
  graphics.reset();
  if (Within) {
    // The work area is drawn whole, so that its pixels are those of the
    // whole drawing; only its part inside Within is laid back.
    const TPixelBox part = area.Intersected(*Within);
    T.DrawTo(Bmp, part.Left, part.Top, part.Left - bl, part.Top - bt, part.Right - part.Left, part.Bottom - part.Top);
  } else {
    T.DrawTo(Bmp, bl, bt);
  }
}

}  // namespace veltra::player43
