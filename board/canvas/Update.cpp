// The update check and document import hooks of the board window.
#include "board/uCanvas.h"

#include "board/import/DocumentImport.h"

namespace veltra {

void TfrmCanvas::StartUpdateCheck() {
  // The update thread asks the update server; without a configured server
  // there is nothing to ask.
}

void TfrmCanvas::ShowTiffImportWaiting() {
  if (FDocumentImport && !FDocumentImport->Stopped()) FDocumentImport->ShowWaiting();
}

}  // namespace veltra
