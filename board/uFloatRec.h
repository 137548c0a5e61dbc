// TfrmFloatRec: the floating tool sub-window of the recording buttons, opened from the round
// floating tool window.
#pragma once

#include "board/uToolForm.h"

namespace veltra {

class TfrmFloatRec : public TToolForm {
 public:
  explicit TfrmFloatRec(QWidget* owner = nullptr) : TToolForm(u"TfrmFloatRec", owner) {}
};

inline TfrmFloatRec* frmFloatRec = nullptr;

}  // namespace veltra
