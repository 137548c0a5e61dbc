// TfrmSplash: the start-up picture shown while the board gets ready at its
// first show (and while the player starts).
#pragma once

#include "shared/uToolForm.h"

class QLabel;

namespace veltra {

class TfrmSplash : public TToolForm {
 public:
  explicit TfrmSplash(QWidget* owner = nullptr);
  QLabel* Image1;  // the picture, filling the window
};

}  // namespace veltra
