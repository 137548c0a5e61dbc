// The navigator's picture keeps the page's shape inside 160 x 120 whatever
// pages came before it (landscape, portrait, wide, in turn), centred in the
// window; and the window follows the pointer that holds it by its border.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>

#include "board/uCanvas.h"
#include "board/uNavi.h"
#include "shared/uTypes.h"
#include "support/BoardParts.h"
#include "support/TestSupport.h"

namespace veltra::test {
namespace {

class Navigator : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGlobals();
    board = std::make_unique<TfrmCanvas>(std::vector<std::u16string>{},
                                         TCanvasEnvironment{FreshDir("settings"), FreshDir("program")});
    board->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(board.get()));
    navi = std::make_unique<TfrmNavi>(*board);
    navi->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(navi.get()));
  }
  void TearDown() override {
    navi.reset();
    board.reset();
  }
  // The board's page at a size, handed to the navigator as the board does.
  QRect PictureFor(QSize page) {
    if (!PageBitmap(*board)) MakePageBitmaps(*board);
    PageBitmap(*board)->SetSize(page.width(), page.height());
    PageBitmap(*board)->Clear(0xFF80A0C0);
    navi->SetSourRect(TRect{0, 0, page.width(), page.height()});
    return navi->imgNavigator->geometry();
  }
  std::unique_ptr<TfrmCanvas> board;
  std::unique_ptr<TfrmNavi> navi;
};

TEST_F(Navigator, ThePictureFitsEveryPageInto160By120AgainAndAgain) {
  const QRect landscape(25, 9, 160, 120), portrait(60, 9, 90, 120), wide(25, 24, 160, 90);
  const struct {
    QSize page;
    QRect picture;
  } steps[] = {{{2048, 1536}, landscape}, {{1536, 2048}, portrait}, {{1280, 720}, wide},
               {{1536, 2048}, portrait},  {{2048, 1536}, landscape}, {{1536, 2048}, portrait},
               {{1280, 720}, wide},       {{1280, 720}, wide},       {{2048, 1536}, landscape}};
  for (const auto& step : steps) {
    EXPECT_EQ(PictureFor(step.page), step.picture) << step.page.width() << "x" << step.page.height();
    EXPECT_EQ(navi->imgNavigator->pixmap().size(), step.picture.size());
  }
  EXPECT_EQ(navi->size(), QSize(211, 139));
}

TEST_F(Navigator, TheWindowFollowsThePointerHoldingItsBorder) {
  PictureFor({2048, 1536});
  navi->move(300, 200);
  const QPoint grip(5, 5);  // on the border, beside the picture
  QTest::mousePress(navi.get(), Qt::LeftButton, {}, grip);
  for (QPoint step : {QPoint(20, 10), QPoint(60, 30), QPoint(100, 50)}) {
    QMouseEvent move(QEvent::MouseMove, QPointF(grip + step), QPointF(navi->mapToGlobal(grip + step)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(navi.get(), &move);
    QApplication::processEvents();
  }
  QTest::mouseRelease(navi.get(), Qt::LeftButton, {}, grip);
  // The pointer went 100 to the right and 50 down in three steps, each
  // from where the window then stood.
  EXPECT_EQ(navi->pos(), QPoint(300 + 20 + 60 + 100, 200 + 10 + 30 + 50));
  // Released, it stays.
  QMouseEvent stray(QEvent::MouseMove, QPointF(50, 50), QPointF(navi->mapToGlobal(QPoint(50, 50))), Qt::NoButton,
                    Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(navi.get(), &stray);
  EXPECT_EQ(navi->pos(), QPoint(480, 290));
}

}  // namespace
}  // namespace veltra::test
