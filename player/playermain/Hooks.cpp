// What the opening and the start-up call in the parts of the player that
// are not built yet: web launch. Each does here what those calls
// need so far; the parts themselves fill them in.
#include "player/uPlayerMain.h"

#include "platform/MediaPlayer.h"

#include <QLabel>
#include <QStackedWidget>

namespace veltra::player {

std::u16string TfrmPlayerMain::OpenDescriptor(const std::u16string&) {
  // Web-launch descriptors are not read yet: nothing to open.
  return {};
}

}  // namespace veltra::player
