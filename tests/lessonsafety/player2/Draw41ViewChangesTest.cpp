// The repaint boxes and the scroll target of the older lessons' view stay
// inside the view even when the view is made anew at another size before
// they are taken: a replay that changes from a tall note (its view as long
// as the note) to a wide one (its view as high as the window) reports no box
// of the old, longer view, which would reach past the new view's bitmap.
#include <gtest/gtest.h>

#include "player/uDraw41.h"

namespace veltra::test {
namespace {

using namespace player41;

constexpr int kViewWidth = 29, kViewHeight = 24;

TDrawState41 FillingRect(int noteWidth, int noteHeight) {
  TDrawState41 s;
  s.Kind = TDrawTool::ntFillRect;
  s.EventID = s.DetailID = 1;
  s.NoteWidth = noteWidth;
  s.NoteHeight = noteHeight;
  s.BoundRF = {0, 0, static_cast<float>(noteWidth), static_cast<float>(noteHeight)};
  s.PenColor = 0x0000FF;
  s.PenWidth = 2;
  return s;
}

bool Inside(const TRect& r, const platform::TBitmap32& view) {
  return r.Left >= 0 && r.Top >= 0 && r.Right <= view.Width() && r.Bottom <= view.Height() && r.Width() > 0 &&
         r.Height() > 0;
}

struct TReshapeCase {
  const char* Name;
  int TallWidth, TallHeight;  // the note drawn on while the boxes gather
  int NextWidth, NextHeight;  // the note the view is made anew from; 0: the view is dropped
};

TEST(ViewChanges41AfterANewView, BoxesGatheredOnTheOldViewStayInsideTheNewOne) {
  const TReshapeCase cases[] = {
      {"tall note, then a wide one", 16, 20, 40, 20},
      {"tall note, then a square one", 16, 20, 20, 20},
      {"tall note, then a shorter tall one", 10, 30, 16, 20},
      {"tall note, then a longer tall one", 16, 20, 10, 30},
      {"wide note, then a tall one", 40, 20, 16, 20},
      {"tall note, then none", 16, 20, 0, 0},
  };
  for (const TReshapeCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TCanvas41 canvas;
    TDraw41 draw(canvas, kPolicy41181);
    canvas.NoteBmp.SetSize(c.TallWidth, c.TallHeight);
    canvas.NoteBmp.Clear(0xFFFFFFFF);
    draw.SetView(kViewWidth, kViewHeight, true);
    draw.SetScroll(0, kViewHeight);
    (void)draw.TakeViewChanges();
    // A figure over the whole note, drawn live: its box is the whole view.
    ASSERT_TRUE(draw.DrawFigure(FillingRect(c.TallWidth, c.TallHeight), true));

    canvas.NoteBmp.SetSize(c.NextWidth, c.NextHeight);
    draw.RecreateViewBmp();
    const TViewChanges43 changes = draw.TakeViewChanges();
    for (const TRect& r : changes.Rects)
      EXPECT_TRUE(Inside(r, canvas.ViewBmp))
          << "(" << r.Left << "," << r.Top << ")-(" << r.Right << "," << r.Bottom << ") in "
          << canvas.ViewBmp.Width() << "x" << canvas.ViewBmp.Height();
    // A view made anew is repainted whole; no view, nothing to repaint.
    EXPECT_EQ(changes.Whole, !canvas.ViewBmp.Empty());
  }
}

TEST(ViewChanges41AfterANewView, BoxesOfAViewOfTheSameSizeAreKept) {
  TCanvas41 canvas;
  TDraw41 draw(canvas, kPolicy41181);
  canvas.NoteBmp.SetSize(40, 20);
  canvas.NoteBmp.Clear(0xFFFFFFFF);
  draw.SetView(kViewWidth, kViewHeight, true);
  (void)draw.TakeViewChanges();
  TDrawState41 corner = FillingRect(40, 20);
  corner.BoundRF = {2, 2, 2, 2};
  ASSERT_TRUE(draw.DrawFigure(corner, true));
  const TViewChanges43 drawn = draw.TakeViewChanges();
  ASSERT_EQ(drawn.Rects.size(), 1u);

  ASSERT_TRUE(draw.DrawFigure(corner, true));
  draw.RecreateViewBmp();
  const TViewChanges43 remade = draw.TakeViewChanges();
  EXPECT_EQ(remade.Rects, drawn.Rects);
  EXPECT_TRUE(remade.Whole);
}

TEST(ViewChanges41AfterANewView, AScrollTargetOfTheOldViewStaysWithinTheNewOne) {
  TCanvas41 canvas;
  TDraw41 draw(canvas, kPolicy41181);
  // A long note: its view is 29 wide and 290 long, of which 24 rows show.
  canvas.NoteBmp.SetSize(10, 100);
  canvas.NoteBmp.Clear(0xFFFFFFFF);
  draw.SetView(kViewWidth, kViewHeight, true);
  draw.SetScroll(0, kViewHeight);
  (void)draw.TakeViewChanges();
  // A line at the note's foot scrolls the view down to it.
  TDrawState41 foot = FillingRect(10, 100);
  foot.Kind = TDrawTool::ntLine;
  foot.msP = {0, 98};
  foot.meP = {9, 98};
  ASSERT_TRUE(draw.DrawFigure(foot, true));
  ASSERT_GT(canvas.ViewBmp.Height(), 200);

  // The view is made anew from a wide note before the target is taken.
  canvas.NoteBmp.SetSize(40, 20);
  draw.RecreateViewBmp();
  const TViewChanges43 changes = draw.TakeViewChanges();
  ASSERT_TRUE(changes.ScrollTo.has_value());
  EXPECT_GE(*changes.ScrollTo, 0);
  EXPECT_LE(*changes.ScrollTo, std::max(canvas.ViewBmp.Height() - kViewHeight, 0));
}

}  // namespace
}  // namespace veltra::test
