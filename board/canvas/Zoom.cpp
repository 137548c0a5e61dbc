// The page's zoom and scrolling: the zoom commands, the zoom rectangle, the
// scroll box and the records a recording keeps of both.
#include "board/uCanvas.h"

namespace veltra {

void TfrmCanvas::WireZoom() {}

}  // namespace veltra
