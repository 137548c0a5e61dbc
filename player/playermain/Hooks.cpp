// What the opening, the start-up and the close call in the other parts of
// the player: the views, the note-list thread, bookmarks, recent files, web
// launch and volume. Each does here what those calls need so far; the parts
// themselves fill them in.
#include "player/uPlayerMain.h"

#include "platform/MediaPlayer.h"

#include <QLabel>
#include <QStackedWidget>

namespace veltra::player {

void TfrmPlayerMain::StopNoteListThread() {
  // The note-thumbnail thread reads the loaded lists and the play folder:
  // it must be stopped and joined here before either is replaced. No such
  // thread exists until the note thumbnails come.
}

void TfrmPlayerMain::SaveBookmark() {
  // Writes "Bookmark.dat" and "ViewTime.dat" of ContentsFile into its
  // archive once bookmarks exist; with no contents open there is nothing to
  // write.
}

void TfrmPlayerMain::AddRecentFile() {}
void TfrmPlayerMain::LoadRecentFiles() {}
void TfrmPlayerMain::SaveRecentFiles() {}

std::u16string TfrmPlayerMain::OpenDescriptor(const std::u16string&) {
  // Web-launch descriptors are not read yet: nothing to open.
  return {};
}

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

void TfrmPlayerMain::WMMuteImage(platform::TMessage&) {}

}  // namespace veltra::player
