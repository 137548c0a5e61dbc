// TMultiUser: the multi-user mode, where two to four pupils write side by
// side, each in a strip of the screen with a panel of tools on the
// multi-user bar at the bottom. It owns the bar, the users' panels, their
// buttons and the return buttons, each user's pen colour, entering and
// leaving the mode, the layout of the bar and of the users' areas, and the
// presses the pointer driver hands over by position. The users' tools
// (UserEventKinds, UserPenWidths, UserAreas) stay shared with the stroke
// code in shared/uTypes.h. The board window holds one; the tool position's
// writer lays it out and hides it, the input engine asks it for the tool
// under a point.
#pragma once

#include <array>

#include "shared/uTypes.h"

class QAction;
class QLabel;
class QWidget;

namespace veltra {

class TfrmCanvas;
class TfrmMenu;
class TPngImageButton;
struct TMultiUserTool;

class TMultiUser {
 public:
  explicit TMultiUser(TfrmCanvas& Board);
  TMultiUser(const TMultiUser&) = delete;
  TMultiUser& operator=(const TMultiUser&) = delete;

  // Makes the bar, the four users' panels with their colour, width and
  // figure buttons, and the return buttons, all hidden.
  void CreateUserPanelButtons();

  // User 1..4's pen colour: stores it and, for the sixteen fixed colours,
  // dresses the user's colour button and remembers the index in AppInfo.
  void SetUserPenColor(int User, TColor Value);
  [[nodiscard]] TColor UserPenColor(int User) const;
  void SetUser1PenColor(TColor Value) { SetUserPenColor(1, Value); }
  void SetUser2PenColor(TColor Value) { SetUserPenColor(2, Value); }
  void SetUser3PenColor(TColor Value) { SetUserPenColor(3, Value); }
  void SetUser4PenColor(TColor Value) { SetUserPenColor(4, Value); }
  // Width button picture "p1".."p10" for a width 1..10.
  void ChangeUserPenWidthRes(TPngImageButton* Btn, int iPenWidth);
  // Kind 1..8 (free pen .. end arrow) on the button; SelectorKind 16..19
  // makes it the tool of user 1..4.
  void ChangeMultiPenKind(TPngImageButton* Btn, int Kind, int SelectorKind);
  // Kind 1..4: erase-all and the three eraser sizes on the button.
  void ChangeMultiUserEraser(TPngImageButton* Btn, int Kind, int SelectorKind);

  // The Multi User items of both menus: the item's data() is the number of
  // users, 2..4.
  void mnuMultiUser2Click(QAction* item);
  // Enters the mode for 2..4 users (any other count does nothing).
  void StartMultiUser(int Users);
  // The multi-user bar, the users' areas and dividing lines on the present
  // screen; run by the tool position's writer for fpMulti.
  void LayoutMultiUser();
  // The multi-user bar, the users' areas and the lines between them fitted
  // to the board's size now, each user's tools as they are.
  void PlaceMultiUser();
  // UserButtonRects from the buttons as they stand (board-window
  // coordinates, which are the screen's while the board covers it).
  void CalcUserButtonRects();
  // A press at a screen point on the multi-user bar, or on user 1..4's
  // strip (ClickUserMenu, ClickUserMenu1..3): the button under it is clicked.
  void ClickMultiUserPanel(TPoint Point);
  void ClickUserMenu(TPoint Point);
  void ClickUserMenu1(TPoint Point);
  void ClickUserMenu2(TPoint Point);
  void ClickUserMenu3(TPoint Point);
  // The tool of the user whose area holds the paint-box point; false
  // outside every user's area (and over the bar).
  [[nodiscard]] bool UserToolAt(int X, int Y, TMultiUserTool& Tool) const;
  // A press at a paint-box point over the bar, a return button or a user's
  // strip runs what lies there; true when something did.
  bool PassPointerClick(int X, int Y);
  // The panel buttons of user 1..4.
  void btnColorUserUpClick(int User, TPngImageButton* Sender);
  void btnPenWidthUserClick(int User, TPngImageButton* Sender);
  void btnFigureUserClick(int User, TPngImageButton* Sender);
  void btnEraserUserClick(TPngImageButton* Sender);
  void btnRectEraserUserClick(int User);
  void ImageUserClick(int User);
  void btnLeftReturnSingleClick();
  // Opens user 1..4's strip of the kind above the pressed panel button, or
  // closes it when it already stands there.
  void ToggleUserStrip(int User, int Kind, TPngImageButton* Sender);
  // Hides the bar, the return buttons, the lines and the users' strips.
  void HideMultiUser();
  // User 1..4's button strip (null before the program made it).
  [[nodiscard]] static TfrmMenu* UserStrip(int User);

  // The users' panel buttons (multi-user layout); hidden outside it.
  std::array<TPngImageButton*, 4> btnColorUser{};
  std::array<TPngImageButton*, 4> btnPenWidthUser{};
  std::array<TPngImageButton*, 4> btnFigureUser{};
  std::array<TPngImageButton*, 4> btnFigureUserUp{};    // btnFigureUser1Up .. btnFigureUser4Up
  std::array<TPngImageButton*, 4> btnEraserUser{};      // btnEraserUser1 .. 4
  std::array<TPngImageButton*, 4> btnRectEraserUser{};  // btnRectEraserUser1 .. 4
  QWidget* pnlMulti = nullptr;
  std::array<QWidget*, 4> pnlUser{};     // pnlUser1 .. 4
  std::array<QWidget*, 4> pnlUserSub{};  // pnlUser1Sub .. 4
  std::array<QLabel*, 4> ImageUser{};    // Image3 .. Image6: the user panels' backgrounds
  QWidget* pnlLeftReturnSingle = nullptr;
  QWidget* pnlRightReturnSingle = nullptr;
  TPngImageButton* btnLeftReturnSingle = nullptr;
  TPngImageButton* btnRightReturnSingle = nullptr;
  std::array<QWidget*, 3> pnlSection{};  // the lines between the users' strips

 private:
  TfrmCanvas& Board;
  std::array<TColor, 4> FUserPenColors{};
};

}  // namespace veltra
