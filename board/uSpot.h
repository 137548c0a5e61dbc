// TfrmSpot: the spotlight over the board.
#pragma once

#include "shared/uToolForm.h"

namespace veltra {

class TfrmSpot : public TToolForm {
 public:
  explicit TfrmSpot(QWidget* owner = nullptr) : TToolForm(u"TfrmSpot", owner) {}
};

inline TfrmSpot* frmSpot = nullptr;

}  // namespace veltra
