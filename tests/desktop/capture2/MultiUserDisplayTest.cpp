// The multi-user mode follows a change of the screen's size: the bar along
// the bottom, the users' areas, the lines between them and the return
// buttons are laid out for the new size, and each user keeps the tools
// chosen before. Runs on a private X server whose monitor is changed with
// xrandr as a display settings tool would.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QWindow>

#include "board/multiuser/MultiUser.h"
#include "board/uCanvas.h"
#include "board/uMainBlock.h"
#include "board/uMenu.h"
#include "shared/PngImageButton.h"
#include "shared/uTypes.h"
#include "support/BoardParts.h"
#include "support/TestSupport.h"
#include "support/XServer.h"

namespace veltra::test {
namespace {

bool XRandr(const QStringList& arguments) {
  QProcess xrandr;
  xrandr.start("xrandr", arguments);
  return xrandr.waitForFinished(10000) && xrandr.exitCode() == 0;
}

void Click(QWidget* w) {
  ASSERT_TRUE(w && w->isVisible());
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
}

// Everything of the mode lies on a screen of the size, across its width.
void ExpectLaidOutFor(TfrmCanvas& b, QSize screen, int users) {
  SCOPED_TRACE(std::to_string(screen.width()) + "x" + std::to_string(screen.height()));
  EXPECT_EQ(b.MultiUser().pnlMulti->geometry(), QRect(0, screen.height() - 45, screen.width(), 45));
  EXPECT_EQ(b.MultiUser().pnlRightReturnSingle->x() + b.MultiUser().pnlRightReturnSingle->width(),
            screen.width());
  const int w = screen.width() / users;
  for (int u = 0; u < users; ++u) {
    const auto i = static_cast<std::size_t>(u);
    EXPECT_EQ(b.MultiUser().pnlUser[i]->geometry(), QRect(u * w, 0, w, 45)) << "user " << u + 1;
    EXPECT_EQ(UserAreas[i].Left, u * w);
    EXPECT_EQ(UserAreas[i].Right, u + 1 == users ? screen.width() : (u + 1) * w);
    EXPECT_EQ(UserAreas[i].Bottom, screen.height());
    // The user's buttons are pressed where they now stand.
    const QPoint colour = b.MultiUser().btnColorUser[i]->mapTo(&b, QPoint(0, 0));
    EXPECT_EQ(UserButtonRects[i][0].Left, colour.x());
    EXPECT_EQ(UserButtonRects[i][0].Top, colour.y());
  }
  for (int i = 0; i + 1 < users; ++i) {
    QWidget* line = b.MultiUser().pnlSection[static_cast<std::size_t>(i)];
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(line->geometry(), QRect(UserAreas[static_cast<std::size_t>(i)].Right, 0, 1, screen.height()));
  }
}

TEST(MultiUserDisplayChange, TheBarTheAreasAndTheLinesFollowTheNewSizeAndTheUsersKeepTheirTools) {
  if (!OnPrivateXServer()) {
    RunOnPrivateXServer(
        "MultiUserDisplayChange.TheBarTheAreasAndTheLinesFollowTheNewSizeAndTheUsersKeepTheirTools",
        {QSize(1280, 1024), {}});
    return;
  }
  if (QStandardPaths::findExecutable("xrandr").isEmpty()) VELTRA_MISSING("xrandr is not installed");
  ResetGlobals();
  TBoardSideWindows side;
  TfrmCanvas b({}, TCanvasEnvironment{FreshDir("settings"), FreshDir("program")});
  b.show();
  ASSERT_TRUE(WaitUntil([&] { return b.windowHandle() && b.windowHandle()->isExposed(); }, 10000));
  b.mnuBottomClick();

  // Three users from the main menu.
  Click(BarLogo(b, "img1"));
  ASSERT_TRUE(WaitUntil([&] { return MainMenu(b)->isVisible(); }));
  const QRect multi = MainMenu(b)->actionGeometry(MenuItem(b, "mnuMultiUser"));
  QTest::mouseMove(MainMenu(b), multi.center());
  QTest::mouseClick(MainMenu(b), Qt::LeftButton, Qt::NoModifier, multi.center());
  QMenu* users = MenuItem(b, "mnuMultiUser")->menu();
  ASSERT_TRUE(WaitUntil([&] { return users->isVisible(); }));
  const QRect item = users->actionGeometry(MenuItem(b, "mnuMultiUser3"));
  QTest::mouseMove(users, item.center());
  QTest::mouseClick(users, Qt::LeftButton, Qt::NoModifier, item.center());
  ASSERT_TRUE(WaitUntil([&] { return b.ToolPosition() == TToolPosition::fpMulti; }));
  ASSERT_EQ(MultiUserCount, 3);
  ExpectLaidOutFor(b, QSize(1280, 1024), 3);

  // User 2 takes the pen width 4 from their strip.
  Click(b.MultiUser().btnPenWidthUser[1]);
  TfrmMenu* strip = TMultiUser::UserStrip(2);
  ASSERT_TRUE(strip && WaitUntil([&] { return strip->isVisible(); }));
  TPngImageButton* four = nullptr;
  for (TPngImageButton* button : strip->Btns)
    if (button && button->Tag == 4) four = button;
  Click(four);
  ASSERT_EQ(UserPenWidths[1], 4);

  // A smaller monitor in place of the whole screen, and back.
  ASSERT_TRUE(XRandr({"--setmonitor", "veltra", "1024/260x768/195+0+0", "screen"}));
  ASSERT_TRUE(WaitUntil([&] { return b.size() == QSize(1024, 768); }, 10000))
      << b.width() << "x" << b.height();
  ExpectLaidOutFor(b, QSize(1024, 768), 3);
  EXPECT_EQ(UserPenWidths[1], 4) << "the display change reset the users' tools";
  ASSERT_TRUE(XRandr({"--delmonitor", "veltra"}));
  ASSERT_TRUE(WaitUntil([&] { return b.size() == QSize(1280, 1024); }, 10000));
  ExpectLaidOutFor(b, QSize(1280, 1024), 3);
  EXPECT_EQ(b.ToolPosition(), TToolPosition::fpMulti);
}

}  // namespace
}  // namespace veltra::test
