// The window messages that concern the whole board window, and its common
// message box.
#include "board/canvas/FloatWindows.h"
#include "board/uCanvas.h"

#include "board/import/DocumentImport.h"


#include "board/desktop/uWinMode.h"
#include "board/files/Files.h"
#include "board/uFloatColor.h"
#include "board/uFloatEraser.h"
#include "board/uFloatFigure.h"
#include "board/uFloatMain.h"
#include "board/uFloatNote.h"
#include "board/uFloatPen.h"
#include "board/uFloatRec.h"
#include "board/uFloatZoom.h"
#include "platform/Dialogs.h"
#include "platform/WindowOrder.h"
#include "shared/uOutsideName.h"

#include <QEvent>
#include <QMetaObject>
#include <QString>

#include <filesystem>

namespace veltra {

namespace {

// The text of a WM_COPYDATA payload: UTF-16 up to its NUL or the end of the
// block, whichever comes first; never past cbData.
std::u16string CopyDataText(const platform::COPYDATASTRUCT& cds) {
  std::u16string text;
  if (!cds.lpData) return text;
  const auto* units = static_cast<const unsigned char*>(cds.lpData);
  const std::size_t count = cds.cbData / 2;
  for (std::size_t i = 0; i < count; ++i) {
    const char16_t c = static_cast<char16_t>(units[2 * i] | (units[2 * i + 1] << 8));
    if (c == 0) break;
    text.push_back(c);
  }
  return text;
}

}  // namespace

int TfrmCanvas::DisplayMsg(const std::u16string& Msg, int DlgType, int ButtonType, std::u16string_view Caption) {
  // The floating window steps out of the top band while the box is open,
  // and comes back however the box ends.
  struct TFloatAside {
    TfrmCanvas& Board;
    explicit TFloatAside(TfrmCanvas& board) : Board(board) { Board.SetFormFloat(); }
    ~TFloatAside() { Board.UnSetFormFloat(); }
  } aside(*this);
  return platform::MessageBox(this, Msg, Caption,
                              static_cast<std::uint32_t>(DlgType) | static_cast<std::uint32_t>(ButtonType) |
                                  platform::MB_TOPMOST);
}

void TfrmCanvas::WMActivate(platform::TMessage& message) {
  if ((message.WParam & 0xFF) == 0 || !ReturnOnActivate) return;
  ReturnOnActivate = false;
  if (ToolPosition() == TToolPosition::fpFloating && Floats().FloatMain) {
    Floats().FloatMain->show();
    UnSetFormFloat();
  }
  move(0, y());
}

void TfrmCanvas::WMActivateApp(platform::TMessage& message) {
  const bool floating = ToolPosition() == TToolPosition::fpFloating && Floats().FloatMain;
  if (message.WParam != 0) {
    // Shown again and put back above the board, which its activation may
    // have raised.
    if (ClassState() == TClassState::csNoteDraw && floating) {
      Floats().FloatMain->show();
      platform::RaiseWindow(Floats().FloatMain.get());
    }
    // In the desktop mode its window goes back on top.
    if (ClassState() == TClassState::csWinMode && frmWinMode && !frmWinMode->bShowMessageBox &&
        !frmWinMode->Capturing())
      platform::RaiseWindow(frmWinMode);
    return;
  }
  if (floating) {
    Floats().FloatMain->hide();
    CloseFloatingSubWindows();
  }
}

void TfrmCanvas::CloseFloatingSubWindows() {
  for (TToolForm* w : std::initializer_list<TToolForm*>{Floats().FloatColor.get(), Floats().FloatPen.get(), Floats().FloatNote.get(),
                                                        Floats().FloatEraser.get(), Floats().FloatRec.get(), Floats().FloatFigure.get(),
                                                        Floats().FloatZoom.get()})
    if (w) w->Close();
}

void TfrmCanvas::WMCloseBoard(platform::TMessage&) { close(); }

void TfrmCanvas::WMCopyData(platform::TMessage& message) {
  const auto* cds = reinterpret_cast<const platform::COPYDATASTRUCT*>(message.LParam);
  if (!cds) return;
  if (cds->dwData == 1) {
    // Another program's text: made a path without throwing, whatever it
    // holds; a name no file can bear is refused by the open with its message.
    std::u16string path = CopyDataText(*cds);
    std::error_code ec;
    const std::filesystem::path p = PathOfText(path);
    if (!path.empty() && PathFromOutside(path).Ok() && std::filesystem::exists(p, ec)) {
      // The name as the folder holds it.
      const auto canonical = std::filesystem::weakly_canonical(p, ec);
      if (!ec) path = PathText(canonical);
    }
    // An empty path only brings the board to the front.
    if (path.empty()) return;
    // The sender waits until this handler returns: the look at the file, the
    // save question and the open (with their own messages) run once it has
    // gone back to its work.
    QMetaObject::invokeMethod(
        this,
        [this, path] {
          if (!FFiles->AcceptHandedFile(path)) return;
          if (RefusedWhileImporting()) return;
          if (ProjectState.Modified && !ConfirmSave(false)) return;
          OpenDoc(path);
        },
        Qt::QueuedConnection);
  } else if (cds->dwData == 3) {
    if (ClassState() == TClassState::csWinMode) SetClassState(TClassState::csNoteDraw);
    move(0, y());
    platform::SetForegroundWindow(Handle());
    if (FDocumentImport) FDocumentImport->ShowWaiting();
  }
}

}  // namespace veltra

namespace veltra {

// Qt's activation events arrive as the window messages the board answers.
bool TfrmCanvas::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate) {
    platform::TMessage m{platform::WM_ACTIVATE, event->type() == QEvent::WindowActivate ? 1u : 0u, 0, 0};
    Dispatch(m);
  }
  return QWidget::event(event);
}

}  // namespace veltra
