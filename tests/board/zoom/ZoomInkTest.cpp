// Strokes drawn before a zoom are on the zoomed page where the teacher drew
// them, twice as large at 200 %, and in the navigator's small picture of it.
#include <QPixmap>
#include <QWidget>

#include "ZoomFixture.h"
#include "board/zoom/Zoom.h"
#include "support/BoardParts.h"

namespace veltra::test {
namespace {

// Whether a red pixel lies within `reach` of p.
bool InkNear(const QImage& image, QPoint p, int reach) {
  for (int y = p.y() - reach; y <= p.y() + reach; ++y)
    for (int x = p.x() - reach; x <= p.x() + reach; ++x) {
      if (!image.rect().contains(x, y)) continue;
      const QColor c = image.pixelColor(x, y);
      if (c.red() > 180 && c.green() < 90 && c.blue() < 90) return true;
    }
  return false;
}

int InkPixels(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      n += c.red() > 150 && c.green() < 110 && c.blue() < 110;
    }
  return n;
}

TEST_F(ZoomTest, StrokesDrawnBeforeAZoomAreShownOnTheZoomedPageAndInTheNavigator) {
  TfrmCanvas& b = StartZoomBoard();
  // Two crossing strokes, then the strip's 200 %.
  const QPoint a1(150, 150), a2(350, 250), b1(150, 250), b2(350, 150);
  Drag(Line(a1, a2, 20));
  Drag(Line(b1, b2, 20));
  ASSERT_TRUE(InkNear(PagePaintBox(b)->grab().toImage(), (a1 + a2) / 2, 2)) << "the stroke was not drawn";
  ClickStrip(5);
  ASSERT_NEAR(b.BGScale(), 2.0, 1e-6);
  // The page the user sees: each stroke at twice its place, along its length.
  ASSERT_TRUE(WaitUntil(
      [&] { return PagePaintBox(b)->size() == QSize(PageBitmap(b)->Width(), PageBitmap(b)->Height()); },
      5000));
  const QImage shown = PagePaintBox(b)->grab().toImage();
  for (const auto& [from, to] : {std::pair{a1, a2}, std::pair{b1, b2}})
    for (int i = 1; i < 8; ++i) {
      const QPoint at = (from + (to - from) * i / 8) * 2;
      EXPECT_TRUE(InkNear(shown, at, 3)) << "no ink at " << at.x() << "," << at.y() << " of the zoomed page";
    }
  // Nothing red away from the strokes.
  EXPECT_FALSE(InkNear(shown, QPoint(500, 200) * 2, 6));
  // The navigator's picture of the page carries the ink too.
  ASSERT_TRUE(b.Zoom().frmNavi);
  ASSERT_TRUE(
      WaitUntil([&] { return InkPixels(b.Zoom().frmNavi->imgNavigator->pixmap().toImage()) > 10; }, 5000))
      << "the navigator shows an empty page";
}

}  // namespace
}  // namespace veltra::test
