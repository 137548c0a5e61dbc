// The update check and document import hooks of the board window.
#include "board/uCanvas.h"

namespace veltra {

void TfrmCanvas::StartUpdateCheck() {
  // The update thread asks the update server; without a configured server
  // there is nothing to ask.
}

void TfrmCanvas::ShowTiffImportWaiting() {
  // The printed-document import window shows its waiting look here.
}

}  // namespace veltra
