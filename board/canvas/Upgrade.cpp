// Upgrade of projects saved by the versions 4.1.18 and 4.2 of the board.
#include "board/uCanvas.h"

#include "shared/uTrace.h"

namespace veltra {

bool TfrmCanvas::UpgradeProject(const std::u16string& Filename, std::u16string& NewName) {
  // The conversion of the old record files comes with the upgrade itself;
  // until then no converted archive exists, and the caller keeps the open
  // document.
  WriteTrace(u"UpgradeProject: no conversion of " + Filename);
  NewName.clear();
  return false;
}

}  // namespace veltra
