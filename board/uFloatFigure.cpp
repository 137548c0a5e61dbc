/*
 * Builds the ring's buttons and turns their clicks into calls on the board's canvas. The
 * constructor makes each button with its Tag, dresses and places the visible ones from a table,
 * then connects the clicks. The Tag carries the choice: a figure click hands it to the canvas as
 * the pen kind, while the light pen button works from the canvas's own state.
 */
#include "board/uFloatFigure.h"

#include "board/uCanvas.h"
#include "board/uFloatMain.h"

namespace veltra {

TfrmFloatFigure::TfrmFloatFigure(QWidget* owner)
    : TFloatRing(u"TfrmFloatFigure", owner),
      btnPenTrans(MakeButton("btnPenTrans", 1)),
      btnFreePen(MakeButton("btnFreePen", 1)),
      btnBrushPen(MakeButton("btnBrushPen", 2)),
      btnLine(MakeButton("btnLine", 3)),
      btnRectangle(MakeButton("btnRectangle", 4)),
      btnFillRectangle(MakeButton("btnFillRectangle", 5)),
      btnCircle(MakeButton("btnCircle", 6)),
      btnFillCircle(MakeButton("btnFillCircle", 7)),
      btnBArrow(MakeButton("btnBArrow", 8)),
      btnEArrow(MakeButton("btnEArrow", 9)),
      btnUndo(MakeButton("btnUndo", 9)),
      btnRedo(MakeButton("btnRedo", 9)),
      btnSmartFigure(MakeButton("btnSmartFigure", 10)) {
  struct TFigureButton {
    TPngImageButton* Button;
    int Left, Top;
    std::u16string_view Picture, Disabled;
    int HintKey;
  };
  // Only the light pen has a disabled picture, since it is disabled while the brush is the tool.
  const TFigureButton buttons[] = {
      {btnPenTrans, 27, 67, u"trans", u"f_s_trans_dis", 922},
      {btnFreePen, 45, 43, u"pen", {}, 923},
      {btnBrushPen, 68, 27, u"brushpen", {}, 959},
      {btnLine, 95, 16, u"line", {}, 924},
      {btnRectangle, 123, 11, u"rectangle", {}, 925},
      {btnFillRectangle, 151, 16, u"fillrectangle", {}, 926},
      {btnCircle, 179, 27, u"ellipse", {}, 927},
      {btnFillCircle, 202, 43, u"fillellipse", {}, 928},
      {btnBArrow, 219, 67, u"barrow", {}, 929},
      {btnEArrow, 230, 93, u"earrow", {}, 930},
  };
  for (const TFigureButton& f : buttons) {
    SetHint(f.Button, u"Hint", f.HintKey);
    Dress(f.Button, f.Left, f.Top, f.Picture, f.Disabled);
  }
  // FigureButton goes by position, not by Tag, and is never null for 1 to 10. Kind 3 gives
  // btnLine, whose Tag 3 then reaches ChangePenKind.
  for (int kind = 1; kind <= 10; ++kind)
    FigureButton(kind)->OnClick = [this](TPngImageButton* b) { btnFreePenClick(b); };
  // This button shares Tag 1 with the free pen, so it needs its own handler; btnFreePenClick would
  // select the free pen.
  btnPenTrans->OnClick = [this](TPngImageButton*) { btnPenTransClick(); };

  // Undo, redo and the smart figure are not offered on the ring.
  SetHint(btnUndo, u"Hint", 975);
  SetHint(btnRedo, u"Hint", 976);
  SetHint(btnSmartFigure, u"Hint", 977);
  btnUndo->move(234, 121);
  btnRedo->move(231, 149);
  btnSmartFigure->move(222, 175);
  btnUndo->hide();
  btnRedo->hide();
  btnSmartFigure->hide();
}

void TfrmFloatFigure::btnFreePenClick(TPngImageButton* Sender) {
  if (!MayAct() || !Sender) return;
  frmCanvas->ChangePenKind(Sender->Tag);
  // TfrmFloatMain::btnFigureClick passes this Tag to ChangePenKind, so the next rim click selects
  // the same tool again.
  if (frmFloatMain) frmFloatMain->btnFigure->Tag = Sender->Tag;
}

void TfrmFloatFigure::btnPenTransClick() {
  if (!MayAct() || frmCanvas->EventKind() == TEventKind::ekBrush) return;
  // Any state other than ptNormal goes back to ptNormal.
  frmCanvas->SetPenTrans(frmCanvas->PenTrans() == TPenTransparency::ptNormal ? TPenTransparency::ptLight
                                                                             : TPenTransparency::ptNormal);
}

}  // namespace veltra
