// TfrmMenu_User1: the button strip of user 2 in the multi-user mode.
#pragma once

#include "board/uMenu.h"

namespace veltra {

class TfrmMenu_User1 : public TfrmMenu {
 public:
  explicit TfrmMenu_User1(QWidget* owner = nullptr) : TfrmMenu(owner, u"TfrmMenu_User1", true) {}
};

inline TfrmMenu_User1* frmMenu_User1 = nullptr;

}  // namespace veltra
