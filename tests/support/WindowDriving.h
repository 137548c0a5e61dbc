// Driving the programs' windows as a user does: clicks on shown widgets and
// on the items of open menus, the board's main menu reached through its
// logo, and a run of the test inside a modal window that a click opens.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPoint>
#include <QTimer>
#include <functional>

class QAction;
class QMenu;
class QWidget;

namespace veltra {
class TfrmCanvas;
}

namespace veltra::test {

// Shown on the screen, its window exposed.
bool Exposed(const QWidget* w);

// A left click on a shown, enabled widget: in its middle, or at `at`. What
// the click posts is left to the event loop, so that a test sees the window
// as the click left it.
void Click(QWidget* w, QPoint at = {});

// A click on an item of a menu that is showing.
void ClickMenuItem(QMenu* menu, QAction* item);

// Clicks the board's logo at the end of its docked tool bar, which opens its
// main menu, then the item; an item of a sub-menu through the sub-menu.
void ClickBoardMenu(TfrmCanvas& board, QAction* item, QAction* subMenu = nullptr);

// Runs `act` on the modal window of type T that `open` makes the program
// show, as soon as it is up; false when no such window came. `act` closes
// it. Another window that comes first fails the test and is closed, so that
// it does not hold the test up.
template <class T>
bool WithModal(const std::function<void()>& open, const std::function<void(T&)>& act) {
  bool ran = false;
  QTimer poll;
  poll.setInterval(20);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    auto* window = dynamic_cast<T*>(modal);
    if (modal && !window) {
      ADD_FAILURE() << "an unexpected window: " << modal->windowTitle().toStdString();
      if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
      else
        modal->close();
      return;
    }
    if (!window || !Exposed(window) || ran) return;
    poll.stop();
    ran = true;
    act(*window);
  });
  poll.start();
  open();
  poll.stop();
  return ran;
}

}  // namespace veltra::test
