// PdfWriter: the note export's PDF tools, on Ghostscript: joining one-page
// files into one and counting the pages of the result.
#pragma once

#include "board/export/NoteExport.h"

namespace veltra {

[[nodiscard]] TPdfTools GhostscriptPdfTools();

}  // namespace veltra
