// The multi-user mode: its layout on screens of different widths, the
// users' panels and strips driven by clicks and by presses at screen points,
// each pupil drawing in their own area with their own tools, the users'
// erasers, leaving the mode, and a remembered multi-user position at start.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTest>

#include "board/input/InputFixture.h"
#include "board/layout/Layout.h"
#include "board/multiuser/MultiUser.h"
#include "board/uFloatMain.h"
#include "board/uMenu.h"
#include "board/uMenu_User1.h"
#include "board/uMenu_User2.h"
#include "board/uMenu_User3.h"
#include "platform/Screens.h"
#include "support/BoardParts.h"

namespace veltra::test {
namespace {

using S = QEventPoint::State;

// Fixture for the tests that run the mode on the started board. Only StartMulti touches the
// fixture's board; the other helpers are static, since strips and page lists are reached through
// statics and globals.
class MultiUser : public InputTest {
 protected:
  // The board in the multi-user mode for the users, on its real screen.
  TfrmCanvas& StartMulti(int users) {
    TfrmCanvas& b = StartBoard();
    // The position held before the mode is the one a return button goes back to, so it is fixed
    // here: PanelButtonsWaitWhileAnyPointerDraws later expects fpBottom.
    b.SetToolPosition(TToolPosition::fpBottom);
    b.MultiUser().StartMultiUser(users);
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be used
    // in a function that returns a reference.
    EXPECT_EQ(b.ToolPosition(), TToolPosition::fpMulti);
    return b;
  }
  // Users count from 1 here, while the arrays of panels, buttons, widths and kinds count from 0:
  // user 2's strip belongs to btnColorUser[1].
  static TfrmMenu* Strip(int user) { return TMultiUser::UserStrip(user); }
  // The strip's button standing for the value (its Tag).
  static TPngImageButton* StripButton(TfrmMenu* strip, int tag) {
    // Btns may hold null entries, so each is tested before its Tag is read. The first match wins;
    // without one the result is null, which Click reports but ScreenCentre would dereference.
    for (TPngImageButton* b : strip->Btns)
      if (b && b->Tag == tag) return b;
    return nullptr;
  }
  static void Click(QWidget* w) {
    // A failed ASSERT leaves only this helper, not the calling test. It still keeps a null widget
    // from being dereferenced below, and a hidden button from passing as pressed.
    ASSERT_TRUE(w && w->isVisible());
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
  }
  static TPoint ScreenCentre(QWidget* w) {
    // Maps the widget's middle to screen coordinates, the kind of point the ClickMultiUserPanel
    // and ClickUserMenu calls are given in place of a mouse event.
    const QPoint p = w->mapToGlobal(w->rect().center());
    return TPoint{p.x(), p.y()};
  }
  // The objects of the page, kept, in the slot.
  static int LiveObjects(int slot) {
    int n = 0;
    // An erased object stays in the list with its detail marked Deleted, so the list's size does
    // not tell how many objects the page still shows.
    for (const auto& EM : MasterLists[slot]) {
      const TEventDetail* D = FindEventDetail(EM.get());
      // The whole && chain is the condition of the ?:, so an entry adds 1 or 0. An entry without a
      // detail adds 0. The kind test is a range, so it depends on the order of TEventKind between
      // ekFree and ekEArrow.
      n += D && !D->Deleted && EM->Kind >= TEventKind::ekFree && EM->Kind <= TEventKind::ekEArrow ? 1 : 0;
    }
    return n;
  }
};

// ---------------------------------------------------------------- layout

struct TLayoutCase {
  // One row of the layout table. For fewer than four users the remaining Lefts are zero-filled and
  // not read, as the test skips users beyond the count.
  int Users, Width;
  std::array<int, 4> Lefts;  // of the shown panels
  int PanelWidth;
};

// Built on BoardTest and not on the MultiUser fixture, because the board has to be given a made-up
// screen between its construction and show().
class MultiUserLayout : public BoardTest, public ::testing::WithParamInterface<TLayoutCase> {};

TEST_P(MultiUserLayout, PanelsAreasAndLinesCoverTheWholeWidth) {
  const TLayoutCase c = GetParam();
  board = std::make_unique<TfrmCanvas>(std::vector<std::u16string>{}, TCanvasEnvironment{settings, program});
  // Replaced before show(), so that the layout works from the case's width and not from the real
  // screen. The case is copied into the lambda because the board belongs to the fixture and
  // outlives this test body's locals.
  board->Layout().ScreenSource = [c] {
    return platform::TScreenMetrics{c.Width, 768, 0, 0, c.Width, 768, 1};
  };
  board->show();
  TfrmCanvas& b = *board;
  b.MultiUser().StartMultiUser(c.Users);
  ASSERT_EQ(b.ToolPosition(), TToolPosition::fpMulti);
  EXPECT_EQ(MultiUserCount, c.Users);
  // The bar is 45 pixels high and sits on the lower edge: on the 768 high screen its top is at
  // 723.
  EXPECT_EQ(b.MultiUser().pnlMulti->geometry(), QRect(0, 768 - 45, c.Width, 45));
  EXPECT_TRUE(b.MultiUser().pnlMulti->isVisible());
  EXPECT_FALSE(FormWidget(b, "pnlHorizontal")->isVisible());
  EXPECT_EQ(b.MultiUser().pnlLeftReturnSingle->pos(), QPoint(0, 0));
  // The right return button's panel is placed 32 pixels from the right edge, at 992 on a 1024 wide
  // screen.
  EXPECT_EQ(b.MultiUser().pnlRightReturnSingle->pos(), QPoint(c.Width - 32, 0));
  for (int u = 1; u <= 4; ++u) {
    const auto i = static_cast<std::size_t>(u) - 1;
    SCOPED_TRACE(u);
    if (u > c.Users) {
      EXPECT_FALSE(b.MultiUser().pnlUser[i]->isVisible());
      continue;
    }
    EXPECT_TRUE(b.MultiUser().pnlUser[i]->isVisible());
    EXPECT_EQ(b.MultiUser().pnlUser[i]->geometry(), QRect(c.Lefts[i], 0, c.PanelWidth, 45));
    // The buttons' sub-panel is centred in the user's panel; the division drops a half pixel, so
    // an odd remainder leaves the extra pixel on the right.
    EXPECT_EQ(b.MultiUser().pnlUserSub[i]->x(), (c.PanelWidth - b.MultiUser().pnlUserSub[i]->width()) / 2);
    // The last user's area reaches the right edge; no column is nobody's.
    const int right = u == c.Users ? c.Width : c.Lefts[i] + c.PanelWidth;
    // Panels have equal widths, so the pixels left by the division go to the last area alone. With
    // 3 users on 1025 pixels the third panel covers 682 to 1023, but the third area runs from 682
    // to 1025.
    EXPECT_EQ(UserAreas[i], (TRect{c.Lefts[i], 0, right, 768}));
    // The colour button's rectangle is where the button shows on the screen.
    const QPoint at = b.MultiUser().btnColorUser[i]->mapTo(&b, QPoint(0, 0));
    // The stored rectangle is compared in the board's own coordinates, which is why the button's
    // origin is mapped up to the board and not only to its parent panel.
    EXPECT_EQ(UserButtonRects[i][0], (TRect{at.x(), at.y(), at.x() + 40, at.y() + 36}));
    EXPECT_EQ(UserButtonRects[i][3].Width(), 11);
  }
  for (int u = 1; u <= 3; ++u) {
    QWidget* line = b.MultiUser().pnlSection[static_cast<std::size_t>(u) - 1];
    SCOPED_TRACE(u);
    // A line stands between two neighbours, so there is one fewer than there are users: three
    // users have lines at the right edges of areas 1 and 2, and the third line stays hidden.
    if (u >= c.Users) {
      EXPECT_FALSE(line->isVisible());
      continue;
    }
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(line->geometry(), QRect(UserAreas[static_cast<std::size_t>(u) - 1].Right, 0, 1, 768));
  }
  // Users beyond the count have no buttons to press.
  for (std::size_t i = static_cast<std::size_t>(c.Users); i < 4; ++i)
    EXPECT_FALSE(b.MultiUser().btnColorUser[i]->isVisible());
}

// Each count runs at 1024 and at 1025 pixels. The odd width must leave the panels unchanged, for
// example 512 for two users both times, and show up only in the last area's right edge.
INSTANTIATE_TEST_SUITE_P(Widths, MultiUserLayout,
                         ::testing::Values(TLayoutCase{2, 1024, {0, 512}, 512},
                                           TLayoutCase{2, 1025, {0, 512}, 512},
                                           TLayoutCase{3, 1024, {0, 341, 682}, 341},
                                           TLayoutCase{3, 1025, {0, 341, 682}, 341},
                                           TLayoutCase{4, 1024, {0, 256, 512, 768}, 256},
                                           TLayoutCase{4, 1025, {0, 256, 512, 768}, 256}));

TEST_F(MultiUser, ACountOutsideTwoToFourStartsNothing) {
  TfrmCanvas& b = StartBoard();
  b.SetToolPosition(TToolPosition::fpBottom);
  // The refused counts lie on both sides of the range, zero and a negative one included. The
  // position must still be the bottom bar after each call, so a refusal changes nothing.
  for (int users : {0, 1, 5, -3}) {
    b.MultiUser().StartMultiUser(users);
    EXPECT_EQ(b.ToolPosition(), TToolPosition::fpBottom) << users;
  }
  // Nor may a position set directly lay out a bar without users.
  MultiUserCount = 0;
  // The count is a global that may still hold a value from an earlier start, hence the zero before
  // this call. Here the request is not ignored as above: the board falls back to the floating
  // position.
  b.SetToolPosition(TToolPosition::fpMulti);
  EXPECT_EQ(b.ToolPosition(), TToolPosition::fpFloating);
}

// ---------------------------------------------------------------- panels and strips

TEST_F(MultiUser, AUsersButtonOpensTheirStripAboveItAndASecondPressClosesIt) {
  TfrmCanvas& b = StartMulti(3);
  TfrmMenu* strip = Strip(2);
  ASSERT_TRUE(strip);
  // Index 1 is user 2, whose strip was fetched above.
  Click(b.MultiUser().btnColorUser[1]);
  ASSERT_TRUE(strip->isVisible());
  EXPECT_EQ(strip->MenuKind(), 9);
  const QPoint button = b.MultiUser().btnColorUser[1]->mapToGlobal(QPoint(0, 0));
  EXPECT_EQ(strip->x(), button.x());
  // The strip's lower edge meets the bar's upper edge and its left edge lines up with the button.
  // Both sides are compared in screen coordinates, as the strip and the bar have different
  // origins.
  EXPECT_EQ(strip->y() + strip->height(), b.MultiUser().pnlMulti->mapToGlobal(QPoint(0, 0)).y());
  Click(b.MultiUser().btnColorUser[1]);
  EXPECT_FALSE(strip->isVisible());

  // Another button of the same user moves the strip to it with its own kind.
  Click(b.MultiUser().btnColorUser[1]);
  // The strip is open again from the colour button at this point. A press on a different button
  // must switch it in place; only a repeated press on the same button closes it.
  Click(b.MultiUser().btnPenWidthUser[1]);
  ASSERT_TRUE(strip->isVisible());
  EXPECT_EQ(strip->MenuKind(), 13);
  EXPECT_EQ(strip->x(), b.MultiUser().btnPenWidthUser[1]->mapToGlobal(QPoint(0, 0)).x());
  Click(b.MultiUser().btnFigureUserUp[1]);
  EXPECT_EQ(strip->MenuKind(), 17);
  // Each user has a strip of their own; the press on a panel's background closes it.
  Click(b.MultiUser().btnFigureUser[2]);
  EXPECT_TRUE(Strip(3)->isVisible());
  EXPECT_TRUE(strip->isVisible());
  // The click is sent to the panel widget itself, near its corner, and not to one of its buttons.
  // It closes user 3's strip and must leave user 2's open.
  QTest::mouseClick(b.MultiUser().pnlUser[2], Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
  EXPECT_FALSE(Strip(3)->isVisible());
  EXPECT_TRUE(strip->isVisible());
}

TEST_F(MultiUser, StripChoicesGiveEachUserColourWidthAndTool) {
  TfrmCanvas& b = StartMulti(4);
  Click(b.MultiUser().btnColorUser[3]);
  // In the colour strip a button's Tag is the palette index plus one, so the tag for red is
  // kRedIndex + 1. The settings keep the plain index, as the User4PenColor check shows.
  Click(StripButton(Strip(4), kRedIndex + 1));
  EXPECT_FALSE(Strip(4)->isVisible());
  EXPECT_EQ(b.MultiUser().UserPenColor(4), PenColors[kRedIndex]);
  EXPECT_EQ(AppInfo.User4PenColor, kRedIndex);
  // User 3 chose nothing and must still have the first palette colour.
  EXPECT_EQ(b.MultiUser().UserPenColor(3), PenColors[0]);

  Click(b.MultiUser().btnPenWidthUser[0]);
  // Unlike the colour tags, a width button's Tag is the width itself: tag 7 gives width 7.
  Click(StripButton(Strip(1), 7));
  EXPECT_EQ(UserPenWidths[0], 7);
  Click(b.MultiUser().btnFigureUser[1]);
  Click(StripButton(Strip(2), 2));
  EXPECT_EQ(UserEventKinds[1], TEventKind::ekLine);
  // The area eraser is taken directly by its panel button, with no strip choice in between, and
  // changes user 2's tool only.
  Click(b.MultiUser().btnRectEraserUser[1]);
  EXPECT_EQ(UserEventKinds[1], TEventKind::ekAreaEraser);
  EXPECT_EQ(UserEventKinds[0], TEventKind::ekFree);

  // Starting again gives every user the free pen, black and width 1.
  b.MultiUser().StartMultiUser(2);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(UserEventKinds[i], TEventKind::ekFree) << i;
    EXPECT_EQ(b.MultiUser().UserPenColor(static_cast<int>(i) + 1), PenColors[0]) << i;
    EXPECT_EQ(UserPenWidths[i], 1) << i;
  }
}

TEST_F(MultiUser, PressesAtScreenPointsRunTheButtonsAndStripsUnderThem) {
  TfrmCanvas& b = StartMulti(2);
  b.MultiUser().ClickMultiUserPanel(ScreenCentre(b.MultiUser().btnColorUser[1]));
  ASSERT_TRUE(Strip(2)->isVisible());
  EXPECT_EQ(Strip(2)->MenuKind(), 9);
  // Beside every button of the strip: it stays open.
  const QPoint beside = Strip(2)->mapToGlobal(QPoint(Strip(2)->width() + 5, 10));
  b.MultiUser().ClickUserMenu1(TPoint{beside.x(), beside.y()});
  EXPECT_TRUE(Strip(2)->isVisible());
  // Tag 3 stands for palette index 2. A press that hits a button both applies the choice and
  // closes the strip.
  b.MultiUser().ClickUserMenu1(ScreenCentre(StripButton(Strip(2), 3)));
  EXPECT_FALSE(Strip(2)->isVisible());
  EXPECT_EQ(b.MultiUser().UserPenColor(2), PenColors[2]);

  b.MultiUser().ClickMultiUserPanel(ScreenCentre(b.MultiUser().btnPenWidthUser[0]));
  // This is the second entry point for strip presses, used here on user 1's strip, as
  // ClickUserMenu1 was on user 2's.
  b.MultiUser().ClickUserMenu(ScreenCentre(StripButton(Strip(1), 4)));
  EXPECT_EQ(UserPenWidths[0], 4);
  b.MultiUser().ClickMultiUserPanel(ScreenCentre(b.MultiUser().btnRectEraserUser[0]));
  EXPECT_EQ(UserEventKinds[0], TEventKind::ekAreaEraser);

  // A press on the panel beside the buttons closes the user's strip.
  b.MultiUser().ClickMultiUserPanel(ScreenCentre(b.MultiUser().btnFigureUser[1]));
  ASSERT_TRUE(Strip(2)->isVisible());
  const QPoint panel = b.MultiUser().pnlUser[1]->mapToGlobal(QPoint(2, 2));
  b.MultiUser().ClickMultiUserPanel(TPoint{panel.x(), panel.y()});
  EXPECT_FALSE(Strip(2)->isVisible());

  // A strip of a kind that is no user's only closes.
  Strip(1)->SetMenuKind(2);
  Strip(1)->show();
  const TColor before = b.PenColor();
  b.MultiUser().ClickUserMenu(ScreenCentre(StripButton(Strip(1), 3)));
  EXPECT_FALSE(Strip(1)->isVisible());
  EXPECT_EQ(b.PenColor(), before);
}

TEST_F(MultiUser, PanelButtonsWaitWhileAnyPointerDraws) {
  TfrmCanvas& b = StartMulti(2);
  // One set flag is enough to hold the buttons back, whichever slot it is in: neither a strip
  // opens nor does the mode end.
  DrawingFlags[5] = true;
  Click(b.MultiUser().btnColorUser[0]);
  EXPECT_FALSE(Strip(1)->isVisible());
  Click(b.MultiUser().btnLeftReturnSingle);
  EXPECT_EQ(b.ToolPosition(), TToolPosition::fpMulti);
  // Cleared before the return button is pressed again; otherwise the mode would stay on and the
  // checks below would fail.
  DrawingFlags[5] = false;
  Click(b.MultiUser().btnRightReturnSingle);
  // Leaving restores the position StartMulti had set before the mode, and hides the bar, the
  // return buttons and the dividing lines.
  EXPECT_EQ(b.ToolPosition(), TToolPosition::fpBottom);
  EXPECT_FALSE(b.MultiUser().pnlMulti->isVisible());
  EXPECT_FALSE(b.MultiUser().pnlLeftReturnSingle->isVisible());
  EXPECT_TRUE(FormWidget(b, "pnlHorizontal")->isVisible());
  for (QWidget* line : b.MultiUser().pnlSection) EXPECT_FALSE(line->isVisible());
}

// ---------------------------------------------------------------- drawing

TEST_F(MultiUser, FingersDrawInTheirUsersAreasWithTheirUsersTools) {
  TfrmCanvas& b = StartMulti(2);
  // Set before the first touch, as the test needs two points drawing at the same time.
  AppInfo.MultiInputMode = true;
  b.MultiUser().SetUserPenColor(2, PenColors[kRedIndex]);
  UserPenWidths[1] = 5;
  b.MultiUser().ChangeMultiPenKind(b.MultiUser().btnFigureUser[1], 2, 17);  // user 2: line
  const int half = UserAreas[0].Right;
  const QPoint a1(100, 100), a2(half + 100, 100);
  // Slot 0 may already hold entries, so its growth is measured.
  const std::size_t before0 = MasterLists[0].size();
  // Both fingers travel in the same touch events, so their strokes are interleaved. Finger 1 goes
  // straight down through (100, 200); finger 2 goes diagonally from (half + 100, 100) to (half +
  // 300, 300), through (half + 200, 200), the two points looked at below.
  Touch({{1, S::Pressed, a1}, {2, S::Pressed, a2}});
  for (int d = 20; d <= 200; d += 20)
    Touch({{1, S::Updated, a1 + QPoint(0, d)}, {2, S::Updated, a2 + QPoint(d, d)}});
  Touch({{1, S::Released, a1 + QPoint(0, 200)}, {2, S::Released, a2 + QPoint(200, 200)}});

  // Each finger's object lands in a slot of its own, with the kind, colour and width of the user
  // whose area it was pressed in.
  ASSERT_EQ(MasterLists[0].size(), before0 + 1);
  ASSERT_EQ(MasterLists[1].size(), 1u);
  EXPECT_EQ(MasterLists[0].back()->Kind, TEventKind::ekFree);
  EXPECT_EQ(MasterLists[1].back()->Kind, TEventKind::ekLine);
  EXPECT_EQ(DetailLists[0].back()->PenColor, PenColors[0]);
  EXPECT_EQ(DetailLists[1].back()->PenColor, PenColors[kRedIndex]);
  EXPECT_EQ(DetailLists[1].back()->PenWidth, 5);
  EXPECT_TRUE(RedNear(half + 200, 200));
  EXPECT_FALSE(IsPaper(Page(100, 200)));
}

TEST_F(MultiUser, AUsersEraserTakesOnlyTheirAreasObjectsAndLeavesASnapshot) {
  TfrmCanvas& b = StartMulti(2);
  const int half = UserAreas[0].Right;
  Drag(Line({100, 100}, {200, 150}, 5));
  Drag(Line({half + 100, 100}, {half + 200, 150}, 5));
  // Both drags come from the single mouse pointer, so both objects are in slot 0 although they lie
  // in different users' areas.
  ASSERT_EQ(LiveObjects(0), 2);
  const std::size_t masters = MasterLists[0].size();
  Click(b.MultiUser().btnEraserUser[0]);
  EXPECT_EQ(LiveObjects(0), 1);
  // The list grows by the ekDel entry while the erased line stays in it, marked. The point checked
  // for paper, (150, 125), is the middle of that line.
  ASSERT_EQ(MasterLists[0].size(), masters + 1);
  EXPECT_EQ(MasterLists[0].back()->Kind, TEventKind::ekDel);
  EXPECT_TRUE(IsPaper(Page(150, 125)));
  // Nothing left to erase: no snapshot either.
  Click(b.MultiUser().btnEraserUser[0]);
  EXPECT_EQ(MasterLists[0].size(), masters + 1);
}

TEST_F(MultiUser, TheAreaEraserOfAUserErasesWhatItsBandTouches) {
  TfrmCanvas& b = StartMulti(2);
  Drag(Line({100, 100}, {200, 150}, 5));
  ASSERT_EQ(LiveObjects(0), 1);
  Click(b.MultiUser().btnRectEraserUser[0]);
  // The drag runs from (80, 80) to (250, 200) and crosses the drawn line near (129, 114). A count
  // of 0 also shows that the eraser's own stroke is not counted as a kept object.
  Drag(Line({80, 80}, {250, 200}, 4));
  EXPECT_EQ(LiveObjects(0), 0);
}

// ---------------------------------------------------------------- through the window

TEST_F(MultiUser, TheMenuStartsTwoUsersWhoDrawSideBySide) {
  TfrmCanvas& b = StartBoard();
  b.SetToolPosition(TToolPosition::fpBottom);
  QTest::mouseClick(BarLogo(b, "img1"), Qt::LeftButton, Qt::NoModifier, BarLogo(b, "img1")->rect().center());
  ASSERT_TRUE(WaitUntil([&] { return MainMenu(b)->isVisible(); }));
  const QRect multi = MainMenu(b)->actionGeometry(MenuItem(b, "mnuMultiUser"));
  // The pointer is moved over the item before the click, as a hand would, so the menu has it as
  // its current item when the press comes.
  QTest::mouseMove(MainMenu(b), multi.center());
  QTest::mouseClick(MainMenu(b), Qt::LeftButton, Qt::NoModifier, multi.center());
  QMenu* users = MenuItem(b, "mnuMultiUser")->menu();
  ASSERT_TRUE(WaitUntil([&] { return users->isVisible(); }));
  const QRect two = users->actionGeometry(MenuItem(b, "mnuMultiUser2"));
  QTest::mouseMove(users, two.center());
  QTest::mouseClick(users, Qt::LeftButton, Qt::NoModifier, two.center());
  // The mode is waited for, since the menu's choice need not have taken effect when the click
  // returns.
  ASSERT_TRUE(WaitUntil([&] { return b.ToolPosition() == TToolPosition::fpMulti; }));
  EXPECT_EQ(MultiUserCount, 2);

  // User 2 takes red from their strip, then each draws in their half.
  Click(b.MultiUser().btnColorUser[1]);
  Click(StripButton(Strip(2), kRedIndex + 1));
  const int half = UserAreas[0].Right;
  const std::size_t before = MasterLists[0].size();
  Drag(Line({100, 150}, {300, 150}, 10));
  Drag(Line({half + 100, 150}, {half + 300, 150}, 10));
  const QImage shown = PagePaintBox(b)->grab().toImage();
  // The two tests look two rows up and down, so a thin line may lie slightly off its nominal row.
  // They cannot both hold for one pixel: dark needs red below 90, red needs it above 180.
  auto dark = [&](int x, int y) {
    for (int dy = -2; dy <= 2; ++dy) {
      const QColor c = shown.pixelColor(x, y + dy);
      if (c.red() < 90 && c.green() < 90 && c.blue() < 90) return true;
    }
    return false;
  };
  auto red = [&](int x, int y) {
    for (int dy = -2; dy <= 2; ++dy) {
      const QColor c = shown.pixelColor(x, y + dy);
      if (c.red() > 180 && c.green() < 90 && c.blue() < 90) return true;
    }
    return false;
  };
  EXPECT_TRUE(dark(200, 150));
  EXPECT_FALSE(red(200, 150));
  EXPECT_TRUE(red(half + 200, 150));
  // Both strokes were drawn with the mouse, one after the other, and so both went into slot 0.
  EXPECT_EQ(MasterLists[0].size(), before + 2);

  // The page number stands left of the right return button, not under it.
  const QRect back(
      PagePaintBox(b)->mapFromGlobal(b.MultiUser().pnlRightReturnSingle->mapToGlobal(QPoint(0, 0))),
      b.MultiUser().pnlRightReturnSingle->size());
  const QImage& surface = PagePaintBox(b)->Surface();
  // A sample of bare page well away from the button and the strokes. A pixel counts as drawn when
  // its three channel differences from it add up to more than 60.
  const QColor paper = surface.pixelColor(back.left() - 200, back.bottom() + 60);
  auto drawn = [&](int x, int y) {
    const QColor c = surface.pixelColor(x, y);
    return std::abs(c.red() - paper.red()) + std::abs(c.green() - paper.green()) + std::abs(c.blue() - paper.blue()) > 60;
  };
  bool under = false, beside = false;
  // (Rows below the page's top edge: the number stands 10 pixels down.)
  for (int y = std::max(4, back.top()); y <= back.bottom() + 20 && y < surface.height(); ++y)
    for (int x = std::max(0, back.left() - 80); x <= back.right() && x < surface.width(); ++x)
      if (drawn(x, y)) (x >= back.left() ? under : beside) = true;
  EXPECT_FALSE(under) << "the number is drawn under the return button";
  EXPECT_TRUE(beside) << "no page number beside the return button";
}

// ---------------------------------------------------------------- start-up

TEST_F(MultiUser, ARememberedMultiUserPositionWithoutUsersStartsFloatingAndDraws) {
  SetIni(u"Option", u"RememberToolPos", u"1");
  // Both settings are written before StartBoard, as they have to be there when the board starts
  // up.
  SetIni(u"Option", u"ToolPos", u"6");
  TfrmCanvas& b = StartBoard();
  EXPECT_EQ(b.ToolPosition(), TToolPosition::fpFloating);
  EXPECT_FALSE(b.MultiUser().pnlMulti->isVisible());
  ASSERT_TRUE(FloatMainOf(b));
  EXPECT_TRUE(WaitUntil([&] { return FloatMainOf(b)->isVisible(); }));
  // The fallback must leave a board that works: a stroke has to appear in the ordinary single-user
  // pen, checked at its middle.
  Drag(Line({100, 100}, {200, 100}, 5));
  EXPECT_TRUE(RedNear(150, 100));
}

TEST_F(MultiUser, BothMenusOfferTheModeAndTheFloatingOneStartsIt) {
  TfrmCanvas& b = StartBoard();
  b.SetToolPosition(TToolPosition::fpFloating);
  ASSERT_TRUE(FloatMainOf(b));
  for (QAction* item :
       {MenuItem(b, "mnuMultiUser"), MenuItem(b, "mnuMultiUser2"), MenuItem(b, "mnuMultiUser3"),
        MenuItem(b, "mnuMultiUser4"), FloatMainOf(b)->mnuMultiUser, FloatMainOf(b)->mnuMultiUser2,
        FloatMainOf(b)->mnuMultiUser3, FloatMainOf(b)->mnuMultiUser4})
    EXPECT_TRUE(item->isEnabled()) << item->objectName().toStdString();
  // Triggers the action directly, without opening the menu. The floating window must hide while
  // the mode is on.
  FloatMainOf(b)->mnuMultiUser4->trigger();
  EXPECT_EQ(b.ToolPosition(), TToolPosition::fpMulti);
  EXPECT_EQ(MultiUserCount, 4);
  EXPECT_FALSE(FloatMainOf(b)->isVisible());
  Click(b.MultiUser().btnLeftReturnSingle);
  // The mode was entered from the floating position, so this time the return leads there and not
  // to the bottom bar.
  EXPECT_EQ(b.ToolPosition(), TToolPosition::fpFloating);
}

}  // namespace
}  // namespace veltra::test
