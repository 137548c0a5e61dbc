// The page's memory bitmaps and the copy of the page to the screen with the
// overlays drawn over it (the drawing objects bound to the bitmap are the
// pen input's, bound through OnBindDrawing).
#include "board/render/PageView.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include "board/canvas/PageNames.h"
#include "board/canvas/PageRender.h"
#include "board/canvas/PaintBox.h"
#include "board/canvas/TileCache.h"
#include "board/canvas/FormWidgets.h"
#include "board/multiuser/MultiUser.h"
#include "board/pages/Pages.h"
#include "board/uCanvas.h"
#include "platform/Bitmap32.h"
#include "platform/Colors.h"
#include "shared/uMath.h"

namespace veltra {

using platform::TBitmap32;

namespace {

// Gives 0 when there is no primary screen; SetBGScale then finds the bitmap's height different
// from it and lets the vertical bar show as needed.
int ScreenHeight() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().height() : 0;
}

platform::TColor32 NoteColor32() {
  return platform::ColorRefToARGB(NoteColorAt(AppInfo.NoteColor), 255);
}

// A file that is missing or can't be read yields the default time instead of an exception, so two
// keys built for it still compare equal.
std::filesystem::file_time_type TimeOf(const std::filesystem::path& file) {
  std::error_code ec;
  const auto t = std::filesystem::last_write_time(file, ec);
  return ec ? std::filesystem::file_time_type{} : t;
}

}  // namespace

TPageView::TPageView(TfrmCanvas& Board) : Board(Board) {}

TPageView::~TPageView() = default;

// The window's forwards, by the names most windows call them.
double TfrmCanvas::BGScale() const {
  return FPageView->BGScale();
}

void TfrmCanvas::UpdateCanvas(bool Redraw, bool Refresh) {
  FPageView->UpdateCanvas(Redraw, Refresh);
}

int TPageView::CurrNote() const {
  return Board.Pages().CurrNote();
}

std::filesystem::path TPageView::CurrentPageFile() const {
  return Board.Pages().CurrentPageFile();
}

// The painter is made on first use and then kept.
TObjectPainter& TPageView::ObjectPainter() {
  if (!FObjectPainter) FObjectPainter = std::make_unique<TObjectPainter>();
  return *FObjectPainter;
}

const platform::TGPImage* TPageView::PageImage(const std::filesystem::path& file) {
  if (!FPageImageCache) FPageImageCache = std::make_unique<TPageImageCache>();
  return FPageImageCache->Get(file);
}

// The keys go together with the images: a background painted from a forgotten image would
// otherwise still match its key and be kept.
void TPageView::ForgetPageImages() {
  if (FPageImageCache) FPageImageCache->Clear();
  FBackKey = {};
  FTilesKey = {};
}

// Call it after the bitmap has its new size, since the choice of bars reads that height. It
// neither resizes nor repaints anything itself.
void TPageView::SetBGScale(double scale) {
  TFormWidgets& W = Board.Widgets();
  // The records keep the factor as a 32-bit float.
  FBGScale = static_cast<float>(scale);
  QScrollArea* box = W.ScrollBox1;
  if (!box) return;
  const auto shown = Qt::ScrollBarAsNeeded, hidden = Qt::ScrollBarAlwaysOff;
  if (!MemBMP) {
    box->setHorizontalScrollBarPolicy(hidden);
    box->setVerticalScrollBarPolicy(hidden);
  } else if (FBGScale == 1.0) {
    box->setHorizontalScrollBarPolicy(hidden);
    // At 100 % only the height can ask for a bar: a bitmap 1080 high on a screen 1080 high gets
    // none, one 2160 high gets it when it doesn't fit.
    box->setVerticalScrollBarPolicy(ScreenHeight() != MemBMP->Height() ? shown : hidden);
  } else {
    box->setHorizontalScrollBarPolicy(shown);
    box->setVerticalScrollBarPolicy(shown);
  }
}

// The page bitmap is sized first because the zoom base, the drawing objects and the background all
// take their size from it. At least one pixel each way keeps it from being empty before the window
// has a size.
void TPageView::CreateMemBitmaps() {
  if (!MemBMP) MemBMP = std::make_unique<TBitmap32>();
  MemBMP->SetSize(std::max(1, Board.width()), std::max(1, Board.height()));
  MemBMP->Clear(NoteColor32());
  // EnsureBackBmp below paints the background whole (with the key forgotten
  // it never skips), so a copy of the page here would only be painted over.
  if (!BackBmp) BackBmp = std::make_unique<TBitmap32>();
  FBackKey = {};
  ZoomBaseRect = TRect{0, 0, MemBMP->Width(), MemBMP->Height()};
  CreateSmoothObjects();
  EnsureBackBmp();
}

// Must run again whenever MemBMP is resized or replaced: a lazy zoom moves the old bitmap away and
// puts a new one here, and drawing still bound to the old one would miss the page.
void TPageView::CreateSmoothObjects() {
  if (MemBMP && OnBindDrawing) OnBindDrawing(*MemBMP);
}

// Describes what a background was painted from, for both the eraser's bitmap and the kept tile
// picture. Time and size are part of it, so a page file rewritten under the same name counts as
// changed.
TPageView::TBackKey TPageView::BackKeyFor(const std::filesystem::path& pageFile) const {
  TBackKey key;
  key.File = pageFile;
  if (!pageFile.empty()) {
    std::error_code ec;
    key.Time = TimeOf(pageFile);
    key.Size = std::filesystem::file_size(pageFile, ec);
    if (ec) key.Size = 0;
  }
  key.Width = MemBMP ? MemBMP->Width() : 0;
  key.Height = MemBMP ? MemBMP->Height() : 0;
  key.Scale = FBGScale;
  key.LogoFile = AppInfo.LogoFile;
  key.LogoPos = AppInfo.LogoPos;
  key.LogoTrans = AppInfo.LogoTrans;
  // A logo picture replaced under the same path changes the key through its time.
  if (!AppInfo.LogoFile.empty()) key.LogoTime = TimeOf(std::filesystem::path(AppInfo.LogoFile));
  return key;
}

void TPageView::EnsureBackBmp() {
  if (!MemBMP || MemBMP->Empty()) return;
  if (!BackBmp) BackBmp = std::make_unique<TBitmap32>();
  const std::filesystem::path file = CurrentPageFile();
  const TBackKey key = BackKeyFor(file);
  // The bitmap's own size is checked besides the key, because it may have been created just above,
  // still empty, while the key is left from an earlier one.
  if (key == FBackKey && BackBmp->Width() == MemBMP->Width() && BackBmp->Height() == MemBMP->Height()) return;
  BackBmp->SetSize(MemBMP->Width(), MemBMP->Height());
  if (file.empty()) {
    BackBmp->Clear(NoteColor32());
  } else {
    DrawPageImage(*BackBmp, PageImage(file), FBGScale);
  }
  ::veltra::DrawLogo(*BackBmp, AppInfo);
  FBackKey = key;
}

// Makes the page as it now stands, objects included, the background. Storing the current key keeps
// EnsureBackBmp from painting over this copy until the page file, size, zoom or logo changes.
void TPageView::TakeBackgroundFromPage() {
  if (!MemBMP) return;
  if (!BackBmp) BackBmp = std::make_unique<TBitmap32>();
  BackBmp->Assign(*MemBMP);
  FBackKey = BackKeyFor(CurrentPageFile());
}

// Returns true only when the surface had to be resized, and the whole page was then copied;
// pbPaint relies on this to avoid a second copy.
bool TPageView::SyncPaintBox() {
  TFormWidgets& W = Board.Widgets();
  TPaintBox* pb = W.pb;
  if (!pb || !MemBMP) return false;
  const QSize size(MemBMP->Width(), MemBMP->Height());
  if (pb->SurfaceSize() == size && pb->size() == size) return false;
  pb->SetSurfaceSize(size.width(), size.height());
  // The full copy below wipes the page number off, so its old place no longer needs restoring.
  FCurrPaperRect = QRect();
  pb->CopyFrom(*MemBMP, QRect(QPoint(0, 0), size));
  return true;
}

void TPageView::DrawFrames() {
  if (Board.EventKind() != TEventKind::ekMoveAll && !SelectionList.empty() && OnDrawSelectionFrames)
    OnDrawSelectionFrames();
}

// Takes page coordinates at 100 %, corners in either order. At scale 1.5 a left of 10 and a right
// of 20 become pixels 14 to 31. The copy wipes frames and number inside the area, so both are
// drawn after it.
void TPageView::RefreshRect(const TRect& R) {
  if (!MemBMP || !Board.Widgets().pb) return;
  SyncPaintBox();
  const double S = FBGScale;
  // The scaled rectangle, a pixel wider on each side for the rounding.
  const QRect area(
      QPoint(Round32(std::min(R.Left, R.Right) * S) - 1, Round32(std::min(R.Top, R.Bottom) * S) - 1),
      QPoint(Round32(std::max(R.Left, R.Right) * S) + 1, Round32(std::max(R.Top, R.Bottom) * S) + 1));
  Board.Widgets().pb->CopyFrom(*MemBMP, area);
  DrawFrames();
  WriteCurrPaper();
}

// Unlike RefreshRect, this takes bitmap pixels, already scaled, and rewrites the page number only
// when the copy may have touched it or none is showing.
void TPageView::ShowSegment(const QRect& area) {
  if (!MemBMP || !Board.Widgets().pb) return;
  SyncPaintBox();
  Board.Widgets().pb->CopyFrom(*MemBMP, area);
  DrawFrames();
  // The number's box is measured from the font's metrics; anti-aliasing
  // and the glyphs' overhang may reach a little beyond it.
  if (FCurrPaperRect.isEmpty() || FCurrPaperRect.adjusted(-4, -4, 4, 4).intersects(area)) WriteCurrPaper();
}

void TPageView::pbPaint() {
  TPaintBox* pb = Board.Widgets().pb;
  if (!MemBMP || !pb) return;
  if (!SyncPaintBox()) pb->CopyFrom(*MemBMP, QRect(0, 0, MemBMP->Width(), MemBMP->Height()));
  FCurrPaperRect = QRect();
  DrawFrames();
  WriteCurrPaper();
}

void TPageView::UpdateCanvas(bool Redraw, bool Refresh) {
  TFormWidgets& W = Board.Widgets();
  if (Redraw) DrawBS();
  const double S = FBGScale;
  QScrollArea* box = W.ScrollBox1;
  const int HPos = box ? box->horizontalScrollBar()->value() : 0;
  const int VPos = box ? box->verticalScrollBar()->value() : 0;
  // Scroll positions are in scaled pixels, while RefreshRect multiplies by the scale, hence the
  // division: at scale 2, a scroll of 300 goes in as 150 and comes out as 300.
  RefreshRect(TRect{Round32(HPos / S), Round32(VPos / S), Round32((HPos + Board.width()) / S),
                    Round32((VPos + Board.height()) / S)});
  if (Refresh && W.pb) W.pb->repaint();
}

void TPageView::WriteCurrPaper() {
  TFormWidgets& W = Board.Widgets();
  TPaintBox* pb = W.pb;
  if (!pb || !MemBMP || pb->Surface().isNull()) return;
  // What the last page number covered comes back first, so that a new
  // number never lands on an old one.
  if (!FCurrPaperRect.isEmpty()) pb->CopyFrom(*MemBMP, FCurrPaperRect);
  FCurrPaperRect = QRect();

  // The part of the page the viewer sees, less any tool bar lying over it.
  QScrollArea* box = W.ScrollBox1;
  const int HPos = box->horizontalScrollBar()->value();
  const int VPos = box->verticalScrollBar()->value();
  QRect visible = QRect(QPoint(HPos, VPos), box->viewport()->size()) & QRect(QPoint(0, 0), pb->size());
  for (QWidget* panel : {W.pnlHorizontal, W.pnlVertical}) {
    if (!panel || !panel->isVisible()) continue;
    const QRect over(pb->mapFromGlobal(panel->mapToGlobal(QPoint(0, 0))), panel->size());
    if (!over.intersects(visible)) continue;
    // Only a bar touching the top edge and at least half as wide as the view cuts the top: one 40
    // high at 0 moves it to 40. The next test does the same for a tall bar at the right edge.
    if (over.top() <= visible.top() && over.width() >= visible.width() / 2) visible.setTop(over.bottom() + 1);
    if (over.right() >= visible.right() && over.height() >= visible.height() / 2)
      visible.setRight(over.left() - 1);
  }
  // The multi-user layout's return button stands in the top right corner.
  const QWidget* returnSingle = Board.MultiUser().pnlRightReturnSingle;
  if (returnSingle && returnSingle->isVisible()) {
    const QRect over(pb->mapFromGlobal(returnSingle->mapToGlobal(QPoint(0, 0))), returnSingle->size());
    if (over.intersects(visible)) visible.setRight(std::min(visible.right(), over.left() - 1));
  }
  if (visible.isEmpty()) return;
  const int a = (FBGScale != 1.0 || MemBMP->Height() > Board.height()) ? 30 : 10;
  // QRect's right() is the last pixel inside, hence the 1: a view from 0 to 999 with a = 10 gives
  // 990.
  const int X0 = visible.right() + 1 - a;
  const int Y0 = visible.top() + 10;

  const std::u16string text =
      QString::asprintf("%d/%d", CurrNote(), static_cast<int>(NoteFileList.size())).toStdU16String();
  // The number goes onto the paint box's surface, never into MemBMP, so copying this rectangle
  // back from the bitmap is enough to remove it.
  FCurrPaperRect = FPageNumber.Draw(pb->Surface(), text, X0, Y0) & QRect(QPoint(0, 0), pb->size());
  pb->Changed(FCurrPaperRect);
}

void TPageView::RemoveCurrPaper() {
  if (!Board.Widgets().pb || !MemBMP || FCurrPaperRect.isEmpty()) return;
  Board.Widgets().pb->CopyFrom(*MemBMP, FCurrPaperRect);
  FCurrPaperRect = QRect();
}

}  // namespace veltra
