// Painting the current page into the memory bitmap: the full redraw from
// the page image and the recorded objects, and the dots and light-pen
// strokes the live drawing finishes with.
#include "board/uCanvas.h"

#include "shared/uMath.h"

namespace veltra {

using platform::TBitmap32;

// Repaints MemBMP in layers: page picture, then objects and logo through the tiles. Two keys tell
// which of the kept pictures, the tile background and BackBmp, still match the page, so an
// unchanged page is not scaled again.
void TfrmCanvas::DrawBS() {
  if (!MemBMP || MemBMP->Empty()) return;
  const std::filesystem::path file = CurrentPageFile();
  if (file.empty()) {
    // No page to start from: the objects go over what the bitmap holds,
    // and the kept picture no longer shows it.
    if (FPageTiles) FPageTiles->Clear();
    // FCurrNote counts from 1, the painters count pages from 0.
    ObjectPainter().DrawObjects(*MemBMP, FCurrNote - 1);
    ::veltra::DrawLogo(*MemBMP, AppInfo);
    return;
  }
  // The page is painted from its kept picture: only the tiles that what
  // changed on the page reaches are painted again.
  if (!FPageTiles) FPageTiles = std::make_unique<TPageTiles>();
  TBitmap32& background = FPageTiles->Background();
  const TBackKey key = BackKeyFor(file);
  // The size is compared besides the key, because a picture kept at another size cannot be reused
  // even for the same page.
  if (!(key == FTilesKey) || background.Width() != MemBMP->Width() || background.Height() != MemBMP->Height()) {
    if (!FPageImageCache) FPageImageCache = std::make_unique<TPageImageCache>();
    background.SetSize(MemBMP->Width(), MemBMP->Height());
    DrawPageImage(background, FPageImageCache->Get(file), FBGScale);
    // Called once the new background is complete, so that the tiles do not go on showing the old
    // one. The key is stored last: if loading or painting throws, the next redraw tries again.
    FPageTiles->BackgroundChanged();
    FTilesKey = key;
  }
  // What the free eraser uncovers follows the page, its zoom and its size.
  if (!BackBmp) BackBmp = std::make_unique<TBitmap32>();
  if (!(key == FBackKey) || BackBmp->Width() != MemBMP->Width() || BackBmp->Height() != MemBMP->Height()) {
    // Copied before any object is painted and completed with the logo, so erasing reveals the bare
    // page. It has its own key and is renewed independently of the tiles.
    BackBmp->Assign(background);
    ::veltra::DrawLogo(*BackBmp, AppInfo);
    FBackKey = key;
  }
  FPageTiles->SetLogo(AppInfo);
  FPageTiles->Render(BoardPaintSource(), FCurrNote - 1, *MemBMP);
}

void TfrmCanvas::DrawObject(const TEventMaster& EM, TBitmap32& Bmp, int NoteIndex) {
  ObjectPainter().DrawObject(EM, Bmp, NoteIndex);
}

// The note name is joined to the work folder only if it has no separator or colon; otherwise
// DrawPageImage is handed a null image.
void TfrmCanvas::DrawBackground(TBitmap32& Bmp, const TEventMaster& EM) {
  const std::u16string name = EM.NoteName + u".bmp";
  if (!FPageImageCache) FPageImageCache = std::make_unique<TPageImageCache>();
  const platform::TGPImage* image =
      name.find_first_of(u"/\\:") == std::u16string::npos
          ? FPageImageCache->Get(std::filesystem::path(WorkArea) / std::filesystem::path(name))
          : nullptr;
  DrawPageImage(Bmp, image, FBGScale);
}

void TfrmCanvas::DrawBGImage(TBitmap32& Bmp) { ::veltra::DrawBGImage(Bmp, AppInfo); }

void TfrmCanvas::DrawLogo(TBitmap32& Bmp) { ::veltra::DrawLogo(Bmp, AppInfo); }

void TfrmCanvas::DrawObjectDot(TBitmap32& Bmp, int X, int Y, const TEventDetail& ED) {
  platform::TGPGraphics G(Bmp);
  G.SetSmoothingMode(platform::TSmoothingMode::SmoothingModeAntiAlias);
  DrawDot(G, X, Y, ObjectDotWidth(ED),
          MakeColorARGB(ED.Transparent, GetColorRed(ED.PenColor), GetColorGreen(ED.PenColor),
                        GetColorBlue(ED.PenColor)));
}

// A normal pen draws an opaque dot of half the pen width, at least 1: width 1 gives 0.5, which
// rounds to 0 and is raised to 1. Other pens use the full width at alpha 127.
void TfrmCanvas::DrawToolDot(TBitmap32& Bmp, int X, int Y) {
  const bool normal = FPenTrans == TPenTransparency::ptNormal;
  const int W = normal ? std::max(1, Round32(CurrPenWidth / 2.0)) : CurrPenWidth;
  const TColor color = AppInfo.PenColor == 16 ? GetContrastPenColor() : FPenColor;
  platform::TGPGraphics G(Bmp);
  G.SetSmoothingMode(platform::TSmoothingMode::SmoothingModeAntiAlias);
  DrawDot(G, X, Y, W,
          MakeColorARGB(normal ? 255 : 127, GetColorRed(color), GetColorGreen(color), GetColorBlue(color)));
}

// Draws the whole stroke as one path. Drawn piece by piece, the half-transparent colour would
// darken wherever pieces overlap.
void TfrmCanvas::DrawLightPenStroke(const TEventDetail& Detail, int Slot) {
  if (!MemBMP || MemBMP->Empty() || Slot < 0 || Slot >= kPointerSlots) return;
  const int BW = MemBMP->Width(), BH = MemBMP->Height();
  const platform::TColor32 color = MakeColorARGB(127, GetColorRed(Detail.PenColor), GetColorGreen(Detail.PenColor),
                                                 GetColorBlue(Detail.PenColor));
  platform::TGPPen pen(color, static_cast<float>(Detail.PenWidth));
  pen.SetStartCap(platform::TLineCap::LineCapRound);
  pen.SetEndCap(platform::TLineCap::LineCapRound);
  pen.SetLineJoin(platform::TLineJoin::LineJoinRound);
  platform::TGPGraphicsPath path;
  int count = 0;
  TPoint last, low, high;
  for (const auto& F : FreePenLists[Slot]) {
    if (!F || F->EventID != Detail.EventID) continue;
    const TPoint p = ScalePoint(BW, BH, TPoint{F->mP.X, F->mP.Y}, Detail.NoteWidth, Detail.NoteHeight);
    const TGPPointF f{static_cast<float>(p.X), static_cast<float>(p.Y)};
    path.AddLine(f, f);
    // The first matching point, and each down record after it, restarts the bounds used for the
    // refresh below.
    if (count == 0 || F->MouseAction == TMouseBtn::mobDown) {
      low = high = p;
    } else {
      low = {std::min(low.X, p.X), std::min(low.Y, p.Y)};
      high = {std::max(high.X, p.X), std::max(high.Y, p.Y)};
    }
    last = p;
    ++count;
  }
  if (count > 0) {
    platform::TGPGraphics G(*MemBMP);
    G.SetSmoothingMode(platform::TSmoothingMode::SmoothingModeAntiAlias);
    // Two points are a press and a release without movement, drawn as a filled circle around the
    // last point. With pen width 20 at (100, 50) the circle's box starts at (90, 40).
    if (count == 2) {
      G.FillEllipse(platform::TGPSolidBrush(color), static_cast<float>(last.X - Detail.PenWidth / 2),
                    static_cast<float>(last.Y - Detail.PenWidth / 2), Detail.PenWidth, Detail.PenWidth);
    } else {
      G.DrawPath(pen, path);
    }
  }
  // The bounds are in bitmap pixels and are divided by the zoom for the refresh. The margin of 20
  // leaves room for the pen's width and is added before dividing: a left edge of 100 at zoom 2
  // gives 40.
  const double S = FBGScale;
  RefreshRect(TRect{Round32((low.X - 20) / S), Round32((low.Y - 20) / S), Round32((high.X + 20) / S),
                    Round32((high.Y + 20) / S)});
}

}  // namespace veltra
