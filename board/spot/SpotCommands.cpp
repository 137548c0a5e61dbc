// The spotlight and the screen shade from the board's side: the two menu
// items (in the board's menu and in the floating one), the covers' place
// over the drawing area beside the tool bar, and the items offered again
// when a cover closes. Only one cover is up at a time.
#include "board/canvas/FloatWindows.h"
#include "board/spot/SpotCommands.h"

#include <QAction>
#include <QPointer>

#include "board/layout/Layout.h"
#include "board/spot/CoverGeometry.h"
#include "board/uCanvas.h"
#include "board/menus/BoardMenus.h"
#include "board/uFloatMain.h"
#include "board/uSpot.h"
#include "board/uWarp.h"
#include "platform/WindowOrder.h"

namespace veltra {

TSpotCommands::TSpotCommands(TfrmCanvas& Board) : Board(Board) {}

// The board's handlers by the names its callers know.
void TfrmCanvas::mnuSpotlightClick() {
  FSpotCommands->mnuSpotlightClick();
}
void TfrmCanvas::mnuWarpScreenClick() {
  FSpotCommands->mnuWarpScreenClick();
}

void TSpotCommands::WireSpotCommands() {
  QObject::connect(Board.Menus().mnuSpotlight, &QAction::triggered, &Board, [this] { mnuSpotlightClick(); });
  QObject::connect(Board.Menus().mnuWarpScreen, &QAction::triggered, &Board,
                   [this] { mnuWarpScreenClick(); });
}

void TSpotCommands::SetSpotAndWarpItemsEnabled(bool Enabled) {
  Board.Menus().SetCommandEnabled(Board.Menus().mnuSpotlight, Enabled);
  Board.Menus().SetCommandEnabled(Board.Menus().mnuWarpScreen, Enabled);
  if (Board.Floats().FloatMain) {
    Board.Menus().SetCommandEnabled(Board.Floats().FloatMain->mnuSpotlight, Enabled);
    Board.Menus().SetCommandEnabled(Board.Floats().FloatMain->mnuWarpScreen, Enabled);
  }
}

void TSpotCommands::ConnectCover(TCoverForm& Cover) {
  // The covers live as long as the program; the board may go first.
  QPointer<TfrmCanvas> board(&Board);
  Cover.Hooks.Closed = [board] {
    if (!board) return;
    board->SpotCommands().SetSpotAndWarpItemsEnabled(true);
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
  if (Board.Floats().FloatMain) platform::KeepInFront(Board.Floats().FloatMain.get(), &Cover);
}

void TSpotCommands::PlaceCover(TCoverForm& Cover) {
  const platform::TScreenMetrics m = Board.Screen();
  const QRect base = m.MonitorCount > 1 && AppInfo.UseDual
                         ? QRect(m.DesktopLeft, m.DesktopTop, m.DesktopWidth, m.DesktopHeight)
                         : QRect(Board.geometry().topLeft(), Board.size());
  const QRect right = Board.Layout().ToolBarRect(TToolPosition::fpRight);
  const QRect left = Board.Layout().ToolBarRect(TToolPosition::fpLeft);
  const cover::TCoverPlacement place =
      cover::PlaceCover(Board.ToolPosition(), base, right.left(), left.width());
  Cover.setGeometry(place.Bounds);
  Cover.PlaceButtons(place.CloseLeft);
}

void TSpotCommands::PlaceSpotlight() {
  if (frmSpot) PlaceCover(*frmSpot);
}

void TSpotCommands::PlaceScreenShade() {
  if (frmWarp) PlaceCover(*frmWarp);
}

void TSpotCommands::mnuSpotlightClick() {
  if (!frmSpot) return;
  ConnectCover(*frmSpot);
  // Placed before it shows, so that it never flashes at its old place.
  PlaceSpotlight();
  frmSpot->show();
  platform::RaiseWindow(frmSpot);
  frmSpot->Timer1.SetEnabled(true);
  SetSpotAndWarpItemsEnabled(false);
}

void TSpotCommands::mnuWarpScreenClick() {
  if (!frmWarp) return;
  ConnectCover(*frmWarp);
  // Every show pulls the whole shade over the drawing area again.
  PlaceScreenShade();
  frmWarp->show();
  platform::RaiseWindow(frmWarp);
  SetSpotAndWarpItemsEnabled(false);
}

void TSpotCommands::CloseSpotAndWarp() {
  if (frmSpot && frmSpot->isVisible()) {
    SpotWasOpen = false;
    frmSpot->Close();
  }
  if (frmWarp && frmWarp->isVisible()) {
    WarpWasOpen = false;
    frmWarp->Close();
  }
}

}  // namespace veltra
