// TPageView: the current page as the board shows it. It owns the memory
// bitmap the page is painted into (MemBMP) and the page's background the
// free eraser uncovers (BackBmp), the zoom factor they are painted at, the
// kept tile picture the redraw paints from (with the lazy zoom that paints
// its tiles in idle steps), the decoded page pictures, and the copy of the
// bitmap to the paint box with the selection frames and the page number
// over it. It reads the document (the pages, the objects) and never
// changes it; the pages, the zoom, the pen input and the other owners paint
// and show through it. The board window holds one and forwards the calls
// most windows make (UpdateCanvas, BGScale).
#pragma once

#include <QRect>
#include <QSize>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "board/canvas/PageNumber.h"
#include "shared/uTypes.h"

namespace veltra::platform {
class TBitmap32;
class TGPImage;
struct TPixelBox;
}  // namespace veltra::platform

namespace veltra {

class TfrmCanvas;
class TObjectPainter;
class TPageImageCache;
class TPageTiles;
struct TEventDetail;
struct TEventMaster;

class TPageView {
 public:
  explicit TPageView(TfrmCanvas& Board);
  ~TPageView();
  TPageView(const TPageView&) = delete;
  TPageView& operator=(const TPageView&) = delete;

  // ---- Page scale, memory bitmaps and the copy to the screen ----
  // The zoom factor (kept as the records keep it, a 32-bit float) and the
  // scroll bars it calls for.
  void SetBGScale(double scale);
  [[nodiscard]] double BGScale() const { return FBGScale; }
  // Makes MemBMP and BackBmp at the board's size in the note colour and
  // binds the drawing objects to MemBMP.
  void CreateMemBitmaps();
  // Binds the pen input's drawing objects to the present MemBMP; after
  // every creation or resize of MemBMP.
  void CreateSmoothObjects();
  // The paint box takes MemBMP's size; true when it had to change.
  bool SyncPaintBox();
  // Copies the rectangle (page coordinates at 100 %) of MemBMP to the
  // screen, then the selection frames and the page number over it.
  void RefreshRect(const TRect& rect);
  // A segment of live ink (bitmap coordinates) to the screen: the frames
  // over it, and the page number again only where the ink reaches under it.
  void ShowSegment(const QRect& area);
  // The whole surface from MemBMP, with the overlays.
  void pbPaint();
  // Optional full redraw, then the visible area to the screen; Refresh
  // paints it before returning.
  void UpdateCanvas(bool Redraw, bool Refresh);
  void WriteCurrPaper();
  void RemoveCurrPaper();

  // ---- Painting of the page and its objects ----
  void DrawBS();
  // The page picture DrawBS keeps in tiles (null before the first redraw of a page).
  [[nodiscard]] TPageTiles* PageTiles() { return FPageTiles.get(); }
  // A zoom shows the old page stretched at once and paints its tiles in
  // idle steps; whatever needs the exact page paints the rest first, into
  // MemBMP and onto the screen.
  void FinishPendingTiles();
  [[nodiscard]] bool TilesPending() const { return FTilesPending; }
  // A finished object of live ink reaches the kept picture at once: its
  // tiles are painted there, not over MemBMP, which shows the ink already.
  void CommitInkToTiles();
  void DrawObject(const TEventMaster& EM, platform::TBitmap32& Bmp, int NoteIndex);
  void DrawToolDot(platform::TBitmap32& Bmp, int X, int Y);
  void DrawLightPenStroke(const TEventDetail& Detail, int Slot);
  // Keeps BackBmp the current page's background (page image and logo) at
  // MemBMP's size; rebuilt when the page, its file, the zoom, the size or
  // the logo changed.
  void EnsureBackBmp();
  // MemBMP, as it stands, is the background of the page just made from
  // paper: BackBmp takes it without reading the page file back.
  void TakeBackgroundFromPage();
  // The page pictures changed under their names (a new document, pages
  // scaled, a new page look): nothing decoded or painted from them stays.
  void ForgetPageImages();
  // The page picture of a file, decoded once while the file stays as it was.
  [[nodiscard]] const platform::TGPImage* PageImage(const std::filesystem::path& file);
  TObjectPainter& ObjectPainter();

  // ---- The zoom's resize ----
  // While a zoom command runs, its redraw may leave the tiles for idle steps.
  void SetLazyZoom(bool Lazy) { FLazyZoom = Lazy; }
  [[nodiscard]] bool LazyZoom() const { return FLazyZoom; }
  // Gives MemBMP the zoomed size and redraws the page; when the bitmap
  // cannot be made, the page goes back to 100 % at the base size: false.
  bool ResizeForZoom(QSize zoomed, QSize base);

  std::unique_ptr<platform::TBitmap32> MemBMP;
  std::unique_ptr<platform::TBitmap32> BackBmp;
  // The page bitmap at 100 %: (0, 0, width, height) of MemBMP when a page is shown.
  TRect ZoomBaseRect;
  // Set by the window's wiring: the selection frames drawn over the paint
  // box, the pen input's drawing objects bound to MemBMP, and whether a
  // writer's ink is being laid on MemBMP right now.
  std::function<void()> OnDrawSelectionFrames;
  std::function<void(platform::TBitmap32&)> OnBindDrawing;
  std::function<bool()> InkLive;

 private:
  // What BackBmp (or the tile picture's background) was built from.
  struct TBackKey {
    std::filesystem::path File;
    std::filesystem::file_time_type Time{};
    std::uintmax_t Size = 0;
    int Width = 0, Height = 0;
    double Scale = 0;
    std::u16string LogoFile;
    int LogoPos = 0, LogoTrans = 0;
    std::filesystem::file_time_type LogoTime{};
    bool operator==(const TBackKey&) const = default;
  };
  [[nodiscard]] TBackKey BackKeyFor(const std::filesystem::path& pageFile) const;
  [[nodiscard]] int CurrNote() const;
  [[nodiscard]] std::filesystem::path CurrentPageFile() const;
  [[nodiscard]] bool Ink() const { return InkLive && InkLive(); }
  void DrawFrames();
  [[nodiscard]] bool CanZoomLazily();
  void PendingTilesStep();
  void ShowTiles(std::span<const platform::TPixelBox> boxes);
  void BackBmpFromTiles(const TBackKey& key);
  // The kept picture's page image and logo at MemBMP's size for the page file.
  TBackKey TilesBackground(const std::filesystem::path& file);

  TfrmCanvas& Board;
  double FBGScale = 1.0;
  // Where the page number was drawn on pb (empty when not shown).
  QRect FCurrPaperRect;
  TPageNumberPicture FPageNumber;
  std::unique_ptr<TObjectPainter> FObjectPainter;
  std::unique_ptr<TPageImageCache> FPageImageCache;
  // The page picture DrawBS keeps up to date, and what its background was made from.
  std::unique_ptr<TPageTiles> FPageTiles;
  TBackKey FBackKey;
  TBackKey FTilesKey;
  // The lazy zoom: FLazyZoom while a zoom command runs, FDrawLazily while
  // its DrawBS may leave tiles for later, FTilesPending while tiles of page
  // FTilesNote are still to paint, FTileStepQueued while a step waits in
  // the event loop.
  bool FLazyZoom = false, FDrawLazily = false, FTilesPending = false, FTileStepQueued = false;
  int FTilesNote = 0;
  // The page bitmap as it stood before a lazy zoom, until it is stretched.
  std::unique_ptr<platform::TBitmap32> FZoomSource;
};

}  // namespace veltra
