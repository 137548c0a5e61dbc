#include "board/uFloatRec.h"

#include "board/uCanvas.h"
#include "shared/PngImageButton.h"

namespace veltra {

TfrmFloatRec::TfrmFloatRec(QWidget* owner) : TToolForm(u"TfrmFloatRec", owner) {
  constexpr int kButton = 40;
  btnRec = new TPngImageButton(this);
  btnStop = new TPngImageButton(this);
  btnViewVideo = new TPngImageButton(this);
  int x = 0;
  for (TPngImageButton* b : {btnRec, btnStop, btnViewVideo}) {
    b->setGeometry(x, 0, kButton, kButton);
    x += kButton;
  }
  resize(x, kButton);
  // Nothing to stop and no picture to show until a recording runs.
  btnStop->setEnabled(false);
  btnViewVideo->hide();
  btnRec->OnClick = [](TPngImageButton*) {
    if (frmCanvas) frmCanvas->btnRecClick();
  };
  btnStop->OnClick = [](TPngImageButton*) {
    if (frmCanvas) frmCanvas->btnStopClick();
  };
  btnViewVideo->OnClick = [](TPngImageButton*) {
    if (frmCanvas) frmCanvas->btnViewVideoClick();
  };
}

}  // namespace veltra
