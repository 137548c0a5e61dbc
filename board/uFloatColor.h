// TfrmFloatColor: the ring of the sixteen pen colours, the automatic colour
// and the four configured pen widths around the floating tool window. The
// board holds down the button of the current colour and of the current
// width.
#pragma once

#include <array>

#include "board/uFloatRing.h"

namespace veltra {

class TfrmFloatColor : public TFloatRing {
 public:
  explicit TfrmFloatColor(QWidget* owner = nullptr);

  // btnBlack .. btnWhite in the order of PenColors; Tag = index + 1.
  std::array<TPngImageButton*, 16> ColorBtns{};
  // Hidden; the automatic colour, Tag 17.
  TPngImageButton* btnAutoColor;
  // btnPenWidth1 .. btnPenWidth4: the configured widths FPenWidth1 ..
  // FPenWidth4.
  std::array<TPngImageButton*, 4> WidthBtns{};

  // The pen colour of the button's Tag (1..17, the entries of PenColors).
  void btnBlackClick(TPngImageButton* Sender);
  // The configured width Index (1..4) becomes the pen width and the last
  // drawing tool the tool again.
  void btnPenWidthClick(int Index);
  void btnPenWidth1Click() { btnPenWidthClick(1); }
  void btnPenWidth2Click() { btnPenWidthClick(2); }
  void btnPenWidth3Click() { btnPenWidthClick(3); }
  void btnPenWidth4Click() { btnPenWidthClick(4); }

  // Releases the four width buttons and holds button Index (1..4); any
  // other value leaves all four released.
  void SetPenWidthRes(int Index);
};

inline TfrmFloatColor* frmFloatColor = nullptr;

}  // namespace veltra
