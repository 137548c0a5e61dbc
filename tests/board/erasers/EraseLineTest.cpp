// The free eraser's line of boxes (Bresenham's steps from the last eraser
// point, both ends included, each box centred on its step) and the ink test
// that decides which objects a box rubbed out.
#include "ErasersFixture.h"
#include "board/selection/ObjectInk.h"
#include "board/erasers/Erasers.h"

namespace veltra::test {
namespace {

// One eraser move: From is the previous eraser point, Size the side of the square box, and Corners
// the expected top left corner of each box, in the order of the steps. Name becomes the end of the
// test's name.
struct TLineCase {
  const char* Name;
  TPoint From, To;
  int Size;
  std::vector<TPoint> Corners;
};

class EraseLineBoxes : public EraserTest, public ::testing::WithParamInterface<TLineCase> {};

TEST_P(EraseLineBoxes, AreTheStepsOfTheLineLessHalfTheBox) {
  const TLineCase& c = GetParam();
  TfrmCanvas& b = StartErasing();
  // EraseLineTo starts from this point and moves it to the end of the line, so successive calls
  // join up.
  b.Erasers().PrevErasePoint = c.From;
  TPointArray corners;
  b.Erasers().EraseLineTo(c.To.X, c.To.Y, corners, false, c.Size, c.Size);
  EXPECT_EQ(corners, c.Corners);
  EXPECT_EQ(b.Erasers().PrevErasePoint, c.To);
}

// Flat steps through (10,10), (11,11), (12,11), (13,12) and (14,12); less half of 4, that gives
// (8,8) to (12,10). SteepUpAndLeft crosses six rows but two columns, so it steps along y and
// yields seven boxes. A line of no length still yields one box. Half of 5 counts as 2, so 20
// becomes 18.
INSTANTIATE_TEST_SUITE_P(
    Lines, EraseLineBoxes,
    ::testing::Values(
        TLineCase{"Flat", {10, 10}, {14, 12}, 4, {{8, 8}, {9, 9}, {10, 9}, {11, 10}, {12, 10}}},
        TLineCase{
            "SteepUpAndLeft", {10, 10}, {8, 4}, 2, {{9, 9}, {9, 8}, {8, 7}, {8, 6}, {8, 5}, {7, 4}, {7, 3}}},
        TLineCase{"OnePoint", {5, 5}, {5, 5}, 10, {{0, 0}}},
        TLineCase{"OddSizeTruncates", {20, 20}, {17, 20}, 5, {{18, 18}, {17, 18}, {16, 18}, {15, 18}}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(EraserTest, EraseLineToRestoresTheBlankPageInItsBoxesOnThePageAndOnTheScreen) {
  TfrmCanvas& b = StartErasing();
  PenStroke({50, 100}, {350, 100}, 10);
  ASSERT_TRUE(IsRed(Page(200, 100)) && IsRed(Screen(200, 100)));
  // Start and end are the same, so the first call rubs out a single box, x from 145 to 155.
  b.Erasers().PrevErasePoint = {150, 100};
  TPointArray corners;
  b.Erasers().EraseLineTo(150, 100, corners, false, 10, 10);
  EXPECT_TRUE(IsPaper(Page(150, 100)));
  EXPECT_TRUE(IsRed(Screen(150, 100)));  // the page only
  // Goes on from x = 150, where the call before left PrevErasePoint. The boxes reach from 145 to
  // 255, so the ink at 140 and 260 stays.
  b.Erasers().EraseLineTo(250, 100, corners, true, 10, 10);
  EXPECT_TRUE(IsPaper(Page(200, 100)) && IsPaper(Screen(200, 100)));
  EXPECT_TRUE(IsRed(Page(260, 100)) && IsRed(Page(140, 100)));
}

// ---------------------------------------------------------------- ink

struct TInkCase {
  const char* Name;
  TEventKind Kind;
  int PenWidth;
  // Left, top, right and bottom, not a width and height.
  TPixelBox Box;
  bool Under;
};

class Ink : public ::testing::TestWithParam<TInkCase> {};

// Objects on a 400 x 300 page: strokes and lines along y = 100 from x = 100
// to 300, figures in the rectangle (100, 100)-(300, 200).
TEST_P(Ink, LiesUnderABoxWithinHalfThePenWidth) {
  const TInkCase& c = GetParam();
  TEventMaster EM;
  EM.Kind = c.Kind;
  TEventDetail D;
  D.PenWidth = static_cast<int16_t>(c.PenWidth);
  D.Transparent = 255;
  D.NoteWidth = 400;
  D.NoteHeight = 300;
  // The list handed to TObjectInk holds bare pointers, so this one keeps the points alive until
  // the check is done.
  std::vector<std::unique_ptr<TFreePenPoints>> owned;
  std::vector<const TFreePenPoints*> points;
  if (c.Kind == TEventKind::ekFree || c.Kind == TEventKind::ekBrush) {
    D.BoundRF = {100, 100, 200, 0};
    for (int x = 100; x <= 300; x += 20) {
      auto p = std::make_unique<TFreePenPoints>();
      // The closing mobUp at x = 300 matters: a stroke without one has no ink, as the last test
      // here shows.
      p->MouseAction = x == 100 ? TMouseBtn::mobDown : x == 300 ? TMouseBtn::mobUp : TMouseBtn::mobMove;
      p->mP = p->oP = {x, 100};
      points.push_back(p.get());
      owned.push_back(std::move(p));
    }
  } else if (c.Kind == TEventKind::ekLine || c.Kind == TEventKind::ekEArrow) {
    D.BoundRF = {100, 100, 200, 0};
    // A line or arrow is described by its two end points, while the figures below have just their
    // rectangle.
    D.msP = {100, 100};
    D.meP = {300, 100};
  } else {
    D.BoundRF = {100, 100, 200, 100};
  }
  EXPECT_EQ(TObjectInk(EM, D, points, 400, 300).Under(c.Box), c.Under);
}

// Half the pen width is the reach of the ink. The stroke 30 wide reaches down to y = 115, so a box
// from 112 is under it and one from 125 is not. OutsideFilledRect starts at 303, exactly 3 from
// the edge with a pen of 6, and counts as clear. FilledEllipseCorner lies in the rectangle but
// outside the ellipse: for its nearest corner (110, 110), 0.9 squared plus 0.8 squared is 1.45,
// more than 1. A picture has no ink to cut, even with the box well inside it.
INSTANTIATE_TEST_SUITE_P(
    Objects, Ink,
    ::testing::Values(
        // A 10-pixel box in the middle of a stroke 30 wide, and one above it.
        TInkCase{"WideStrokeMiddle", TEventKind::ekFree, 30, {195, 95, 205, 105}, true},
        TInkCase{"WideStrokeEdge", TEventKind::ekFree, 30, {195, 112, 205, 122}, true},
        TInkCase{"AboveWideStroke", TEventKind::ekFree, 30, {195, 125, 205, 135}, false},
        TInkCase{"BeyondStrokeEnd", TEventKind::ekFree, 6, {310, 95, 320, 105}, false},
        TInkCase{"WideBrush", TEventKind::ekBrush, 20, {195, 106, 205, 116}, true},
        TInkCase{"LineCrossed", TEventKind::ekLine, 4, {150, 90, 160, 110}, true},
        TInkCase{"NearLine", TEventKind::ekLine, 4, {150, 106, 160, 116}, false},
        // The head's barbs reach 15 pixels to either side, 20 back from the tip.
        TInkCase{"ArrowHead", TEventKind::ekEArrow, 4, {280, 110, 286, 116}, true},
        TInkCase{"HollowRectOutline", TEventKind::ekRect, 6, {95, 140, 105, 150}, true},
        TInkCase{"InsideHollowRect", TEventKind::ekRect, 6, {150, 130, 200, 170}, false},
        TInkCase{"InsideFilledRect", TEventKind::ekFillRect, 6, {150, 130, 160, 140}, true},
        TInkCase{"OutsideFilledRect", TEventKind::ekFillRect, 6, {303, 140, 310, 150}, false},
        TInkCase{"InsideHollowEllipse", TEventKind::ekEllipse, 6, {190, 140, 210, 160}, false},
        TInkCase{"HollowEllipseTop", TEventKind::ekEllipse, 6, {195, 95, 205, 105}, true},
        TInkCase{"FilledEllipseCorner", TEventKind::ekFillEllipse, 6, {100, 100, 110, 110}, false},
        TInkCase{"Picture", TEventKind::ekImage, 0, {150, 130, 160, 140}, false}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(InkGeometry, SegmentToBoxDistance) {
  // Crossing, touching at a corner, beside an edge, beyond a corner.
  EXPECT_EQ(ink::SegmentBox({0, 5}, {20, 5}, 5, 0, 10, 10), 0);
  EXPECT_EQ(ink::SegmentBox({0, 20}, {20, 0}, 5, 5, 10, 10), 0);
  EXPECT_DOUBLE_EQ(ink::SegmentBox({0, 13}, {20, 13}, 5, 0, 10, 10), 3);
  // A segment of no length is a point. The last two arguments are the right and bottom edges: from
  // the corner (10, 10) the point is 3 across and 4 down, so 5 away.
  EXPECT_DOUBLE_EQ(ink::SegmentBox({13, 14}, {13, 14}, 5, 0, 10, 10), 5);
  // On this line x + y is 22, at the corner (10, 10) it is 20, and the gap is 2 / sqrt(2).
  EXPECT_DOUBLE_EQ(ink::SegmentBox({0, 22}, {22, 0}, 0, 0, 10, 10), std::sqrt(2.0));
}

TEST(InkGeometry, AStrokeStillBeingDrawnHasNoInkToCut) {
  TEventMaster EM;
  EM.Kind = TEventKind::ekFree;
  TEventDetail D;
  D.PenWidth = 6;
  D.Transparent = 255;
  D.NoteWidth = 400;
  D.NoteHeight = 300;
  TFreePenPoints down, move;
  down.MouseAction = TMouseBtn::mobDown;
  down.mP = {100, 100};
  move.MouseAction = TMouseBtn::mobMove;
  move.mP = {200, 100};
  const std::vector<const TFreePenPoints*> points = {&down, &move};
  // The box lies between the two points, 45 pixels from either, so the check depends on the
  // segment joining them.
  EXPECT_FALSE(TObjectInk(EM, D, points, 400, 300).Under({145, 95, 155, 105}));
  // A copy of the move at the same place, so the release is all that differs between the two
  // checks.
  TFreePenPoints up = move;
  up.MouseAction = TMouseBtn::mobUp;
  const std::vector<const TFreePenPoints*> finished = {&down, &move, &up};
  EXPECT_TRUE(TObjectInk(EM, D, finished, 400, 300).Under({145, 95, 155, 105}));
}

}  // namespace
}  // namespace veltra::test
