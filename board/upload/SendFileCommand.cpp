// The board's upload command: the window that sends the last contents file
// to the upload server, shown modally with the floating window out of the
// top band meanwhile.
#include "board/uCanvas.h"
#include "board/upload/uSendContents.h"
#include "platform/Dialogs.h"
#include "shared/uLang.h"

namespace veltra {

void TfrmCanvas::mnuSendFileClick() {
  SetFormFloat();
  struct TFloatBack {
    TfrmCanvas& Board;
    ~TFloatBack() { Board.UnSetFormFloat(); }
  } floatBack{*this};
  TfrmSendContents window(AppInfo, ContentsFileName, TUploadTimeouts{}, this);
  SetFormFont(&window);
  platform::ExecDialog(window);
}

}  // namespace veltra
