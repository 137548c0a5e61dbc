// TfrmMenu_User3: the button strip of user 4 in the multi-user mode.
#pragma once

#include "board/uMenu.h"

namespace veltra {

class TfrmMenu_User3 : public TfrmMenu {
 public:
  explicit TfrmMenu_User3(QWidget* owner = nullptr) : TfrmMenu(owner, u"TfrmMenu_User3", true) {}
};

inline TfrmMenu_User3* frmMenu_User3 = nullptr;

}  // namespace veltra
