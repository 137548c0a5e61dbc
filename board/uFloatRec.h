// TfrmFloatRec: the ring of the recording buttons around the floating tool
// window. Its buttons do what the board's record, stop and preview buttons
// do; the board enables, shows and re-dresses them with the recording state.
#pragma once

#include "board/uFloatRing.h"

namespace veltra {

class TfrmFloatRec : public TFloatRing {
 public:
  explicit TfrmFloatRec(QWidget* owner = nullptr);

  TPngImageButton* btnRec;        // start, pause or resume
  TPngImageButton* btnStop;       // stop and save
  TPngImageButton* btnViewVideo;  // the camera preview; shown while a camera records

  void btnRecClick();
  void btnStopClick();
  void btnViewVideoClick();
};

inline TfrmFloatRec* frmFloatRec = nullptr;

}  // namespace veltra
