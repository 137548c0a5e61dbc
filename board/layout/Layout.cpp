// Where the board's tool bar stands: docked at an edge of the screen,
// floating as the round tool window, or given over to the multi-user bar;
// the position items of the board's menus; the floating windows' place in
// the window order while a dialog is open; and the wiring that keeps the
// board's windows above it and tells it when the screens change.
#include "board/canvas/FloatWindows.h"
#include "board/layout/Layout.h"

#include <QAction>
#include <QGuiApplication>
#include <QObject>
#include <algorithm>

#include "board/canvas/WindowFlags.h"
#include "board/multiuser/MultiUser.h"
#include "board/tools/Tools.h"
#include "board/uCanvas.h"
#include "board/menus/BoardMenus.h"
#include "board/canvas/FormWidgets.h"
#include "board/uFloatColor.h"
#include "board/uFloatEraser.h"
#include "board/uFloatFigure.h"
#include "board/uFloatMain.h"
#include "board/uFloatNote.h"
#include "board/uFloatPen.h"
#include "board/uFloatRec.h"
#include "board/uFloatZoom.h"
#include "board/uMenu.h"
#include "board/uMenu_User1.h"
#include "board/uMenu_User2.h"
#include "board/uMenu_User3.h"
#include "board/render/PageView.h"
#include "board/pages/Pages.h"
#include "platform/WindowOrder.h"

namespace veltra {

namespace {

constexpr int kHorizontalBarHeight = 45;
constexpr int kVerticalBarWidth = 49;

bool SpansDesktop(const platform::TScreenMetrics& m) {
  return m.MonitorCount > 1 && AppInfo.UseDual;
}

}  // namespace

TLayout::TLayout(TfrmCanvas& Board) : Board(Board) {}

TLayout::~TLayout() = default;

// The board's handlers by the names its callers know.
void TfrmCanvas::SetToolPosition(TToolPosition position) {
  FLayout->SetToolPosition(position);
}
TToolPosition TfrmCanvas::ToolPosition() const {
  return FLayout->ToolPosition();
}
void TfrmCanvas::SetClassState(TClassState state) {
  FLayout->SetClassState(state);
}
TClassState TfrmCanvas::ClassState() const {
  return FLayout->ClassState();
}
void TfrmCanvas::SetFormFloat() {
  FLayout->SetFormFloat();
}
void TfrmCanvas::UnSetFormFloat() {
  FLayout->UnSetFormFloat();
}
void TfrmCanvas::SetWindowMode(int Kind) {
  FLayout->SetWindowMode(Kind);
}
void TfrmCanvas::btnSwapModeClick() {
  FLayout->btnSwapModeClick();
}
void TfrmCanvas::mnuBottomClick() {
  FLayout->mnuBottomClick();
}
void TfrmCanvas::mnuTopClick() {
  FLayout->mnuTopClick();
}
void TfrmCanvas::mnuLeftClick() {
  FLayout->mnuLeftClick();
}
void TfrmCanvas::mnuRightClick() {
  FLayout->mnuRightClick();
}
void TfrmCanvas::mnuFloatingClick() {
  FLayout->mnuFloatingClick();
}
platform::TScreenMetrics TfrmCanvas::Screen() const {
  return FLayout->Screen();
}

// ---------------------------------------------------------------- screens

platform::TScreenMetrics TLayout::Screen() const {
  return ScreenSource ? ScreenSource() : platform::CurrentScreenMetrics();
}

QRect TLayout::BoardBoundsOnScreen() const {
  const platform::TScreenMetrics m = Screen();
  return QRect(0, 0, SpansDesktop(m) ? m.DesktopWidth : m.Width, m.Height);
}

QRect TLayout::ToolBarRect(TToolPosition position) const {
  const platform::TScreenMetrics m = Screen();
  switch (position) {
    case TToolPosition::fpBottom:
      // The horizontal bars span the whole desktop whatever UseDual says.
      return QRect(0, m.Height - kHorizontalBarHeight, m.DesktopWidth, kHorizontalBarHeight);
    case TToolPosition::fpTop:
      return QRect(0, 0, m.DesktopWidth, kHorizontalBarHeight);
    case TToolPosition::fpLeft:
      return QRect(0, 0, kVerticalBarWidth, m.Height);
    case TToolPosition::fpRight:
      if (SpansDesktop(m))
        return QRect(m.DesktopWidth - kVerticalBarWidth, 0, kVerticalBarWidth, m.DesktopHeight);
      return QRect(m.Width - kVerticalBarWidth, 0, kVerticalBarWidth, m.Height);
    default:
      return QRect();
  }
}

// ---------------------------------------------------------------- placement

void TLayout::SetToolPosition(TToolPosition position) {
  // The multi-user layout needs its users: a remembered one without them
  // gives the floating menu.
  if (position == TToolPosition::fpMulti && (MultiUserCount < 2 || MultiUserCount > 4))
    position = TToolPosition::fpFloating;
  if (position == FToolPosition) return;
  const bool firstPlacement = FToolPosition == TToolPosition::fpNone;
  FToolPosition = position;
  if (position != TToolPosition::fpMulti) {
    for (TfrmMenu* strip : {static_cast<TfrmMenu*>(frmMenu), static_cast<TfrmMenu*>(frmMenu_User1),
                            static_cast<TfrmMenu*>(frmMenu_User2), static_cast<TfrmMenu*>(frmMenu_User3)})
      if (strip) strip->Close();
    Board.MultiUser().HideMultiUser();
  }
  switch (position) {
    case TToolPosition::fpBottom:
    case TToolPosition::fpTop:
    case TToolPosition::fpLeft:
    case TToolPosition::fpRight:
      HideFloatMenus();
      Board.Tools().ChangeUpBtnRes();
      PlaceToolBar();
      break;
    case TToolPosition::fpFloating:
      if (Board.Floats().FloatMain) Board.Floats().FloatMain->move(AppInfo.FloatingX, AppInfo.FloatingY);
      PlaceToolBar();
      break;
    case TToolPosition::fpMulti:
      HideFloatMenus();
      Board.Widgets().pnlHorizontal->hide();
      Board.Widgets().pnlVertical->hide();
      Board.MultiUser().LayoutMultiUser();
      break;
    case TToolPosition::fpNone:
      break;
  }
  EnablePositionItems();

  // The page keeps its whole size under any bar.
  Board.PageView().SyncPaintBox();
  AppInfo.ToolPos = static_cast<int>(position);
  if (Board.PageView().MemBMP) {
    Board.PageView().RefreshRect(
        TRect{0, 0, Board.PageView().MemBMP->Width(), Board.PageView().MemBMP->Height()});
    Board.PageView().CreateSmoothObjects();
  }
  // The bar now in use shows the tool state; at the first placement it is
  // dressed from the settings.
  if (firstPlacement) {
    Board.SetPenTrans(Board.PenTrans());
    Board.ChangePenWidthRes();
    Board.SetPenColor(AppInfo.PenColor >= 0 && AppInfo.PenColor < 16 ? PenColorAt(AppInfo.PenColor)
                                                                     : Board.PenColor());
  }
  Board.btnFigureClick();
}

void TLayout::PlaceToolBar() {
  TFormWidgets& W = Board.Widgets();
  switch (FToolPosition) {
    case TToolPosition::fpBottom:
    case TToolPosition::fpTop:
      W.pnlVertical->hide();
      W.pnlHorizontal->setGeometry(ToolBarRect(FToolPosition));
      W.pnlHorizontal->show();
      W.pnlHorizontal->raise();
      break;
    case TToolPosition::fpLeft:
    case TToolPosition::fpRight:
      W.pnlHorizontal->hide();
      W.pnlVertical->setGeometry(ToolBarRect(FToolPosition));
      W.pnlVertical->show();
      W.pnlVertical->raise();
      break;
    case TToolPosition::fpFloating: {
      W.pnlHorizontal->hide();
      W.pnlVertical->hide();
      if (!Board.Floats().FloatMain) break;
      // Wherever it was put, the whole round window stays on the screen.
      const platform::TScreenMetrics m = Screen();
      const int left = std::clamp(Board.Floats().FloatMain->x(), 0, std::max(0, m.Width - Board.Floats().FloatMain->width()));
      const int top = std::clamp(Board.Floats().FloatMain->y(), 0, std::max(0, m.Height - Board.Floats().FloatMain->height()));
      SetStaysOnTop(Board.Floats().FloatMain.get(), true);
      Board.Floats().FloatMain->move(left, top);
      if (Board.isVisible() && FClassState == TClassState::csNoteDraw) {
        Board.Floats().FloatMain->show();
        platform::RaiseWindow(Board.Floats().FloatMain.get());
      }
      break;
    }
    case TToolPosition::fpMulti:
      // The bar, the users' areas and the lines between them follow the
      // screen's size.
      Board.MultiUser().PlaceMultiUser();
      break;
    default:
      break;
  }
}

void TLayout::EnablePositionItems() {
  // The position in use is the one item of both menus that cannot be chosen.
  const std::pair<QAction*, TToolPosition> board[] = {{Board.Menus().mnuBottom, TToolPosition::fpBottom},
                                                      {Board.Menus().mnuTop, TToolPosition::fpTop},
                                                      {Board.Menus().mnuLeft, TToolPosition::fpLeft},
                                                      {Board.Menus().mnuRight, TToolPosition::fpRight},
                                                      {Board.Menus().mnuFloating, TToolPosition::fpFloating}};
  for (const auto& [item, position] : board)
    if (item) item->setEnabled(position != FToolPosition);
  if (!Board.Floats().FloatMain) return;
  const std::pair<QAction*, TToolPosition> floating[] = {
      {Board.Floats().FloatMain->mnuBottom, TToolPosition::fpBottom},
      {Board.Floats().FloatMain->mnuTop, TToolPosition::fpTop},
      {Board.Floats().FloatMain->mnuLeft, TToolPosition::fpLeft},
      {Board.Floats().FloatMain->mnuRight, TToolPosition::fpRight},
      {Board.Floats().FloatMain->mnuFloating, TToolPosition::fpFloating}};
  for (const auto& [item, position] : floating)
    if (item) item->setEnabled(position != FToolPosition);
}

// ---------------------------------------------------------------- position items

void TLayout::DockToolBar(TToolPosition position) {
  // A bar that moves under a live stroke would rebind the pens it draws with.
  if (isDrawing()) return;
  if (FToolPosition == TToolPosition::fpFloating && Board.Floats().FloatMain) {
    AppInfo.FloatingX = Board.Floats().FloatMain->x();
    AppInfo.FloatingY = Board.Floats().FloatMain->y();
  }
  SetToolPosition(position);
  // The bar now in use shows the page buttons and the tool.
  Board.Pages().SetCurrNote(Board.CurrNote());
  Board.SetEventKind(Board.EventKind());
}

void TLayout::mnuBottomClick() {
  DockToolBar(TToolPosition::fpBottom);
}
void TLayout::mnuTopClick() {
  DockToolBar(TToolPosition::fpTop);
}
void TLayout::mnuLeftClick() {
  DockToolBar(TToolPosition::fpLeft);
}
void TLayout::mnuRightClick() {
  DockToolBar(TToolPosition::fpRight);
}

void TLayout::mnuFloatingClick() {
  if (isDrawing()) return;
  SetToolPosition(TToolPosition::fpFloating);
}

// ---------------------------------------------------------------- floating windows

void TLayout::HideFloatMenus() {
  bool hadFocus = false;
  for (QWidget* w : std::initializer_list<QWidget*>{
           Board.Floats().FloatMain.get(), Board.Floats().FloatColor.get(), Board.Floats().FloatPen.get(), Board.Floats().FloatFigure.get(),
           Board.Floats().FloatEraser.get(), Board.Floats().FloatNote.get(), Board.Floats().FloatRec.get(), Board.Floats().FloatZoom.get()})
    if (w) {
      hadFocus = hadFocus || w->isActiveWindow();
      w->hide();
    }
  // Where no window manager hands the focus on, a hidden window that had it
  // leaves the program inactive, without hints under the pointer: the board
  // takes it.
  if (hadFocus && Board.isVisible()) Board.activateWindow();
}

void TLayout::SetFormFloat() {
  if (FToolPosition != TToolPosition::fpFloating || !Board.Floats().FloatMain) return;
  SetStaysOnTop(Board.Floats().FloatMain.get(), false);
  // A window manager puts a window that leaves the top band back among the
  // others where it sees fit, below an open ring as likely as not: the disc
  // goes back in front of its rings (and the dialog to come above it).
  if (Board.Floats().FloatMain->isVisible()) platform::RaiseWindow(Board.Floats().FloatMain.get());
}

void TLayout::UnSetFormFloat() {
  if (FToolPosition != TToolPosition::fpFloating || !Board.Floats().FloatMain) return;
  SetStaysOnTop(Board.Floats().FloatMain.get(), true);
  if (Board.Floats().FloatMain->isVisible()) platform::RaiseWindow(Board.Floats().FloatMain.get());
}

// ---------------------------------------------------------------- wiring

void TLayout::WireLayout() {
  QObject::connect(Board.Menus().mnuBottom, &QAction::triggered, &Board, [this] { mnuBottomClick(); });
  QObject::connect(Board.Menus().mnuTop, &QAction::triggered, &Board, [this] { mnuTopClick(); });
  QObject::connect(Board.Menus().mnuLeft, &QAction::triggered, &Board, [this] { mnuLeftClick(); });
  QObject::connect(Board.Menus().mnuRight, &QAction::triggered, &Board, [this] { mnuRightClick(); });
  QObject::connect(Board.Menus().mnuFloating, &QAction::triggered, &Board, [this] { mnuFloatingClick(); });
  // The swap buttons start the window mode until a strip chooses.
  for (TPngImageButton* b : {Board.Widgets().btnSwapMode, Board.Widgets().btnSwapModeLR})
    if (b->Tag != 2) b->Tag = 1;
  Board.Menus().mnuSwapMode->setEnabled(false);

  Board.OnMessage(platform::WM_DISPLAYCHANGE, [this](platform::TMessage& m) { WMDisplayChange(m); });
  FDisplayWatch = platform::WatchDisplayChanges(Board.Handle());
  FWindowOrder = platform::KeepWindowsAbove(&Board);
}

}  // namespace veltra
