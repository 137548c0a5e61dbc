// TfrmSplash: the window shown while the board gets ready at its first show.
#pragma once

#include "board/uToolForm.h"

namespace veltra {

class TfrmSplash : public TToolForm {
 public:
  explicit TfrmSplash(QWidget* owner = nullptr);
};

}  // namespace veltra
