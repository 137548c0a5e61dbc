// TfrmFloatPen: the floating tool sub-window of the select and move-page
// buttons and the desktop-mode buttons, opened from the round floating tool
// window. The board holds down the button of the current choice.
#pragma once

#include "shared/PngImageButton.h"
#include "shared/uToolForm.h"

namespace veltra {

class TfrmFloatPen : public TToolForm {
 public:
  explicit TfrmFloatPen(QWidget* owner = nullptr)
      : TToolForm(u"TfrmFloatPen", owner), btnSelect(new TPngImageButton(this)), btnMoveAll(new TPngImageButton(this)) {
    btnSelect->setObjectName("btnSelect");
    btnSelect->Tag = 1;
    btnMoveAll->setObjectName("btnMoveAll");
    btnMoveAll->Tag = 2;
  }

  TPngImageButton* btnSelect;
  TPngImageButton* btnMoveAll;
};

inline TfrmFloatPen* frmFloatPen = nullptr;

}  // namespace veltra
