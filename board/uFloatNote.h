// TfrmFloatNote: the floating tool sub-window of the page bar: pictures, documents and clip art, opened from the round
// floating tool window.
#pragma once

#include "shared/uToolForm.h"

namespace veltra {

class TfrmFloatNote : public TToolForm {
 public:
  explicit TfrmFloatNote(QWidget* owner = nullptr) : TToolForm(u"TfrmFloatNote", owner) {}
};

inline TfrmFloatNote* frmFloatNote = nullptr;

}  // namespace veltra
