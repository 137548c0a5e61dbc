// TLayout: where the board stands and where its tool bar goes. It owns the
// window state (drawing on pages, or the desktop mode and the way back), the
// tool bar's position (docked at an edge, the floating round window, or the
// multi-user bar) and the position items of both menus, the screens the board
// lays itself out on, the floating windows' place in the window order while a
// dialog is open, and the board's answer to a change of the screens (the
// pages and what is drawn on them scaled to the new size). The board window
// holds one and forwards the handlers others call it by (SetToolPosition,
// ToolPosition, SetClassState, ClassState, SetFormFloat, UnSetFormFloat,
// SetWindowMode, btnSwapModeClick, the mnu...Click position items, Screen).
#pragma once

#include <QRect>
#include <functional>
#include <memory>

#include "platform/Screens.h"
#include "shared/uTypes.h"

class QObject;

namespace veltra {

namespace platform {
struct TMessage;
}

class TfrmCanvas;

class TLayout {
 public:
  explicit TLayout(TfrmCanvas& Board);
  ~TLayout();
  TLayout(const TLayout&) = delete;
  TLayout& operator=(const TLayout&) = delete;

  // Connects the position items, disables what starts the desktop mode, and
  // keeps the board's other windows above it and the board told of changes
  // of the screens; once the widgets exist.
  void WireLayout();

  // ---- the tool bar's position
  void SetToolPosition(TToolPosition position);
  [[nodiscard]] TToolPosition ToolPosition() const { return FToolPosition; }
  // Puts the bar of the current position, or the floating window, in its
  // place on the present screens.
  void PlaceToolBar();
  void EnablePositionItems();
  // The position items: the floating window's place is kept, the bar moves,
  // and the bar now in use shows the page buttons and the tool.
  void DockToolBar(TToolPosition position);
  void mnuBottomClick();
  void mnuTopClick();
  void mnuLeftClick();
  void mnuRightClick();
  void mnuFloatingClick();
  // Hides the floating main window and its seven rings.
  void HideFloatMenus();
  // While a dialog is open the floating window leaves the top band (and
  // comes back to it after).
  void SetFormFloat();
  void UnSetFormFloat();
  // The position the settings dialog chose to start at next time (0: none).
  [[nodiscard]] int ChosenToolPos() const { return FChosenToolPos; }
  void SetChosenToolPos(int Position) { FChosenToolPos = Position; }

  // ---- the window state
  void SetClassState(TClassState state);
  [[nodiscard]] TClassState ClassState() const { return FClassState; }
  // The state as the desktop mode writes it once its window is up.
  void StoreClassState(TClassState state) { FClassState = state; }
  // Kind 1 window mode, 2 intelligent mode: dresses the swap buttons, then
  // switches as btnSwapModeClick does.
  void SetWindowMode(int Kind);
  void btnSwapModeClick();

  // ---- the screens
  // The screens the board lays itself out on; empty: the real ones. Tests
  // give sizes of their own.
  std::function<platform::TScreenMetrics()> ScreenSource;
  [[nodiscard]] platform::TScreenMetrics Screen() const;
  // The board's bounds on the present screens: the primary screen, or its
  // height and the whole desktop's width with UseDual on several monitors.
  [[nodiscard]] QRect BoardBoundsOnScreen() const;
  // Where the docked bar of the position stands (empty for the others).
  [[nodiscard]] QRect ToolBarRect(TToolPosition position) const;
  // Fits the board and its document to the present screen size.
  void AdaptToScreenSize();
  void WMDisplayChange(platform::TMessage& message);

 private:
  TfrmCanvas& Board;
  TToolPosition FToolPosition = TToolPosition::fpNone;
  TClassState FClassState = TClassState::csNoteDraw;
  int FChosenToolPos = 0;  // set in the settings dialog to start at (TLiveSettings)
  std::unique_ptr<QObject> FWindowOrder;
  std::unique_ptr<QObject> FDisplayWatch;
};

}  // namespace veltra
