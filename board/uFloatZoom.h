// TfrmFloatZoom: the ring of the zoom steps around the floating tool
// window: in, out, a rectangle drawn next, and 400, 300, 200 and 100 %.
// The board holds down the rectangle button while that tool is chosen.
#pragma once

#include <array>

#include "board/uFloatRing.h"

namespace veltra {

class TfrmFloatZoom : public TFloatRing {
 public:
  explicit TfrmFloatZoom(QWidget* owner = nullptr);

  TPngImageButton* btnZoomIn;    // Tag 1
  TPngImageButton* btnZoomOut;   // Tag 2
  TPngImageButton* btnZoomRect;  // Tag 3
  TPngImageButton* btnZoom400;   // Tag 7
  TPngImageButton* btnZoom300;   // Tag 6
  TPngImageButton* btnZoom200;   // Tag 5
  TPngImageButton* btnZoom100;   // Tag 4

  [[nodiscard]] std::array<TPngImageButton*, 7> Buttons() const {
    return {btnZoomIn, btnZoomOut, btnZoomRect, btnZoom400, btnZoom300, btnZoom200, btnZoom100};
  }

  // The zoom action of the button's Tag; the rectangle zoom is what the
  // floating window's zoom button arms again, every other action returns
  // to the last drawing tool.
  void btnZoom100Click(TPngImageButton* Sender);

  // The buttons are offered only when the board can zoom.
  void EnableZoomButtons();

 protected:
  void showEvent(QShowEvent* event) override;
};

inline TfrmFloatZoom* frmFloatZoom = nullptr;

}  // namespace veltra
