// TfrmMenu_User2: the button strip of user 3 in the multi-user mode.
#pragma once

#include "board/uMenu.h"

namespace veltra {

class TfrmMenu_User2 : public TfrmMenu {
 public:
  explicit TfrmMenu_User2(QWidget* owner = nullptr) : TfrmMenu(owner, u"TfrmMenu_User2", true) {}
};

inline TfrmMenu_User2* frmMenu_User2 = nullptr;

}  // namespace veltra
