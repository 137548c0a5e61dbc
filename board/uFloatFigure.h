// TfrmFloatFigure: the floating tool sub-window of pens and figures, with
// the transparency button and its own undo and redo buttons. The board holds
// down the button of the current tool and of the light pen.
#pragma once

#include "shared/PngImageButton.h"
#include "shared/uToolForm.h"

namespace veltra {

class TfrmFloatFigure : public TToolForm {
 public:
  explicit TfrmFloatFigure(QWidget* owner = nullptr) : TToolForm(u"TfrmFloatFigure", owner) {
    auto make = [this](const char* name, int tag) {
      auto* b = new TPngImageButton(this);
      b->setObjectName(QString::fromLatin1(name));
      b->Tag = tag;
      return b;
    };
    btnFreePen = make("btnFreePen", 1);
    btnBrushPen = make("btnBrushPen", 2);
    btnLine = make("btnLine", 3);
    btnRectangle = make("btnRectangle", 4);
    btnFillRectangle = make("btnFillRectangle", 5);
    btnCircle = make("btnCircle", 6);
    btnFillCircle = make("btnFillCircle", 7);
    btnBArrow = make("btnBArrow", 8);
    btnEArrow = make("btnEArrow", 9);
    btnSmartFigure = make("btnSmartFigure", 10);
    btnPenTrans = make("btnPenTrans", 0);
    btnUndo = make("btnUndo", 0);
    btnRedo = make("btnRedo", 0);
  }

  TPngImageButton* btnFreePen;
  TPngImageButton* btnBrushPen;
  TPngImageButton* btnLine;
  TPngImageButton* btnRectangle;
  TPngImageButton* btnFillRectangle;
  TPngImageButton* btnCircle;
  TPngImageButton* btnFillCircle;
  TPngImageButton* btnBArrow;
  TPngImageButton* btnEArrow;
  TPngImageButton* btnSmartFigure;
  TPngImageButton* btnPenTrans;
  TPngImageButton* btnUndo;
  TPngImageButton* btnRedo;

  // The nine pen and figure buttons and the smart figure, by pen kind 1..10.
  [[nodiscard]] TPngImageButton* FigureButton(int kind) const {
    TPngImageButton* const all[10] = {btnFreePen,    btnBrushPen,  btnLine,   btnRectangle, btnFillRectangle,
                                      btnCircle,     btnFillCircle, btnBArrow, btnEArrow,    btnSmartFigure};
    return kind >= 1 && kind <= 10 ? all[kind - 1] : nullptr;
  }
};

inline TfrmFloatFigure* frmFloatFigure = nullptr;

}  // namespace veltra
