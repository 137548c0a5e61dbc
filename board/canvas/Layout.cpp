// Window states and the placement of the tool bar.
#include "board/uCanvas.h"

#include "board/uFloatMain.h"

namespace veltra {

void TfrmCanvas::SetToolPosition(TToolPosition position) {
  FToolPosition = position;
  const bool horizontal = position == TToolPosition::fpBottom || position == TToolPosition::fpTop ||
                          position == TToolPosition::fpMulti;
  const bool vertical = position == TToolPosition::fpLeft || position == TToolPosition::fpRight;
  pnlHorizontal->setVisible(horizontal);
  pnlVertical->setVisible(vertical);
  if (FloatMain) FloatMain->setVisible(position == TToolPosition::fpFloating && isVisible());
}

void TfrmCanvas::SetClassState(TClassState state) { FClassState = state; }

void TfrmCanvas::SetFormFloat() {
  if (FToolPosition == TToolPosition::fpFloating && FloatMain)
    FloatMain->setWindowFlag(Qt::WindowStaysOnTopHint, false);
}

void TfrmCanvas::UnSetFormFloat() {
  if (FToolPosition == TToolPosition::fpFloating && FloatMain) {
    FloatMain->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    FloatMain->show();
  }
}

}  // namespace veltra
