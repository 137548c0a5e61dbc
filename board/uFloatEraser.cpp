/*
 * Builds a ring of eraser buttons and turns a click on one into the board's eraser choice, with
 * the button's Tag carrying the kind.
 */
#include "board/uFloatEraser.h"

#include "board/uCanvas.h"
#include "board/uFloatMain.h"

namespace veltra {

// The second argument becomes the Tag and must match ChangeEraser's kinds, so the area eraser
// takes 3 although it is listed last.
TfrmFloatEraser::TfrmFloatEraser(QWidget* owner)
    : TFloatRing(u"TfrmFloatEraser", owner),
      btnEraserAll(MakeButton("btnEraserAll", 1)),
      btnEraserSel(MakeButton("btnEraserSel", 2)),
      btnEraser10(MakeButton("btnEraser10", 4)),
      btnEraser20(MakeButton("btnEraser20", 5)),
      btnEraser30(MakeButton("btnEraser30", 6)),
      btnEraserArea(MakeButton("btnEraserArea", 3)) {
  SetHint(btnEraserAll, u"Hint", 931);
  SetHint(btnEraserSel, u"Hint", 932);
  SetHint(btnEraserArea, u"Hint", 933);
  SetHint(btnEraser10, u"Hint", 972);
  SetHint(btnEraser20, u"Hint", 973);
  SetHint(btnEraser30, u"Hint", 974);
  Dress(btnEraserAll, 28, 179, u"eraserall");
  Dress(btnEraserSel, 44, 201, u"eraserselect");
  Dress(btnEraserArea, 67, 218, u"eraserarea");
  for (TPngImageButton* b : Buttons()) b->OnClick = [this](TPngImageButton* s) { btnEraserAllClick(s); };
  // The sized erasers get hints but no picture or place here, so they stay hidden.
  btnEraser10->hide();
  btnEraser20->hide();
  btnEraser30->hide();
}

void TfrmFloatEraser::btnEraserAllClick(TPngImageButton* Sender) {
  if (!MayAct() || !Sender) return;
  const int kind = Sender->Tag;
  // Tag 5, for example, picks the 20-pixel eraser and is then kept in btnEraser; Tag 1 leaves the
  // kept kind unchanged.
  frmCanvas->ChangeEraser(kind);
  // Erase-all is never offered again by the floating window's button: a
  // later click there would wipe the page once more.
  if (kind >= 2 && kind <= 6 && frmFloatMain) frmFloatMain->btnEraser->Tag = kind;
}

}  // namespace veltra
