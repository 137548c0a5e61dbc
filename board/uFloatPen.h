// TfrmFloatPen: the floating tool sub-window of select and move-page buttons and the desktop-mode buttons, opened from the round
// floating tool window.
#pragma once

#include "board/uToolForm.h"

namespace veltra {

class TfrmFloatPen : public TToolForm {
 public:
  explicit TfrmFloatPen(QWidget* owner = nullptr) : TToolForm(u"TfrmFloatPen", owner) {}
};

inline TfrmFloatPen* frmFloatPen = nullptr;

}  // namespace veltra
