// What the tests of the board's messages share: clicks on shown widgets and
// menus, a run of the test inside a modal window the board opens, stand-in
// programs on PATH (an opener, a keyboard) that note how they were called,
// and the message boxes the dialog script took, with their captions.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "board/uCanvas.h"
#include "platform/Dialogs.h"
#include "shared/uLang.h"
#include "support/TestSupport.h"

namespace veltra::test {

inline bool Exposed(QWidget* w) {
  return w && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed();
}

// A left click in the middle of a shown widget (or at `at`).
inline void Click(QWidget* w, QPoint at = {}) {
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return Exposed(w->window()); }, 20000)) << w->objectName().toStdString();
  ASSERT_TRUE(w->isVisible()) << w->objectName().toStdString() << " is not shown";
  if (at.isNull()) at = w->rect().center();
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at);
}

// A click on an item of a menu that is showing.
inline void ClickMenuItem(QMenu* menu, QAction* item) {
  ASSERT_TRUE(WaitUntil([&] { return Exposed(menu); }, 20000)) << "the menu did not open";
  ASSERT_TRUE(item->isEnabled()) << item->text().toStdString();
  const QRect r = menu->actionGeometry(item);
  ASSERT_FALSE(r.isEmpty()) << item->text().toStdString() << " is not in the menu";
  QTest::mouseMove(menu, r.center());
  QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, r.center());
}

// Clicks the board's logo, which opens its main menu (tool bar docked at the
// bottom), and then the item; an item of a sub-menu through the sub-menu.
inline void ClickBoardMenu(TfrmCanvas& b, QAction* item, QAction* subMenu = nullptr) {
  Click(b.img1);
  if (!subMenu) {
    ClickMenuItem(b.mnuMain, item);
    return;
  }
  ASSERT_NE(subMenu->menu(), nullptr);
  ClickMenuItem(b.mnuMain, subMenu);
  ClickMenuItem(subMenu->menu(), item);
}

// Runs `act` on the modal window of type T that `open` makes the board show,
// as soon as it is up; false when no such window came. The window must be
// closed by `act`.
template <class T>
bool WithModal(const std::function<void()>& open, const std::function<void(T&)>& act) {
  bool ran = false;
  QTimer poll;
  poll.setInterval(20);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    auto* window = dynamic_cast<T*>(modal);
    if (modal && !window) {
      // Some other box came first: it must not hold the test up.
      ADD_FAILURE() << "an unexpected window: " << modal->windowTitle().toStdString();
      if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
      else
        modal->close();
      return;
    }
    if (!window || !Exposed(window)) return;
    poll.stop();
    ran = true;
    act(*window);
  });
  poll.start();
  open();
  poll.stop();
  return ran;
}

// The message boxes the script answered, in order.
inline std::vector<platform::TShownDialog> Boxes() {
  std::vector<platform::TShownDialog> boxes;
  for (const platform::TShownDialog& d : platform::TDialogScript::Shown())
    if (!d.FileDialog) boxes.push_back(d);
  return boxes;
}

inline std::string Utf8(const std::u16string& s) {
  return QString::fromStdU16String(s).toStdString();
}

// PATH changed for the life of the object, and put back after.
class TPathGuard {
 public:
  explicit TPathGuard(const std::string& path) {
    if (const char* old = std::getenv("PATH")) old_ = old, had_ = true;
    setenv("PATH", path.c_str(), 1);
  }
  ~TPathGuard() {
    if (had_)
      setenv("PATH", old_.c_str(), 1);
    else
      unsetenv("PATH");
  }
  TPathGuard(const TPathGuard&) = delete;
  TPathGuard& operator=(const TPathGuard&) = delete;

 private:
  std::string old_;
  bool had_ = false;
};

// Writes an executable shell script.
inline void WriteScript(const std::filesystem::path& file, const std::string& body) {
  WriteFile(file, body);
  ::chmod(file.c_str(), 0755);
}

}  // namespace veltra::test
