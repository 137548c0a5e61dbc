// The board's page of 10,000 strokes of many colours, and red strokes
// drawn across them with the pen: the last one drawn, picked with the
// select tool, is deleted from the context menu, then the one before it is
// dragged elsewhere. The page the board shows is the page painted again
// from nothing after each, the deleted stroke is gone from the screen and
// the moved one stands at its new place only.
#include <QMenu>
#include <QTest>

#include "board/canvas/TileCache.h"
#include "board/render/PixelDifferences.h"
#include "board/selection/SelectionFixture.h"
#include "scale/render/ScalePage.h"
#include "support/BoardParts.h"

namespace veltra::test {
namespace {

using platform::TBitmap32;

class TopStrokeOnCrowdedPage : public SelectionTest {
 protected:
  // Pixels of the page bitmap that the page painted again from nothing
  // shows otherwise.
  int AgainstFullRebuild() {
    TBitmap32 kept;
    kept.Assign(*PageBitmap(*board));
    TBitmap32 rebuilt(kept.Width(), kept.Height());
    TPageTiles tiles(2);
    PageTiles(*board)->CopyBackground(tiles.Background());
    tiles.BackgroundChanged();
    tiles.SetLogo(AppInfo);
    tiles.Render(BoardPaintSource(), board->CurrNote() - 1, rebuilt);
    return Differences(kept, rebuilt);
  }
  bool RedOnScreen(QRect area) const {
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        if (IsRed(Screen(x, y))) return true;
    return false;
  }
  void ClickAt(QPoint p) {
    Press(p);
    Release(p);
  }
  // Clicks the item on the context menu the right button opens at `at`.
  void Choose(QAction* item, QPoint at) {
    SendMouse(QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
    SendMouse(QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
    QMenu* menu = PopupMenu(*board);
    ASSERT_TRUE(menu->isVisible());
    ASSERT_TRUE(item->isEnabled());
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(item).center());
    if (menu->isVisible()) menu->close();
  }
};

TEST_F(TopStrokeOnCrowdedPage, TheLastStrokesDeletedAndMovedOverTenThousandShowThePageAsRebuilt) {
  TfrmCanvas& b = StartSelecting();
  const int W = PageBitmap(b)->Width(), H = PageBitmap(b)->Height();
  ASSERT_GE(W, 800);
  ASSERT_GE(H, 500);
  TStrokeField field;
  field.Strokes = 10000;
  field.Points = 20;
  field.Right = W;
  field.Bottom = H - 100;  // a band below them is free to click into
  field.NoteWidth = static_cast<uint16_t>(W);
  field.NoteHeight = static_cast<uint16_t>(H);
  field.Page = PageName();
  AddStrokeField(field);
  b.UpdateCanvas(true, true);
  ASSERT_EQ(AgainstFullRebuild(), 0);

  // Two red strokes across the crowd, each brought into the kept picture
  // at the pen's lift.
  const int y0 = H / 3, x1 = W / 2;
  TEventMaster& first = DrawStroke(Line({100, y0}, {W - 100, y0 + 20}, 12));
  TEventMaster& last = DrawStroke(Line({x1, 80}, {x1 + 30, H - 120}, 12));
  ASSERT_TRUE(RedOnScreen({x1 + 5, 2 * H / 3 - 10, 30, 20}));
  ASSERT_TRUE(RedOnScreen({200, y0 - 5, 20, 20}));
  EXPECT_EQ(AgainstFullRebuild(), 0);

  PickSelectTool();
  const QPoint onLast(x1 + 20, 2 * H / 3);
  ClickAt(onLast);
  ASSERT_EQ(Selected(), (std::vector<const TEventMaster*>{&last}));
  Choose(MenuItem(b, "mnuDelete"), onLast);
  EXPECT_TRUE(Detail(last).Deleted);
  EXPECT_EQ(AgainstFullRebuild(), 0);
  EXPECT_FALSE(RedOnScreen({x1 + 5, 2 * H / 3 - 10, 30, 20})) << "the last stroke is gone";
  EXPECT_TRUE(RedOnScreen({200, y0 - 5, 20, 20})) << "the one before it stays";

  const QPoint onFirst(250, y0 + 2);
  ClickAt(onFirst);
  ASSERT_EQ(Selected(), (std::vector<const TEventMaster*>{&first}));
  DragFromTo(onFirst, {250, y0 + 122});
  ClickAt({W - 30, H - 30});  // away from everything: the selection goes
  EXPECT_TRUE(Selected().empty());
  EXPECT_EQ(AgainstFullRebuild(), 0);
  EXPECT_FALSE(RedOnScreen({200, y0 - 5, 20, 20})) << "the moved stroke left its old place";
  EXPECT_TRUE(RedOnScreen({200, y0 + 115, 20, 20})) << "and stands at its new one";
}

}  // namespace
}  // namespace veltra::test
