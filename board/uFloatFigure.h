// TfrmFloatFigure: the ring of pens and figures around the floating tool
// window, with the transparency (light pen) button. The board holds down
// the button of the current tool and of the light pen, and disables the
// light pen while the brush is the tool.
#pragma once

#include "board/uFloatRing.h"

namespace veltra {

class TfrmFloatFigure : public TFloatRing {
 public:
  explicit TfrmFloatFigure(QWidget* owner = nullptr);

  TPngImageButton* btnPenTrans;
  TPngImageButton* btnFreePen;
  TPngImageButton* btnBrushPen;
  TPngImageButton* btnLine;
  TPngImageButton* btnRectangle;
  TPngImageButton* btnFillRectangle;
  TPngImageButton* btnCircle;
  TPngImageButton* btnFillCircle;
  TPngImageButton* btnBArrow;
  TPngImageButton* btnEArrow;
  // Hidden.
  TPngImageButton* btnUndo;
  TPngImageButton* btnRedo;
  TPngImageButton* btnSmartFigure;

  // The nine pen and figure buttons and the smart figure, by pen kind 1..10.
  [[nodiscard]] TPngImageButton* FigureButton(int kind) const {
    TPngImageButton* const all[10] = {btnFreePen, btnBrushPen,   btnLine,   btnRectangle, btnFillRectangle,
                                      btnCircle,  btnFillCircle, btnBArrow, btnEArrow,    btnSmartFigure};
    return kind >= 1 && kind <= 10 ? all[kind - 1] : nullptr;
  }

  // The pen kind of the button's Tag becomes the tool; the floating
  // window's figure button offers it from then on.
  void btnFreePenClick(TPngImageButton* Sender);
  // Light pen on or off; the brush is always opaque.
  void btnPenTransClick();
};

inline TfrmFloatFigure* frmFloatFigure = nullptr;

}  // namespace veltra
