// What the board does with its other windows around the desktop mode: the
// clip-art gallery open when the mode starts is closed and comes back with
// the board; the desktop-mode window exists before the board steps aside.
#include <gtest/gtest.h>

#include <QTest>

#include "board/desktop/uWinMode.h"
#include "board/pictures/Pictures.h"
#include "board/uCanvas.h"
#include "board/uGallery.h"
#include "shared/PngImageButton.h"
#include "shared/uTypes.h"
#include "support/BoardParts.h"
#include "support/TestSupport.h"

namespace veltra::test {
namespace {

TEST(DesktopModeWindows, TheGalleryClosedForTheDesktopModeComesBackWithTheBoard) {
  ResetGlobals();
  TfrmCanvas board({}, TCanvasEnvironment{FreshDir("settings"), FreshDir("program")});
  board.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&board));
  board.mnuBottomClick();
  board.Pictures().OpenClipart();
  ASSERT_TRUE(board.Pictures().frmGallery && board.Pictures().frmGallery->isVisible());

  QTest::mouseClick(ToolButton(board, "btnSwapMode"), Qt::LeftButton, {}, QPoint(10, 10));
  ASSERT_TRUE(WaitUntil([&] { return frmWinMode && frmWinMode->isVisible(); }, 10000));
  EXPECT_FALSE(board.isVisible());
  EXPECT_FALSE(board.Pictures().frmGallery->isVisible());
  EXPECT_TRUE(GalleryWasVisible);

  QTest::mouseClick(frmWinMode->btnRestoreR, Qt::LeftButton, {}, QPoint(10, 10));
  ASSERT_TRUE(WaitUntil([&] { return board.isVisible(); }, 10000));
  EXPECT_TRUE(board.Pictures().frmGallery->isVisible());
  EXPECT_FALSE(GalleryWasVisible);
  EXPECT_FALSE(frmWinMode);

  // Without the gallery open, it stays closed after the next stay.
  board.Pictures().frmGallery->close();
  QTest::mouseClick(ToolButton(board, "btnSwapMode"), Qt::LeftButton, {}, QPoint(10, 10));
  ASSERT_TRUE(WaitUntil([&] { return frmWinMode && frmWinMode->isVisible(); }, 10000));
  QTest::mouseClick(frmWinMode->btnRestoreL, Qt::LeftButton, {}, QPoint(10, 10));
  ASSERT_TRUE(WaitUntil([&] { return board.isVisible(); }, 10000));
  EXPECT_FALSE(board.Pictures().frmGallery->isVisible());
}

}  // namespace
}  // namespace veltra::test
