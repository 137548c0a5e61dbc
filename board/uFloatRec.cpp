#include "board/uFloatRec.h"

#include "board/uCanvas.h"

namespace veltra {

TfrmFloatRec::TfrmFloatRec(QWidget* owner)
    : TFloatRing(u"TfrmFloatRec", owner),
      btnRec(MakeButton("btnRec", 3)),
      btnStop(MakeButton("btnStop", 3)),
      btnViewVideo(MakeButton("btnViewVideo", 3)) {
  SetHint(btnRec, u"Hint", 938);
  SetHint(btnStop, u"Hint", 940);
  // A disabled button keeps its normal picture.
  Dress(btnRec, 95, 230, u"rec", u"f_s_rec");
  Dress(btnStop, 124, 234, u"stop", u"f_s_stop");
  Dress(btnViewVideo, 153, 229, u"viewvideo", u"f_s_viewvideo");
  // Nothing to stop and no picture to show until a recording runs.
  btnStop->setEnabled(false);
  btnViewVideo->hide();
  btnRec->OnClick = [this](TPngImageButton*) { btnRecClick(); };
  btnStop->OnClick = [this](TPngImageButton*) { btnStopClick(); };
  btnViewVideo->OnClick = [this](TPngImageButton*) { btnViewVideoClick(); };
}

void TfrmFloatRec::btnRecClick() {
  if (MayAct()) frmCanvas->btnRecClick();
}

void TfrmFloatRec::btnStopClick() {
  if (MayAct()) frmCanvas->btnStopClick();
}

void TfrmFloatRec::btnViewVideoClick() {
  if (MayAct()) frmCanvas->btnViewVideoClick();
}

}  // namespace veltra
