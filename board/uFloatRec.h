// TfrmFloatRec: the floating tool sub-window of the recording buttons, opened from the round
// floating tool window. Its buttons do what the board's record, stop and
// preview buttons do.
#pragma once

#include "shared/uToolForm.h"

namespace veltra {

class TPngImageButton;

class TfrmFloatRec : public TToolForm {
 public:
  explicit TfrmFloatRec(QWidget* owner = nullptr);

  TPngImageButton* btnRec;
  TPngImageButton* btnStop;
  TPngImageButton* btnViewVideo;
};

inline TfrmFloatRec* frmFloatRec = nullptr;

}  // namespace veltra
