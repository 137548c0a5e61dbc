// TfrmFloatZoom: the floating tool sub-window of the zoom buttons, opened
// from the round floating tool window. The board holds down its zoom
// rectangle button while that tool is chosen.
#pragma once

#include "shared/PngImageButton.h"
#include "shared/uToolForm.h"

namespace veltra {

class TfrmFloatZoom : public TToolForm {
 public:
  explicit TfrmFloatZoom(QWidget* owner = nullptr)
      : TToolForm(u"TfrmFloatZoom", owner), btnZoomRect(new TPngImageButton(this)) {
    btnZoomRect->setObjectName("btnZoomRect");
  }

  TPngImageButton* btnZoomRect;
};

inline TfrmFloatZoom* frmFloatZoom = nullptr;

}  // namespace veltra
