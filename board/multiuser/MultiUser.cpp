// The multi-user mode: two to four pupils write side by side, each in a
// strip of the screen with a panel of their own tools on the multi-user bar
// at the bottom. Here are entering and leaving the mode, the bar's layout,
// the users' areas, the panels' buttons and strips, the per-user state the
// buttons show, and the presses the pointer driver hands over by position.
#include "board/canvas/FloatWindows.h"
#include "board/multiuser/MultiUser.h"

#include <QAction>
#include <QLabel>
#include <QMouseEvent>
#include <algorithm>

#include "board/canvas/InputTypes.h"
#include "board/canvas/PaintBox.h"
#include "board/erasers/Erasers.h"
#include "board/layout/Layout.h"
#include "board/uCanvas.h"
#include "board/canvas/FormWidgets.h"
#include "board/tools/Tools.h"
#include "board/uFloatMain.h"
#include "board/uMenu.h"
#include "board/uMenu_User1.h"
#include "board/uMenu_User2.h"
#include "board/uMenu_User3.h"
#include "board/render/PageView.h"
#include "board/pages/Pages.h"
#include "platform/Resources.h"
#include "shared/uEvent_43.h"

namespace veltra {

namespace {

std::u16string Cat(std::u16string_view a, std::u16string_view b) {
  return std::u16string(a) + std::u16string(b);
}

// The settings field that remembers each user's colour index.
constexpr int TInfo::*kUserColorFields[4] = {&TInfo::User1PenColor, &TInfo::User2PenColor,
                                             &TInfo::User3PenColor, &TInfo::User4PenColor};

// The tools of the users' pen kinds 1..8; the brush is not offered in this mode.
constexpr TEventKind kUserPenKinds[8] = {
    TEventKind::ekFree,    TEventKind::ekLine,        TEventKind::ekRect,   TEventKind::ekFillRect,
    TEventKind::ekEllipse, TEventKind::ekFillEllipse, TEventKind::ekBArrow, TEventKind::ekEArrow};

bool ValidUser(int User) {
  return User >= 1 && User <= 4;
}

// The bar's design sizes.
constexpr int kMultiBarHeight = 45;
constexpr int kBarWidth = 4096;
constexpr int kButtonTop = 4;
constexpr int kButtonHeight = 36;
constexpr int kSubPanelButtons = 233;  // from the colour button to the area eraser's right, and a pixel
constexpr int kReturnWidth = 32;
constexpr int kReturnHeight = 45;

// A panel whose left press closes its user's strip.
class TPressPanel : public QWidget {
 public:
  using QWidget::QWidget;
  std::function<void()> OnPress;

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && OnPress) OnPress();
    event->accept();
  }
};

bool Contains(const TRect& r, int X, int Y) {
  return r.Left <= X && X < r.Right && r.Top <= Y && Y < r.Bottom;
}

}  // namespace

TMultiUser::TMultiUser(TfrmCanvas& Board) : Board(Board) {}

void TMultiUser::CreateUserPanelButtons() {
  // The multi-user bar lies over the page like the tool bars and waits
  // hidden until the mode lays it out.
  pnlMulti = new QWidget(&Board);
  pnlMulti->setObjectName("pnlMulti");
  pnlMulti->setAutoFillBackground(true);
  QPalette silver = pnlMulti->palette();
  silver.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
  pnlMulti->setPalette(silver);
  pnlMulti->resize(kBarWidth, kMultiBarHeight);
  pnlMulti->hide();
  for (int u = 0; u < 4; ++u) {
    const auto i = static_cast<std::size_t>(u);
    auto* panel = new TPressPanel(pnlMulti);
    panel->setObjectName(QStringLiteral("pnlUser%1").arg(u + 1));
    panel->OnPress = [this, u] { ImageUserClick(u + 1); };
    pnlUser[i] = panel;
    // The panel's background picture: a press on it closes the user's strip.
    ImageUser[i] = Board.Widgets().BarImages[i];
    ImageUser[i]->setParent(panel);
    ImageUser[i]->setObjectName(QStringLiteral("Image%1").arg(u + 3));
    ImageUser[i]->setScaledContents(true);
    ImageUser[i]->setAttribute(Qt::WA_TransparentForMouseEvents);
    ImageUser[i]->show();
    auto* sub = new TPressPanel(panel);
    sub->setObjectName(QStringLiteral("pnlUser%1Sub").arg(u + 1));
    sub->OnPress = panel->OnPress;
    pnlUserSub[i] = sub;
    // User 2's buttons stand 10 pixels further in, as the bar was drawn.
    const int first = u == 1 ? 11 : 1;
    sub->resize(first + kSubPanelButtons, kMultiBarHeight);
    auto make = [&](TPngImageButton*& b, const QString& name, int left, int width) {
      if (!b) b = new TPngImageButton(sub);
      b->setParent(sub);
      b->setObjectName(name);
      b->setGeometry(left, kButtonTop, width, kButtonHeight);
      b->show();
    };
    make(btnColorUser[i], QStringLiteral("btnColorUser%1").arg(u + 1), first, 40);
    make(btnPenWidthUser[i], QStringLiteral("btnPenWidthUser%1").arg(u + 1), first + 45, 40);
    make(btnFigureUser[i], QStringLiteral("btnFigureUser%1").arg(u + 1), first + 90, 40);
    make(btnFigureUserUp[i], QStringLiteral("btnFigureUser%1Up").arg(u + 1), first + 130, 11);
    make(btnEraserUser[i], QStringLiteral("btnEraserUser%1").arg(u + 1), first + 146, 40);
    make(btnRectEraserUser[i], QStringLiteral("btnRectEraserUser%1").arg(u + 1), first + 191, 40);
    btnEraserUser[i]->Tag = u + 1;
    btnColorUser[i]->OnClick = [this, u](TPngImageButton* b) { btnColorUserUpClick(u + 1, b); };
    btnPenWidthUser[i]->OnClick = [this, u](TPngImageButton* b) { btnPenWidthUserClick(u + 1, b); };
    btnFigureUser[i]->OnClick = [this, u](TPngImageButton* b) { btnFigureUserClick(u + 1, b); };
    btnFigureUserUp[i]->OnClick = [this, u](TPngImageButton* b) { btnFigureUserClick(u + 1, b); };
    btnEraserUser[i]->OnClick = [this](TPngImageButton* b) { btnEraserUserClick(b); };
    btnRectEraserUser[i]->OnClick = [this, u](TPngImageButton*) { btnRectEraserUserClick(u + 1); };
  }
  auto returnPanel = [this](QWidget*& panel, TPngImageButton*& button, const char* name,
                            std::u16string_view skin) {
    panel = new QWidget(&Board);
    panel->setObjectName(QString::fromLatin1(name).replace("btn", "pnl"));
    panel->resize(kReturnWidth, kReturnHeight + 1);
    button = new TPngImageButton(panel);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(0, 0, kReturnWidth, kReturnHeight);
    Board.SetButtonSkin(button, skin, Cat(skin, u"_over"), u"", Cat(skin, u"_Down"));
    button->OnClick = [this](TPngImageButton*) { btnLeftReturnSingleClick(); };
    panel->hide();
  };
  returnPanel(pnlLeftReturnSingle, btnLeftReturnSingle, "btnLeftReturnSingle", u"ReturnSingleLeft");
  returnPanel(pnlRightReturnSingle, btnRightReturnSingle, "btnRightReturnSingle", u"ReturnSingleRight");
  // The input engine finds each stroke's user, and passes presses beside
  // the page on, through these.
  Board.Hooks.UserToolAt = [this](int X, int Y, TMultiUserTool& Tool) { return UserToolAt(X, Y, Tool); };
  Board.Hooks.PassPointerClick = [this](int X, int Y) { return PassPointerClick(X, Y); };
  for (std::size_t i = 0; i < pnlSection.size(); ++i) {
    QWidget*& line = pnlSection[i];
    line = new QWidget(&Board);
    line->setObjectName(QStringLiteral("pnlSection%1").arg(i + 1));
    line->setAutoFillBackground(true);
    QPalette dark = line->palette();
    dark.setColor(QPalette::Window, QColor(0x40, 0x40, 0x40));
    line->setPalette(dark);
    // A line between two users never stops a stroke that crosses it.
    line->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->hide();
  }
}

void TMultiUser::SetUserPenColor(int User, TColor Value) {
  if (!ValidUser(User)) return;
  const auto u = static_cast<std::size_t>(User) - 1;
  FUserPenColors[u] = Value;
  // The automatic colour (and any other) is only kept: the user's stroke
  // code draws with it, the button keeps its last fixed colour.
  for (int i = 0; i < 16; ++i) {
    if (PenColors[static_cast<std::size_t>(i)] != Value) continue;
    TPngImageButton* button = btnColorUser[u];
    Board.Tools().LoadSkin(button, PenColorImages[0][i], PenColorImages[1][i], u"", PenColorImages[4][i]);
    AppInfo.*kUserColorFields[u] = i;
    if (button) button->Tag = i + 1;
    break;
  }
  Board.LoadButtonHints();
  if (Board.Floats().FloatMain) Board.Floats().FloatMain->LoadHint();
  Board.btnFigureClick();
}

TColor TMultiUser::UserPenColor(int User) const {
  return ValidUser(User) ? FUserPenColors[static_cast<std::size_t>(User) - 1] : 0;
}

void TMultiUser::ChangeUserPenWidthRes(TPngImageButton* Btn, int iPenWidth) {
  if (iPenWidth < 1 || iPenWidth > 10) return;
  const auto i = static_cast<std::size_t>(iPenWidth) - 1;
  Board.Tools().LoadSkin(Btn, PenWidthImages[0][i], PenWidthImages[1][i], u"", PenWidthImages[2][i]);
}

void TMultiUser::ChangeMultiPenKind(TPngImageButton* Btn, int Kind, int SelectorKind) {
  if (Kind < 1 || Kind > 8) return;
  const auto k = static_cast<std::size_t>(Kind) - 1;
  // The chosen pen looks pressed.
  const std::u16string_view base = ShapeImages[0][k];
  Board.Tools().LoadSkin(Btn, Cat(base, u"_down"), Cat(base, u"_Down"), u"", Cat(base, u"_Over"));
  if (SelectorKind < 16 || SelectorKind > 19) return;
  const auto u = static_cast<std::size_t>(SelectorKind) - 16;
  UserEventKinds[u] = kUserPenKinds[k];
  Board.Tools().LoadSkin(btnRectEraserUser[u], u"ERASERAREA", u"ERASERAREA_Down", u"", u"ERASERAREA_Over");
}

void TMultiUser::ChangeMultiUserEraser(TPngImageButton* Btn, int Kind, int SelectorKind) {
  (void)SelectorKind;
  if (Kind < 1 || Kind > 4) return;
  const std::u16string_view base = EraserSizeImages[0][static_cast<std::size_t>(Kind) - 1];
  Board.Tools().LoadSkin(Btn, base, Cat(base, u"_Down"), u"", Cat(base, u"_Over"));
}

// ---------------------------------------------------------------- entering and leaving

void TMultiUser::mnuMultiUser2Click(QAction* item) {
  if (item) StartMultiUser(item->data().toInt());
}

void TMultiUser::StartMultiUser(int Users) {
  if (Users < 2 || Users > 4 || isDrawing()) return;
  // A second choice while the mode runs lays it out again for the new count
  // and keeps the position to go back to.
  if (Board.ToolPosition() != TToolPosition::fpMulti) {
    SingleUserToolPos = Board.ToolPosition();
    if (Board.ToolPosition() == TToolPosition::fpFloating && Board.Floats().FloatMain) {
      AppInfo.FloatingX = Board.Floats().FloatMain->x();
      AppInfo.FloatingY = Board.Floats().FloatMain->y();
    }
  }
  MultiUserCount = static_cast<std::int16_t>(Users);
  if (Board.ToolPosition() == TToolPosition::fpMulti)
    LayoutMultiUser();
  else
    Board.SetToolPosition(TToolPosition::fpMulti);
  Board.Pages().SetCurrNote(Board.CurrNote());
  Board.SetEventKind(Board.EventKind());
  // The users draw with pens of their own: the page shows the pen's cursor.
  if (Board.Widgets().pb)
    Board.Widgets().pb->setCursor(AppInfo.ShowCursor ? platform::AppCursor(1) : QCursor(Qt::BlankCursor));
}

void TMultiUser::btnLeftReturnSingleClick() {
  // Every slot counts: a pupil still writing keeps the mode.
  if (isDrawing()) return;
  TToolPosition back = SingleUserToolPos;
  if (back == TToolPosition::fpMulti || back == TToolPosition::fpNone) back = TToolPosition::fpFloating;
  Board.SetToolPosition(back);
  Board.Pages().SetCurrNote(Board.CurrNote());
  Board.SetEventKind(Board.EventKind());
}

void TMultiUser::HideMultiUser() {
  for (int u = 1; u <= 4; ++u)
    if (TfrmMenu* strip = UserStrip(u)) strip->Close();
  for (QWidget* w : {pnlMulti, pnlLeftReturnSingle, pnlRightReturnSingle})
    if (w) w->hide();
  for (QWidget* line : pnlSection)
    if (line) line->hide();
}

// ---------------------------------------------------------------- layout

void TMultiUser::LayoutMultiUser() {
  if (!pnlMulti) return;
  const int users = MultiUserCount;
  if (users < 2 || users > 4) return;
  PlaceMultiUser();

  for (int u = 1; u <= 4; ++u) {
    const auto i = static_cast<std::size_t>(u) - 1;
    ChangeMultiPenKind(btnFigureUser[i], 1, 15 + u);
    SetUserPenColor(u, PenColors[0]);
    UserPenWidths[i] = 1;
    ChangeUserPenWidthRes(btnPenWidthUser[i], 1);
  }
  Board.SetPenTrans(TPenTransparency::ptNormal);
  if (Board.BGScale() != 1.0) Board.ZoomBackTo100();
  if (Board.Widgets().pb) Board.Widgets().pb->setCursor(AppInfo.ShowCursor ? platform::AppCursor(1) : QCursor(Qt::BlankCursor));
  // The page number moves clear of the right return button.
  Board.PageView().WriteCurrPaper();
}

void TMultiUser::PlaceMultiUser() {
  if (!pnlMulti) return;
  const int users = MultiUserCount;
  if (users < 2 || users > 4) return;
  // A user's strip stands where the bar was: it closes rather than float
  // off the bar.
  for (int u = 1; u <= 4; ++u)
    if (TfrmMenu* strip = UserStrip(u); strip && strip->isVisible()) strip->Close();
  const QRect bounds = Board.Layout().BoardBoundsOnScreen();
  const int W = bounds.width(), H = bounds.height();

  pnlLeftReturnSingle->move(0, 0);
  pnlRightReturnSingle->move(W - pnlRightReturnSingle->width(), 0);
  pnlMulti->setGeometry(0, H - kMultiBarHeight, W, kMultiBarHeight);

  const int w = W / users;
  for (int u = 1; u <= 4; ++u) {
    const auto i = static_cast<std::size_t>(u) - 1;
    QWidget* panel = pnlUser[i];
    QWidget* sub = pnlUserSub[i];
    if (u > users) {
      panel->hide();
      continue;
    }
    panel->setGeometry((u - 1) * w, 0, w, kMultiBarHeight);
    ImageUser[i]->setGeometry(0, 0, w, kMultiBarHeight);
    sub->move((w - sub->width()) / 2, 0);
    panel->show();
    sub->show();
    // The last user's strip reaches the right edge: no column of the
    // screen is left to nobody when the width does not divide evenly.
    UserAreas[i] = TRect{panel->x(), 0, u == users ? W : panel->x() + w, H};
  }
  for (std::size_t i = 0; i < pnlSection.size(); ++i) {
    QWidget* line = pnlSection[i];
    if (static_cast<int>(i) + 1 >= users) {
      line->hide();
      continue;
    }
    line->setGeometry(UserAreas[i].Right, 0, 1, UserAreas[i].Bottom);
    line->show();
    line->raise();
  }
  CalcUserButtonRects();
  pnlMulti->show();
  pnlMulti->raise();
  for (QWidget* w : {pnlLeftReturnSingle, pnlRightReturnSingle}) {
    w->show();
    w->raise();
  }
}

void TMultiUser::CalcUserButtonRects() {
  for (auto& rects : UserButtonRects) rects.fill(TRect{});
  if (!pnlMulti) return;
  for (std::size_t i = 0; i < 4; ++i) {
    const TPngImageButton* buttons[6] = {btnColorUser[i],    btnPenWidthUser[i], btnFigureUser[i],
                                         btnFigureUserUp[i], btnEraserUser[i],   btnRectEraserUser[i]};
    for (std::size_t k = 0; k < 6; ++k) {
      const TPngImageButton* b = buttons[k];
      const int left = b->x() + pnlUserSub[i]->x() + pnlUser[i]->x();
      const int top = b->y() + pnlUserSub[i]->y() + pnlUser[i]->y() + pnlMulti->y();
      UserButtonRects[i][k] = TRect{left, top, left + b->width(), top + b->height()};
    }
  }
}

// ---------------------------------------------------------------- the users' areas

bool TMultiUser::UserToolAt(int X, int Y, TMultiUserTool& Tool) const {
  if (Board.ToolPosition() != TToolPosition::fpMulti || !Board.Widgets().pb) return false;
  const int users = MultiUserCount;
  if (users < 2 || users > 4) return false;
  // The areas are the board's (the screen's), the point the page's.
  const QPoint at = Board.mapFromGlobal(Board.Widgets().pb->mapToGlobal(QPoint(X, Y)));
  if (pnlMulti && pnlMulti->isVisible() && pnlMulti->geometry().contains(at)) return false;
  for (int u = 1; u <= users; ++u) {
    const auto i = static_cast<std::size_t>(u) - 1;
    if (!Contains(UserAreas[i], at.x(), at.y())) continue;
    Tool.Kind = UserEventKinds[i];
    Tool.PenColor = FUserPenColors[i];
    Tool.PenWidth = std::clamp(UserPenWidths[i], 1, 10);
    return true;
  }
  return false;
}

bool TMultiUser::PassPointerClick(int X, int Y) {
  if (Board.ToolPosition() != TToolPosition::fpMulti || !Board.Widgets().pb) return false;
  const QPoint global = Board.Widgets().pb->mapToGlobal(QPoint(X, Y));
  const TPoint screen{global.x(), global.y()};
  // A user's open strip lies above everything of the board.
  for (int u = 1; u <= 4; ++u) {
    TfrmMenu* strip = UserStrip(u);
    if (!strip || !strip->isVisible() || !strip->frameGeometry().contains(global)) continue;
    switch (u) {
      case 1:
        ClickUserMenu(screen);
        break;
      case 2:
        ClickUserMenu1(screen);
        break;
      case 3:
        ClickUserMenu2(screen);
        break;
      default:
        ClickUserMenu3(screen);
        break;
    }
    return true;
  }
  const QPoint at = Board.mapFromGlobal(global);
  for (QWidget* back : {pnlLeftReturnSingle, pnlRightReturnSingle}) {
    if (back && back->isVisible() && back->geometry().contains(at)) {
      btnLeftReturnSingleClick();
      return true;
    }
  }
  if (pnlMulti && pnlMulti->isVisible() && pnlMulti->geometry().contains(at)) {
    ClickMultiUserPanel(screen);
    return true;
  }
  return false;
}

// ---------------------------------------------------------------- presses by position

void TMultiUser::ClickMultiUserPanel(TPoint Point) {
  if (!pnlMulti) return;
  const QPoint at = Board.mapFromGlobal(QPoint(Point.X, Point.Y));
  // Buttons in the order colour, width, figure, arrow, eraser, area eraser,
  // each for users 1..4.
  for (std::size_t k = 0; k < 6; ++k) {
    for (std::size_t i = 0; i < 4; ++i) {
      if (!Contains(UserButtonRects[i][k], at.x(), at.y())) continue;
      const int u = static_cast<int>(i) + 1;
      switch (k) {
        case 0:
          btnColorUserUpClick(u, btnColorUser[i]);
          break;
        case 1:
          btnPenWidthUserClick(u, btnPenWidthUser[i]);
          break;
        case 2:
          btnFigureUserClick(u, btnFigureUser[i]);
          break;
        case 3:
          btnFigureUserClick(u, btnFigureUserUp[i]);
          break;
        case 4:
          btnEraserUserClick(btnEraserUser[i]);
          break;
        default:
          btnRectEraserUserClick(u);
          break;
      }
      return;
    }
  }
  for (int u = 1; u <= 4; ++u) {
    QWidget* panel = pnlUser[static_cast<std::size_t>(u) - 1];
    if (!panel || !panel->isVisible()) continue;
    if (!QRect(panel->mapTo(&Board, QPoint(0, 0)), panel->size()).contains(at)) continue;
    ImageUserClick(u);
    return;
  }
}

namespace {

void ClickStripAt(TfrmMenu* strip, TPoint Point) {
  if (!strip || !strip->isVisible()) return;
  const QPoint at(Point.X, Point.Y);
  TPngImageButton* hit = nullptr;
  for (std::size_t i = 0; i < strip->Btns.size() && i < TfrmMenu::kMaxButtons; ++i) {
    TPngImageButton* b = strip->Btns[i];
    if (!b) continue;
    if (QRect(b->mapToGlobal(QPoint(0, 0)), b->size()).contains(at)) {
      hit = b;
      break;
    }
  }
  // A press beside every button leaves the strip open.
  if (!hit) return;
  const int kind = strip->MenuKind();
  if (kind >= 8 && kind <= 23)
    strip->BtnClick(hit);  // the user's choice, then the strip closes
  else
    strip->Close();
}

}  // namespace

void TMultiUser::ClickUserMenu(TPoint Point) {
  ClickStripAt(UserStrip(1), Point);
}
void TMultiUser::ClickUserMenu1(TPoint Point) {
  ClickStripAt(UserStrip(2), Point);
}
void TMultiUser::ClickUserMenu2(TPoint Point) {
  ClickStripAt(UserStrip(3), Point);
}
void TMultiUser::ClickUserMenu3(TPoint Point) {
  ClickStripAt(UserStrip(4), Point);
}

// ---------------------------------------------------------------- panel buttons

TfrmMenu* TMultiUser::UserStrip(int User) {
  switch (User) {
    case 1:
      return frmMenu;
    case 2:
      return frmMenu_User1;
    case 3:
      return frmMenu_User2;
    case 4:
      return frmMenu_User3;
    default:
      return nullptr;
  }
}

void TMultiUser::ToggleUserStrip(int User, int Kind, TPngImageButton* Sender) {
  TfrmMenu* strip = UserStrip(User);
  if (!strip || !Sender || !ValidUser(User) || !pnlMulti) return;
  const auto i = static_cast<std::size_t>(User) - 1;
  // The strip opens upwards from the bar, its left at the pressed button's.
  const int x = Sender->x() + pnlUser[i]->x() + pnlUserSub[i]->x();
  const QPoint target = Board.mapToGlobal(QPoint(x, pnlMulti->y()));
  if (strip->isVisible()) {
    const bool here = strip->x() == target.x();
    strip->Close();
    if (here) return;
  }
  strip->SetMenuKind(Kind);
  strip->move(target.x(), target.y() - strip->height());
  strip->show();
  strip->raise();
}

void TMultiUser::btnColorUserUpClick(int User, TPngImageButton* Sender) {
  if (isDrawing()) return;
  ToggleUserStrip(User, 7 + User, Sender);
}

void TMultiUser::btnPenWidthUserClick(int User, TPngImageButton* Sender) {
  if (isDrawing()) return;
  ToggleUserStrip(User, 11 + User, Sender);
}

void TMultiUser::btnFigureUserClick(int User, TPngImageButton* Sender) {
  if (isDrawing()) return;
  ToggleUserStrip(User, 15 + User, Sender);
}

void TMultiUser::ImageUserClick(int User) {
  if (isDrawing()) return;
  if (TfrmMenu* strip = UserStrip(User)) strip->Close();
}

void TMultiUser::btnEraserUserClick(TPngImageButton* Sender) {
  if (isDrawing() || !Sender) return;
  const int User = Sender->Tag;
  if (!ValidUser(User) || User > MultiUserCount) return;
  if (TfrmMenu* strip = UserStrip(User)) strip->Close();
  auto deletedCount = [] {
    std::size_t n = 0;
    for (const auto& details : DetailLists)
      for (const auto& D : details) n += D && D->Deleted ? 1 : 0;
    return n;
  };
  const std::size_t before = deletedCount();
  Board.Erasers().EraseAll(UserAreas[static_cast<std::size_t>(User) - 1]);
  // The recording must see the objects go as well.
  if (deletedCount() != before) Board.AddModifyEvents(TEventKind::ekDel);
}

void TMultiUser::btnRectEraserUserClick(int User) {
  if (isDrawing() || !ValidUser(User)) return;
  const auto i = static_cast<std::size_t>(User) - 1;
  if (TfrmMenu* strip = UserStrip(User)) strip->Close();
  const auto pen = std::find(std::begin(kUserPenKinds), std::end(kUserPenKinds), UserEventKinds[i]);
  if (pen != std::end(kUserPenKinds)) {
    const std::u16string_view base =
        ShapeImages[0][static_cast<std::size_t>(pen - std::begin(kUserPenKinds))];
    Board.Tools().LoadSkin(btnFigureUser[i], base, Cat(base, u"_Down"), u"", Cat(base, u"_Over"));
  }
  UserEventKinds[i] = TEventKind::ekAreaEraser;
  Board.Tools().LoadSkin(btnRectEraserUser[i], u"ERASERAREA_down", u"ERASERAREA_Down", u"",
                         u"ERASERAREA_Over");
}

}  // namespace veltra
