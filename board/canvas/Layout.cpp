// Where the board's tool bar stands: docked at an edge of the screen,
// floating as the round tool window, or given over to the multi-user bar;
// the position items of the board's menus; the floating windows' place in
// the window order while a dialog is open; and the wiring that keeps the
// board's windows above it and tells it when the screens change.
#include <QAction>
#include <QGuiApplication>
#include <algorithm>

#include "board/canvas/WindowFlags.h"
#include "board/multiuser/MultiUser.h"
#include "board/tools/Tools.h"
#include "board/uCanvas.h"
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
#include "board/uSpot.h"
#include "board/uWarp.h"
#include "platform/WindowOrder.h"

namespace veltra {

namespace {

constexpr int kHorizontalBarHeight = 45;
constexpr int kVerticalBarWidth = 49;

bool SpansDesktop(const platform::TScreenMetrics& m) {
  return m.MonitorCount > 1 && AppInfo.UseDual;
}

}  // namespace

// ---------------------------------------------------------------- screens

platform::TScreenMetrics TfrmCanvas::Screen() const {
  return ScreenSource ? ScreenSource() : platform::CurrentScreenMetrics();
}

QRect TfrmCanvas::BoardBoundsOnScreen() const {
  const platform::TScreenMetrics m = Screen();
  return QRect(0, 0, SpansDesktop(m) ? m.DesktopWidth : m.Width, m.Height);
}

QRect TfrmCanvas::ToolBarRect(TToolPosition position) const {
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

void TfrmCanvas::SetToolPosition(TToolPosition position) {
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
    FMultiUser->HideMultiUser();
  }
  switch (position) {
    case TToolPosition::fpBottom:
    case TToolPosition::fpTop:
    case TToolPosition::fpLeft:
    case TToolPosition::fpRight:
      HideFloatMenus();
      FTools->ChangeUpBtnRes();
      PlaceToolBar();
      break;
    case TToolPosition::fpFloating:
      if (FloatMain) FloatMain->move(AppInfo.FloatingX, AppInfo.FloatingY);
      PlaceToolBar();
      break;
    case TToolPosition::fpMulti:
      HideFloatMenus();
      pnlHorizontal->hide();
      pnlVertical->hide();
      FMultiUser->LayoutMultiUser();
      break;
    case TToolPosition::fpNone:
      break;
  }
  EnablePositionItems();

  // The page keeps its whole size under any bar.
  SyncPaintBox();
  AppInfo.ToolPos = static_cast<int>(position);
  if (MemBMP) {
    RefreshRect(TRect{0, 0, MemBMP->Width(), MemBMP->Height()});
    CreateSmoothObjects();
  }
  // The bar now in use shows the tool state; at the first placement it is
  // dressed from the settings.
  if (firstPlacement) {
    SetPenTrans(PenTrans());
    ChangePenWidthRes();
    SetPenColor(AppInfo.PenColor >= 0 && AppInfo.PenColor < 16 ? PenColorAt(AppInfo.PenColor) : PenColor());
  }
  btnFigureClick();
}

void TfrmCanvas::PlaceToolBar() {
  switch (FToolPosition) {
    case TToolPosition::fpBottom:
    case TToolPosition::fpTop:
      pnlVertical->hide();
      pnlHorizontal->setGeometry(ToolBarRect(FToolPosition));
      pnlHorizontal->show();
      pnlHorizontal->raise();
      break;
    case TToolPosition::fpLeft:
    case TToolPosition::fpRight:
      pnlHorizontal->hide();
      pnlVertical->setGeometry(ToolBarRect(FToolPosition));
      pnlVertical->show();
      pnlVertical->raise();
      break;
    case TToolPosition::fpFloating: {
      pnlHorizontal->hide();
      pnlVertical->hide();
      if (!FloatMain) break;
      // Wherever it was put, the whole round window stays on the screen.
      const platform::TScreenMetrics m = Screen();
      const int left = std::clamp(FloatMain->x(), 0, std::max(0, m.Width - FloatMain->width()));
      const int top = std::clamp(FloatMain->y(), 0, std::max(0, m.Height - FloatMain->height()));
      SetStaysOnTop(FloatMain.get(), true);
      FloatMain->move(left, top);
      if (isVisible() && FClassState == TClassState::csNoteDraw) {
        FloatMain->show();
        platform::RaiseWindow(FloatMain.get());
      }
      break;
    }
    case TToolPosition::fpMulti:
      // The bar, the users' areas and the lines between them follow the
      // screen's size.
      FMultiUser->PlaceMultiUser();
      break;
    default:
      break;
  }
}

void TfrmCanvas::EnablePositionItems() {
  // The position in use is the one item of both menus that cannot be chosen.
  const std::pair<QAction*, TToolPosition> board[] = {{mnuBottom, TToolPosition::fpBottom},
                                                      {mnuTop, TToolPosition::fpTop},
                                                      {mnuLeft, TToolPosition::fpLeft},
                                                      {mnuRight, TToolPosition::fpRight},
                                                      {mnuFloating, TToolPosition::fpFloating}};
  for (const auto& [item, position] : board)
    if (item) item->setEnabled(position != FToolPosition);
  if (!FloatMain) return;
  const std::pair<QAction*, TToolPosition> floating[] = {{FloatMain->mnuBottom, TToolPosition::fpBottom},
                                                         {FloatMain->mnuTop, TToolPosition::fpTop},
                                                         {FloatMain->mnuLeft, TToolPosition::fpLeft},
                                                         {FloatMain->mnuRight, TToolPosition::fpRight},
                                                         {FloatMain->mnuFloating, TToolPosition::fpFloating}};
  for (const auto& [item, position] : floating)
    if (item) item->setEnabled(position != FToolPosition);
}

// ---------------------------------------------------------------- position items

void TfrmCanvas::DockToolBar(TToolPosition position) {
  // A bar that moves under a live stroke would rebind the pens it draws with.
  if (isDrawing()) return;
  if (FToolPosition == TToolPosition::fpFloating && FloatMain) {
    AppInfo.FloatingX = FloatMain->x();
    AppInfo.FloatingY = FloatMain->y();
  }
  SetToolPosition(position);
  // The bar now in use shows the page buttons and the tool.
  SetCurrNote(FCurrNote);
  SetEventKind(EventKind());
}

void TfrmCanvas::mnuBottomClick() {
  DockToolBar(TToolPosition::fpBottom);
}
void TfrmCanvas::mnuTopClick() {
  DockToolBar(TToolPosition::fpTop);
}
void TfrmCanvas::mnuLeftClick() {
  DockToolBar(TToolPosition::fpLeft);
}
void TfrmCanvas::mnuRightClick() {
  DockToolBar(TToolPosition::fpRight);
}

void TfrmCanvas::mnuFloatingClick() {
  if (isDrawing()) return;
  SetToolPosition(TToolPosition::fpFloating);
}

// ---------------------------------------------------------------- floating windows

void TfrmCanvas::HideFloatMenus() {
  bool hadFocus = false;
  for (QWidget* w :
       std::initializer_list<QWidget*>{FloatMain.get(), FloatColor.get(), FloatPen.get(), FloatFigure.get(),
                                       FloatEraser.get(), FloatNote.get(), FloatRec.get(), FloatZoom.get()})
    if (w) {
      hadFocus = hadFocus || w->isActiveWindow();
      w->hide();
    }
  // Where no window manager hands the focus on, a hidden window that had it
  // leaves the program inactive, without hints under the pointer: the board
  // takes it.
  if (hadFocus && isVisible()) activateWindow();
}

void TfrmCanvas::SetFormFloat() {
  if (FToolPosition != TToolPosition::fpFloating || !FloatMain) return;
  SetStaysOnTop(FloatMain.get(), false);
  // A window manager puts a window that leaves the top band back among the
  // others where it sees fit, below an open ring as likely as not: the disc
  // goes back in front of its rings (and the dialog to come above it).
  if (FloatMain->isVisible()) platform::RaiseWindow(FloatMain.get());
}

void TfrmCanvas::UnSetFormFloat() {
  if (FToolPosition != TToolPosition::fpFloating || !FloatMain) return;
  SetStaysOnTop(FloatMain.get(), true);
  if (FloatMain->isVisible()) platform::RaiseWindow(FloatMain.get());
}

void TfrmCanvas::CloseSpotAndWarp() {
  if (frmSpot && frmSpot->isVisible()) {
    SpotWasOpen = false;
    frmSpot->Close();
  }
  if (frmWarp && frmWarp->isVisible()) {
    WarpWasOpen = false;
    frmWarp->Close();
  }
}

// ---------------------------------------------------------------- wiring

void TfrmCanvas::WireLayout() {
  connect(mnuBottom, &QAction::triggered, this, [this] { mnuBottomClick(); });
  connect(mnuTop, &QAction::triggered, this, [this] { mnuTopClick(); });
  connect(mnuLeft, &QAction::triggered, this, [this] { mnuLeftClick(); });
  connect(mnuRight, &QAction::triggered, this, [this] { mnuRightClick(); });
  connect(mnuFloating, &QAction::triggered, this, [this] { mnuFloatingClick(); });
  // The swap buttons start the window mode until a strip chooses.
  for (TPngImageButton* b : {btnSwapMode, btnSwapModeLR})
    if (b->Tag != 2) b->Tag = 1;
  mnuSwapMode->setEnabled(false);

  OnMessage(platform::WM_DISPLAYCHANGE, [this](platform::TMessage& m) { WMDisplayChange(m); });
  FDisplayWatch = platform::WatchDisplayChanges(Handle());
  FWindowOrder = platform::KeepWindowsAbove(this);
}

}  // namespace veltra
