// TfrmWarp: the screen shade over the board.
#pragma once

#include "shared/uToolForm.h"

namespace veltra {

class TfrmWarp : public TToolForm {
 public:
  explicit TfrmWarp(QWidget* owner = nullptr) : TToolForm(u"TfrmWarp", owner) {}
};

inline TfrmWarp* frmWarp = nullptr;

}  // namespace veltra
