/*
 * Turns clicks on four ring buttons into a selection kind or a desktop mode of the board. The
 * button's Tag carries the choice, so both select buttons share one path and both mode buttons
 * another.
 */
#include "board/uFloatPen.h"

#include "board/uCanvas.h"
#include "board/uFloatMain.h"
#include "shared/uTypes.h"

namespace veltra {

TfrmFloatPen::TfrmFloatPen(QWidget* owner)
    : TFloatRing(u"TfrmFloatPen", owner),
      btnSwapModeInteligent(MakeButton("btnSwapModeInteligent", 4)),
      btnSwapMode(MakeButton("btnSwapMode", 3)),
      btnSelect(MakeButton("btnSelect", 1)),
      btnMoveAll(MakeButton("btnMoveAll", 2)) {
  SetHint(btnSwapModeInteligent, u"Hint", 961);
  SetHint(btnSwapMode, u"Hint", 951);
  SetHint(btnSelect, u"Hint", 936);
  SetHint(btnMoveAll, u"Hint", 960);
  Dress(btnSwapModeInteligent, 45, 44, u"inteligent", u"f_s_inteligent_dis");
  Dress(btnSwapMode, 68, 27, u"window", u"f_s_window_dis");
  Dress(btnSelect, 95, 16, u"select");
  Dress(btnMoveAll, 123, 12, u"MoveAll", u"f_s_MoveAll_dis");
  btnSelect->OnClick = [this](TPngImageButton* b) { btnSelectClick(b); };
  btnMoveAll->OnClick = [this](TPngImageButton* b) { btnMoveAllClick(b); };
  btnSwapMode->OnClick = [this](TPngImageButton* b) { btnSwapModeClick(b); };
  btnSwapModeInteligent->OnClick = [this](TPngImageButton* b) { btnSwapModeClick(b); };
}

void TfrmFloatPen::btnSelectClick(TPngImageButton* Sender) {
  if (!MayAct() || !Sender) return;
  frmCanvas->SetSelect(Sender->Tag);
  // The main window's mode button takes over the Tag, 1 or 2, so it repeats the kind chosen last.
  if (frmFloatMain) frmFloatMain->btnPenMode->Tag = Sender->Tag;
}

void TfrmFloatPen::btnSwapModeClick(TPngImageButton* Sender) {
  if (!MayAct() || !Sender) return;
  // The floating window comes back where it stood when the board returns.
  if (frmFloatMain) {
    // Stored before SetWindowMode, while the window still stands where the user left it.
    AppInfo.FloatingX = frmFloatMain->x();
    AppInfo.FloatingY = frmFloatMain->y();
  }
  // Tag 3 gives mode 1 and Tag 4 gives mode 2, so the Tags set in the constructor must keep this
  // offset.
  frmCanvas->SetWindowMode(Sender->Tag - 2);
}

}  // namespace veltra
