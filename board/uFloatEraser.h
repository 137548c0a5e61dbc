// TfrmFloatEraser: the floating tool sub-window of the eraser kinds and
// sizes, opened from the round floating tool window. The board holds down
// the button of the current eraser.
#pragma once

#include "shared/PngImageButton.h"
#include "shared/uToolForm.h"

#include <array>

namespace veltra {

class TfrmFloatEraser : public TToolForm {
 public:
  explicit TfrmFloatEraser(QWidget* owner = nullptr) : TToolForm(u"TfrmFloatEraser", owner) {
    auto make = [this](const char* name) {
      auto* b = new TPngImageButton(this);
      b->setObjectName(QString::fromLatin1(name));
      return b;
    };
    btnEraserAll = make("btnEraserAll");
    btnEraserSel = make("btnEraserSel");
    btnEraser10 = make("btnEraser10");
    btnEraser20 = make("btnEraser20");
    btnEraser30 = make("btnEraser30");
    btnEraserArea = make("btnEraserArea");
  }

  TPngImageButton* btnEraserAll;
  TPngImageButton* btnEraserSel;
  TPngImageButton* btnEraser10;
  TPngImageButton* btnEraser20;
  TPngImageButton* btnEraser30;
  TPngImageButton* btnEraserArea;

  [[nodiscard]] std::array<TPngImageButton*, 6> Buttons() const {
    return {btnEraserAll, btnEraserSel, btnEraser10, btnEraser20, btnEraser30, btnEraserArea};
  }
};

inline TfrmFloatEraser* frmFloatEraser = nullptr;

}  // namespace veltra
