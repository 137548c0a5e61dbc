/*
 * Sends the zoom action of the clicked button to the board's SetZoom hook and then sets up what
 * follows it. All seven buttons share one handler and differ only by Tag. Without the hook they
 * are disabled, which is checked at construction and at every show.
 */
#include "board/uFloatZoom.h"

#include "board/uCanvas.h"
#include "board/uFloatMain.h"

namespace veltra {

TfrmFloatZoom::TfrmFloatZoom(QWidget* owner)
    : TFloatRing(u"TfrmFloatZoom", owner),
      btnZoomIn(MakeButton("btnZoomIn", 1)),
      btnZoomOut(MakeButton("btnZoomOut", 2)),
      btnZoomRect(MakeButton("btnZoomRect", 3)),
      btnZoom400(MakeButton("btnZoom400", 7)),
      btnZoom300(MakeButton("btnZoom300", 6)),
      btnZoom200(MakeButton("btnZoom200", 5)),
      btnZoom100(MakeButton("btnZoom100", 4)) {
  struct TZoomButton {
    TPngImageButton* Button;
    int Left, Top;
    std::u16string_view Picture, Disabled;
    int HintKey;
  };
  const TZoomButton buttons[] = {
      {btnZoomIn, 95, 229, u"zoomin", u"f_s_zoomin_dis", 955},
      {btnZoomOut, 124, 233, u"zoomout", u"f_s_zoomout_dis", 956},
      {btnZoomRect, 152, 228, u"zoomrect", u"f_s_zoomrect_dis", 952},
      {btnZoom400, 180, 217, u"zoom400", u"f_s_zoom400_dis", 945},
      {btnZoom300, 203, 200, u"zoom300", u"f_s_zoom300_dis", 944},
      {btnZoom200, 220, 177, u"zoom200", u"f_s_zoom200_dis", 943},
      {btnZoom100, 231, 150, u"zoom100", u"f_s_zoom100_dis", 942},
  };
  for (const TZoomButton& z : buttons) {
    SetHint(z.Button, u"Hint", z.HintKey);
    Dress(z.Button, z.Left, z.Top, z.Picture, z.Disabled);
    z.Button->OnClick = [this](TPngImageButton* b) { btnZoom100Click(b); };
  }
  EnableZoomButtons();
}

void TfrmFloatZoom::EnableZoomButtons() {
  // The board is tested before its hook, because the ring can be built while frmCanvas is still
  // null.
  const bool canZoom = frmCanvas && frmCanvas->Hooks.SetZoom;
  for (TPngImageButton* b : Buttons()) b->setEnabled(canZoom);
}

void TfrmFloatZoom::showEvent(QShowEvent* event) {
  EnableZoomButtons();
  TFloatRing::showEvent(event);
}

void TfrmFloatZoom::btnZoom100Click(TPngImageButton* Sender) {
  // The hook is tested again here, as the buttons' state may date from an earlier show.
  if (!MayAct() || !Sender || !frmCanvas->Hooks.SetZoom) return;
  const int kind = Sender->Tag;
  frmCanvas->Hooks.SetZoom(kind);
  btnZoom100->SetDown(false);
  // The rectangle still has to be drawn, so its tool stays chosen. Any other Tag, such as 6 for
  // 300 %, is finished at once: the main window's zoom button goes back to 0 and drawing resumes.
  if (kind == 3) {
    if (frmFloatMain) frmFloatMain->btnZoom->Tag = 3;
  } else {
    if (frmFloatMain) frmFloatMain->btnZoom->Tag = 0;
    frmCanvas->btnFigureClick();
  }
}

}  // namespace veltra
