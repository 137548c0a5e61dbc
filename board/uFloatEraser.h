// TfrmFloatEraser: the floating tool sub-window of the eraser kinds and sizes, opened from the round
// floating tool window.
#pragma once

#include "board/uToolForm.h"

namespace veltra {

class TfrmFloatEraser : public TToolForm {
 public:
  explicit TfrmFloatEraser(QWidget* owner = nullptr) : TToolForm(u"TfrmFloatEraser", owner) {}
};

inline TfrmFloatEraser* frmFloatEraser = nullptr;

}  // namespace veltra
