// TfrmFloatColor: the floating tool sub-window of the sixteen pen colours,
// the automatic colour and the four configured pen widths, opened from the
// round floating tool window. The board holds down the button of the current
// colour and of the current width.
#pragma once

#include "shared/PngImageButton.h"
#include "shared/uToolForm.h"

#include <array>

namespace veltra {

class TfrmFloatColor : public TToolForm {
 public:
  explicit TfrmFloatColor(QWidget* owner = nullptr);

  // btnBlack .. btnWhite in the order of PenColors; Tag = index + 1.
  std::array<TPngImageButton*, 16> ColorBtns{};
  TPngImageButton* btnAutoColor;
  // The buttons of the configured widths 1..4 (FPenWidth1 .. FPenWidth4).
  std::array<TPngImageButton*, 4> WidthBtns{};

  // Releases the four width buttons and holds button Index (1..4); any
  // other value leaves all four released.
  void SetPenWidthRes(int Index);
};

inline TfrmFloatColor* frmFloatColor = nullptr;

}  // namespace veltra
