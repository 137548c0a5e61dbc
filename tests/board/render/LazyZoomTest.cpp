// The board's zoom shows the old page stretched at once and paints the
// zoomed tiles in idle steps; input on the page paints what is left first,
// so that live ink never lies under a late tile. A finished stroke reaches
// the kept picture at its pen-up, so that the next redraw is a plain copy.
// Driven with real mouse events on the zoom button and on the page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>

#include "board/canvas/TileCache.h"
#include "board/input/InputFixture.h"
#include "board/render/PixelDifferences.h"
#include "support/BoardParts.h"
#include "support/TestSupport.h"

namespace veltra::test {
namespace {

using platform::TBitmap32;

class LazyZoom : public InputTest {
 protected:
  void TearDown() override {
    InputTest::TearDown();
    DrawingFlags.fill(false);
  }
  // A page with strokes over all of it, shown from its kept picture.
  TfrmCanvas& StartWithStrokes() {
    TfrmCanvas& b = StartBoard();
    const int W = PageBitmap(b)->Width(), H = PageBitmap(b)->Height();
    for (int i = 0; i < 8; ++i) {
      const int y = 20 + i * (H - 40) / 8;
      Drag(Line({10 + i * 7, y}, {W - 20, y + 25}, 30));
    }
    b.UpdateCanvas(true, true);
    return b;
  }
  // A press and a release of the mouse on the zoom button the tool bar shows.
  void ClickZoom() {
    TPngImageButton* button = ToolButton(*board, "btnZoom")->isVisible() ? ToolButton(*board, "btnZoom")
                                                                         : ToolButton(*board, "btnZoomLR");
    const QPoint at(button->width() / 2, button->height() / 2);
    for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent event(type, QPointF(at), QPointF(button->mapToGlobal(at)), Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(button, &event);
    }
  }
  // Lets the event loop run the idle steps until no tile is left (a bound
  // on the rounds, not on the time).
  void RunSteps() {
    for (int i = 0; i < 10000 && TilesPending(*board); ++i) QApplication::processEvents();
  }
  int AgainstFullRebuild() {
    TBitmap32 kept;
    kept.Assign(*PageBitmap(*board));
    if (!PageTiles(*board)) return -1;
    // The page image too is painted again from the page file.
    PageTiles(*board)->Background().SetSize(0, 0);
    PageTiles(*board)->Clear();
    RedrawPage(*board);
    return Differences(kept, *PageBitmap(*board));
  }
  bool RedOnScreenNear(int x, int y) const {
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx)
        if (IsRed(Screen(x + dx, y + dy))) return true;
    return false;
  }
  int NonPaper() const {
    int n = 0;
    const TBitmap32& page = *PageBitmap(*board);
    for (int y = 0; y < page.Height(); y += 3)
      for (int x = 0; x < page.Width(); x += 3)
        if (!IsPaper(page.PixelS(x, y))) ++n;
    return n;
  }
};

TEST_F(LazyZoom, AZoomClickShowsTheStretchedPageAtOnceAndTheExactPageOnceTheEventLoopRan) {
  TfrmCanvas& b = StartWithStrokes();
  const int W0 = PageBitmap(b)->Width();
  const int inkBefore = NonPaper();
  ASSERT_GT(inkBefore, 0);
  // Two clicks, the second while the first one's tiles are still to paint.
  for (int click = 1; click <= 2; ++click) {
    SCOPED_TRACE(click);
    ClickZoom();
    ASSERT_GT(b.BGScale(), 1.0);
    EXPECT_NEAR(PageBitmap(b)->Width(), W0 * b.BGScale(), 1);
    EXPECT_TRUE(TilesPending(b)) << "the tiles come after the click";
    // Not blank: the strokes stand where the zoom puts them.
    EXPECT_GT(NonPaper(), inkBefore / 2);
    const double S = b.BGScale();
    EXPECT_TRUE(RedNear(static_cast<int>((W0 - 20) * S) - 3, static_cast<int>(45 * S)) ||
                RedNear(static_cast<int>(W0 / 2 * S), static_cast<int>((20 + 12.5) * S)));
  }
  // The tiles the viewer sees come in the first step, before the others,
  // wherever the view stands.
  for (QScrollBar* bar : {PageScrollBox(b)->horizontalScrollBar(), PageScrollBox(b)->verticalScrollBar()})
    bar->setValue(bar->maximum());
  const std::size_t atClick = PageTiles(b)->Pending();
  for (int i = 0; i < 1000 && PageTiles(b)->Pending() == atClick; ++i) QApplication::processEvents();
  ASSERT_TRUE(TilesPending(b)) << "the page is larger than one step";
  TBitmap32 afterFirst;
  afterFirst.Assign(*PageBitmap(b));
  const int HPos = PageScrollBox(b)->horizontalScrollBar()->value();
  const int VPos = PageScrollBox(b)->verticalScrollBar()->value();
  const QSize view = PageScrollBox(b)->viewport()->size();
  RunSteps();
  EXPECT_FALSE(TilesPending(b));
  EXPECT_EQ(PageTiles(b)->Pending(), 0u);
  int seenLate = 0;
  for (int y = VPos; y < VPos + view.height(); y += 2)
    for (int x = HPos; x < HPos + view.width(); x += 2)
      if (afterFirst.PixelS(x, y) != PageBitmap(b)->PixelS(x, y)) ++seenLate;
  EXPECT_EQ(seenLate, 0) << "a visible tile came after the first step";
  // The page and the screen show the exact page: a redraw paints no tile.
  TBitmap32 lazy;
  lazy.Assign(*PageBitmap(b));
  RedrawPage(b);
  EXPECT_EQ(PageTiles(b)->LastStats().TilesPainted, 0);
  EXPECT_EQ(Differences(lazy, *PageBitmap(b)), 0);
  EXPECT_EQ(AgainstFullRebuild(), 0);
  for (int x = 40; x < 400; x += 37)
    for (int y = 30; y < 300; y += 41)
      ASSERT_EQ(Screen(x, y), PageBitmap(b)->PixelS(x, y) | 0xFF000000u) << x << "," << y;

  // A click while some tiles are painted and some are not stretches what
  // the page shows; the page still ends exact.
  ClickZoom();
  const std::size_t third = PageTiles(b)->Pending();
  for (int i = 0; i < 1000 && TilesPending(b) && PageTiles(b)->Pending() == third; ++i)
    QApplication::processEvents();
  ASSERT_TRUE(TilesPending(b));
  ClickZoom();
  EXPECT_TRUE(TilesPending(b));
  EXPECT_GT(NonPaper(), inkBefore / 2);
  RunSteps();
  EXPECT_EQ(AgainstFullRebuild(), 0);
}

TEST_F(LazyZoom, AStrokeStartedWhileTilesArePendingStaysWhole) {
  TfrmCanvas& b = StartWithStrokes();
  ClickZoom();
  ASSERT_TRUE(TilesPending(b));
  const auto stroke = Line({60, 150}, {360, 170}, 40);
  Press(stroke.front());
  EXPECT_FALSE(TilesPending(b)) << "pen down paints the page's tiles first";
  for (std::size_t i = 1; i < stroke.size(); ++i) {
    MoveTo(stroke[i]);
    // The event loop runs in the middle of the stroke.
    if (i % 10 == 0) QApplication::processEvents();
  }
  Release(stroke.back());
  RunSteps();
  for (std::size_t i = 2; i + 2 < stroke.size(); i += 3) {
    EXPECT_TRUE(RedNear(stroke[i].x(), stroke[i].y())) << i;
    EXPECT_TRUE(RedOnScreenNear(stroke[i].x(), stroke[i].y())) << i;
  }
  b.UpdateCanvas(true, true);
  EXPECT_EQ(AgainstFullRebuild(), 0);
}

// Pixels the live stroke left on the page that the kept picture paints
// otherwise is the anti-aliasing of the live pen; the picture itself must
// be the page painted from nothing.
struct TInkCase {
  const char* Name;
  TEventKind Kind;
  TPenTransparency Trans;
};

class InkAtPenUp : public LazyZoom, public ::testing::WithParamInterface<TInkCase> {};

TEST_P(InkAtPenUp, AStrokeReachesTheKeptPictureAtItsPenUpSoTheNextRedrawPaintsNoTile) {
  const TInkCase& c = GetParam();
  TfrmCanvas& b = StartWithStrokes();
  b.SetEventKind(c.Kind);
  b.SetPenTrans(c.Trans);
  RedrawPage(b);
  Drag(Line({80, 200}, {420, 260}, 30));
  RedrawPage(b);
  EXPECT_EQ(PageTiles(b)->LastStats().TilesPainted, 0);
  EXPECT_EQ(PageTiles(b)->LastStats().ObjectsRecorded, 0);
  EXPECT_TRUE(RedNear(250, 230) || c.Trans == TPenTransparency::ptLight);
  EXPECT_EQ(AgainstFullRebuild(), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, InkAtPenUp,
                         ::testing::Values(TInkCase{"Pen", TEventKind::ekFree, TPenTransparency::ptNormal},
                                           TInkCase{"LightPen", TEventKind::ekFree, TPenTransparency::ptLight},
                                           TInkCase{"Brush", TEventKind::ekBrush, TPenTransparency::ptNormal},
                                           TInkCase{"Line", TEventKind::ekLine, TPenTransparency::ptNormal}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace veltra::test
