// The whole board program (board, floating menu and its rings) started as a
// teacher starts it, clicks on its shown windows, a run of the test inside a
// modal window the board opens, and pictures to put in folders.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QDialog>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <filesystem>
#include <functional>
#include <memory>

#include "board/uCanvas.h"
#include "board/uMainBlock.h"
#include "platform/Dialogs.h"
#include "shared/uTypes.h"
#include "support/TestSupport.h"

namespace veltra::test {

inline bool Exposed(QWidget* w) {
  return w && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed();
}

// A left click in the middle of a shown widget.
inline void Click(QWidget* w) {
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return Exposed(w->window()); }, 20000)) << w->objectName().toStdString();
  ASSERT_TRUE(w->isVisible()) << w->objectName().toStdString() << " is not shown";
  ASSERT_TRUE(w->isEnabled()) << w->objectName().toStdString() << " is disabled";
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
}

inline void SavePicture(const std::filesystem::path& file, QSize size, QColor color, const char* format) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(color);
  ASSERT_TRUE(image.save(QString::fromStdU16String(file.u16string()), format)) << file;
}

// Runs `act` on the modal window of type T that `open` makes the board show,
// as soon as it is up; false when no such window came. `act` closes it.
template <class T>
bool WithModal(const std::function<void()>& open, const std::function<void(T&)>& act) {
  bool ran = false;
  QTimer poll;
  poll.setInterval(20);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    auto* window = qobject_cast<T*>(modal);
    if (modal && !window) {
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

// The board program on a fresh install: settings and program folder of its
// own, the floating tool menu, dialogs answered by the script.
class BoardProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGlobals();
    platform::TDialogScript::Begin();
    settings = FreshDir("settings");
    program = FreshDir("program");
  }
  void TearDown() override {
    app.reset();
    platform::TDialogScript::End();
  }

  TfrmCanvas& StartBoard() {
    app =
        std::make_unique<TBoardWindows>(std::vector<std::u16string>{}, TCanvasEnvironment{settings, program});
    TfrmCanvas& b = app->Board();
    b.show();
    EXPECT_TRUE(WaitUntil([&] { return Exposed(&b) && !b.FirstShow; }, 20000));
    return b;
  }

  std::filesystem::path settings, program;
  std::unique_ptr<TBoardWindows> app;
};

}  // namespace veltra::test
