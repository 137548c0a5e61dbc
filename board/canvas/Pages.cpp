// The document's pages.
#include "board/uCanvas.h"

#include "platform/Colors.h"
#include "shared/uEvent_43.h"

#include <stdexcept>

namespace veltra {

void TfrmCanvas::PrepareNew(const std::u16string& FileName) {
  // Every new document starts with empty work folders below the private
  // temporary folder.
  if (!InitTempPath()) throw std::runtime_error("Cannot Create Work Area!");
  CreateWorkAreas();
  ResetEventLists();
  NoteFileList.clear();
  CacheNoteList.clear();
  CurrMediaPos = 0;
  ProjectState.Named = !FileName.empty();
  ProjectState.FileName = FileName;
  ProjectState.Modified = false;
  if (MemBMP) {
    MemBMP->Clear(platform::ColorRefToARGB(NoteColorAt(AppInfo.NoteColor), 255));
    RefreshRect(TRect{0, 0, MemBMP->Width(), MemBMP->Height()});
  }
}

}  // namespace veltra
