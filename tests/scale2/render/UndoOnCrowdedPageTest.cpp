// The board's page of 10,000 strokes of many colours, and red strokes
// drawn across them with the pen: the undo button of the tool bar, clicked
// with the mouse, takes the last stroke drawn away and then the one before
// it. The page the board shows is the page painted again from nothing
// after each, the stroke taken away is gone from the screen and the one
// left stays.
#include <QTest>

#include "board/render/PixelDifferences.h"
#include "board/selection/SelectionFixture.h"
#include "scale/render/ScalePage.h"
#include "shared/PngImageButton.h"

namespace veltra::test {
namespace {

using platform::TBitmap32;

class UndoOnCrowdedPage : public SelectionTest {
 protected:
  // Pixels of the page bitmap that the page painted again from nothing
  // shows otherwise.
  int AgainstFullRebuild() {
    TBitmap32 kept;
    kept.Assign(*board->MemBMP);
    TBitmap32 rebuilt(kept.Width(), kept.Height());
    TPageTiles tiles(2);
    board->PageTiles()->CopyBackground(tiles.Background());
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
  void ClickUndo() {
    TPngImageButton* undo = board->btnUndo;
    ASSERT_TRUE(undo->isVisible());
    QTest::mouseClick(undo, Qt::LeftButton, Qt::NoModifier, undo->rect().center());
  }
};

TEST_F(UndoOnCrowdedPage, TheUndoButtonTakesTheLastStrokesAwayFromTenThousandAsARebuildShowsThePage) {
  TfrmCanvas& b = StartSelecting();
  const int W = b.MemBMP->Width(), H = b.MemBMP->Height();
  ASSERT_GE(W, 800);
  ASSERT_GE(H, 500);
  TStrokeField field;
  field.Strokes = 10000;
  field.Points = 20;
  field.Right = W;
  field.Bottom = H;
  field.NoteWidth = static_cast<uint16_t>(W);
  field.NoteHeight = static_cast<uint16_t>(H);
  field.Page = PageName();
  AddStrokeField(field);
  b.UpdateCanvas(true, true);
  ASSERT_EQ(AgainstFullRebuild(), 0);

  // Two red strokes across the crowd, the second under the first's end.
  const int y0 = H / 3, y1 = 2 * H / 3;
  DrawStroke(Line({100, y0}, {W - 100, y0 + 20}, 12));
  DrawStroke(Line({W / 2, 80}, {W / 2 + 30, H - 120}, 12));
  ASSERT_TRUE(RedOnScreen({W / 2 + 5, y1 - 10, 30, 20}));
  ASSERT_TRUE(RedOnScreen({200, y0 - 5, 20, 20}));
  const std::size_t drawn = MasterLists[0].size();

  ClickUndo();
  QTRY_VERIFY_WITH_TIMEOUT(DetailLists[0].back()->Deleted || MasterLists[0].size() < drawn, 10000);
  EXPECT_EQ(AgainstFullRebuild(), 0);
  EXPECT_FALSE(RedOnScreen({W / 2 + 5, y1 - 10, 30, 20})) << "the last stroke is gone";
  EXPECT_TRUE(RedOnScreen({200, y0 - 5, 20, 20})) << "the one before it stays";

  ClickUndo();
  QTRY_VERIFY_WITH_TIMEOUT(!RedOnScreen({200, y0 - 5, 20, 20}), 10000);
  EXPECT_EQ(AgainstFullRebuild(), 0);
}

}  // namespace
}  // namespace veltra::test
