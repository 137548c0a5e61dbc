// A board over the desktop's stand-in on a private X server, taken into the
// desktop mode's intelligent mode from its bar as a teacher does.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <memory>

#include "DesktopStandIn.h"
#include "TouchInput.h"
#include "board/desktop/DesktopMode.h"
#include "board/desktop/uCaptureSelection.h"
#include "board/desktop/uWinMode.h"
#include "board/uCanvas.h"
#include "board/uMainBlock.h"
#include "board/uMenu.h"
#include "platform/Dialogs.h"
#include "shared/PngImageButton.h"
#include "shared/uTypes.h"
#include "support/BoardParts.h"
#include "support/TestSupport.h"
#include "support/XServer.h"

namespace veltra::test {

// Runs a step on the region capture's form once it is on the screen.
inline void OnCaptureForm(std::function<void(TCaptureRectForm&)> step) {
  auto* timer = new QTimer;
  timer->setInterval(50);
  QObject::connect(timer, &QTimer::timeout, [timer, step] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* form = dynamic_cast<TCaptureRectForm*>(w);
          form && form->isVisible() && form->windowHandle() && form->windowHandle()->isExposed()) {
        timer->stop();
        timer->deleteLater();
        step(*form);
        return;
      }
  });
  timer->start();
}

class IntelligentModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnPrivateXServer()) return;
    BeforeBoard();
    if (IsSkipped() || HasFatalFailure()) return;
    standIn = std::make_unique<TDesktopStandIn>();
    ASSERT_TRUE(standIn->Ready());
    ResetGlobals();
    settingsDir = FreshDir("settings");
    board = std::make_unique<TfrmCanvas>(std::vector<std::u16string>{},
                                         TCanvasEnvironment{settingsDir, FreshDir("program")});
    sideWindows = std::make_unique<TBoardSideWindows>();
    board->show();
    ASSERT_TRUE(
        WaitUntil([&] { return board->windowHandle() && board->windowHandle()->isExposed(); }, 20000));
    // The bar at the bottom, where the strip of window modes is at hand.
    board->mnuBottomClick();
    platform::TDialogScript::Begin();
    FScripted = true;
  }
  void TearDown() override {
    if (!OnPrivateXServer()) return;
    if (FScripted) platform::TDialogScript::End();
    board.reset();
    sideWindows.reset();
    standIn.reset();
  }

  // What a test sets up on the X server before the desktop and the board start.
  virtual void BeforeBoard() {}

  // The intelligent mode from the bar's strip of window modes, by mouse.
  void EnterIntelligentMode() {
    ASSERT_TRUE(WaitUntil(
        [&] { return board->isVisible() && ToolButton(*board, "btnSwapModeUp")->isVisible(); }, 20000));
    XClick(Centre(ToolButton(*board, "btnSwapModeUp")));
    ASSERT_TRUE(WaitUntil([&] { return frmMenu && frmMenu->isVisible(); }, 20000));
    TPngImageButton* intelligent = nullptr;
    for (TPngImageButton* b : frmMenu->Btns)
      if (b && b->Tag == 2) intelligent = b;
    ASSERT_TRUE(intelligent && intelligent->isEnabled());
    XClick(Centre(intelligent));
    ASSERT_TRUE(
        WaitUntil([&] { return frmWinMode && frmWinMode->isVisible() && !board->isVisible(); }, 20000));
    ASSERT_TRUE(WaitUntil(
        [&] { return frmWinMode->windowHandle()->isExposed() && frmWinMode->HookRunning(); }, 20000));
    ASSERT_EQ(frmWinMode->Tag, 2);
  }

  // The window is ready for the pen again after a mouse action or a dialog.
  void WaitForPen() {
    ASSERT_TRUE(WaitUntil([&] { return frmWinMode && frmWinMode->HookRunning() && !frmWinMode->HandingOn() &&
                                 frmWinMode->PointerHeld(); },
                          20000));
  }

  std::unique_ptr<TDesktopStandIn> standIn;
  std::filesystem::path settingsDir;
  std::unique_ptr<TfrmCanvas> board;
  std::unique_ptr<TBoardSideWindows> sideWindows;

 private:
  bool FScripted = false;
};

// A pixel of a picture of the screen that shows ink over the stand-in.
inline bool InkOver(const QImage& screen, QPoint at) {
  return !Near(screen.pixelColor(at), TDesktopStandIn::ColorAt(at), 60);
}

// The pixels of an area with ink in one picture and none within a pixel of
// them in the other.
inline int UnmatchedInk(const QImage& a, const QImage& b, const QRect& area) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      if (!InkOver(a, {x, y})) continue;
      bool found = false;
      for (int dy = -1; dy <= 1 && !found; ++dy)
        for (int dx = -1; dx <= 1 && !found; ++dx) found = InkOver(b, {x + dx, y + dy});
      n += !found;
    }
  return n;
}

inline int InkPixels(const QImage& a, const QRect& area) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) n += InkOver(a, {x, y});
  return n;
}

// The pixels of the window's ink, within an area of the screen, that the
// screen does not show yet within a pixel: the tiles that carry the ink to
// the screen are repainted and reshaped after the stroke has ended.
inline int InkNotShown(const platform::TBitmap32& ink, QPoint origin, const QImage& screen, const QRect& area) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      if ((ink.PixelS(x - origin.x(), y - origin.y()) >> 24) <= 128) continue;
      bool found = false;
      for (int dy = -1; dy <= 1 && !found; ++dy)
        for (int dx = -1; dx <= 1 && !found; ++dx) found = InkOver(screen, {x + dx, y + dy});
      n += !found;
    }
  return n;
}

inline std::size_t Strokes(TEventKind kind) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < WinMasterList.size(); ++i)
    n += WinMasterList[i]->Kind == kind && !WinDetailList[i]->Deleted;
  return n;
}

}  // namespace veltra::test
