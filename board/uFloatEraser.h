// TfrmFloatEraser: the ring of the erasers around the floating tool window:
// erase all, the object eraser and the area eraser (the three sizes of the
// free eraser are kept hidden). The board holds down the button of the
// current eraser.
#pragma once

#include <array>

#include "board/uFloatRing.h"

namespace veltra {

class TfrmFloatEraser : public TFloatRing {
 public:
  explicit TfrmFloatEraser(QWidget* owner = nullptr);

  TPngImageButton* btnEraserAll;   // Tag 1
  TPngImageButton* btnEraserSel;   // Tag 2
  TPngImageButton* btnEraser10;    // Tag 4, hidden
  TPngImageButton* btnEraser20;    // Tag 5, hidden
  TPngImageButton* btnEraser30;    // Tag 6, hidden
  TPngImageButton* btnEraserArea;  // Tag 3

  [[nodiscard]] std::array<TPngImageButton*, 6> Buttons() const {
    return {btnEraserAll, btnEraserSel, btnEraser10, btnEraser20, btnEraser30, btnEraserArea};
  }

  // The eraser kind of the button's Tag; every kind but erase-all is what
  // the floating window's eraser button offers from then on.
  void btnEraserAllClick(TPngImageButton* Sender);
};

inline TfrmFloatEraser* frmFloatEraser = nullptr;

}  // namespace veltra
