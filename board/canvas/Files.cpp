// Opening and saving projects, and the save question before a document is
// replaced or the board closes.
#include "board/uCanvas.h"

#include "shared/uLang.h"
#include "shared/uTrace.h"

namespace veltra {

void TfrmCanvas::OpenDoc(const std::u16string& FileName) {
  // Reading project archives comes with the project files; until then the
  // board notes the request and keeps its current document.
  WriteTrace(u"OpenDoc: " + FileName);
}

bool TfrmCanvas::SaveDocAs(const std::u16string&) {
  // Without the project writer nothing can be saved: say so rather than
  // report a save that did not happen.
  return false;
}

bool TfrmCanvas::mnuSaveClick() { return false; }

bool TfrmCanvas::ConfirmSave(bool ConfirmClose) {
  auto ask = [this] { return DisplayMsg(Lang(u"Messages", 103), 32, 3); };
  if (ProjectState.Named) {
    if (!ProjectState.Modified) return true;
    switch (ask()) {
      case 6:
        // A failed save must not let the document go.
        return mnuSaveClick();
      case 7:
        return true;
      default:
        return false;
    }
  }
  if (!ConfirmClose && !ProjectState.Modified) return false;
  switch (ask()) {
    case 6:
      return SaveDocAs(Lang(u"Menu", 802));
    case 7:
      return true;
    default:
      return false;
  }
}

}  // namespace veltra
