// The board window as the document import sees it (IImportBoard): its size
// and pages, a rendered page made a new page at the end, the message box,
// and the steps around the import command. The window makes its document
// import with this.
#pragma once

#include <memory>

namespace veltra {

class IImportBoard;
class TfrmCanvas;

[[nodiscard]] std::unique_ptr<IImportBoard> MakeCanvasImportBoard(TfrmCanvas& board);

}  // namespace veltra
