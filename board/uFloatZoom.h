// TfrmFloatZoom: the floating tool sub-window of the zoom buttons, opened from the round
// floating tool window.
#pragma once

#include "board/uToolForm.h"

namespace veltra {

class TfrmFloatZoom : public TToolForm {
 public:
  explicit TfrmFloatZoom(QWidget* owner = nullptr) : TToolForm(u"TfrmFloatZoom", owner) {}
};

inline TfrmFloatZoom* frmFloatZoom = nullptr;

}  // namespace veltra
