// The board's window state: drawing on pages or handing the screen to the
// desktop mode, and the board's answer to a change of the screen's size.
#include "board/uCanvas.h"

namespace veltra {

void TfrmCanvas::SetWindowMode(int Kind) { (void)Kind; }

void TfrmCanvas::btnSwapModeClick() {}

}  // namespace veltra
