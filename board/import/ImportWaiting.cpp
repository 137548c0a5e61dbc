// The board's request to show the running import's waiting window again.
#include "board/import/DocumentImport.h"
#include "board/uCanvas.h"

namespace veltra {

void TfrmCanvas::ShowTiffImportWaiting() {
  if (FDocumentImport && !FDocumentImport->Stopped()) FDocumentImport->ShowWaiting();
}

}  // namespace veltra
