// TfrmFloatColor: the floating tool sub-window of the sixteen pen colours and the automatic colour, opened from the round
// floating tool window.
#pragma once

#include "board/uToolForm.h"

namespace veltra {

class TfrmFloatColor : public TToolForm {
 public:
  explicit TfrmFloatColor(QWidget* owner = nullptr) : TToolForm(u"TfrmFloatColor", owner) {}
};

inline TfrmFloatColor* frmFloatColor = nullptr;

}  // namespace veltra
