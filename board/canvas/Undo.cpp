// The undo history of drawn objects: what a stroke puts on it, and its
// emptying. The lists borrow masters of MasterLists; nothing is freed here.
#include "board/uCanvas.h"

#include "board/uFloatFigure.h"

namespace veltra {

void TfrmCanvas::PushUndo(TEventMaster* M) {
  if (!M) return;
  UndoList.push_back(M);
  for (TPngImageButton* b : {btnUndo, btnUndoLR}) b->setEnabled(true);
  if (FloatFigure) FloatFigure->btnUndo->setEnabled(true);
}

void TfrmCanvas::UndoRedoClear() {
  UndoList.clear();
  RedoList.clear();
  for (TPngImageButton* b : {btnUndo, btnRedo, btnUndoLR, btnRedoLR}) b->setEnabled(false);
  if (FloatFigure) {
    FloatFigure->btnUndo->setEnabled(false);
    FloatFigure->btnRedo->setEnabled(false);
  }
}

void TfrmCanvas::WireUndo() {}

}  // namespace veltra
