// The board's page kept in tiles, driven as a user drives it: strokes drawn
// with mouse events on the page and with the pointer driver's pen, undo and
// redo by their buttons, a zoom in and out, a save
// and a reopen. After each the page bitmap equals the page DrawBS paints
// again from nothing.
#include <gtest/gtest.h>

#include "board/canvas/TileCache.h"
#include "board/input/InputFixture.h"
#include "board/render/PixelDifferences.h"
#include "support/BoardParts.h"
#include "support/TestSupport.h"

namespace veltra::test {
namespace {

using platform::TBitmap32;

class BoardTiles : public InputTest {
 protected:
  void TearDown() override {
    InputTest::TearDown();
    DrawingFlags.fill(false);
  }
  // A stroke of the pointer driver's pen, which the undo history takes
  // (mouse strokes it leaves out).
  void DriverStroke(QPoint from, QPoint to) {
    const auto points = Line(from, to, 30);
    board->SingleUserPointer({from.x(), from.y()}, kActionDown, 0);
    for (std::size_t i = 1; i < points.size(); ++i)
      board->SingleUserPointer({points[i].x(), points[i].y()}, kActionMove, 0);
    board->SingleUserPointer({to.x(), to.y()}, kActionUp, 0);
  }
  // Pixels of the page bitmap that a full rebuild paints otherwise; the
  // page bitmap is the full rebuild afterwards.
  int AgainstFullRebuild() {
    TBitmap32 kept;
    kept.Assign(*PageBitmap(*board));
    EXPECT_NE(PageTiles(*board), nullptr);
    if (!PageTiles(*board)) return -1;
    PageTiles(*board)->Clear();
    RedrawPage(*board);
    return Differences(kept, *PageBitmap(*board));
  }
};

TEST_F(BoardTiles, ThePageKeptThroughDrawingUndoRedoZoomAndReopenIsThePageDrawnFromNothing) {
  TfrmCanvas& b = StartBoard();
  const int W0 = PageBitmap(b)->Width();
  b.UpdateCanvas(true, true);
  Drag(Line({100, 100}, {400, 260}, 30));
  Drag(Line({420, 80}, {520, 300}, 25));
  DriverStroke({60, 320}, {600, 340});
  b.UpdateCanvas(true, true);
  EXPECT_EQ(AgainstFullRebuild(), 0);
  EXPECT_TRUE(RedNear(250, 180));
  EXPECT_TRUE(RedNear(330, 330));

  ToolButton(b, "btnUndo")->Click();
  EXPECT_FALSE(RedNear(330, 330)) << "the last stroke is gone";
  EXPECT_TRUE(RedNear(250, 180));
  EXPECT_EQ(AgainstFullRebuild(), 0);
  ToolButton(b, "btnRedo")->Click();
  EXPECT_TRUE(RedNear(330, 330));
  EXPECT_EQ(AgainstFullRebuild(), 0);

  // A stroke drawn after the picture was kept reaches it with the next redraw.
  Drag(Line({150, 400}, {350, 420}, 20));
  b.UpdateCanvas(true, true);
  EXPECT_TRUE(RedNear(250, 410));
  EXPECT_EQ(AgainstFullRebuild(), 0);

  for (double scale : {1.5, 2.0, 1.0}) {
    SCOPED_TRACE(scale);
    SetPageScale(b, scale);
    ASSERT_TRUE(b.ApplyZoomSize());
    EXPECT_NEAR(PageBitmap(b)->Width(), W0 * scale, 1);
    EXPECT_TRUE(RedNear(static_cast<int>(250 * scale), static_cast<int>(180 * scale)));
    EXPECT_EQ(AgainstFullRebuild(), 0);
  }

  TBitmap32 before;
  before.Assign(*PageBitmap(b));
  const auto file = FreshDir("tiles-save") / "lesson.vlp";
  ASSERT_TRUE(b.SaveDoc(file.u16string(), 0));
  b.PrepareNew(u"");
  b.UpdateCanvas(true, true);
  EXPECT_FALSE(RedNear(250, 180));
  b.OpenDoc(file.u16string());
  b.UpdateCanvas(true, true);
  EXPECT_EQ(Differences(before, *PageBitmap(b)), 0) << "the reopened page is the page that was saved";
  EXPECT_EQ(AgainstFullRebuild(), 0);
}

}  // namespace
}  // namespace veltra::test
