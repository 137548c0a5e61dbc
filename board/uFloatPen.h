// TfrmFloatPen: the ring of the selection kinds (select objects, move the
// whole page) and of the desktop modes around the floating tool window. The
// board holds down the button of the current choice; the floating window
// enables the move-page button for the pages that can move.
#pragma once

#include "board/uFloatRing.h"

namespace veltra {

class TfrmFloatPen : public TFloatRing {
 public:
  explicit TfrmFloatPen(QWidget* owner = nullptr);

  TPngImageButton* btnSwapModeInteligent;  // Tag 4: intelligent mode
  TPngImageButton* btnSwapMode;            // Tag 3: window mode
  TPngImageButton* btnSelect;              // Tag 1
  TPngImageButton* btnMoveAll;             // Tag 2

  // The selection kind of the button's Tag; the floating window's mode
  // button offers it from then on.
  void btnSelectClick(TPngImageButton* Sender);
  void btnMoveAllClick(TPngImageButton* Sender) { btnSelectClick(Sender); }
  // The desktop mode of the button's Tag - 2 (1 window, 2 intelligent).
  void btnSwapModeClick(TPngImageButton* Sender);
};

inline TfrmFloatPen* frmFloatPen = nullptr;

}  // namespace veltra
