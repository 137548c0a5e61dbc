/*
 * Draws figures and strokes straight through TDraw41, with no document, clock or player, and
 * checks the pixels that result. A test builds a state and, for a stroke, a run of points, then
 * passes them to DrawFigure, DrawStroke or StrokePoint. Results are read back from the note
 * bitmap, the view bitmap or TakeViewChanges. StrokePoint must get a stroke's points in order,
 * since its return value tells when the stroke is finished. Tests that look at the view call
 * SetView before drawing.
 */
#include "Replay41181.h"
#include "player/uDraw41.h"

namespace veltra::test {
namespace {

using namespace player41;

// State copies this size into the note size, so coordinates fall on the bitmap one to one and the
// expected pixels can be read off the arguments.
constexpr int kW = 400, kH = 300;

struct Canvas {
  TCanvas41 c;
  // Must stay declared after c: members are built in this order, and draw is constructed on c.
  TDraw41 draw{c, kPolicy41181};
  Canvas() {
    c.NoteBmp.SetSize(kW, kH);
    c.NoteBmp.Clear(kOldWhite);
  }
  [[nodiscard]] uint32_t Px(int x, int y) const { return c.NoteBmp.PixelS(x, y); }
};

TDrawState41 State(TDrawTool kind, int x0, int y0, int x1, int y1, int width = 4) {
  TDrawState41 s;
  s.Kind = kind;
  s.EventID = s.DetailID = 1;
  s.NoteWidth = kW;
  s.NoteHeight = kH;
  // The ends keep their direction, which decides where an arrow's head goes. BoundRF is normalised
  // to left, top, width and height: (200, 120) to (100, 100) still gives 100, 100, 100, 20.
  s.msP = {x0, y0};
  s.meP = {x1, y1};
  s.BoundRF = {static_cast<float>(std::min(x0, x1)), static_cast<float>(std::min(y0, y1)),
               static_cast<float>(std::abs(x1 - x0)), static_cast<float>(std::abs(y1 - y0))};
  s.PenColor = kRedRef41;
  s.PenWidth = width;
  return s;
}

std::vector<TStrokePoint41> Points(int x0, int y0, int x1, int y1, int n, float width0 = 0,
                                   float width1 = 0) {
  std::vector<TStrokePoint41> out;
  for (int i = 0; i < n; ++i) {
    TStrokePoint41 p;
    // With n = 1 the lone point is a down point and no up point follows, so a finished stroke
    // needs n of at least 2.
    p.MouseAction =
        i == 0 ? TMouseAction::makDown : (i == n - 1 ? TMouseAction::makUp : TMouseAction::makMove);
    // Multiplying before dividing puts the last point exactly on the end despite integer division;
    // the max keeps n = 1 from dividing by zero.
    p.mPX = x0 + (x1 - x0) * i / std::max(n - 1, 1);
    p.mPY = y0 + (y1 - y0) * i / std::max(n - 1, 1);
    // For 30 points from x = 20 to 380 the width changes between points 14 (x = 193) and 15 (x =
    // 206), so columns 100 and 300 lie well inside either half.
    p.PenWidth = i < n / 2 ? width0 : width1;
    out.push_back(p);
  }
  return out;
}

// The inked run of a column (pixels not white).
int Thickness(const Canvas& c, int x, int yFrom, int yTo) {
  int n = 0;
  // Counts inked pixels without asking that they touch, so the range must hold one line only. The
  // tolerance leaves out faint edge pixels.
  for (int y = yFrom; y < yTo; ++y) n += !Near41(c.Px(x, y), kOldWhite, 40);
  return n;
}

TEST(Draw41, DotsOfOnePlaceStrokes) {
  Canvas c;
  TDrawState41 pen = State(TDrawTool::ntFree, 0, 0, 0, 0, 10);
  TStrokePoint41 down{TMouseAction::makDown, 0, 0, 100, 100}, up{TMouseAction::makUp, 0, 0, 100, 100};
  c.draw.StrokePoint(0, pen, down, false);
  EXPECT_TRUE(c.draw.StrokePoint(0, pen, up, false));
  // An opaque pen leaves a disc of about its width.
  EXPECT_TRUE(Near41(c.Px(100, 100), kRed41));
  EXPECT_TRUE(Near41(c.Px(103, 100), kRed41));
  EXPECT_EQ(c.Px(108, 100), kOldWhite);
  // A light pen's dot is half transparent and about twice its width.
  TDrawState41 light = pen;
  light.Trans = true;
  light.DetailID = 2;
  down.mPX = up.mPX = 250;
  c.draw.StrokePoint(1, light, down, false);
  c.draw.StrokePoint(1, light, up, false);
  const uint32_t centre = c.Px(250, 100), edge = c.Px(258, 100);
  // Green drops from 255 on white to 0 under full red, so half cover leaves about 128.
  EXPECT_TRUE(((centre >> 8) & 0xFF) > 100 && ((centre >> 8) & 0xFF) < 156) << std::hex << centre;
  EXPECT_NE(edge, kOldWhite);
  // Twice the width of 10 means a radius near 10: 8 pixels from the centre is inked, 13 is not.
  EXPECT_EQ(c.Px(263, 100), kOldWhite);
}

TEST(Draw41, ArrowsHaveTheirHeadsAtTheirEnds) {
  for (TDrawTool kind : {TDrawTool::ntEArrow, TDrawTool::ntBArrow}) {
    Canvas c;
    ASSERT_TRUE(c.draw.DrawFigure(State(kind, 50, 150, 300, 150, 2), false));
    // The head's sides reach back and aside from the tip.
    EXPECT_NE(c.Px(287, 142), kOldWhite);
    EXPECT_NE(c.Px(287, 158), kOldWhite);
    // The same offsets as at the tip, mirrored: 63 is 13 past the start at 50, as 287 is 13 short
    // of 300.
    const bool startHead = c.Px(63, 142) != kOldWhite && c.Px(63, 158) != kOldWhite;
    EXPECT_EQ(startHead, kind == TDrawTool::ntBArrow);
  }
}

TEST(Draw41, ARotatedFigureTurnsAboutItsCentre) {
  Canvas c;
  TDrawState41 s = State(TDrawTool::ntFillRect, 100, 100, 200, 120);
  // The 100 x 20 box turns about (150, 110) and then spans x 140 to 160 and y 60 to 160, which
  // leaves its old left and right parts white.
  s.Angle = 90;
  ASSERT_TRUE(c.draw.DrawFigure(s, false));
  EXPECT_TRUE(Near41(c.Px(150, 70), kRed41));
  EXPECT_TRUE(Near41(c.Px(150, 150), kRed41));
  EXPECT_EQ(c.Px(110, 110), kOldWhite);
  EXPECT_EQ(c.Px(190, 110), kOldWhite);
}

TEST(Draw41, BrushSegmentsTakeTheWidthOfTheirPoints) {
  Canvas c;
  const TDrawState41 brush = State(TDrawTool::ntBrush, 0, 0, 0, 0, 4);
  c.draw.DrawStroke(0, brush, Points(20, 150, 380, 150, 30, 4, 16), true);
  const int thin = Thickness(c, 100, 120, 180), thick = Thickness(c, 300, 120, 180);
  EXPECT_GE(thin, 3);
  EXPECT_LE(thin, 7);
  EXPECT_GE(thick, 14);
  EXPECT_LE(thick, 19);
  // A pen keeps the state's width along the stroke.
  Canvas p;
  p.draw.DrawStroke(0, State(TDrawTool::ntFree, 0, 0, 0, 0, 4), Points(20, 150, 380, 150, 30, 4, 16), true);
  EXPECT_EQ(Thickness(p, 100, 120, 180), Thickness(p, 300, 120, 180));
}

TEST(Draw41, ATabletStrokeLandsAtItsUpPointWithItsPressures) {
  Canvas c;
  TDrawState41 tablet = State(TDrawTool::ntBrush, 0, 0, 0, 0, 6);
  tablet.isTablet = true;
  auto pts = Points(20, 150, 380, 150, 30);
  for (std::size_t i = 0; i < pts.size(); ++i) pts[i].Press = i < pts.size() / 2 ? 2.0 : 12.0;
  // False means the stroke is still open; a tablet stroke puts nothing on the note until its up
  // point.
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) EXPECT_FALSE(c.draw.StrokePoint(0, tablet, pts[i], true));
  EXPECT_EQ(Thickness(c, 200, 120, 180), 0);
  EXPECT_TRUE(c.draw.StrokePoint(0, tablet, pts.back(), true));
  const int thin = Thickness(c, 100, 120, 180), thick = Thickness(c, 300, 120, 180);
  EXPECT_GT(thin, 0);
  EXPECT_GT(thick, thin + 4);
}

TEST(Draw41, TheNoteDoesNotDependOnTheViewSize) {
  Canvas small, large;
  small.draw.SetView(200, 150, false);
  large.draw.SetView(1600, 1200, false);
  for (Canvas* c : {&small, &large}) {
    c->draw.DrawFigure(State(TDrawTool::ntLine, 20, 50, 380, 60, 6), true);
    c->draw.DrawStroke(0, State(TDrawTool::ntFree, 0, 0, 0, 0, 6), Points(20, 150, 380, 200, 12), true);
  }
  EXPECT_EQ(DifferingPixels41(small.c.NoteBmp, large.c.NoteBmp), 0);
  EXPECT_GE(Thickness(small, 200, 40, 70), 5);
  // The view shows the width scaled with the note.
  const int viewThin = [&] {
    int n = 0;
    // At half scale the 6 wide line should be about 3 pixels thick. Looking only within 10 pixels
    // of its mapped centre keeps the stroke further down out of the count.
    const TGPPointF v = small.draw.NoteToView({200, 55});
    for (int y = 0; y < small.c.ViewBmp.Height(); ++y)
      n += !Near41(small.c.ViewBmp.PixelS(static_cast<int>(v.X), y), kOldWhite, 40) && std::abs(y - v.Y) < 10;
    return n;
  }();
  EXPECT_LE(viewThin, 4);
  EXPECT_GE(viewThin, 2);
}

TEST(Draw41, ATallNoteScrollsToLiveDrawingAndRepaintsItsBox) {
  TCanvas41 c;
  c.NoteBmp.SetSize(300, 900);
  c.NoteBmp.Clear(kOldWhite);
  TDraw41 draw(c, kPolicy41181);
  draw.SetView(300, 200, true);
  draw.SetScroll(0, 200);
  // Drops the changes left by setting up the view, so that what is taken later comes from the
  // drawing alone.
  draw.TakeViewChanges();
  TDrawState41 s = State(TDrawTool::ntLine, 20, 700, 200, 700);
  s.NoteWidth = 300;
  s.NoteHeight = 900;
  ASSERT_TRUE(draw.DrawFigure(s, true));
  const TViewChanges43 ch = draw.TakeViewChanges();
  ASSERT_TRUE(ch.ScrollTo.has_value());
  EXPECT_EQ(*ch.ScrollTo, 100);
  ASSERT_FALSE(ch.Rects.empty());
  // The box is given at the line's place on the whole 900 high note, not relative to the scroll
  // position, and reaches well beyond the 4 wide line.
  EXPECT_LE(ch.Rects.back().Top, 700 - 20);
  EXPECT_GE(ch.Rects.back().Bottom, 700 + 20);
  // The straight brush of the other format never scrolls.
  TDraw41 other(c, kPolicy411710);
  other.SetView(300, 200, true);
  other.SetScroll(0, 200);
  other.TakeViewChanges();
  other.DrawFigure(s, true);
  EXPECT_FALSE(other.TakeViewChanges().ScrollTo.has_value());
}

TEST(Draw41, ALightStrokeShowsAsAnOverlayUntilItsUpPoint) {
  Canvas c;
  c.draw.SetView(400, 300, false);
  TDrawState41 light = State(TDrawTool::ntFree, 0, 0, 0, 0, 10);
  light.Trans = true;
  const auto pts = Points(20, 100, 300, 100, 8);
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) c.draw.StrokePoint(0, light, pts[i], true);
  ASSERT_EQ(c.draw.LightPenOverlay().size(), 1u);
  EXPECT_EQ(c.Px(150, 100), kOldWhite);
  EXPECT_TRUE(c.draw.StrokePoint(0, light, pts.back(), true));
  EXPECT_TRUE(c.draw.LightPenOverlay().empty());
  EXPECT_NE(c.Px(150, 100), kOldWhite);
}

TEST(Draw41, NoteOnlyDrawingLeavesTheViewToBeMadeAfterwards) {
  Canvas c;
  c.draw.SetView(400, 300, false);
  c.draw.TakeViewChanges();
  c.draw.SetNoteOnly(true);
  ASSERT_TRUE(c.draw.DrawFigure(State(TDrawTool::ntFillRect, 10, 10, 100, 100), true));
  EXPECT_TRUE(Near41(c.Px(50, 50), kRed41));
  // The view has the note's size, so the same pixel can be compared in both bitmaps.
  EXPECT_EQ(c.c.ViewBmp.PixelS(50, 50), kOldWhite);
  EXPECT_TRUE(c.draw.TakeViewChanges().Empty());
  c.draw.SetNoteOnly(false);
  c.draw.RecreateViewBmp();
  EXPECT_TRUE(Near41(c.c.ViewBmp.PixelS(50, 50), kRed41));
}

TEST(Draw41, StatesWithoutANoteSizeDrawNothing) {
  Canvas c;
  TDrawState41 s = State(TDrawTool::ntFillRect, 10, 10, 100, 100);
  s.NoteWidth = 0;
  EXPECT_FALSE(c.draw.DrawFigure(s, false));
  // Returns true already at the down point, so a caller waiting for the stroke to finish is not
  // held by a state that cannot be drawn.
  EXPECT_TRUE(c.draw.StrokePoint(0, s, {TMouseAction::makDown, 0, 0, 10, 10}, false));
  EXPECT_EQ(c.Px(50, 50), kOldWhite);
}

}  // namespace
}  // namespace veltra::test
