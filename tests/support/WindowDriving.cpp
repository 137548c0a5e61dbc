/*
 * Sends real mouse clicks to widgets and menu items, after waiting up to 20 seconds for their
 * window to be exposed. A click on the board's menu is a chain of these: logo, main menu, then
 * perhaps a sub-menu. A failed assertion returns only from the helper it stands in, so the later
 * steps of a chain still run.
 */
#include "support/WindowDriving.h"

#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QWindow>

#include "board/layout/Layout.h"
#include "board/uCanvas.h"
#include "support/BoardParts.h"
#include "support/TestSupport.h"

namespace veltra::test {

bool Exposed(const QWidget* w) {
  return w && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed();
}

void Click(QWidget* w, QPoint at) {
  ASSERT_NE(w, nullptr);
  // The wait is on the top-level window, since a child widget usually has no window handle of its
  // own.
  ASSERT_TRUE(WaitUntil([&] { return Exposed(w->window()); }, 20000)) << w->objectName().toStdString();
  ASSERT_TRUE(w->isVisible()) << w->objectName().toStdString() << " is not shown";
  ASSERT_TRUE(w->isEnabled()) << w->objectName().toStdString() << " is disabled";
  // QPoint(0, 0) is null too, so asking for the top left corner clicks the middle.
  if (at.isNull()) at = w->rect().center();
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at);
}

void ClickMenuItem(QMenu* menu, QAction* item) {
  ASSERT_TRUE(WaitUntil([&] { return Exposed(menu); }, 20000)) << "the menu did not open";
  const std::string name = (item->text().isEmpty() ? item->objectName() : item->text()).toStdString();
  ASSERT_TRUE(item->isEnabled()) << name << " is disabled";
  const QRect r = menu->actionGeometry(item);
  ASSERT_FALSE(r.isEmpty()) << name << " is not in the menu";
  QTest::mouseMove(menu, r.center());
  QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, r.center());
}

void ClickBoardMenu(TfrmCanvas& board, QAction* item, QAction* subMenu) {
  // The logo stands at the bar's end: img2 where the bar hides img1.
  Click(BarLogo(board, "img1")->isVisible() ? static_cast<QWidget*>(BarLogo(board, "img1"))
                                            : BarLogo(board, "img2"));
  if (!subMenu) {
    ClickMenuItem(MainMenu(board), item);
    return;
  }
  ASSERT_NE(subMenu->menu(), nullptr);
  ClickMenuItem(MainMenu(board), subMenu);
  ClickMenuItem(subMenu->menu(), item);
}

void UseOneScreen(TfrmCanvas& board, QSize screen) {
  // The size is captured by value because the board calls this after the function has returned.
  // With 1920x1080, screen and desktop are both 1920 wide and 1080 high.
  board.Layout().ScreenSource = [screen] {
    platform::TScreenMetrics m;
    m.Width = m.DesktopWidth = screen.width();
    m.Height = m.DesktopHeight = screen.height();
    m.MonitorCount = 1;
    return m;
  };
}

}  // namespace veltra::test
