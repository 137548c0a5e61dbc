// The board's side of Save Note and Print Note: the feature in
// board/export/ gets the pages, their cache images and the message box
// from here.
#include "board/export/NoteOutput.h"

#include "board/uCanvas.h"
#include "board/files/Files.h"
#include "board/pages/Pages.h"
#include "shared/uTypes.h"

namespace veltra {

void TfrmCanvas::TNoteOutputDeleter::operator()(TNoteOutput* Output) const {
  delete Output;
}

TNoteOutput& TfrmCanvas::NoteOutput() {
  if (!FNoteOutput) {
    TNoteOutputHost host;
    host.Window = this;
    host.CurrNote = [this] { return CurrNote(); };
    host.PageCount = [] { return static_cast<int>(NoteFileList.size()); };
    host.MemBmpToCache = [this](int page) { FPages->MemBmpToCache(page); };
    host.CacheImageFile = [this](int page) { return FPages->CacheImageFile(page); };
    host.MakeCacheImages = [this] { FPages->MakeCacheImages(); };
    host.SetFormFloat = [this] { SetFormFloat(); };
    host.UnSetFormFloat = [this] { UnSetFormFloat(); };
    host.DisplayMsg = [this](const std::u16string& Msg, int DlgType, int ButtonType) {
      return DisplayMsg(Msg, DlgType, ButtonType);
    };
    host.FileOperation = &FFiles->FFileOperation;
    FNoteOutput.reset(new TNoteOutput(std::move(host)));
  }
  return *FNoteOutput;
}

void TfrmCanvas::mnuSaveNoteClick() {
  NoteOutput().mnuSaveNoteClick();
}

void TfrmCanvas::mnuPrintNoteClick() {
  NoteOutput().mnuPrintNoteClick();
}

}  // namespace veltra
