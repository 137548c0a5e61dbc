// What the opening, the start-up and the close call in the other parts of
// the player: the views, the note-list thread, bookmarks, recent files, web
// launch and volume. Each does here what those calls need so far; the parts
// themselves fill them in.
#include "player/uPlayerMain.h"

#include "platform/MediaPlayer.h"

#include <QLabel>
#include <QStackedWidget>

namespace veltra::player {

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

void TfrmPlayerMain::WMMuteImage(platform::TMessage&) {}

}  // namespace veltra::player
