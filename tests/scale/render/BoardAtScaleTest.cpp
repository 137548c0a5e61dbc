// The board's page of 10,000 strokes edited through the window: strokes
// drawn with the pen, the select tool picked with its button, a stroke
// moved by dragging it with the mouse and another deleted with the context
// menu. The page the board shows is the page painted again from nothing,
// the moved stroke stands at its new place and the deleted one is gone
// from the screen.
#include <QMenu>
#include <QTest>

#include "ScalePage.h"
#include "board/canvas/TileCache.h"
#include "board/render/PixelDifferences.h"
#include "board/selection/SelectionFixture.h"
#include "support/BoardParts.h"

namespace veltra::test {
namespace {

using platform::TBitmap32;

class BoardAtScale : public SelectionTest {
 protected:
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
  // The page on the screen below the band at its top where the board
  // writes the page number over it.
  QRect PageArea() const {
    return QRect(0, 60, PageBitmap(*board)->Width(), PageBitmap(*board)->Height() - 60);
  }
  bool RedIn(QRect area) const {
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        if (IsRed(Screen(x, y))) return true;
    return false;
  }
};

TEST_F(BoardAtScale, MovingAndDeletingOneStrokeAmongTenThousandThroughTheWindowShowsThePageAsRebuilt) {
  TfrmCanvas& b = StartSelecting();
  const int W = PageBitmap(b)->Width(), H = PageBitmap(b)->Height();
  ASSERT_GE(W, 800);
  ASSERT_GE(H, 500);
  // The strokes fill the left half of the page.
  TStrokeField field;
  field.Strokes = 10000;
  field.Right = W / 2;
  field.Bottom = H;
  field.NoteWidth = static_cast<uint16_t>(W);
  field.NoteHeight = static_cast<uint16_t>(H);
  field.Page = PageName();
  AddStrokeField(field);
  b.UpdateCanvas(true, true);
  ASSERT_EQ(AgainstFullRebuild(), 0);

  // Two red strokes of the teacher in the right half.
  const int x0 = W / 2 + 100, x1 = W / 2 + 300;
  TEventMaster& moving = DrawStroke(Line({x0, 150}, {x1, 170}, 10));
  TEventMaster& deleted = DrawStroke(Line({x0, 400}, {x1, 420}, 10));
  ASSERT_TRUE(RedIn({x0 + 90, 150, 20, 20}));
  ASSERT_TRUE(RedIn({x0 + 90, 400, 20, 20}));
  // Each stroke went into the kept picture at the pen's lift; one more
  // drawn across the ten thousand, through the window as well.
  DrawStroke(Line({60, 120}, {W / 2 - 40, H - 120}, 10));
  EXPECT_TRUE(RedIn({W / 4 - 10, H / 2 - 10, 20, 20}));
  EXPECT_EQ(AgainstFullRebuild(), 0);
  EXPECT_TRUE(ScreenIsPage(PageArea()));

  PickSelectTool();
  ClickAt({x0 + 100, 160});
  ASSERT_EQ(Selected(), (std::vector<const TEventMaster*>{&moving}));
  const TMyRect was = Detail(moving).BoundRF;
  DragFromTo({x0 + 100, 160}, {x0 + 100, 260});
  EXPECT_EQ(Detail(moving).BoundRF.Y, was.Y + 100);
  ClickAt({W - 30, H - 30});  // away from everything: the selection goes
  EXPECT_TRUE(Selected().empty());
  EXPECT_EQ(AgainstFullRebuild(), 0);
  EXPECT_TRUE(ScreenIsPage(PageArea()));
  EXPECT_FALSE(RedIn({x0 + 90, 150, 20, 20})) << "the stroke left its old place";
  EXPECT_TRUE(RedIn({x0 + 90, 250, 20, 20})) << "and stands at its new one";

  ClickAt({x0 + 100, 410});
  ASSERT_EQ(Selected(), (std::vector<const TEventMaster*>{&deleted}));
  Choose(MenuItem(b, "mnuDelete"), {x0 + 100, 410});
  EXPECT_TRUE(Detail(deleted).Deleted);
  EXPECT_TRUE(Selected().empty());
  EXPECT_EQ(AgainstFullRebuild(), 0);
  EXPECT_TRUE(ScreenIsPage(PageArea()));
  EXPECT_FALSE(RedIn({x0, 395, x1 - x0, 30})) << "the deleted stroke is gone";
  EXPECT_TRUE(RedIn({x0 + 90, 250, 20, 20}));
}

}  // namespace
}  // namespace veltra::test
