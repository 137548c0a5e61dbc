// TfrmFloatFigure: the floating tool sub-window of pens and figures, with its
// own undo and redo buttons.
#pragma once

#include "board/uToolForm.h"
#include "shared/PngImageButton.h"

namespace veltra {

class TfrmFloatFigure : public TToolForm {
 public:
  explicit TfrmFloatFigure(QWidget* owner = nullptr)
      : TToolForm(u"TfrmFloatFigure", owner), btnUndo(new TPngImageButton(this)), btnRedo(new TPngImageButton(this)) {}

  TPngImageButton* btnUndo;
  TPngImageButton* btnRedo;
};

inline TfrmFloatFigure* frmFloatFigure = nullptr;

}  // namespace veltra
