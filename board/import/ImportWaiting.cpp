// The board's request to show the running import's waiting window again.
#include "board/uCanvas.h"

#include "board/import/DocumentImport.h"

namespace veltra {

void TfrmCanvas::ShowTiffImportWaiting() {
  if (FDocumentImport && !FDocumentImport->Stopped()) FDocumentImport->ShowWaiting();
}

}  // namespace veltra
