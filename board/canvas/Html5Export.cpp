// The web replay that every contents file carries.
#include "board/uCanvas.h"

#include "shared/uTrace.h"

namespace veltra {

void TfrmCanvas::MakeHtml5() {
  // The replay pages and scripts come with the replay export; a contents
  // file is complete for the player without them.
  WriteTrace(u"MakeHtml5: no web replay written");
}

}  // namespace veltra
