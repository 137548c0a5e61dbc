#include "board/canvas/PageRender.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "board/canvas/PageNames.h"
#include "platform/Bitmap32.h"
#include "shared/uMath.h"

namespace veltra {

using platform::TBitmap32;
using platform::TColor32;
using platform::TGPGraphics;
using platform::TGPGraphicsPath;
using platform::TGPPen;
using platform::TGPSolidBrush;
using platform::TMatrixOrder;

namespace {

constexpr TColor32 kWhite = 0xFFFFFFFF;
constexpr float kFrameMargin = 20.0f;

bool FileExists(const std::u16string& name) {
  std::error_code ec;
  return !name.empty() && std::filesystem::is_regular_file(std::filesystem::path(name), ec);
}

TEventDetail* FindSlotDetail(int slot, uint16_t eventID) {
  for (const auto& detail : DetailLists[slot])
    if (detail && detail->EventID == eventID) return detail.get();
  return nullptr;
}

float Safe(float size) { return size == 0 ? 1.0f : size; }

}  // namespace

void CalcArrow(TGPPoint dp, TGPPoint mp, TPoint& Pt1, TPoint& Pt2, bool EArrow) {
  const double ddx = static_cast<double>(mp.X) - dp.X, ddy = static_cast<double>(mp.Y) - dp.Y;
  const float L = static_cast<float>(std::sqrt(ddx * ddx + ddy * ddy));
  const double a = ArrowHeadLength, b = ArrowHeadWidth / 2;
  const double theta = EArrow ? std::atan2(ddy, ddx) : std::atan2(-ddy, -ddx);
  const TGPPoint base = EArrow ? dp : mp;
  const double c = std::cos(theta), s = std::sin(theta);
  Pt1 = TPoint{base.X + Round32((L - a) * c - b * s), base.Y + Round32((L - a) * s + b * c)};
  Pt2 = TPoint{base.X + Round32((L - a) * c + b * s), base.Y + Round32((L - a) * s - b * c)};
}

TImageRect PageImageRect(int iw, int ih, int W, int H) {
  if (iw <= 0 || ih <= 0) return {};
  if (iw <= W && ih <= H) return {(W - iw) / 2, (H - ih) / 2, iw, ih};
  if (iw <= W) {
    const int w = Round32(static_cast<double>(iw) * H / ih);
    return {(W - w) / 2, 0, w, H};
  }
  if (ih <= H) {
    const int h = Round32(static_cast<double>(ih) * W / iw);
    return {0, (H - h) / 2, W, h};
  }
  int w = W, h = Round32(static_cast<double>(ih) * W / iw);
  if (h > H) {
    h = H;
    w = Round32(static_cast<double>(iw) * H / ih);
  }
  return {(W - w) / 2, (H - h) / 2, w, h};
}

void DrawPageImage(TBitmap32& Bmp, const platform::TGPImage* image, double scale) {
  Bmp.Clear(kWhite);
  if (!image || image->GetLastStatus() != platform::TStatus::Ok) return;
  const int iw = Round32(image->GetWidth() * scale), ih = Round32(image->GetHeight() * scale);
  const TImageRect r = PageImageRect(iw, ih, Bmp.Width(), Bmp.Height());
  if (r.Width <= 0 || r.Height <= 0) return;
  TGPGraphics G(Bmp);
  G.DrawImage(*image, static_cast<float>(r.X), static_cast<float>(r.Y), static_cast<float>(r.Width),
              static_cast<float>(r.Height));
}

void DrawBGImage(TBitmap32& Bmp, const TInfo& info) {
  if (!FileExists(info.BGFile) || Bmp.Empty()) return;
  const platform::TGPBitmap image{std::filesystem::path(info.BGFile)};
  if (image.GetLastStatus() != platform::TStatus::Ok) return;
  platform::TGPImageAttributes attributes;
  attributes.SetColorMatrixAlpha(static_cast<float>(info.BGTrans) / 255.0f);
  TGPGraphics G(Bmp);
  G.DrawImage(image, {0, 0, static_cast<float>(Bmp.Width()), static_cast<float>(Bmp.Height())},
              {0, 0, static_cast<float>(image.GetWidth()), static_cast<float>(image.GetHeight())}, &attributes);
}

TPoint LogoPosition(int LogoPos, int W, int H, int w, int h) {
  if (LogoPos < 1 || LogoPos > 9) LogoPos = 9;
  const int column = (LogoPos - 1) % 3, row = (LogoPos - 1) / 3;
  const int xs[3] = {10, (W - w) / 2, W - w - 10};
  const int ys[3] = {10, (H - h) / 2, H - h - 10};
  return TPoint{xs[column], ys[row]};
}

void DrawLogo(TBitmap32& Bmp, const TInfo& info) {
  if (!FileExists(info.LogoFile) || Bmp.Empty()) return;
  const platform::TGPBitmap image{std::filesystem::path(info.LogoFile)};
  if (image.GetLastStatus() != platform::TStatus::Ok) return;
  const int w = image.GetWidth(), h = image.GetHeight();
  const TPoint at = LogoPosition(info.LogoPos, Bmp.Width(), Bmp.Height(), w, h);
  platform::TGPImageAttributes attributes;
  attributes.SetColorMatrixAlpha(static_cast<float>(info.LogoTrans) / 255.0f);
  TGPGraphics G(Bmp);
  G.DrawImage(image,
              {static_cast<float>(at.X), static_cast<float>(at.Y), static_cast<float>(w), static_cast<float>(h)},
              {0, 0, static_cast<float>(w), static_cast<float>(h)}, &attributes);
}

void DrawDot(TGPGraphics& G, int X, int Y, int W, TColor32 color) {
  if (W <= 0) return;
  // The outline of the W x W ellipse drawn W wide is the disc of radius W
  // about the ellipse's centre.
  const float cx = static_cast<float>(X - W / 2) + W / 2.0f;
  const float cy = static_cast<float>(Y - W / 2) + W / 2.0f;
  G.FillEllipse(TGPSolidBrush(color), cx - W, cy - W, 2.0f * W, 2.0f * W);
}

void DrawFigure(TGPGraphics& G, TGPPen& pen, const TGPSolidBrush& brush, TEventKind Kind, TGPPoint Start, TGPPoint End,
                const TGPRectF& R, TGPGraphicsPath& P) {
  auto F = [](auto p) { return TGPPointF{static_cast<float>(p.X), static_cast<float>(p.Y)}; };
  switch (Kind) {
    case TEventKind::ekLine:
      P.AddLine(F(Start), F(End));
      break;
    case TEventKind::ekRect:
      G.DrawRectangle(pen, R.X, R.Y, R.Width, R.Height);
      break;
    case TEventKind::ekFillRect:
      G.FillRectangle(brush, R.X, R.Y, R.Width, R.Height);
      break;
    case TEventKind::ekEllipse:
      G.DrawEllipse(pen, R.X, R.Y, R.Width, R.Height);
      break;
    case TEventKind::ekFillEllipse:
      G.FillEllipse(brush, R.X, R.Y, R.Width, R.Height);
      break;
    case TEventKind::ekEArrow:
    case TEventKind::ekBArrow: {
      TPoint Pt1, Pt2;
      P.AddLine(F(Start), F(End));
      P.StartFigure();
      CalcArrow(Start, End, Pt1, Pt2, true);
      P.AddLine(F(Pt1), F(End));
      P.AddLine(F(End), F(Pt2));
      if (Kind == TEventKind::ekBArrow) {
        P.StartFigure();
        CalcArrow(Start, End, Pt1, Pt2, false);
        P.AddLine(F(Pt1), F(Start));
        P.AddLine(F(Start), F(Pt2));
      }
      break;
    }
    default:
      break;
  }
}

int ObjectDotWidth(const TEventDetail& ED) {
  if (ED.Transparent == 255) return std::max<int>(1, Round32(ED.PenWidth / 2.0));
  return ED.PenWidth;
}

// ---------------------------------------------------------------- page image cache

const platform::TGPImage* TPageImageCache::Get(const std::filesystem::path& file) {
  std::error_code ec;
  const auto time = std::filesystem::last_write_time(file, ec);
  if (ec) {
    Clear();
    return nullptr;
  }
  const auto size = std::filesystem::file_size(file, ec);
  if (ec) {
    Clear();
    return nullptr;
  }
  if (!FImage || FFile != file || FTime != time || FSize != size) {
    FImage = std::make_unique<platform::TGPBitmap>(file);
    FFile = file;
    FTime = time;
    FSize = size;
  }
  return FImage->GetLastStatus() == platform::TStatus::Ok ? FImage.get() : nullptr;
}

void TPageImageCache::Clear() {
  FImage.reset();
  FFile.clear();
  FSize = 0;
}

// ---------------------------------------------------------------- objects

bool IsOnPage(const TEventMaster& EM, int NoteIndex) {
  if (NoteIndex < 0 || static_cast<std::size_t>(NoteIndex) >= NoteFileList.size()) return false;
  std::u16string name = EM.NoteName + u".bmp";
  if (name.size() > 25) name.resize(25);
  return name == NoteFileList[static_cast<std::size_t>(NoteIndex)];
}

TObjectPainter::TObjectPainter() : FPen(TSmoothPenVariant::Board) {}

void TObjectPainter::DrawObjects(TBitmap32& Bmp, int NoteIndex) {
  if (NoteIndex < 0 || static_cast<std::size_t>(NoteIndex) >= NoteFileList.size()) return;
  TIndex index;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    TSlotIndex& s = index.Slots[slot];
    for (const auto& D : DetailLists[slot])
      if (D) s.Details.try_emplace(D->EventID, D.get());
    for (const auto& F : FreePenLists[slot])
      if (F) s.Points[F->EventID].push_back(F.get());
  }
  for (int slot = 0; slot < kSlotCount; ++slot) {
    const TSlotIndex& s = index.Slots[slot];
    for (const auto& EM : MasterLists[slot]) {
      if (!EM || !IsObjectKind(EM->Kind) || EM->TouchIndex != slot) {
        // A master kept in another slot's list finds its detail the usual way.
        if (EM && IsObjectKind(EM->Kind)) DrawObject(*EM, Bmp, NoteIndex);
        continue;
      }
      const auto d = s.Details.find(EM->EventID);
      if (d == s.Details.end() || d->second->Deleted || !IsOnPage(*EM, NoteIndex)) continue;
      const auto p = s.Points.find(EM->EventID);
      static const std::vector<const TFreePenPoints*> kNone;
      Draw(*EM, *d->second, Bmp, p == s.Points.end() ? kNone : p->second);
    }
  }
}

void TObjectPainter::DrawObject(const TEventMaster& EM, TBitmap32& Bmp, int NoteIndex) {
  if (!IsObjectKind(EM.Kind)) return;
  const TEventDetail* D = FindEventDetail(&EM);
  if (!D || D->Deleted || !IsOnPage(EM, NoteIndex)) return;
  std::vector<const TFreePenPoints*> points;
  if (EM.Kind == TEventKind::ekFree || EM.Kind == TEventKind::ekBrush)
    for (const auto& F : FreePenLists[EM.TouchIndex])
      if (F && F->EventID == D->EventID) points.push_back(F.get());
  Draw(EM, *D, Bmp, points);
}

void TObjectPainter::Draw(const TEventMaster& EM, const TEventDetail& Detail, TBitmap32& Bmp,
                          std::span<const TFreePenPoints* const> points) {
  const TEventDetail* D = &Detail;
  const int BW = Bmp.Width(), BH = Bmp.Height();
  if (BW <= 0 || BH <= 0) return;

  // The work area: the frame grown by 20 on every side, turned with the
  // object; nothing drawn reaches beyond it.
  const TGPRectF R = ScaleMyRect(BW, BH, D->BoundRF, D->NoteWidth, D->NoteHeight);
  const double fx = R.X - kFrameMargin, fy = R.Y - kFrameMargin;
  const double fw = R.Width + 2 * kFrameMargin, fh = R.Height + 2 * kFrameMargin;
  const TPoint centre{Round32(fx + fw / 2), Round32(fy + fh / 2)};
  const TPoint corners[4] = {{Round32(fx), Round32(fy)},
                             {Round32(fx + fw), Round32(fy)},
                             {Round32(fx + fw), Round32(fy + fh)},
                             {Round32(fx), Round32(fy + fh)}};
  int left = 10000, top = 10000, right = 0, bottom = 0;
  for (const TPoint& corner : corners) {
    const TPoint p = RotatePoint(corner, centre, D->Angle);
    left = std::min(left, p.X);
    top = std::min(top, p.Y);
    right = std::max(right, p.X);
    bottom = std::max(bottom, p.Y);
  }
  if (right <= left || bottom <= top) return;

  TGPGraphics G(Bmp);
  G.SetSmoothingMode(platform::TSmoothingMode::SmoothingModeAntiAlias);
  G.SetClip(TGPRectF{static_cast<float>(left), static_cast<float>(top), static_cast<float>(right - left),
                     static_cast<float>(bottom - top)},
            platform::TCombineMode::CombineModeReplace);
  ClipErasures(G, *D, BW, BH);

  // Everything below is turned about the centre of the object's frame.
  const float cx = R.X + R.Width / 2, cy = R.Y + R.Height / 2;
  G.TranslateTransform(-cx, -cy, TMatrixOrder::MatrixOrderAppend);
  G.RotateTransform(D->Angle, TMatrixOrder::MatrixOrderAppend);
  G.TranslateTransform(cx, cy, TMatrixOrder::MatrixOrderAppend);

  const TColor32 color = MakeColorARGB(D->Transparent, GetColorRed(D->PenColor), GetColorGreen(D->PenColor),
                                       GetColorBlue(D->PenColor));
  TGPPen pen(color, static_cast<float>(D->PenWidth));
  pen.SetStartCap(platform::TLineCap::LineCapRound);
  pen.SetEndCap(platform::TLineCap::LineCapRound);
  pen.SetLineJoin(platform::TLineJoin::LineJoinRound);
  const TGPSolidBrush brush(color);

  const TPoint s = ScaleMyPoint(BW, BH, D->msP, D->NoteWidth, D->NoteHeight);
  const TPoint e = ScaleMyPoint(BW, BH, D->meP, D->NoteWidth, D->NoteHeight);
  const TGPPoint Start{s.X, s.Y}, End{e.X, e.Y};
  TGPGraphicsPath P(platform::TFillMode::FillModeAlternate);

  switch (EM.Kind) {
    case TEventKind::ekImage: {
      if (EM.StrData >= StrDataList.size()) break;
      const std::u16string& name = StrDataList[EM.StrData];
      if (!IsPlainFileName(name)) break;
      const platform::TGPBitmap image{std::filesystem::path(WorkArea) / std::filesystem::path(name)};
      G.DrawImage(image, R.X, R.Y, R.Width, R.Height);
      break;
    }
    case TEventKind::ekFree:
      ReplayFreePen(G, P, *D, BW, BH, points);
      break;
    case TEventKind::ekBrush:
      ReplayBrush(G, pen, *D, BW, BH, points);
      break;
    case TEventKind::ekLine:
    case TEventKind::ekRect:
    case TEventKind::ekFillRect:
    case TEventKind::ekEllipse:
    case TEventKind::ekFillEllipse:
    case TEventKind::ekEArrow:
    case TEventKind::ekBArrow:
      DrawFigure(G, pen, brush, EM.Kind, Start, End, R, P);
      break;
    default:
      break;
  }
  if (P.GetPointCount() > 0) G.DrawPath(pen, P);
  // The pen must not keep the graphics object that ends here.
  FPen.GDIGraphic = nullptr;
}

// The free eraser records its points in the pixels of the page as it was
// then (its detail keeps that bitmap's size) and, per touched object, the
// object's frame and angle at that moment. The rubbed-out boxes are carried
// from there into the object's present frame, angle and zoom, so that they
// stay on the object wherever it has gone since.
void TObjectPainter::ClipErasures(TGPGraphics& G, const TEventDetail& D, int BW, int BH) const {
  const float NW = D.NoteWidth ? D.NoteWidth : static_cast<float>(BW);
  const float NH = D.NoteHeight ? D.NoteHeight : static_cast<float>(BH);
  for (int slot = 0; slot < kSlotCount; ++slot) {
    for (const auto& S : DetailSubLists[slot]) {
      if (!S || S->EventID != D.EventID) continue;
      const TEventDetail* E = FindSlotDetail(slot, S->EraseID);
      if (!E || E->Deleted) continue;
      const int size = S->Size ? S->Size : E->PenWidth;
      TGPGraphicsPath P(platform::TFillMode::FillModeWinding);
      // A run of this stroke's points; every sub starts a run of its own.
      bool run = false;
      TPoint prev;
      for (const auto& Q : ErasePointsLists[slot]) {
        if (!Q || Q->EventID != S->EraseID) {
          run = false;
          continue;
        }
        const TPoint q{Q->oP.X, Q->oP.Y};
        if (!run) {
          prev = q;
          run = true;
          continue;
        }
        EraseLine(prev, q.X, q.Y, size, size, [&P](int x, int y, int w, int h) {
          P.AddRectangle({static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                          static_cast<float>(h)});
        });
      }
      if (P.GetPointCount() == 0) continue;

      const float EW = E->NoteWidth ? E->NoteWidth : NW, EH = E->NoteHeight ? E->NoteHeight : NH;
      const TMyRect& was = S->BoundRF;
      const TMyRect& now = D.BoundRF;
      const float wasCX = (was.X + was.Width / 2.0f) * EW / NW, wasCY = (was.Y + was.Height / 2.0f) * EH / NH;
      const TGPRectF R = ScaleMyRect(BW, BH, now, D.NoteWidth, D.NoteHeight);
      const float sx = BW / EW * (Safe(now.Width) / Safe(was.Width));
      const float sy = BH / EH * (Safe(now.Height) / Safe(was.Height));
      G.ResetTransform();
      G.TranslateTransform(-wasCX, -wasCY, TMatrixOrder::MatrixOrderAppend);
      G.RotateTransform(-S->Angle, TMatrixOrder::MatrixOrderAppend);
      G.ScaleTransform(sx, sy, TMatrixOrder::MatrixOrderAppend);
      G.RotateTransform(D.Angle, TMatrixOrder::MatrixOrderAppend);
      G.TranslateTransform(R.X + R.Width / 2, R.Y + R.Height / 2, TMatrixOrder::MatrixOrderAppend);
      G.SetClip(P, platform::TCombineMode::CombineModeExclude);
    }
  }
  G.ResetTransform();
}

void TObjectPainter::ReplayFreePen(TGPGraphics& G, TGPGraphicsPath& P, const TEventDetail& D, int BW, int BH,
                                   std::span<const TFreePenPoints* const> points) {
  const bool opaque = D.Transparent == 255;
  if (opaque) {
    FPen.PenKind = TPenKind::pkNormalPen;
    FPen.PenColor = D.PenColor;
    FPen.PenWidth = D.PenWidth;
    // What a brush replay or a live stroke left must not change this one.
    FPen.isTablet = false;
    FPen.fLive = false;
    FPen.fLight = false;
  }
  const TColor32 dotColor = MakeColorARGB(D.Transparent, GetColorRed(D.PenColor), GetColorGreen(D.PenColor),
                                          GetColorBlue(D.PenColor));
  for (const TFreePenPoints* Fp : points) {
    const TPoint p = ScalePoint(BW, BH, TPoint{Fp->mP.X, Fp->mP.Y}, D.NoteWidth, D.NoteHeight);
    if (!opaque) {
      // The light pen's points form one polyline drawn with the object's pen.
      const TGPPointF f{static_cast<float>(p.X), static_cast<float>(p.Y)};
      P.AddLine(f, f);
      continue;
    }
    switch (Fp->MouseAction) {
      case TMouseBtn::mobDown:
        FPen.Down_Pen(&G, p.X, p.Y);
        break;
      case TMouseBtn::mobMove:
        FPen.Move_Pen(p.X, p.Y, true, false);
        break;
      case TMouseBtn::mobUp:
        FPen.Up_Pen(p.X, p.Y, false);
        DrawDot(G, p.X, p.Y, ObjectDotWidth(D), dotColor);
        break;
      default:
        break;
    }
  }
}

void TObjectPainter::ReplayBrush(TGPGraphics& G, TGPPen& pen, const TEventDetail& D, int BW, int BH,
                                 std::span<const TFreePenPoints* const> points) {
  if (D.isTablet) {
    FPen.PenKind = TPenKind::pkBrushPen;
    FPen.isTablet = true;
    FPen.fLive = false;
    FPen.fLight = false;
    FPen.PenColor = D.PenColor;
    FPen.PenWidth = D.PenWidth;
  }
  const TColor32 dotColor = MakeColorARGB(D.Transparent, GetColorRed(D.PenColor), GetColorGreen(D.PenColor),
                                          GetColorBlue(D.PenColor));
  TPoint start, down;
  bool haveStart = false;
  for (const TFreePenPoints* Fp : points) {
    const TPoint p = ScalePoint(BW, BH, TPoint{Fp->mP.X, Fp->mP.Y}, D.NoteWidth, D.NoteHeight);
    if (D.isTablet) {
      if (Fp->MouseAction == TMouseBtn::mobDown) {
        FPen.Down_Pen(&G, p.X, p.Y);
      } else if (Fp->MouseAction == TMouseBtn::mobMove) {
        const long double limit = FPen.PenWidth * static_cast<long double>(BrushPressLimit);
        FPen.NewPressLineSize = std::min<long double>(Fp->Press, limit);
        FPen.Move_Pen(p.X, p.Y, true, false);
        FPen.OldPressLineSize = FPen.NewPressLineSize;
      }
      continue;
    }
    switch (Fp->MouseAction) {
      case TMouseBtn::mobDown:
        start = down = p;
        haveStart = true;
        pen.SetWidth(Fp->Press);
        break;
      case TMouseBtn::mobMove:
        if (haveStart)
          G.DrawLine(pen, static_cast<float>(start.X), static_cast<float>(start.Y), static_cast<float>(p.X),
                     static_cast<float>(p.Y));
        pen.SetWidth(Fp->Press);
        start = p;
        haveStart = true;
        break;
      case TMouseBtn::mobUp:
        if (haveStart && p == down) DrawDot(G, p.X, p.Y, ObjectDotWidth(D), dotColor);
        break;
      default:
        break;
    }
  }
}

}  // namespace veltra
