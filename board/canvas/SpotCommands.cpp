// The spotlight and the screen shade from the board's side: the two menu
// items (in the board's menu and in the floating one), the covers' place
// over the drawing area beside the tool bar, and the items offered again
// when a cover closes. Only one cover is up at a time.
#include "board/uCanvas.h"

#include <QAction>
#include <QPointer>

#include "board/spot/CoverGeometry.h"
#include "board/uFloatMain.h"
#include "board/uSpot.h"
#include "board/uWarp.h"
#include "platform/WindowOrder.h"

namespace veltra {

void TfrmCanvas::WireSpotCommands() {
  connect(mnuSpotlight, &QAction::triggered, this, [this] { mnuSpotlightClick(); });
  connect(mnuWarpScreen, &QAction::triggered, this, [this] { mnuWarpScreenClick(); });
}

void TfrmCanvas::SetSpotAndWarpItemsEnabled(bool Enabled) {
  SetCommandEnabled(mnuSpotlight, Enabled);
  SetCommandEnabled(mnuWarpScreen, Enabled);
  if (FloatMain) {
    SetCommandEnabled(FloatMain->mnuSpotlight, Enabled);
    SetCommandEnabled(FloatMain->mnuWarpScreen, Enabled);
  }
}

void TfrmCanvas::ConnectCover(TCoverForm& Cover) {
  // The covers live as long as the program; the board may go first.
  QPointer<TfrmCanvas> board(this);
  Cover.Hooks.Closed = [board] {
    if (!board) return;
    board->SetSpotAndWarpItemsEnabled(true);
    // The cover had the focus: with it gone and no window manager to hand
    // the focus on, the program would turn inactive and put the floating
    // disc away until the next touch on the page. The board takes the focus
    // back, and its tool windows go up in front of it.
    board->activateWindow();
    platform::RaiseOwnedWindows(board);
  };
  Cover.Hooks.PointerMoved = [board] {
    if (board && board->ToolPosition() == TToolPosition::fpFloating) board->CloseFloatingSubWindows();
  };
  Cover.Hooks.ScreenSize = [board] {
    if (!board) return QSize();
    const platform::TScreenMetrics m = board->Screen();
    return QSize(m.Width, m.Height);
  };
  Cover.Hooks.ToolPosition = [board] { return board ? board->ToolPosition() : TToolPosition::fpNone; };
  // The floating disc stays in reach over the cover that spans the board.
  if (FloatMain) platform::KeepInFront(FloatMain.get(), &Cover);
}

void TfrmCanvas::PlaceCover(TCoverForm& Cover) {
  const platform::TScreenMetrics m = Screen();
  const QRect base = m.MonitorCount > 1 && AppInfo.UseDual
                         ? QRect(m.DesktopLeft, m.DesktopTop, m.DesktopWidth, m.DesktopHeight)
                         : QRect(geometry().topLeft(), size());
  const QRect right = ToolBarRect(TToolPosition::fpRight);
  const QRect left = ToolBarRect(TToolPosition::fpLeft);
  const cover::TCoverPlacement place = cover::PlaceCover(FToolPosition, base, right.left(), left.width());
  Cover.setGeometry(place.Bounds);
  Cover.PlaceButtons(place.CloseLeft);
}

void TfrmCanvas::PlaceSpotlight() {
  if (frmSpot) PlaceCover(*frmSpot);
}

void TfrmCanvas::PlaceScreenShade() {
  if (frmWarp) PlaceCover(*frmWarp);
}

void TfrmCanvas::mnuSpotlightClick() {
  if (!frmSpot) return;
  ConnectCover(*frmSpot);
  // Placed before it shows, so that it never flashes at its old place.
  PlaceSpotlight();
  frmSpot->show();
  platform::RaiseWindow(frmSpot);
  frmSpot->Timer1.SetEnabled(true);
  SetSpotAndWarpItemsEnabled(false);
}

void TfrmCanvas::mnuWarpScreenClick() {
  if (!frmWarp) return;
  ConnectCover(*frmWarp);
  // Every show pulls the whole shade over the drawing area again.
  PlaceScreenShade();
  frmWarp->show();
  platform::RaiseWindow(frmWarp);
  SetSpotAndWarpItemsEnabled(false);
}

}  // namespace veltra
