// The views: which page (notes or video) the large and the small view show,
// where the media panel lies, the splitter between the panes, the two
// full-screen modes, and the painting of the note view.
//
// The replay keeps the note view's bitmap itself (ViewBmp, at the size of
// the paint box that shows the note) and reports what it changed; the window
// tells it the size of that paint box, copies the changed parts to the
// screen and composes the light-pen stroke in progress over them. Paint-box
// pixels are ViewBmp pixels.
#include "player/uPlayerMain.h"

#include "platform/GdiPlus.h"
#include "platform/MediaPlayer.h"
#include "player/uFullScreen.h"
#include "player/uLogo.h"
#include "player/uSidePane.h"
#include "player/uToolFrontForm.h"
#include "shared/uOutsideName.h"
#include "shared/uTrace.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPaintEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>

namespace veltra::player {

namespace {

constexpr int kStopped = static_cast<int>(platform::TPlayState::psStopped);
constexpr int kPaused = static_cast<int>(platform::TPlayState::psPaused);
constexpr int kPlaying = static_cast<int>(platform::TPlayState::psPlaying);

bool IsVideo() { return ContentsInfo.MediaKind == 2; }

// The start-up bounds: the whole screen, less a task bar at its bottom edge.
QRect NormalBounds(const QWidget& window) {
  const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  if (!screen) return window.geometry();
  const QRect all = screen->geometry(), free = screen->availableGeometry();
  const bool bottomBar = free.top() == all.top() && free.left() == all.left() && free.right() == all.right() &&
                         free.bottom() < all.bottom();
  return bottomBar ? QRect(all.left(), all.top(), all.width(), free.bottom() - all.top() + 1) : all;
}

}  // namespace

void TPaintBox::paintEvent(QPaintEvent* event) {
  QPainter canvas(this);
  if (OnPaint) OnPaint(canvas, event->rect());
}

void TPaintBox::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (OnResize) OnResize();
}

// ---- view modes

void TfrmPlayerMain::SetViewMode(TViewMode Value) {
  if (!MediaPlayer || Value == FViewMode) return;
  const TViewMode old = FViewMode;
  FViewMode = Value;
  IMediaControl* m = Media();
  // 1. A layout change pauses a playing media and plays it again afterwards.
  if (m && m->PlayState() != kStopped && m->PlayState() != kPaused && m->PlayState() != 0) {
    PausedByLayout = true;
    m->Pause();
  }
  // Leaving a full-screen mode: its window and its tool bar go, the bars
  // come back.
  if ((old == TViewMode::vmEntireNote || old == TViewMode::vmEntireVideo) && FToolFront) FToolFront->hide();
  if (old == TViewMode::vmEntireNote && FFullScreen) {
    FFullScreen->hide();
    FFullScreen.release()->deleteLater();
  }
  if (old == TViewMode::vmEntireVideo) {
    pnlBar->show();
    pnlMediaTracker->show();
    showNormal();
  }
  // 2.
  switch (Value) {
    case TViewMode::vmNormal:
      if (old == TViewMode::vmEntireVideo || old == TViewMode::vmNone) {
        // A maximised window keeps the rectangle the window manager gave it:
        // a request for another would leave it laid out for a height it
        // does not have.
        if (!(windowState() & Qt::WindowMaximized)) setGeometry(NormalBounds(*this));
        // Maximised, as at the start: the frame stays on the screen.
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
          setWindowState((windowState() & ~(Qt::WindowMinimized | Qt::WindowFullScreen)) | Qt::WindowMaximized);
      }
      nbSmall->setCurrentWidget(IsVideo() ? tsSmallVideo : tsSmallDummy);
      nbBig->setCurrentWidget(tsBigNotes);
      break;
    case TViewMode::vmSwap:
      // An audio lesson has no video to swap with: the pages stay.
      if (IsVideo()) {
        nbSmall->setCurrentWidget(tsSmallNotes);
        nbBig->setCurrentWidget(tsBigVideo);
      }
      break;
    case TViewMode::vmEntireVideo:
      RestoreBounds = geometry();
      pnlBar->hide();
      pnlMediaTracker->hide();
      showFullScreen();
      break;
    case TViewMode::vmEntireNote:
      FFullScreen = std::make_unique<TfrmFullScreen>(*this);
      FFullScreen->setGeometry(geometry());
      FFullScreen->show();
      FFullScreen->raise();
      FFullScreen->activateWindow();
      break;
    default:
      break;
  }
  ResizeCanvasBmp();
  RepaintNoteViews();
  // 3.
  LayoutMediaPanel();
  if (PausedByLayout && m) {
    PausedByLayout = false;
    m->Play();
  }
}

void TfrmPlayerMain::LayoutMediaPanel() {
  if (!pnlMediaPlayer || !nbSmall) return;
  switch (FViewMode) {
    case TViewMode::vmNormal:
    case TViewMode::vmNone:
    case TViewMode::vmEntireNote:
      pnlMediaPlayer->setGeometry(QRect(nbSmall->mapTo(this, QPoint(0, 0)), nbSmall->size()));
      break;
    case TViewMode::vmSwap:
      pnlMediaPlayer->setGeometry(QRect(nbBig->mapTo(this, QPoint(0, 0)), nbBig->size()));
      break;
    case TViewMode::vmEntireVideo:
      pnlMediaPlayer->setGeometry(0, 0, width(), height());
      break;
    default:
      return;
  }
  // Audio has nothing to show: the panel stays out of the way of the pages.
  pnlMediaPlayer->setVisible(IsVideo());
  pnlMediaPlayer->raise();
}

void TfrmPlayerMain::btnSwapClick() {
  if (FViewMode == TViewMode::vmNormal)
    SetViewMode(TViewMode::vmSwap);
  else if (FViewMode == TViewMode::vmSwap)
    SetViewMode(TViewMode::vmNormal);
  else
    return;
  if (IMediaControl* m = Media(); m && m->PlayState() == kPlaying) {
    PausedBySwap = true;
    m->Pause();
  }
}

void TfrmPlayerMain::tmrSwapTimer() {
  tmrSwap.SetEnabled(false);
  btnSwapClick();
}

void TfrmPlayerMain::btnEntireNoteClick() {
  if (FViewMode == TViewMode::vmEntireNote) return;
  PrevViewMode = FViewMode;
  SetViewMode(TViewMode::vmEntireNote);
}

void TfrmPlayerMain::tmrEntireNoteTimer() {
  tmrEntireNote.SetEnabled(false);
  SetViewMode(TViewMode::vmEntireNote);
}

void TfrmPlayerMain::btnEntireVideoClick() {
  if (!IsVideo() || FViewMode == TViewMode::vmEntireVideo) return;
  PrevViewMode = FViewMode;
  SetViewMode(TViewMode::vmEntireVideo);
  if (IMediaControl* m = Media(); m && m->PlayState() == kPlaying) {
    PausedBySwap = true;
    m->Pause();
  }
}

void TfrmPlayerMain::btnVideoSizeOringinClick() {
  IMediaControl* m = Media();
  if (!IsVideo() || !m || m->ImageSourceWidth() <= 0) return;
  // The left pane takes the video at its own width.
  const int total = Splitter->width() - Splitter->handleWidth();
  const int left = std::clamp(m->ImageSourceWidth() + 13, 101, std::max(101, total - 501));
  Splitter->setSizes({left, total - left});
  SplitterMoved(false);
  SplitterMoved(false);
}

// ---- the splitter

bool TfrmPlayerMain::SplitterCanResize(int NewSize) {
  if (NewSize <= 100 || width() - NewSize <= 500 || FViewMode == TViewMode::vmNone) return false;
  IMediaControl* m = Media();
  if (!ContentsFile.empty() && m && m->PlayState() != kStopped && m->PlayState() != kPaused) {
    PausedByLayout = true;
    m->Pause();
  }
  return true;
}

void TfrmPlayerMain::SplitterMoved(bool hasSender) {
  // A move by the user ends in one layout with a redraw; a move made by the
  // window itself lays out at once.
  ApplySplitterLayout(hasSender ? 2 : 1);
}

void TfrmPlayerMain::ApplySplitterLayout(int Mode) {
  // 1. The small view keeps the 4:3 shape of a video.
  const int h = static_cast<int>(std::nearbyint(pnlLeft->width() * 240.0 / 320.0));
  pnlSmallWrapper->setFixedHeight(h + 33);
  // 2.
  LayoutMediaPanel();
  PlaceTrackBars();
  // 3. The buttons under the small view follow from its new height.
  if (pnlSmallWrapper->OnResize) pnlSmallWrapper->OnResize();
  // 4.
  IMediaControl* m = Media();
  btnVideoSizeOringin->setEnabled(IsVideo() && m && m->ImageSourceWidth() + 3 != pnlMediaPlayer->width());
  // 5.
  if (!ContentsFile.empty()) StartNoteListThread();
  FillBookmarkList();
  // 6.-7. The replay's view follows the paint box's new size.
  ResizeCanvasBmp();
  if (Mode == 2) RepaintNoteViews();
  // 8.
  if (PausedByLayout && m) {
    PausedByLayout = false;
    m->Play();
  }
}

int TfrmPlayerMain::LeftPaneWidth(int Designed) {
  // The recent files show their dates and names whole; a long folder
  // scrolls sideways.
  const TPaneList lists[] = {{lvNotes, 2}, {lvBookmark, 3}, {lvRecentFile, 2}};
  const int texts = PagesWidthForTexts(*AdvPageControl1, lists);
  // The splitter spans the window, also before it has been laid out.
  const int total = width() - Splitter->handleWidth();
  return std::clamp(std::max(Designed, texts), 101, std::max(101, total - 501));
}

// ---- moving and sizing the window

void TfrmPlayerMain::WindowSizing() {
  IMediaControl* m = Media();
  if (!FirstShow && m && m->PlayState() == kPlaying) {
    PausedByLayout = true;
    m->Pause();
  }
  // The sizes have settled when no change came for a moment.
  FSizeSettled.SetEnabled(false);
  FSizeSettled.SetEnabled(true);
}

void TfrmPlayerMain::ExitSizeMove() {
  FSizeSettled.SetEnabled(false);
  LayoutMediaPanel();
  PlaceTrackBars();
  ResizeCanvasBmp();
  if (PausedByLayout && Media()) {
    PausedByLayout = false;
    Media()->Play();
  }
}

// ---- events of the media control

void TfrmPlayerMain::MediaPlayerMouseMove(int X, int Y) {
  if (FViewMode != TViewMode::vmEntireVideo || !MediaPlayer) return;
  ToolFront().FollowPointer(*this, MediaPlayer->mapTo(this, QPoint(X, Y)).y());
}

TfrmToolFrontForm& TfrmPlayerMain::ToolFront() {
  if (!FToolFront) FToolFront.reset(new TfrmToolFrontForm(*this));
  return *FToolFront;
}

void TfrmPlayerMain::TToolFrontDeleter::operator()(TfrmToolFrontForm* form) const { delete form; }

void TfrmPlayerMain::UpdateToolFront() {
  // A hidden bar takes the whole state as it appears.
  if (FToolFront && FToolFront->isVisible() && !Closing) FToolFront->ShowMainState();
}

void TfrmPlayerMain::MediaPlayerBuffering(bool Start) {
  if (Start) {
    pnlBuffering->move((width() - pnlBuffering->width()) / 2, (height() - pnlBuffering->height()) / 2);
    pnlBuffering->show();
    pnlBuffering->raise();
  } else {
    pnlBuffering->hide();
  }
}

// ---- the note view

TPaintBox* TfrmPlayerMain::NoteViewBox() const {
  switch (FViewMode) {
    case TViewMode::vmSwap:
      return IsVideo() ? pbSmall : pbBig;
    case TViewMode::vmEntireNote:
      return FFullScreen ? FFullScreen->pbBig : pbBig;
    default:
      return pbBig;
  }
}

void TfrmPlayerMain::ResizeCanvasBmp() {
  IReplayEngine* replay = Replay();
  if (!replay || !pbBig) return;
  TPaintBox* box = NoteViewBox();
  QScrollArea* scroll = box == pbBig ? ScrollBox1 : FFullScreen && box == FFullScreen->pbBig ? FFullScreen->ScrollBox1
                                                                                           : nullptr;
  const bool portrait = replay->NoteBmp().Width() > 0 && replay->NoteBmp().Width() < replay->NoteBmp().Height();
  QSize area = box->size();
  if (scroll) {
    // A portrait note takes the view's width and scrolls; a landscape note
    // is fitted into the view.
    scroll->setVerticalScrollBarPolicy(portrait ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    area = scroll->viewport()->size();
  }
  if (area.width() <= 0 || area.height() <= 0) return;
  if (box != FViewBox || area != FViewSize || replay->ViewBmp().Empty() != replay->NoteBmp().Empty()) {
    FViewBox = box;
    FViewSize = area;
    replay->SetView(area.width(), area.height(), scroll != nullptr);
  }
  if (scroll) {
    const QSize bmp(replay->ViewBmp().Width(), replay->ViewBmp().Height());
    box->resize(bmp.isEmpty() ? area : QSize(area.width(), std::max(bmp.height(), area.height())));
    replay->SetScroll(scroll->verticalScrollBar()->value(), area.height());
  }
  (void)replay->TakeViewChanges();
  box->update();
}

void TfrmPlayerMain::ShowViewChanges() {
  IReplayEngine* replay = Replay();
  if (!replay) return;
  // A note that became current reaches the list.
  if (ContentsVersion != 0 && replay->CurrNote() >= 0 && replay->CurrNote() != FCurrNote)
    SetCurrNote(replay->CurrNote());
  // The replay made a new view bitmap (a note change, a jump) for a size the
  // paint box does not have yet.
  if (FViewBox != NoteViewBox() || (replay->ViewBmp().Empty() && !replay->NoteBmp().Empty())) ResizeCanvasBmp();
  player43::TViewChanges43 changes = replay->TakeViewChanges();
  if (changes.Empty()) return;
  TPaintBox* box = FViewBox ? FViewBox : NoteViewBox();
  QScrollArea* scroll = box == pbBig ? ScrollBox1 : FFullScreen && box == FFullScreen->pbBig ? FFullScreen->ScrollBox1
                                                                                           : nullptr;
  if (changes.ScrollTo && scroll) scroll->verticalScrollBar()->setValue(*changes.ScrollTo);
  if (changes.Whole) {
    if (scroll && !replay->ViewBmp().Empty())
      box->resize(FViewSize.width(), std::max(replay->ViewBmp().Height(), FViewSize.height()));
    box->update();
    return;
  }
  for (const TRect& r : changes.Rects) box->update(QRect(r.Left, r.Top, r.Width(), r.Height()));
}

void TfrmPlayerMain::RepaintNoteViews() {
  for (TPaintBox* box : {pbBig, pbSmall, FFullScreen ? FFullScreen->pbBig : nullptr})
    if (box) box->update();
  ScrollBox1->verticalScrollBar()->setValue(0);
  if (FFullScreen) FFullScreen->ScrollBox1->verticalScrollBar()->setValue(0);
}

bool TfrmPlayerMain::LoadNoteBmp(const std::filesystem::path& file) {
  IReplayEngine* replay = Replay();
  if (!replay) return false;
  platform::TBitmap32 picture;
  if (!picture.LoadFromFile(file)) return false;
  // The picture takes the note's place at the note's size.
  const int W = replay->NoteBmp().Empty() ? picture.Width() : replay->NoteBmp().Width();
  const int H = replay->NoteBmp().Empty() ? picture.Height() : replay->NoteBmp().Height();
  if (picture.Width() == W && picture.Height() == H) {
    replay->NoteBmp().Assign(picture);
  } else {
    replay->NoteBmp().SetSize(W, H);
    picture.StretchDrawTo(replay->NoteBmp(), 0, 0, W, H);
  }
  replay->RecreateViewBmp();
  ResizeCanvasBmp();
  return true;
}

namespace {

// Copies the part of the view bitmap under the area to the canvas, and the
// light-pen strokes in progress over it. What lies outside the bitmap is
// the window's black.
void PaintView(QPainter& canvas, const QRect& area, const platform::TBitmap32& view,
               const std::vector<player43::TLightPenOverlay43>& overlay) {
  const QRect inside = area & QRect(0, 0, view.Width(), view.Height());
  if (inside != area) canvas.fillRect(area, Qt::black);
  if (inside.isEmpty()) return;
  canvas.drawImage(inside.topLeft(), view.Image(), inside);
  if (overlay.empty()) return;
  canvas.save();
  canvas.setClipRect(inside);
  platform::TGPGraphics G(canvas);
  player43::PaintLightPenOverlay43(G, overlay);
  canvas.restore();
}

}  // namespace

void TfrmPlayerMain::pbBigPaint(QPainter& canvas, const QRect& area) {
  // The large view paints the note only while it shows it.
  if (NoteViewBox() != pbBig && !(FFullScreen && NoteViewBox() == FFullScreen->pbBig)) {
    canvas.fillRect(area, Qt::black);
    return;
  }
  if (IReplayEngine* replay = Replay()) PaintView(canvas, area, replay->ViewBmp(), replay->LightPenOverlay());
}

void TfrmPlayerMain::pbSmallPaint(QPainter& canvas, const QRect& area) {
  if (NoteViewBox() != pbSmall) {
    canvas.fillRect(area, Qt::black);
    return;
  }
  if (IReplayEngine* replay = Replay()) PaintView(canvas, area, replay->ViewBmp(), replay->LightPenOverlay());
}

void TfrmPlayerMain::DrawLogo(platform::TBitmap32& Bmp) {
  if (ContentsInfo.LogoFile.empty() || WorkFolder.empty()) return;
  const TOutsideName logo = PlainNameFromOutside(ContentsInfo.LogoFile);
  if (!logo.Ok()) return;
  DrawContentsLogo(Bmp, std::filesystem::path(WorkFolder) / logo.Path, ContentsInfo.LogoPos,
                   ContentsInfo.LogoTrans);
}

}  // namespace veltra::player
