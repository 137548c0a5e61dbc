// The page's memory bitmaps and the copy of the page to the screen with the
// overlays drawn over it (the drawing objects bound to the bitmap are made
// with the pen input's, board/input/Strokes.cpp).
#include "board/uCanvas.h"
#include "board/canvas/FormWidgets.h"
#include "board/multiuser/MultiUser.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include "board/canvas/PageNames.h"
#include "board/canvas/PaintBox.h"
#include "board/uFloatMain.h"
#include "platform/Colors.h"
#include "shared/uMath.h"

namespace veltra {

using platform::TBitmap32;

namespace {

int ScreenHeight() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().height() : 0;
}

platform::TColor32 NoteColor32() { return platform::ColorRefToARGB(NoteColorAt(AppInfo.NoteColor), 255); }

// A file that cannot be read yields the default time instead of an exception, so a missing file
// compares equal to itself from one call to the next.
std::filesystem::file_time_type TimeOf(const std::filesystem::path& file) {
  std::error_code ec;
  const auto t = std::filesystem::last_write_time(file, ec);
  return ec ? std::filesystem::file_time_type{} : t;
}

}  // namespace

TObjectPainter& TfrmCanvas::ObjectPainter() {
  if (!FObjectPainter) FObjectPainter = std::make_unique<TObjectPainter>();
  return *FObjectPainter;
}

void TfrmCanvas::SetBGScale(double scale) {
  TFormWidgets& W = Widgets();
  // The records keep the factor as a 32-bit float.
  FBGScale = static_cast<float>(scale);
  // The factor is stored even before the scroll box exists; only the scroll bar policies wait for
  // it.
  if (!W.ScrollBox1) return;
  const auto shown = Qt::ScrollBarAsNeeded, hidden = Qt::ScrollBarAlwaysOff;
  if (!MemBMP) {
    W.ScrollBox1->setHorizontalScrollBarPolicy(hidden);
    W.ScrollBox1->setVerticalScrollBarPolicy(hidden);
  } else if (FBGScale == 1.0) {
    W.ScrollBox1->setHorizontalScrollBarPolicy(hidden);
    // Unscaled, only a page whose height differs from the screen's may get a vertical bar; the
    // horizontal one stays off.
    W.ScrollBox1->setVerticalScrollBarPolicy(ScreenHeight() != MemBMP->Height() ? shown : hidden);
  } else {
    W.ScrollBox1->setHorizontalScrollBarPolicy(shown);
    W.ScrollBox1->setVerticalScrollBarPolicy(shown);
  }
}

void TfrmCanvas::CreateMemBitmaps() {
  if (!MemBMP) MemBMP = std::make_unique<TBitmap32>();
  // At least one pixel each way, because EnsureBackBmp returns at once for an empty bitmap.
  MemBMP->SetSize(std::max(1, width()), std::max(1, height()));
  MemBMP->Clear(NoteColor32());
  // EnsureBackBmp below paints the background whole (with the key forgotten
  // it never skips), so a copy of the page here would only be painted over.
  if (!BackBmp) BackBmp = std::make_unique<TBitmap32>();
  FBackKey = {};
  ZoomBaseRect = TRect{0, 0, MemBMP->Width(), MemBMP->Height()};
  CreateSmoothObjects();
  EnsureBackBmp();
}

std::filesystem::path TfrmCanvas::CurrentPageFile() const {
  // Page numbers count from 1, so 0 or a number past the list gives an empty path, which
  // EnsureBackBmp takes as a page of plain note colour.
  if (FCurrNote < 1 || static_cast<std::size_t>(FCurrNote) > NoteFileList.size()) return {};
  const std::u16string& entry = NoteFileList[static_cast<std::size_t>(FCurrNote) - 1];
  // The page's record names its image; a page that lost its record is
  // still drawn from its own entry.
  const std::u16string stem = entry.substr(0, entry.rfind(u'.'));
  // The match is by name without extension, and the result always ends in .bmp: an entry "p1.png"
  // with a record "p1" gives "p1.bmp". A matching name that IsPlainFileName rejects leaves the
  // loop, and the entry itself is tried below.
  for (const auto& EM : MasterLists[0]) {
    if (EM && EM->NoteName == stem) {
      const std::u16string name = EM->NoteName + u".bmp";
      if (IsPlainFileName(name)) return std::filesystem::path(WorkArea) / std::filesystem::path(name);
      break;
    }
  }
  if (!IsPlainFileName(entry)) return {};
  return std::filesystem::path(WorkArea) / std::filesystem::path(entry);
}

// Collects the values EnsureBackBmp compares to decide whether the background can stay. Time and
// size are included so that a page file rewritten under the same name is noticed, and the logo's
// time does the same for the logo.
TfrmCanvas::TBackKey TfrmCanvas::BackKeyFor(const std::filesystem::path& pageFile) const {
  TBackKey key;
  key.File = pageFile;
  if (!pageFile.empty()) {
    std::error_code ec;
    key.Time = TimeOf(pageFile);
    key.Size = std::filesystem::file_size(pageFile, ec);
    // On failure file_size returns the largest possible value, so 0 is stored for a missing file
    // instead.
    if (ec) key.Size = 0;
  }
  key.Width = MemBMP ? MemBMP->Width() : 0;
  key.Height = MemBMP ? MemBMP->Height() : 0;
  key.Scale = FBGScale;
  key.LogoFile = AppInfo.LogoFile;
  key.LogoPos = AppInfo.LogoPos;
  key.LogoTrans = AppInfo.LogoTrans;
  if (!AppInfo.LogoFile.empty()) key.LogoTime = TimeOf(std::filesystem::path(AppInfo.LogoFile));
  return key;
}

void TfrmCanvas::EnsureBackBmp() {
  if (!MemBMP || MemBMP->Empty()) return;
  if (!BackBmp) BackBmp = std::make_unique<TBitmap32>();
  const std::filesystem::path file = CurrentPageFile();
  const TBackKey key = BackKeyFor(file);
  // The size is compared besides the key, as the key describes what was last painted and not the
  // bitmap itself.
  if (key == FBackKey && BackBmp->Width() == MemBMP->Width() && BackBmp->Height() == MemBMP->Height()) return;
  BackBmp->SetSize(MemBMP->Width(), MemBMP->Height());
  if (file.empty()) {
    BackBmp->Clear(NoteColor32());
  } else {
    if (!FPageImageCache) FPageImageCache = std::make_unique<TPageImageCache>();
    DrawPageImage(*BackBmp, FPageImageCache->Get(file), FBGScale);
  }
  ::veltra::DrawLogo(*BackBmp, AppInfo);
  // Stored only once page and logo are painted, so that the next call with the same key can return
  // early.
  FBackKey = key;
}

// Returns true only when the paint box was resized, in which case the whole page has been copied
// too; pbPaint relies on this to avoid copying it twice.
bool TfrmCanvas::SyncPaintBox() {
  TFormWidgets& W = Widgets();
  if (!W.pb || !MemBMP) return false;
  const QSize size(MemBMP->Width(), MemBMP->Height());
  if (W.pb->SurfaceSize() == size && W.pb->size() == size) return false;
  W.pb->SetSurfaceSize(size.width(), size.height());
  // The new surface carries no page number, so there is nothing left to restore under one.
  FCurrPaperRect = QRect();
  W.pb->CopyFrom(*MemBMP, QRect(QPoint(0, 0), size));
  return true;
}

void TfrmCanvas::RefreshRect(const TRect& R) {
  if (!MemBMP || !Widgets().pb) return;
  SyncPaintBox();
  const double S = FBGScale;
  // The scaled rectangle, a pixel wider on each side for the rounding.
  const QRect area(QPoint(Round32(std::min(R.Left, R.Right) * S) - 1, Round32(std::min(R.Top, R.Bottom) * S) - 1),
                   QPoint(Round32(std::max(R.Left, R.Right) * S) + 1, Round32(std::max(R.Top, R.Bottom) * S) + 1));
  // The copy wipes any overlay in the area, hence the order: page first, then the selection
  // frames, then the page number on top. With a scale of 1.5, a rectangle from 10 to 20 copies
  // pixels 14 to 31; whatever falls outside the page is cut off by CopyFrom.
  Widgets().pb->CopyFrom(*MemBMP, area);
  if (EventKind() != TEventKind::ekMoveAll && !SelectionList.empty() && OnDrawSelectionFrames)
    OnDrawSelectionFrames();
  WriteCurrPaper();
}

void TfrmCanvas::pbPaint() {
  if (!MemBMP || !Widgets().pb) return;
  if (!SyncPaintBox()) Widgets().pb->CopyFrom(*MemBMP, QRect(0, 0, MemBMP->Width(), MemBMP->Height()));
  // The full copy has already removed the number. Were its place still remembered, WriteCurrPaper
  // would copy the page over it again and cut into the selection frames just drawn.
  FCurrPaperRect = QRect();
  if (EventKind() != TEventKind::ekMoveAll && !SelectionList.empty() && OnDrawSelectionFrames)
    OnDrawSelectionFrames();
  WriteCurrPaper();
}

void TfrmCanvas::UpdateCanvas(bool Redraw, bool Refresh) {
  TFormWidgets& W = Widgets();
  if (Redraw) DrawBS();
  const double S = FBGScale;
  const int HPos = W.ScrollBox1 ? W.ScrollBox1->horizontalScrollBar()->value() : 0;
  const int VPos = W.ScrollBox1 ? W.ScrollBox1->verticalScrollBar()->value() : 0;
  // Scroll positions are in scaled pixels and RefreshRect scales its argument, so they are divided
  // first: position 300 at scale 1.5 is passed as 200 and comes back as 300.
  RefreshRect(TRect{Round32(HPos / S), Round32(VPos / S), Round32((HPos + width()) / S),
                    Round32((VPos + height()) / S)});
  // repaint shows the surface at once, where the update calls made so far only queue a paint
  // event.
  if (Refresh && W.pb) W.pb->repaint();
}

void TfrmCanvas::WriteCurrPaper() {
  TFormWidgets& W = Widgets();
  if (!W.pb || !MemBMP || W.pb->Surface().isNull()) return;
  // What the last page number covered comes back first, so that a new
  // number never lands on an old one.
  if (!FCurrPaperRect.isEmpty()) W.pb->CopyFrom(*MemBMP, FCurrPaperRect);
  FCurrPaperRect = QRect();

  // The part of the page the viewer sees, less any tool bar lying over it.
  const int HPos = W.ScrollBox1->horizontalScrollBar()->value();
  const int VPos = W.ScrollBox1->verticalScrollBar()->value();
  // Scroll offset and viewport size give the visible part in surface coordinates, limited to the
  // page when it is smaller than the viewport.
  QRect visible =
      QRect(QPoint(HPos, VPos), W.ScrollBox1->viewport()->size()) & QRect(QPoint(0, 0), W.pb->size());
  for (QWidget* panel : {W.pnlHorizontal, W.pnlVertical}) {
    if (!panel || !panel->isVisible()) continue;
    // The panel's position goes through screen coordinates, so it need not share a parent with the
    // paint box.
    const QRect over(W.pb->mapFromGlobal(panel->mapToGlobal(QPoint(0, 0))), panel->size());
    if (!over.intersects(visible)) continue;
    // A panel counts as a top bar if it reaches the top edge and spans at least half the visible
    // width, and as a right bar by the same test on the right edge and height. With 1000 pixels
    // visible, a bar 600 wide whose last row is 39 moves the top to 40. A panel touching neither
    // edge changes nothing.
    if (over.top() <= visible.top() && over.width() >= visible.width() / 2) visible.setTop(over.bottom() + 1);
    if (over.right() >= visible.right() && over.height() >= visible.height() / 2) visible.setRight(over.left() - 1);
  }
  // The multi-user layout's return button stands in the top right corner.
  if (FMultiUser->pnlRightReturnSingle && FMultiUser->pnlRightReturnSingle->isVisible()) {
    const QRect over(W.pb->mapFromGlobal(FMultiUser->pnlRightReturnSingle->mapToGlobal(QPoint(0, 0))),
                     FMultiUser->pnlRightReturnSingle->size());
    // Taking the smaller edge keeps a tighter limit that a tool bar has already set.
    if (over.intersects(visible)) visible.setRight(std::min(visible.right(), over.left() - 1));
  }
  if (visible.isEmpty()) return;
  // The distance from the right edge is larger when the page is scaled or taller than the form:
  // with a last visible column of 999, X0 is 970 instead of 990.
  const int a = (FBGScale != 1.0 || MemBMP->Height() > height()) ? 30 : 10;
  const int X0 = visible.right() + 1 - a;
  const int Y0 = visible.top() + 10;

  const std::u16string text = QString::asprintf("%d/%d", FCurrNote, static_cast<int>(NoteFileList.size()))
                                  .toStdU16String();
  // The covered rectangle is kept, clipped to the widget, so that the next call or RemoveCurrPaper
  // can put the page back there.
  FCurrPaperRect = FPageNumber.Draw(W.pb->Surface(), text, X0, Y0) & QRect(QPoint(0, 0), W.pb->size());
  W.pb->Changed(FCurrPaperRect);
}

// Copies the page back over the number and forgets its place, so a second call does nothing until
// a number is drawn again.
void TfrmCanvas::RemoveCurrPaper() {
  if (!Widgets().pb || !MemBMP || FCurrPaperRect.isEmpty()) return;
  Widgets().pb->CopyFrom(*MemBMP, FCurrPaperRect);
  FCurrPaperRect = QRect();
}

}  // namespace veltra
