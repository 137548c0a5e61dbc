// TfrmMenu: the button strip that the tool bar opens beside a tool button
// (page kinds, colours, pens and figures, erasers, zoom, widths). The users'
// strips of the multi-user mode share its design under their own class
// names.
#pragma once

#include "board/uToolForm.h"
#include "shared/PngImageButton.h"

#include <vector>

namespace veltra {

class TfrmMenu : public TToolForm {
 public:
  explicit TfrmMenu(QWidget* owner = nullptr, std::u16string className = u"TfrmMenu")
      : TToolForm(std::move(className), owner) {}

  std::int32_t FMenuKind = 0;              // the kind of strip shown
  std::vector<TPngImageButton*> Btns;      // its buttons, owned by the form as children
};

inline TfrmMenu* frmMenu = nullptr;

}  // namespace veltra
