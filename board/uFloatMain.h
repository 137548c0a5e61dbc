// TfrmFloatMain: the round floating tool window, the board's tool bar while
// the tool bar floats. Nine buttons on its rim open the seven rings around it
// (colours, selection, drawing tools, pages, recording, zoom, erasers) or turn
// the page; its centre disc shows the current tool, is dragged to move the
// whole group, and opens the board's menu on a long press or a right click.
// Every action ends in the board window; this window keeps no document state.
#pragma once

#include <QPoint>
#include <vector>

#include "platform/Timers.h"
#include "shared/EzRgnBtn.h"
#include "shared/uToolForm.h"

class QAction;
class QActionGroup;
class QLabel;
class QMenu;

namespace veltra {

class TfrmFloatMain : public TToolForm {
 public:
  explicit TfrmFloatMain(QWidget* owner = nullptr);
  ~TfrmFloatMain() override;

  static constexpr int kWidth = 185;
  static constexpr int kHeight = 185;
  // Every ring is 272 x 272 and surrounds the disc evenly: its corner stands
  // this far up and left of this window's corner.
  static constexpr int FormSpace = 43;
  // A press on the disc held this long without moving opens the menu.
  static constexpr int kLongPressMs = 300;

  // The disc picture "floatmenu_bg"; the window is cut to its shape.
  QLabel* Image1;
  // The current tool's picture in the middle of the disc; the board loads
  // it whenever the tool changes.
  QLabel* imgMain;

  // The nine rim buttons. btnPenMode's Tag is the selection kind last
  // chosen (1 select, 2 move page), btnFigure's the pen kind 1..10,
  // btnEraser's the eraser kind 2..6 and btnZoom's 3 while the rectangle
  // zoom is the chosen zoom action (7 until the first zoom choice).
  TEzRgnBtn* btnPenMode;
  TEzRgnBtn* btnFigure;
  TEzRgnBtn* btnNote;
  TEzRgnBtn* btnNext;
  TEzRgnBtn* btnZoom;
  TEzRgnBtn* btnRec;
  TEzRgnBtn* btnEraser;
  TEzRgnBtn* btnPrev;
  TEzRgnBtn* btnColor;

  // The board's menu, offered from the disc.
  QMenu* mnuMenu;
  QAction* mnuNew;
  QAction* mnuOpen;
  QAction* mnuSave;
  QAction* mnuSaveas;
  QAction* N11;
  QAction* mnuSaveNote;
  QAction* mnuPrintNote;
  QAction* N7;
  QAction* mnuTools;
  QAction* mnuVk;
  QAction* mnuSpotlight;
  QAction* imerClock1;
  QAction* mnuWarpScreen;
  QAction* mnuPosition;
  QAction* mnuLeft;
  QAction* mnuRight;
  QAction* mnuTop;
  QAction* mnuBottom;
  QAction* N12;
  QAction* mnuFloating;
  QAction* mnuMultiUser;
  QAction* mnuMultiUser2;
  QAction* mnuMultiUser3;
  QAction* mnuMultiUser4;
  QAction* mnuGesture;
  QAction* N8;
  QAction* mnuSendFile;
  QAction* N2;
  QAction* mnuConfig;
  QAction* mnuLanguage;
  QAction* N1;
  QAction* mnuClose;
  // mnuKOR .. mnuROM and mnuNLD; data() holds the language id.
  std::vector<QAction*> LanguageItems;

  // The long-press timer of the disc.
  platform::TTimer tmrBtn;
  // Where the left button went down on the disc, in the disc's coordinates.
  QPoint DownPos;
  // The long press opened the menu for the current press.
  bool bImgClick = false;

  // The nine hints from the current language texts.
  void LoadHint();
  // The zoom button is offered only when the board can zoom.
  void EnableZoomButton();

  // The rim buttons; each does nothing while a stroke is being drawn.
  void btnColorClick();
  void btnPenModeClick();
  void btnFigureClick();
  void btnNoteClick();
  void btnRecClick();
  void btnZoomClick();
  void btnEraserClick();
  void btnPrevMouseUp();
  void btnNextMouseUp();

  // The disc: press, move, release and the long press.
  void imgMainMouseDown(QMouseEvent* event);
  void imgMainMouseMove(QMouseEvent* event);
  void imgMainMouseUp(QMouseEvent* event);
  void tmrBtnTimer();
  // True while this window follows the pointer itself because no window
  // manager moves it.
  [[nodiscard]] bool Dragging() const { return FDragging; }

  // Every ring follows the window to (x - FormSpace, y - FormSpace), moved
  // onto the screen where that would leave part of it off; after the
  // board's first show the place is kept as the floating position.
  void FollowMove(QPoint position);

  // Where a ring stands while this window's corner is at `corner`: round
  // the disc, FormSpace up and left of it, unless part of the ring would be
  // off the screen that holds the disc; then shifted just far enough in.
  // (A ring that opens so near an edge brings the disc in with it first.)
  [[nodiscard]] QPoint RingPlace(const QWidget& ring, QPoint corner) const;

  // Closing this window while the board closes for an accepted update asks
  // about the document and closes the board; any other close just goes on.
  void FormCloseQuery(bool& CanClose);

  // Items of the menu that are not reached through the board's handler of
  // the same name.
  void mnuGestureClick();
  void mnuLanguageClick(QAction* item);
  void mnuCloseClick();

 protected:
  void moveEvent(QMoveEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateMenu();
  void LoadMenuCaptions();
  void DressRimButtons();
  // Places the ring at this window's corner less FormSpace and shows it.
  void OpenRing(TToolForm* ring);
  // Makes this window the front window again after a ring opened.
  void ActivateAgain();
  void OpenMenuAtCursor();

  QMenu* FToolsMenu;
  QMenu* FPositionMenu;
  QMenu* FMultiUserMenu;
  QMenu* FLanguageMenu;
  QActionGroup* FLanguageGroup;
  // The manual drag: the pointer's and the window's places when it began.
  bool FDragging = false;
  // The window manager was asked to move the window with the pointer.
  bool FSystemMoveAsked = false;
  QPoint FDragPointerStart;
  QPoint FDragWindowStart;
};

inline TfrmFloatMain* frmFloatMain = nullptr;

}  // namespace veltra
