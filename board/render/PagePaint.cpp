// Painting the current page into the memory bitmap: the redraw from the
// page image and the recorded objects through the kept tile picture, the
// lazy zoom that paints the tiles in idle steps, the commit of finished
// live ink to the picture, and the dots and light-pen strokes the live
// drawing finishes with.
#include "board/render/PageView.h"
#include "board/canvas/FormWidgets.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

#include "board/canvas/PageRender.h"
#include "board/canvas/PaintBox.h"
#include "board/canvas/TileCache.h"
#include "board/uCanvas.h"
#include "platform/Bitmap32.h"
#include "shared/uMath.h"

namespace veltra {

using platform::TBitmap32;

void TPageView::DrawBS() {
  if (!MemBMP || MemBMP->Empty()) return;
  // Within a zoom command the page may come lazily; any other redraw paints
  // every tile still to paint, so nothing is left for a later step.
  const bool lazy = FDrawLazily;
  if (!lazy) FTilesPending = false;
  const std::filesystem::path file = CurrentPageFile();
  if (file.empty()) {
    // No page to start from: the objects go over what the bitmap holds,
    // and the kept picture no longer shows it.
    if (FPageTiles) FPageTiles->Clear();
    ObjectPainter().DrawObjects(*MemBMP, CurrNote() - 1);
    ::veltra::DrawLogo(*MemBMP, AppInfo);
    return;
  }
  if (!FPageTiles) FPageTiles = std::make_unique<TPageTiles>(0, true);
  if (lazy) {
    // The page as it stood, stretched to the new size, shows at once; the
    // page image and the kept picture at that size and the tiles follow in
    // idle steps, those the viewer sees first.
    if (FZoomSource) FPageTiles->Stretch(*FZoomSource, *MemBMP);
    FZoomSource.reset();
    FTilesKey = {};
    FTilesPending = true;
    FTilesNote = CurrNote();
    if (!FTileStepQueued) {
      FTileStepQueued = true;
      QTimer::singleShot(0, &Board, [this] { PendingTilesStep(); });
    }
    return;
  }
  // The page is painted from its kept picture: only the tiles that what
  // changed on the page reaches are painted again.
  const TBackKey key = TilesBackground(file);
  BackBmpFromTiles(key);
  FPageTiles->Render(BoardPaintSource(), CurrNote() - 1, *MemBMP);
}

TPageView::TBackKey TPageView::TilesBackground(const std::filesystem::path& file) {
  const TBackKey key = BackKeyFor(file);
  if (!(key == FTilesKey) || FPageTiles->BackgroundWidth() != MemBMP->Width() ||
      FPageTiles->BackgroundHeight() != MemBMP->Height()) {
    TBitmap32& background = FPageTiles->Background();
    background.SetSize(MemBMP->Width(), MemBMP->Height());
    DrawPageImage(background, PageImage(file), FBGScale);
    FPageTiles->BackgroundChanged();
    FTilesKey = key;
  }
  FPageTiles->SetLogo(AppInfo);
  return key;
}

void TPageView::BackBmpFromTiles(const TBackKey& key) {
  // What the free eraser uncovers follows the page, its zoom and its size.
  if (!FPageTiles || !MemBMP) return;
  if (FPageTiles->BackgroundWidth() != MemBMP->Width() || FPageTiles->BackgroundHeight() != MemBMP->Height())
    return;
  if (!BackBmp) BackBmp = std::make_unique<TBitmap32>();
  if (!(key == FBackKey) || BackBmp->Width() != MemBMP->Width() || BackBmp->Height() != MemBMP->Height()) {
    FPageTiles->CopyBackground(*BackBmp);
    ::veltra::DrawLogo(*BackBmp, AppInfo);
    FBackKey = key;
  }
}

bool TPageView::CanZoomLazily() {
  // Only a picture of this very page can stand in for it, and never while
  // ink is live: a late tile would paint over it.
  if (!FLazyZoom || !FPageTiles || !MemBMP || CurrentPageFile().empty()) return false;
  if (Ink()) return false;
  // The page bitmap shows this page: exactly, or stretched by a zoom whose
  // tiles are still to come.
  if (FTilesPending) return FTilesNote == CurrNote();
  return FPageTiles->Shows(BoardPaintSource(), CurrNote() - 1) &&
         FPageTiles->Picture().Width() == MemBMP->Width() &&
         FPageTiles->Picture().Height() == MemBMP->Height();
}

void TPageView::ShowTiles(std::span<const platform::TPixelBox> boxes) {
  TPaintBox* pb = Board.Widgets().pb;
  if (!pb || boxes.empty()) return;
  SyncPaintBox();
  bool overNumber = false;
  for (const platform::TPixelBox& b : boxes) {
    const QRect r(QPoint(b.Left, b.Top), QPoint(b.Right - 1, b.Bottom - 1));
    pb->CopyFrom(*MemBMP, r);
    overNumber |= r.intersects(FCurrPaperRect);
  }
  // A tile copied over the page number takes it away; it comes back on top.
  if (overNumber) {
    FCurrPaperRect = QRect();
    WriteCurrPaper();
  }
}

void TPageView::PendingTilesStep() {
  FTileStepQueued = false;
  if (!FTilesPending) return;
  if (!MemBMP || MemBMP->Empty() || !FPageTiles || FTilesNote != CurrNote() || CurrentPageFile().empty() ||
      Ink()) {
    // The page bitmap no longer holds this picture: the next DrawBS paints
    // whatever is left.
    FTilesPending = false;
    return;
  }
  // The tiles the viewer sees first, then a few at a time, so that input
  // between the steps is taken without a wait.
  const QScrollArea* box = Board.Widgets().ScrollBox1;
  const int HPos = box ? box->horizontalScrollBar()->value() : 0;
  const int VPos = box ? box->verticalScrollBar()->value() : 0;
  const QSize view = box ? box->viewport()->size() : Board.size();
  const platform::TPixelBox visible{HPos, VPos, HPos + view.width(), VPos + view.height()};
  constexpr int kTile = TPageTiles::kTileSize;
  const std::size_t seen =
      static_cast<std::size_t>(std::max(0, (visible.Right - 1) / kTile - visible.Left / kTile + 1)) *
      static_cast<std::size_t>(std::max(0, (visible.Bottom - 1) / kTile - visible.Top / kTile + 1));
  const std::size_t limit = std::max<std::size_t>(seen, 2 * static_cast<std::size_t>(FPageTiles->Threads()));
  const TBackKey key = TilesBackground(CurrentPageFile());
  const std::vector<platform::TPixelBox> painted =
      FPageTiles->RenderPending(BoardPaintSource(), CurrNote() - 1, MemBMP.get(), visible, limit);
  ShowTiles(painted);
  FTilesPending = FPageTiles->Pending() > 0;
  if (FTilesPending) {
    FTileStepQueued = true;
    QTimer::singleShot(0, &Board, [this] { PendingTilesStep(); });
  } else {
    BackBmpFromTiles(key);
  }
}

void TPageView::FinishPendingTiles() {
  if (!FTilesPending) return;
  FTilesPending = false;
  if (!MemBMP || MemBMP->Empty() || !FPageTiles || FTilesNote != CurrNote() || CurrentPageFile().empty())
    return;
  const TBackKey key = TilesBackground(CurrentPageFile());
  ShowTiles(FPageTiles->RenderPending(BoardPaintSource(), CurrNote() - 1, MemBMP.get()));
  BackBmpFromTiles(key);
}

void TPageView::CommitInkToTiles() {
  // Only a picture that shows this page exactly, at this size and on this
  // background, takes the new object; otherwise the next DrawBS paints it.
  if (FTilesPending || !FPageTiles || !MemBMP || !FPageTiles->Ready()) return;
  const TBitmap32& picture = FPageTiles->Picture();
  if (picture.Width() != MemBMP->Width() || picture.Height() != MemBMP->Height()) return;
  const std::filesystem::path file = CurrentPageFile();
  if (file.empty() || !(BackKeyFor(file) == FTilesKey) ||
      !FPageTiles->Shows(BoardPaintSource(), CurrNote() - 1))
    return;
  // The page then shows the object as every later redraw paints it (the
  // live ink, laid down piece by piece, differs at its edges where it
  // crossed other ink) - but not while another writer's ink is live on the
  // page bitmap, which the copy would wipe out.
  const bool live = Ink();
  const std::vector<platform::TPixelBox> painted =
      FPageTiles->RenderPending(BoardPaintSource(), CurrNote() - 1, live ? nullptr : MemBMP.get());
  if (!live) ShowTiles(painted);
}

bool TPageView::ResizeForZoom(QSize zoomed, QSize base) {
  if (!MemBMP) return false;
  // A zoom command shows the old picture stretched at once and paints the
  // page's tiles afterwards; the eraser's background follows with them.
  const bool lazy = CanZoomLazily();
  if (lazy) {
    // The page as it stands is what the new size shows first, stretched.
    FZoomSource = std::move(MemBMP);
    MemBMP = std::make_unique<TBitmap32>();
  }
  MemBMP->SetSize(zoomed.width(), zoomed.height());
  const bool made = !MemBMP->Empty();
  if (!made) {
    // Within the budget and still no memory: the page goes back to 100 %.
    SetBGScale(1.0);
    MemBMP->SetSize(base.width(), base.height());
  }
  // The redraw paints only the page image and the objects; a page without
  // an image shows the note colour under them.
  if (!lazy) MemBMP->Clear(platform::ColorRefToARGB(NoteColorAt(AppInfo.NoteColor), 255));
  SetBGScale(FBGScale);
  CreateSmoothObjects();
  if (!lazy) EnsureBackBmp();
  FDrawLazily = lazy;
  UpdateCanvas(true, false);
  FDrawLazily = false;
  FZoomSource.reset();
  return made;
}

void TPageView::DrawObject(const TEventMaster& EM, TBitmap32& Bmp, int NoteIndex) {
  ObjectPainter().DrawObject(EM, Bmp, NoteIndex);
}

void TPageView::DrawToolDot(TBitmap32& Bmp, int X, int Y) {
  const bool normal = Board.PenTrans() == TPenTransparency::ptNormal;
  const int W = normal ? std::max(1, Round32(CurrPenWidth / 2.0)) : CurrPenWidth;
  const TColor color = AppInfo.PenColor == 16 ? GetContrastPenColor() : Board.PenColor();
  platform::TGPGraphics G(Bmp);
  G.SetSmoothingMode(platform::TSmoothingMode::SmoothingModeAntiAlias);
  DrawDot(G, X, Y, W,
          MakeColorARGB(normal ? 255 : 127, GetColorRed(color), GetColorGreen(color), GetColorBlue(color)));
}

void TPageView::DrawLightPenStroke(const TEventDetail& Detail, int Slot) {
  if (!MemBMP || MemBMP->Empty() || Slot < 0 || Slot >= kPointerSlots) return;
  const int BW = MemBMP->Width(), BH = MemBMP->Height();
  const platform::TColor32 color = MakeColorARGB(
      127, GetColorRed(Detail.PenColor), GetColorGreen(Detail.PenColor), GetColorBlue(Detail.PenColor));
  platform::TGPPen pen(color, static_cast<float>(Detail.PenWidth));
  pen.SetStartCap(platform::TLineCap::LineCapRound);
  pen.SetEndCap(platform::TLineCap::LineCapRound);
  pen.SetLineJoin(platform::TLineJoin::LineJoinRound);
  platform::TGPGraphicsPath path;
  int count = 0;
  TPoint last, low, high;
  for (const TFreePenPoints& F : FreePenLists[Slot]) {
    if (F.EventID != Detail.EventID) continue;
    const TPoint p = ScalePoint(BW, BH, TPoint{F.mP.X, F.mP.Y}, Detail.NoteWidth, Detail.NoteHeight);
    const TGPPointF f{static_cast<float>(p.X), static_cast<float>(p.Y)};
    path.AddLine(f, f);
    if (count == 0 || F.MouseAction == TMouseBtn::mobDown) {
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
    if (count == 2) {
      G.FillEllipse(platform::TGPSolidBrush(color), static_cast<float>(last.X - Detail.PenWidth / 2),
                    static_cast<float>(last.Y - Detail.PenWidth / 2), Detail.PenWidth, Detail.PenWidth);
    } else {
      G.DrawPath(pen, path);
    }
  }
  const double S = FBGScale;
  RefreshRect(TRect{Round32((low.X - 20) / S), Round32((low.Y - 20) / S), Round32((high.X + 20) / S),
                    Round32((high.Y + 20) / S)});
}

}  // namespace veltra
