// The views: which page (notes or video) the large and the small view show,
// where the media panel lies, the note view's painting from the replay's
// view bitmap, the splitter and the full-screen modes.
#include "player/uPlayerMain.h"

#include "platform/MediaPlayer.h"

#include <QLabel>
#include <QStackedWidget>

namespace veltra::player {

void TfrmPlayerMain::SetViewMode(TViewMode Value) {
  if (!MediaPlayer || Value == FViewMode) return;
  FViewMode = Value;
  if (Value == TViewMode::vmNormal) {
    nbSmall->setCurrentWidget(ContentsInfo.MediaKind == 2 ? tsSmallVideo : tsSmallDummy);
    nbBig->setCurrentWidget(tsBigNotes);
  }
  LayoutMediaPanel();
}

void TfrmPlayerMain::LayoutMediaPanel() {
  if (!pnlMediaPlayer || !nbSmall) return;
  // The media panel lies over the small view (the large view when swapped).
  QWidget* over = FViewMode == TViewMode::vmSwap ? static_cast<QWidget*>(nbBig) : static_cast<QWidget*>(nbSmall);
  const QPoint topLeft = over->mapTo(this, QPoint(0, 0));
  pnlMediaPlayer->setGeometry(QRect(topLeft, over->size()));
  pnlMediaPlayer->raise();
}

void TfrmPlayerMain::ResizeCanvasBmp() {}
void TfrmPlayerMain::ShowViewChanges() {}
void TfrmPlayerMain::RepaintNoteViews() {
  if (pbBig) pbBig->update();
  if (pbSmall) pbSmall->update();
}
bool TfrmPlayerMain::LoadNoteBmp(const std::filesystem::path& file) { return Contents43.NoteBmp.LoadFromFile(file); }
void TfrmPlayerMain::btnSwapClick() {}
void TfrmPlayerMain::btnEntireNoteClick() {}
void TfrmPlayerMain::btnEntireVideoClick() {}
void TfrmPlayerMain::btnVideoSizeOringinClick() {}
void TfrmPlayerMain::tmrSwapTimer() {}
void TfrmPlayerMain::tmrEntireNoteTimer() {}
bool TfrmPlayerMain::SplitterCanResize(int) { return true; }
void TfrmPlayerMain::SplitterMoved(bool) {}
void TfrmPlayerMain::ApplySplitterLayout(int) {}
void TfrmPlayerMain::MediaPlayerMouseMove(int, int) {}
void TfrmPlayerMain::MediaPlayerBuffering(bool) {}

}  // namespace veltra::player
