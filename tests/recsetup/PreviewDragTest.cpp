// The camera's preview window during a camera recording is dragged about
// with whichever mouse button goes down on it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QWindow>

#include "board/uPreviewVideo.h"
#include "support/TestSupport.h"

namespace veltra::test {
namespace {

TEST(PreviewWindowDrag, AnyButtonDragsTheWindowAndLettingGoEndsTheDrag) {
  for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
    TfrmPreviewVideo preview;
    preview.resize(320, 240);
    preview.move(200, 150);
    preview.show();
    ASSERT_TRUE(
        WaitUntil([&] { return preview.windowHandle() && preview.windowHandle()->isExposed(); }, 20000));
    const QPoint start = preview.pos();

    QTest::mousePress(&preview, button, Qt::NoModifier, {10, 10});
    QTest::mouseMove(&preview, {40, 30});
    EXPECT_TRUE(WaitUntil([&] { return preview.pos() == start + QPoint(30, 20); }, 20000))
        << "button " << button << ": at " << preview.pos().x() << "," << preview.pos().y();
    QTest::mouseRelease(&preview, button, Qt::NoModifier, {40, 30});

    // After the button is let go the pointer moves over the window alone.
    const QPoint dropped = preview.pos();
    QTest::mouseMove(&preview, {100, 100});
    QCoreApplication::processEvents();
    EXPECT_EQ(preview.pos(), dropped) << "button " << button;
  }
}

}  // namespace
}  // namespace veltra::test
