// The spotlight and the screen shade over a shown board: opened from the
// board's menu and from the floating disc's menu with clicks, placed over
// the drawing area beside the bar in every position, their transparency
// steps, the spotlight's hole that follows a drag and returns to the middle
// when its shape or size changes (and is round and medium, with the menu
// saying so, at every show), the shade's least size and the strip it keeps
// on the screen, both menu items taken away while a cover is up, and the
// covers closing with a new page or with the board. On a real X server the
// hole lets the board show through and take a stroke.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include "board/layout/Layout.h"
#include "board/spot/CoverGeometry.h"
#include "board/spot/SpotCommands.h"
#include "board/uCanvas.h"
#include "board/uFloatColor.h"
#include "board/uFloatMain.h"
#include "board/uFloatPen.h"
#include "board/uMainBlock.h"
#include "board/uSpot.h"
#include "board/uWarp.h"
#include "platform/Dialogs.h"
#include "shared/PngImageButton.h"
#include "shared/uEvent_43.h"
#include "shared/uTypes.h"
#include "support/BoardParts.h"
#include "support/TestSupport.h"
#include "support/WindowDriving.h"
#include "support/XServer.h"

namespace veltra::test {
namespace {

// A move with the left button held, in the window's own coordinates.
void DragMove(QWidget* w, QPoint at) {
  QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(w, &move);
  QApplication::processEvents();
}

void Drag(QWidget* w, QPoint from, QPoint to) {
  QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, from);
  DragMove(w, from + (to - from) / 2);
  DragMove(w, to);
  QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, to);
  QApplication::processEvents();
}

// A board with the windows the program makes beside it, the bar at the
// bottom.
class Covers : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGlobals();
    board = std::make_unique<TfrmCanvas>(std::vector<std::u16string>{},
                                         TCanvasEnvironment{FreshDir("settings"), FreshDir("program")});
    side = std::make_unique<TBoardSideWindows>();
    board->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(board.get()));
    board->mnuBottomClick();
    ASSERT_EQ(board->ToolPosition(), TToolPosition::fpBottom);
    platform::TDialogScript::Begin();
  }
  void TearDown() override {
    platform::TDialogScript::End();
    board.reset();
    side.reset();
  }

  // Logo, Tools, then the item: as the teacher opens it.
  void OpenFromBoardMenu(QAction* item) { ClickBoardMenu(*board, item, MenuItem(*board, "mnuTools")); }

  // Picks an item of the cover's menu from its properties button.
  static void Choose(TCoverForm& cover, QAction* item) {
    Click(cover.btnProp);
    ClickMenuItem(cover.mnuPopup, item);
    ASSERT_TRUE(WaitUntil([&] { return !cover.mnuPopup->isVisible(); }, 20000));
  }

  std::vector<QAction*> CoverItems() const {
    std::vector<QAction*> items{MenuItem(*board, "mnuSpotlight"), MenuItem(*board, "mnuWarpScreen")};
    if (FloatMainOf(*board)) {
      items.push_back(FloatMainOf(*board)->mnuSpotlight);
      items.push_back(FloatMainOf(*board)->mnuWarpScreen);
    }
    return items;
  }

  std::unique_ptr<TfrmCanvas> board;
  std::unique_ptr<TBoardSideWindows> side;
};

TEST_F(Covers, TheBoardsMenuOpensTheSpotlightAndTakesBothItemsAwayUntilItCloses) {
  OpenFromBoardMenu(MenuItem(*board, "mnuSpotlight"));
  ASSERT_TRUE(WaitUntil([] { return Exposed(frmSpot); }, 20000));
  for (QAction* a : CoverItems()) EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
  // Round, medium, in the middle of the cover.
  EXPECT_TRUE(frmSpot->bCircle);
  EXPECT_EQ(frmSpot->SpotR, cover::CentredSpot(frmSpot->size(), 250));
  Click(frmSpot->btnClose);
  EXPECT_FALSE(frmSpot->isVisible());
  for (QAction* a : CoverItems()) EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();

  // The same for the shade, closed by the second pair's button.
  OpenFromBoardMenu(MenuItem(*board, "mnuWarpScreen"));
  ASSERT_TRUE(WaitUntil([] { return Exposed(frmWarp); }, 20000));
  for (QAction* a : CoverItems()) EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
  Click(frmWarp->btnClose1);
  EXPECT_FALSE(frmWarp->isVisible());
  for (QAction* a : CoverItems()) EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
}

TEST_F(Covers, TheFloatingDiscsMenuOpensBothCovers) {
  board->mnuFloatingClick();
  ASSERT_TRUE(FloatMainOf(*board));
  TfrmFloatMain& disc = *FloatMainOf(*board);
  for (auto [item, cover] : {std::pair<QAction*, TCoverForm*>{disc.mnuSpotlight, frmSpot},
                             std::pair<QAction*, TCoverForm*>{disc.mnuWarpScreen, frmWarp}}) {
    disc.mnuMenu->popup(disc.mapToGlobal(QPoint(0, 0)));
    ClickMenuItem(disc.mnuMenu, disc.mnuTools);
    ClickMenuItem(disc.mnuTools->menu(), item);
    ASSERT_TRUE(WaitUntil([&] { return Exposed(cover); }, 20000)) << item->objectName().toStdString();
    // Floating: the cover takes the whole board.
    EXPECT_EQ(cover->geometry(), board->geometry());
    for (QAction* a : CoverItems()) EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    Click(cover->btnClose);
    for (QAction* a : CoverItems()) EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
  }
}

TEST_F(Covers, EachCoverStandsBesideTheBarInEveryPosition) {
  const QRect B = board->geometry();
  const int W = B.width(), H = B.height();
  struct Case {
    const char* name;
    void (TfrmCanvas::*position)();
    QRect bounds;
    int closeLeft;
  };
  const Case cases[] = {
      {"bottom", &TfrmCanvas::mnuBottomClick, QRect(B.x(), B.y(), W, H - 45), W - 50},
      {"top", &TfrmCanvas::mnuTopClick, QRect(B.x(), B.y() + 45, W, H - 45), W - 50},
      {"left", &TfrmCanvas::mnuLeftClick, QRect(B.x() + 49, B.y(), W - 49, H), W - 100},
      {"right", &TfrmCanvas::mnuRightClick,
       QRect(B.x(), B.y(), board->Layout().ToolBarRect(TToolPosition::fpRight).left() - B.x(), H), W - 100},
      {"floating", &TfrmCanvas::mnuFloatingClick, B, W - 50},
  };
  for (const Case& c : cases) {
    (board.get()->*c.position)();
    for (auto [open, cover, secondLeft] :
         {std::tuple<void (TfrmCanvas::*)(), TCoverForm*, int>{&TfrmCanvas::mnuSpotlightClick, frmSpot, 8},
          std::tuple<void (TfrmCanvas::*)(), TCoverForm*, int>{&TfrmCanvas::mnuWarpScreenClick, frmWarp,
                                                               24}}) {
      SCOPED_TRACE(std::string(c.name) + " " + cover->objectName().toStdString());
      (board.get()->*open)();
      EXPECT_EQ(cover->geometry(), c.bounds);
      // The shade keeps its close button two button widths from its right
      // edge whatever the bar; the spotlight's stands where the board put it.
      const int closeLeft = cover == frmWarp ? c.bounds.width() - 50 : c.closeLeft;
      EXPECT_EQ(cover->btnClose->pos(), QPoint(closeLeft, 25));
      EXPECT_EQ(cover->btnProp->pos(), QPoint(closeLeft - 27, 25));
      EXPECT_EQ(cover->btnProp1->pos(), QPoint(secondLeft, 25));
      EXPECT_EQ(cover->btnClose1->pos(), QPoint(secondLeft + 28, 25));
      EXPECT_TRUE(cover->btnProp1->isVisible() && cover->btnClose1->isVisible());
      cover->Close();
    }
  }
}

TEST_F(Covers, WithTwoMonitorsSharedTheCoversSpanTheWholeDesktop) {
  board->Layout().ScreenSource = [] {
    platform::TScreenMetrics m;
    m.Width = 1024;
    m.Height = m.DesktopHeight = 768;
    m.DesktopWidth = 2304;
    m.MonitorCount = 2;
    return m;
  };
  struct Case {
    bool useDual;
    void (TfrmCanvas::*position)();
    QRect bounds;
  };
  const QRect B = board->geometry();
  const Case cases[] = {
      {true, &TfrmCanvas::mnuBottomClick, QRect(0, 0, 2304, 768 - 45)},
      {true, &TfrmCanvas::mnuRightClick, QRect(0, 0, 2304 - 49, 768)},
      {true, &TfrmCanvas::mnuLeftClick, QRect(49, 0, 2304 - 49, 768)},
      // Without the setting only the board is covered.
      {false, &TfrmCanvas::mnuTopClick, QRect(B.x(), B.y() + 45, B.width(), B.height() - 45)},
  };
  for (const Case& c : cases) {
    AppInfo.UseDual = c.useDual;
    (board.get()->*c.position)();
    board->mnuSpotlightClick();
    EXPECT_EQ(frmSpot->geometry(), c.bounds) << c.useDual;
    frmSpot->Close();
  }
  AppInfo.UseDual = false;
}

TEST_F(Covers, ThePointerOnACoverClosesTheFloatingRings) {
  board->mnuFloatingClick();
  board->mnuSpotlightClick();
  ASSERT_TRUE(WaitUntil([] { return Exposed(frmSpot); }, 20000));
  QPoint at(200, 300);
  for (QWidget* ring :
       {static_cast<QWidget*>(FloatColorOf(*board).get()), static_cast<QWidget*>(FloatPenOf(*board).get())}) {
    ring->show();
    ASSERT_TRUE(WaitUntil([&] { return ring->isVisible(); }, 20000));
    // A move to a new place each time: a pointer that stays put moves nothing.
    at += QPoint(15, 10);
    QTest::mouseMove(frmSpot->windowHandle(), at);
    EXPECT_TRUE(WaitUntil([&] { return !ring->isVisible(); }, 20000)) << ring->objectName().toStdString();
  }
  // Docked, the rings are not the cover's business.
  board->mnuBottomClick();
  FloatColorOf(*board)->show();
  QTest::mouseMove(frmSpot->windowHandle(), at + QPoint(20, 20));
  QApplication::processEvents();
  EXPECT_TRUE(FloatColorOf(*board)->isVisible());
  FloatColorOf(*board)->hide();
}

TEST_F(Covers, EveryTransparencyStepSetsTheAlphaAndKeepsTheCheck) {
  board->mnuSpotlightClick();
  ASSERT_TRUE(WaitUntil([] { return Exposed(frmSpot); }, 20000));
  for (TCoverForm* cover : {static_cast<TCoverForm*>(frmSpot), static_cast<TCoverForm*>(frmWarp)}) {
    if (cover == frmWarp) {
      frmSpot->Close();
      board->mnuWarpScreenClick();
      ASSERT_TRUE(WaitUntil([] { return Exposed(frmWarp); }, 20000));
    }
    const std::pair<QAction*, int> steps[] = {{cover->mnu20p, 200},
                                              {cover->mnu10p, 225},
                                              {cover->mnu30p, 175},
                                              {cover->mnu0p, 255},
                                              {cover->mnu20p, 200}};
    for (const auto& [item, alpha] : steps) {
      SCOPED_TRACE(cover->objectName().toStdString() + " " + item->objectName().toStdString());
      Choose(*cover, item);
      EXPECT_EQ(cover->AlphaBlendValue(), alpha);
      EXPECT_NEAR(cover->windowOpacity(), alpha / 255.0, 0.01);
      for (QAction* other : {cover->mnu0p, cover->mnu10p, cover->mnu20p, cover->mnu30p})
        EXPECT_EQ(other->isChecked(), other == item) << other->objectName().toStdString();
    }
  }
  // The shade's steps are short; the spotlight's come from the language.
  EXPECT_EQ(frmWarp->mnu20p->text(), "20%");
  EXPECT_EQ(frmSpot->mnu20p->text(), "Transparency 20%");
  // The spotlight comes back at the step chosen last.
  frmWarp->Close();
  board->mnuSpotlightClick();
  EXPECT_EQ(frmSpot->AlphaBlendValue(), 200);
  EXPECT_TRUE(frmSpot->mnu20p->isChecked());
}

TEST_F(Covers, TheHoleFollowsADragAndReturnsToTheMiddleWithANewShapeOrSize) {
  board->mnuSpotlightClick();
  ASSERT_TRUE(WaitUntil([] { return Exposed(frmSpot); }, 20000));
  TfrmSpot& spot = *frmSpot;
  const QRect middle = cover::CentredSpot(spot.size(), 250);
  ASSERT_EQ(spot.SpotR, middle);
  // Held on the grey beside the hole, the hole goes where the pointer goes,
  // and a second drag starts from where the first one left it.
  Drag(&spot, QPoint(60, 200), QPoint(160, 240));
  EXPECT_EQ(spot.SpotR, middle.translated(100, 40));
  Drag(&spot, QPoint(300, 100), QPoint(250, 90));
  EXPECT_EQ(spot.SpotR, middle.translated(50, 30));
  EXPECT_FALSE(spot.bDown);
  // The hole is left out of the cover, in its shape.
  EXPECT_EQ(spot.HoleRegion(), QRegion(middle.translated(50, 30), QRegion::Ellipse));

  struct Step {
    QAction* item;
    bool circle;
    int size;
  };
  for (const Step& s : {Step{spot.mnuSquare, false, 250}, Step{spot.mnuLarge, false, 400},
                        Step{spot.mnuCircle, true, 400}, Step{spot.mnuSmall, true, 100}}) {
    SCOPED_TRACE(s.item->objectName().toStdString());
    Drag(&spot, QPoint(40, 200), QPoint(90, 180));
    Choose(spot, s.item);
    EXPECT_EQ(spot.bCircle, s.circle);
    EXPECT_EQ(spot.SpotSize, s.size);
    EXPECT_EQ(spot.SpotR, cover::CentredSpot(spot.size(), s.size));
    EXPECT_EQ(spot.HoleRegion(), QRegion(spot.SpotR, s.circle ? QRegion::Ellipse : QRegion::Rectangle));
  }
  // The timer that follows the board's placement leaves a moved hole alone.
  Drag(&spot, QPoint(40, 200), QPoint(90, 180));
  const QRect moved = spot.SpotR;
  board->SpotCommands().PlaceSpotlight();
  spot.Timer1.SetEnabled(true);
  ASSERT_TRUE(WaitUntil([&] { return !spot.Timer1.Enabled(); }, 20000));
  EXPECT_EQ(spot.SpotR, moved);
}

TEST_F(Covers, ShownAgainTheSpotlightIsRoundAndMediumAndItsMenuSaysSo) {
  OpenFromBoardMenu(MenuItem(*board, "mnuSpotlight"));
  ASSERT_TRUE(WaitUntil([] { return Exposed(frmSpot); }, 20000));
  Choose(*frmSpot, frmSpot->mnuSquare);
  Choose(*frmSpot, frmSpot->mnuLarge);
  ASSERT_TRUE(frmSpot->mnuSquare->isChecked() && frmSpot->mnuLarge->isChecked());
  Click(frmSpot->btnClose);
  ASSERT_FALSE(frmSpot->isVisible());

  OpenFromBoardMenu(MenuItem(*board, "mnuSpotlight"));
  ASSERT_TRUE(WaitUntil([] { return Exposed(frmSpot); }, 20000));
  EXPECT_TRUE(frmSpot->bCircle);
  EXPECT_EQ(frmSpot->SpotSize, 250);
  EXPECT_EQ(frmSpot->SpotR, cover::CentredSpot(frmSpot->size(), 250));
  // What the teacher sees in the menu.
  Click(frmSpot->btnProp);
  ASSERT_TRUE(WaitUntil([] { return Exposed(frmSpot->mnuPopup); }, 20000));
  EXPECT_TRUE(frmSpot->mnuCircle->isChecked());
  EXPECT_FALSE(frmSpot->mnuSquare->isChecked());
  EXPECT_TRUE(frmSpot->mnuMid->isChecked());
  EXPECT_FALSE(frmSpot->mnuLarge->isChecked());
  EXPECT_EQ(frmSpot->mnuCircle->text(), "Circle");
  EXPECT_EQ(frmSpot->mnuMid->text(), "Medium");
  frmSpot->mnuPopup->close();
}

// The shade on a 1024 x 768 screen, its edges dragged by the pointer.
TEST_F(Covers, TheShadeStaysAtLeast71SquareAndLeavesAStripOnTheScreen) {
  board->Layout().ScreenSource = [] {
    platform::TScreenMetrics m;
    m.Width = m.DesktopWidth = 1024;
    m.Height = m.DesktopHeight = 768;
    m.MonitorCount = 1;
    return m;
  };
  board->mnuWarpScreenClick();
  ASSERT_TRUE(WaitUntil([] { return Exposed(frmWarp); }, 20000));
  TfrmWarp& shade = *frmWarp;
  enum Edge { Top, Bottom, Left, Right };
  struct Case {
    const char* name;
    TToolPosition position;
    QRect start;
    Edge edge;
    QPoint by;
    QRect expected;
  };
  const Case cases[] = {
      {"bottom edge up past the top",
       TToolPosition::fpBottom,
       {100, 100, 600, 400},
       Bottom,
       {0, -500},
       {100, 100, 600, 71}},
      {"bottom edge down",
       TToolPosition::fpBottom,
       {100, 100, 600, 400},
       Bottom,
       {0, 150},
       {100, 100, 600, 550}},
      {"right edge left past the left",
       TToolPosition::fpBottom,
       {100, 100, 600, 400},
       Right,
       {-700, 0},
       {100, 100, 71, 400}},
      {"top edge up", TToolPosition::fpBottom, {100, 100, 600, 400}, Top, {0, -60}, {100, 40, 600, 460}},
      {"top edge pushes the sheet down",
       TToolPosition::fpLeft,
       {100, 100, 600, 400},
       Top,
       {0, 450},
       {100, 550, 600, 71}},
      {"pushed down to the bottom bar",
       TToolPosition::fpBottom,
       {100, 500, 600, 100},
       Top,
       {0, 160},
       {100, 768 - 45 - 69, 600, 71}},
      {"pushed down to the screen edge",
       TToolPosition::fpTop,
       {100, 500, 600, 100},
       Top,
       {0, 210},
       {100, 768 - 69, 600, 71}},
      {"floating like the top bar",
       TToolPosition::fpFloating,
       {100, 500, 600, 100},
       Top,
       {0, 210},
       {100, 768 - 69, 600, 71}},
      {"a side bar stops nothing",
       TToolPosition::fpRight,
       {100, 500, 600, 100},
       Top,
       {0, 210},
       {100, 710, 600, 71}},
      {"left edge pushes the sheet right",
       TToolPosition::fpBottom,
       {800, 100, 150, 300},
       Left,
       {200, 0},
       {1024 - 69, 100, 71, 300}},
      {"left edge out", TToolPosition::fpBottom, {300, 100, 150, 300}, Left, {-200, 0}, {100, 100, 350, 300}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.position != board->ToolPosition()) {
      shade.Close();
      switch (c.position) {
        case TToolPosition::fpTop:
          board->mnuTopClick();
          break;
        case TToolPosition::fpLeft:
          board->mnuLeftClick();
          break;
        case TToolPosition::fpRight:
          board->mnuRightClick();
          break;
        case TToolPosition::fpFloating:
          board->mnuFloatingClick();
          break;
        default:
          board->mnuBottomClick();
          break;
      }
      board->mnuWarpScreenClick();
      ASSERT_TRUE(WaitUntil([&] { return Exposed(&shade); }, 20000));
    }
    shade.setGeometry(c.start);
    QApplication::processEvents();
    QWidget* grip = c.edge == Top      ? shade.Image1
                    : c.edge == Bottom ? shade.Image2
                    : c.edge == Left   ? shade.Image3
                                       : shade.Image4;
    const QPoint from = grip->rect().center();
    const QPoint fromGlobal = grip->mapToGlobal(from);
    QTest::mousePress(grip, Qt::LeftButton, Qt::NoModifier, from);
    EXPECT_EQ(shade.down, c.edge == Bottom);
    // Two steps, each seen from where the grip stands by then.
    for (QPoint at : {fromGlobal + c.by / 2, fromGlobal + c.by}) {
      QMouseEvent move(QEvent::MouseMove, QPointF(grip->mapFromGlobal(at)), QPointF(at), Qt::NoButton,
                       Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(grip, &move);
      QApplication::processEvents();
    }
    QTest::mouseRelease(grip, Qt::LeftButton, Qt::NoModifier, grip->mapFromGlobal(fromGlobal + c.by));
    EXPECT_FALSE(shade.down);
    EXPECT_EQ(shade.geometry(), c.expected);
    // The grips and the buttons follow the sheet's size.
    EXPECT_EQ(shade.Image2->geometry(), QRect(0, c.expected.height() - 13, c.expected.width(), 13));
    EXPECT_EQ(shade.btnClose->x(), c.expected.width() - 50);
  }
}

TEST_F(Covers, ANewPageOrTheBoardsEndClosesTheCovers) {
  board->mnuSpotlightClick();
  ASSERT_TRUE(WaitUntil([] { return Exposed(frmSpot); }, 20000));
  // A new page from the bar's page button.
  Click(ToolButton(*board, "btnPaper"));
  EXPECT_FALSE(frmSpot->isVisible());
  for (QAction* a : CoverItems()) EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();

  board->mnuWarpScreenClick();
  ASSERT_TRUE(WaitUntil([] { return Exposed(frmWarp); }, 20000));
  // The page is changed: the board asks to save it and is told not to.
  platform::TDialogScript::AnswerMessageBox(platform::IDNO);
  board->close();
  ASSERT_TRUE(WaitUntil([&] { return !board->isVisible(); }, 20000));
  EXPECT_FALSE(frmWarp->isVisible());
}

// ---------------------------------------------------------------- on a real X server

constexpr QSize kScreen(1280, 800);

bool XDo(const QStringList& arguments) {
  QProcess p;
  p.start("xdotool", arguments);
  const bool done = WaitUntil([&] { return p.state() == QProcess::NotRunning; }, 30000);
  return done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QString N(int v) {
  return QString::number(v);
}

void XClick(QPoint at) {
  ASSERT_TRUE(XDo({"mousemove", N(at.x()), N(at.y()), "click", "1"}));
}

void XStroke(QPoint from, QPoint to) {
  QStringList args{"mousemove", N(from.x()), N(from.y()), "mousedown", "1"};
  for (int i = 1; i <= 8; ++i)
    args << "mousemove" << N(from.x() + (to.x() - from.x()) * i / 8)
         << N(from.y() + (to.y() - from.y()) * i / 8);
  args << "mouseup"
       << "1";
  ASSERT_TRUE(XDo(args));
}

QImage Screen() {
  return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

QPoint Centre(QWidget* w) {
  return w->mapToGlobal(w->rect().center());
}

void XClickMenuItem(QMenu* menu, QAction* item) {
  ASSERT_TRUE(WaitUntil([&] { return Exposed(menu); }, 20000)) << "the menu did not open";
  ASSERT_TRUE(item->isEnabled()) << item->objectName().toStdString();
  XClick(menu->mapToGlobal(menu->actionGeometry(item).center()));
}

bool Near(QColor a, QColor b, int tolerance = 8) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

void OpenWithXClicks(TfrmCanvas& board, QAction* item) {
  XClick(Centre(BarLogo(board, "img1")));
  XClickMenuItem(MainMenu(board), MenuItem(board, "mnuTools"));
  XClickMenuItem(MenuItem(board, "mnuTools")->menu(), item);
}

TEST(CoversOnScreen, TheHoleShowsTheBoardAndTakesAStrokeAndTheShadeHidesIt) {
  if (!OnPrivateXServer()) {
    RunOnPrivateXServer("CoversOnScreen.TheHoleShowsTheBoardAndTakesAStrokeAndTheShadeHidesIt",
                        {kScreen, {}});
    return;
  }
  ResetGlobals();
  auto board = std::make_unique<TfrmCanvas>(std::vector<std::u16string>{},
                                            TCanvasEnvironment{FreshDir("settings"), FreshDir("program")});
  auto side = std::make_unique<TBoardSideWindows>();
  board->show();
  ASSERT_TRUE(WaitUntil([&] { return Exposed(board.get()); }, 20000));
  board->mnuBottomClick();
  ASSERT_TRUE(WaitUntil([&] { return BarLogo(*board, "img1")->isVisible(); }, 20000));
  const QPoint middle(640, (800 - 45) / 2);
  const QPoint aside(150, 600);
  // The board as it stands with its bar drawn, before any cover.
  ASSERT_TRUE(WaitUntil(
      [&] {
        const QImage s = Screen();
        return !Near(s.pixelColor(640, 790), s.pixelColor(640, 300)) &&
               Near(s.pixelColor(1130, 120), s.pixelColor(640, 300));
      },
      20000));
  const QImage before = Screen();

  OpenWithXClicks(*board, MenuItem(*board, "mnuSpotlight"));
  ASSERT_TRUE(WaitUntil([&] { return Exposed(frmSpot); }, 20000));
  ASSERT_TRUE(WaitUntil([&] { return !frmSpot->Timer1.Enabled(); }, 20000));
  const QColor grey(0x80, 0x80, 0x80);
  ASSERT_TRUE(WaitUntil([&] { return Near(Screen().pixelColor(aside), grey); }, 20000))
      << "the cover is not grey";
  QImage shot = Screen();
  // The board shows through the hole, up to its rim, and nowhere else.
  for (QPoint at : {middle, middle + QPoint(110, 0), middle - QPoint(0, 110)})
    EXPECT_TRUE(Near(shot.pixelColor(at), before.pixelColor(at))) << at.x() << "," << at.y();
  for (QPoint at : {middle + QPoint(130, 0), middle + QPoint(110, 110), QPoint(5, 5)})
    EXPECT_TRUE(Near(shot.pixelColor(at), grey)) << at.x() << "," << at.y();
  // The bar under the cover stays in sight.
  EXPECT_TRUE(Near(shot.pixelColor(640, 790), before.pixelColor(640, 790)));

  // A stroke through the hole reaches the board.
  const std::size_t strokes = MasterLists[0].size();
  XStroke(middle - QPoint(80, 0), middle + QPoint(80, 0));
  ASSERT_TRUE(WaitUntil([&] { return MasterLists[0].size() > strokes; }, 20000)) << "the board got no stroke";
  ASSERT_TRUE(
      WaitUntil([&] { return !Near(Screen().pixelColor(middle), before.pixelColor(middle), 30); }, 20000))
      << "no ink in the hole";
  // A drag on the cover moves the hole and writes nothing.
  const std::size_t after = MasterLists[0].size();
  const QRect hole = frmSpot->SpotR;
  XStroke(aside, aside + QPoint(200, -100));
  ASSERT_TRUE(WaitUntil([&] { return frmSpot->SpotR == hole.translated(200, -100); }, 20000));
  EXPECT_EQ(MasterLists[0].size(), after);
  const QPoint moved = frmSpot->mapToGlobal(frmSpot->SpotR.center());
  ASSERT_TRUE(WaitUntil(
      [&] {
        return Near(Screen().pixelColor(moved + QPoint(0, 60)), before.pixelColor(moved + QPoint(0, 60)));
      },
      20000));

  XClick(Centre(frmSpot->btnClose));
  ASSERT_TRUE(WaitUntil([&] { return !frmSpot->isVisible(); }, 20000));

  // The shade hides the board, its grips darker at its edges.
  OpenWithXClicks(*board, MenuItem(*board, "mnuWarpScreen"));
  ASSERT_TRUE(WaitUntil([&] { return Exposed(frmWarp); }, 20000));
  ASSERT_TRUE(WaitUntil([&] { return Near(Screen().pixelColor(middle), grey); }, 20000))
      << "the shade is not grey";
  shot = Screen();
  EXPECT_TRUE(Near(shot.pixelColor(640, 800 - 45 - 4), QColor(0x60, 0x60, 0x60), 20));
  // Its bottom edge pulled up uncovers the board below it.
  XStroke(QPoint(640, 800 - 45 - 6), QPoint(640, 300));
  ASSERT_TRUE(WaitUntil([&] { return frmWarp->geometry().bottom() < 320; }, 20000));
  const QPoint below(640, 500);
  ASSERT_TRUE(WaitUntil([&] { return Near(Screen().pixelColor(below), before.pixelColor(below)); }, 20000));
  EXPECT_TRUE(Near(Screen().pixelColor(640, 150), grey));
  XClick(Centre(frmWarp->btnClose));
  ASSERT_TRUE(WaitUntil([&] { return !frmWarp->isVisible(); }, 20000));
  for (QAction* a : {MenuItem(*board, "mnuSpotlight"), MenuItem(*board, "mnuWarpScreen")})
    EXPECT_TRUE(a->isEnabled());

  // Floating, the disc's menu opens the spotlight over the whole board, and
  // the disc stays in front of it.
  board->mnuFloatingClick();
  TfrmFloatMain& disc = *FloatMainOf(*board);
  ASSERT_TRUE(WaitUntil([&] { return Exposed(&disc); }, 20000));
  const QPoint discCentre = Centre(&disc);
  ASSERT_TRUE(
      WaitUntil([&] { return !Near(Screen().pixelColor(discCentre), Screen().pixelColor(middle)); }, 20000));
  const QColor discColour = Screen().pixelColor(discCentre);
  ASSERT_TRUE(XDo({"mousemove", N(discCentre.x()), N(discCentre.y()), "click", "3"}));
  XClickMenuItem(disc.mnuMenu, disc.mnuTools);
  XClickMenuItem(disc.mnuTools->menu(), disc.mnuSpotlight);
  ASSERT_TRUE(WaitUntil([&] { return Exposed(frmSpot); }, 20000));
  EXPECT_EQ(frmSpot->geometry(), board->geometry());
  ASSERT_TRUE(WaitUntil([&] { return Near(Screen().pixelColor(5, 780), grey); }, 20000));
  EXPECT_TRUE(Near(Screen().pixelColor(discCentre), discColour)) << "the cover hides the disc";
  XClick(Centre(frmSpot->btnClose1));
  ASSERT_TRUE(WaitUntil([&] { return !frmSpot->isVisible(); }, 20000));
  // With the cover gone the disc is in front of the board at once, not only
  // after the next touch on the page.
  EXPECT_TRUE(WaitUntil([&] { return Near(Screen().pixelColor(discCentre), discColour); }, 5000))
      << "the disc stays hidden behind the board";
  platform::TDialogScript::Begin();
  platform::TDialogScript::AnswerMessageBox(platform::IDNO);
  board.reset();
  side.reset();
  platform::TDialogScript::End();
}

}  // namespace
}  // namespace veltra::test
