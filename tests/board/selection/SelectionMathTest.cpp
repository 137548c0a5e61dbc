// The geometry of the selection without a window: the rotate handle's
// angle and its snap, where the frame's handles stand, how a dragged corner
// reshapes the outline and which rectangle the object gets from it, and
// which shapes a press or a band finds.
#include <gtest/gtest.h>

#include <cmath>

#include "board/selection/SelectionMath.h"

namespace veltra::test {
namespace {

using namespace sel;

TEventDetail DetailAt(TMyRect bound, float angle = 0, uint16_t noteW = 800, uint16_t noteH = 600) {
  TEventDetail D;
  D.BoundRF = D.OriginRF = bound;
  D.Angle = angle;
  D.NoteWidth = noteW;
  D.NoteHeight = noteH;
  return D;
}

TGPRectF Box(int cx, int cy) {
  return TGPRectF{static_cast<float>(cx - 10), static_cast<float>(cy - 10), 20, 20};
}

// ---- angles

struct TAngleCase {
  int X, Y;
  float Angle;
};

TEST(SelectionAngles, ThePointerSeenFromTheCentreGivesTheClockwiseAngleFromStraightUp) {
  const TAngleCase cases[] = {
      {100, 0, 0},  {200, 100, 90},  {100, 200, 180}, {0, 100, 270},
      {200, 0, 45}, {200, 200, 135}, {0, 200, 225},   {0, 0, 315},
  };
  for (const TAngleCase& c : cases)
    EXPECT_NEAR(RotationAngle(100, 100, c.X, c.Y), c.Angle, 1e-4) << c.X << ", " << c.Y;
}

TEST(SelectionAngles, WithinFiveDegreesOfAQuarterTheAngleSnapsToIt) {
  const std::pair<float, float> cases[] = {
      {85.0f, 85.0f},   {85.5f, 90.0f},   {94.9f, 90.0f},   {95.0f, 95.0f},   {175.5f, 180.0f},
      {184.0f, 180.0f}, {266.0f, 270.0f}, {274.0f, 270.0f}, {355.0f, 355.0f}, {355.5f, 0.0f},
      {4.9f, 0.0f},     {5.0f, 5.0f},     {45.0f, 45.0f},   {0.0f, 0.0f},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(SnapAngle(in), out) << in;
}

// ---- handles

TEST(SelectionHandles, OneObjectHasCornerBoxesOnItsFrameAndTheRotateAndMenuBoxesAboveIt) {
  const TEventDetail D = DetailAt({200, 150, 160, 100});
  std::array<TGPRectF, 11> trackers{};
  SingleTrackers(D, 800, 600, trackers);
  // The frame stands 5 pixels outside: (195, 145) to (365, 255).
  EXPECT_EQ(trackers[0], Box(195, 145));
  EXPECT_EQ(trackers[2], Box(365, 145));
  EXPECT_EQ(trackers[4], Box(365, 255));
  EXPECT_EQ(trackers[6], Box(195, 255));
  // Rotate: 20 above the frame's top edge in its middle; menu 30 to its right.
  EXPECT_EQ(trackers[8], Box(280, 125));
  EXPECT_EQ(trackers[10], Box(310, 125));
  // The edge middles have no boxes.
  for (int i : {1, 3, 5, 7, 9}) EXPECT_EQ(trackers[static_cast<std::size_t>(i)], TGPRectF{});
}

TEST(SelectionHandles, TheHandlesOfATurnedObjectTurnWithItAboutTheFrameCentre) {
  // A square frame (95, 95)-(305, 305) turned a quarter clockwise about (200, 200).
  const TEventDetail D = DetailAt({100, 100, 200, 200}, 90);
  std::array<TGPRectF, 11> trackers{};
  SingleTrackers(D, 800, 600, trackers);
  EXPECT_EQ(trackers[0], Box(305, 95));   // the top-left corner is now top right
  EXPECT_EQ(trackers[4], Box(95, 305));   // the bottom-right corner bottom left
  EXPECT_EQ(trackers[8], Box(325, 200));  // the rotate handle stands to the right
  EXPECT_EQ(trackers[10], Box(325, 230));
}

TEST(SelectionHandles, ABoxHoldsItsEdges) {
  const TGPRectF b = Box(100, 100);
  EXPECT_TRUE(PtInTracker(b, 90, 90));
  EXPECT_TRUE(PtInTracker(b, 110, 110));
  EXPECT_FALSE(PtInTracker(b, 111, 100));
  EXPECT_FALSE(PtInTracker(b, 100, 89));
}

TEST(SelectionHandles, AGroupsHandlesStandThirtyAboveItsObjectsOrTwentyAboveItsTurnedFrame) {
  // Objects from (100, 100) to (380, 280): frame (95, 95)-(385, 285).
  const TGroupHandles flat = GroupHandles(TPoint{100, 100}, TPoint{380, 280});
  EXPECT_EQ(flat.Rotate, Box(245, 70));  // 5 right of the frame's middle, 25 above its top
  EXPECT_EQ(flat.Menu, Box(280, 70));
  // The same frame turned by 0 gives the turned form's handles 20 above, 15 apart.
  const std::array<TPoint, 4> frame = BoxCorners(TPoint{95, 95}, TPoint{385, 285});
  const TGroupHandles level = TurnedGroupHandles(frame, 0);
  EXPECT_EQ(level.Rotate, Box(240, 75));
  EXPECT_EQ(level.Menu, Box(255, 75));
  // Turned a quarter: the handles stand to the right of the frame's centre (240, 190).
  std::array<TPoint, 4> turned;
  for (std::size_t i = 0; i < 4; ++i) turned[i] = RotatePoint(frame[i], TPoint{240, 190}, 90);
  const TGroupHandles quarter = TurnedGroupHandles(turned, 90);
  EXPECT_EQ(quarter.Rotate, Box(355, 190));
  EXPECT_EQ(quarter.Menu, Box(355, 205));
}

// ---- resize

struct TResizeCase {
  int trNum;
  TPoint To;
  std::array<TPoint, 4> Outline;
};

TEST(SelectionResize, ADraggedCornerTakesItsNeighboursAlongAndTheOppositeCornerStays) {
  const std::array<TPoint, 4> frame = BoxCorners(TPoint{100, 100}, TPoint{300, 200});
  const TResizeCase cases[] = {
      {kTrackTopLeft, {80, 90}, {{{80, 90}, {300, 90}, {300, 200}, {80, 200}}}},
      {kTrackTopRight, {350, 120}, {{{100, 120}, {350, 120}, {350, 200}, {100, 200}}}},
      {kTrackBottomRight, {320, 260}, {{{100, 100}, {320, 100}, {320, 260}, {100, 260}}}},
      {kTrackBottomLeft, {150, 150}, {{{150, 100}, {300, 100}, {300, 150}, {150, 150}}}},
  };
  for (const TResizeCase& c : cases) {
    std::array<TPoint, 4> outline = frame;
    ASSERT_TRUE(ResizeOutline(outline, c.trNum, c.To, 0)) << c.trNum;
    EXPECT_EQ(outline, c.Outline) << c.trNum;
  }
}

TEST(SelectionResize, ACornerCannotBeDraggedAcrossTheOppositeEdges) {
  const std::array<TPoint, 4> frame = BoxCorners(TPoint{100, 100}, TPoint{300, 200});
  const std::pair<int, TPoint> refused[] = {
      {kTrackTopLeft, {300, 150}},     {kTrackTopLeft, {150, 200}},    {kTrackTopRight, {100, 150}},
      {kTrackBottomRight, {200, 100}}, {kTrackBottomLeft, {320, 150}}, {kTrackBottomLeft, {150, 90}},
  };
  for (const auto& [number, to] : refused) {
    std::array<TPoint, 4> outline = frame;
    EXPECT_FALSE(ResizeOutline(outline, number, to, 0)) << number;
    EXPECT_EQ(outline, frame);
  }
}

TEST(SelectionResize, ATurnedFrameKeepsItsSidesAlongItsOwnAxes) {
  // The frame (100, 100)-(300, 200) turned a quarter about (200, 150).
  std::array<TPoint, 4> outline = BoxCorners(TPoint{100, 100}, TPoint{300, 200});
  for (TPoint& p : outline) p = RotatePoint(p, TPoint{200, 150}, 90);
  const std::array<TPoint, 4> before = outline;
  // Its bottom-right corner now stands at (150, 250); drag it 30 further down and 20 left.
  ASSERT_EQ(before[2], (TPoint{150, 250}));
  ASSERT_TRUE(ResizeOutline(outline, kTrackBottomRight, TPoint{130, 280}, 90));
  EXPECT_EQ(outline[0], before[0]);  // the opposite corner stays
  EXPECT_EQ(outline[2], (TPoint{130, 280}));
  // The sides stay parallel to the turned axes: the top edge (0 to 1) still
  // runs down the page, the left edge (0 to 3) across it.
  EXPECT_EQ(outline[1].X, outline[0].X);
  EXPECT_EQ(outline[3].Y, outline[0].Y);
  EXPECT_EQ(outline[1].Y, 280);
  EXPECT_EQ(outline[3].X, 130);
}

TEST(SelectionResize, TheObjectTakesTheFrameLessItsMarginSoUndraggedSidesStay) {
  const TNoteScale same(800, 600, 800, 600);
  // An object (200, 150, 160, 100) has the frame (195, 145)-(365, 255);
  // its bottom-right corner dragged to (415, 285).
  EXPECT_EQ(ResizedBound(BoxCorners(TPoint{195, 145}, TPoint{415, 285}), 0, same),
            (TMyRect{200, 150, 210, 130}));
  // Its top-left corner dragged to (155, 125).
  EXPECT_EQ(ResizedBound(BoxCorners(TPoint{155, 125}, TPoint{365, 255}), 0, same),
            (TMyRect{160, 130, 200, 120}));
  // On a page shown at twice its note size the margin is 5 screen pixels.
  const TNoteScale zoomed(1600, 1200, 800, 600);
  EXPECT_EQ(ResizedBound(BoxCorners(TPoint{395, 295}, TPoint{835, 515}), 0, zoomed),
            (TMyRect{200, 150, 215, 105}));
  // A frame dragged smaller than its margins leaves a line, never a negative size.
  EXPECT_EQ(ResizedBound(BoxCorners(TPoint{195, 145}, TPoint{200, 300}), 0, same),
            (TMyRect{197, 150, 0, 145}));
}

TEST(SelectionResize, ATurnedFrameGivesTheRectangleAboutItsCentre) {
  // The object (100, 100, 200, 100) turned a quarter: frame (95, 95)-(305, 205)
  // turned about (200, 150). Unturned and less the margin, it is the object again.
  std::array<TPoint, 4> frame = BoxCorners(TPoint{95, 95}, TPoint{305, 205});
  for (TPoint& p : frame) p = RotatePoint(p, TPoint{200, 150}, 90);
  EXPECT_EQ(ResizedBound(frame, 90, TNoteScale(800, 600, 800, 600)), (TMyRect{100, 100, 200, 100}));
}

TEST(SelectionResize, AnOldSizeOfZeroCountsAsOne) {
  EXPECT_EQ(RescaleAxis(150, 100, 100, 200, 50), 225);
  EXPECT_EQ(RescaleAxis(400, 400, 0, 397, 38), 397);  // a flat stroke stays flat
  EXPECT_EQ(RescaleAxis(401, 400, 0, 397, 38), 435);
}

// ---- conversions

TEST(SelectionScale, NoteAndBitmapCoordinatesMapBothWaysAndAZeroNoteSizeCountsAsTheBitmaps) {
  const TNoteScale s(1200, 900, 800, 600);
  EXPECT_EQ(s.In(TPoint{101, 33}), (TPoint{152, 50}));  // 151.5 rounds to even
  EXPECT_EQ(s.Out(TPoint{150, 45}), (TPoint{100, 30}));
  EXPECT_EQ(s.InF(TGPPointF{10, 10}), (TGPPointF{15, 15}));
  EXPECT_EQ(s.OutF(TGPPointF{15, 15}), (TGPPointF{10, 10}));
  const TNoteScale damaged(1200, 900, 0, 0);
  EXPECT_EQ(damaged.Out(TPoint{150, 45}), (TPoint{150, 45}));
}

// ---- hit tests

TEST(SelectionHits, AHollowRectangleIsHitNearItsOutlineAndAFilledOneAnywhereInside) {
  const TGPRectF R{100, 100, 200, 100};
  const std::pair<TPoint, bool> hollow[] = {
      {{100, 150}, true},  {{95, 150}, true},  {{94, 150}, false}, {{105, 150}, true},  {{106, 150}, false},
      {{200, 150}, false}, {{200, 204}, true}, {{303, 203}, true}, {{304, 204}, false},
  };
  for (const auto& [p, hit] : hollow)
    EXPECT_EQ(ShapeHit(TEventKind::ekRect, R, 0, {}, p.X, p.Y), hit) << p.X << ", " << p.Y;
  EXPECT_TRUE(ShapeHit(TEventKind::ekFillRect, R, 0, {}, 200, 150));
  EXPECT_FALSE(ShapeHit(TEventKind::ekFillRect, R, 0, {}, 95, 150));
  // Turned a quarter, the filled rectangle covers (150, 50)-(250, 250).
  EXPECT_TRUE(ShapeHit(TEventKind::ekFillRect, R, 90, {}, 200, 60));
  EXPECT_FALSE(ShapeHit(TEventKind::ekFillRect, R, 90, {}, 110, 150));
}

TEST(SelectionHits, AnEllipseOutlineIsHitNearTheCurveOnly) {
  const TGPRectF R{100, 100, 200, 100};  // centre (200, 150), radii 100 and 50
  EXPECT_TRUE(ShapeHit(TEventKind::ekEllipse, R, 0, {}, 200, 103));
  EXPECT_TRUE(ShapeHit(TEventKind::ekEllipse, R, 0, {}, 296, 150));
  EXPECT_FALSE(ShapeHit(TEventKind::ekEllipse, R, 0, {}, 200, 150));
  EXPECT_FALSE(ShapeHit(TEventKind::ekEllipse, R, 0, {}, 105, 105));  // the box's corner is no part of it
  EXPECT_TRUE(ShapeHit(TEventKind::ekFillEllipse, R, 0, {}, 200, 150));
  EXPECT_FALSE(ShapeHit(TEventKind::ekFillEllipse, R, 0, {}, 105, 105));
}

TEST(SelectionHits, StrokesAndLinesAreHitWithinTenPixelsOfTheirPath) {
  const std::vector<TPoint> path = {{100, 100}, {200, 100}, {200, 200}};
  const TGPRectF R{100, 100, 100, 100};
  EXPECT_TRUE(ShapeHit(TEventKind::ekFree, R, 0, path, 150, 110));
  EXPECT_FALSE(ShapeHit(TEventKind::ekFree, R, 0, path, 150, 111));
  EXPECT_TRUE(ShapeHit(TEventKind::ekLine, R, 0, path, 190, 150));
  EXPECT_FALSE(ShapeHit(TEventKind::ekLine, R, 0, path, 150, 150));
}

TEST(SelectionHits, ABandTouchesTurnedShapesAndCrossingLines) {
  const TGPRectF R{100, 100, 200, 100};
  EXPECT_TRUE(ShapeRegionTouches(TEventKind::ekRect, R, 0, 290, 190, 400, 400));
  EXPECT_FALSE(ShapeRegionTouches(TEventKind::ekRect, R, 0, 301, 201, 400, 400));
  // Turned 45 degrees the rectangle leaves its unturned top-right corner...
  EXPECT_TRUE(ShapeRegionTouches(TEventKind::ekRect, R, 0, 280, 100, 300, 120));
  EXPECT_FALSE(ShapeRegionTouches(TEventKind::ekRect, R, 45, 280, 100, 300, 120));
  // ...and reaches far above its unturned top.
  EXPECT_TRUE(ShapeRegionTouches(TEventKind::ekRect, R, 45, 160, 40, 170, 60));
  EXPECT_FALSE(ShapeRegionTouches(TEventKind::ekRect, R, 0, 160, 40, 170, 60));
  // The ellipse leaves its box's corners free.
  EXPECT_FALSE(ShapeRegionTouches(TEventKind::ekEllipse, R, 0, 100, 100, 110, 110));
  // A band without width touches nothing.
  EXPECT_FALSE(ShapeRegionTouches(TEventKind::ekFillRect, R, 0, 150, 150, 150, 180));
  EXPECT_TRUE(SegmentCrossesBand(TPoint{0, 0}, TPoint{400, 400}, 100, 150, 300, 200));
  EXPECT_FALSE(SegmentCrossesBand(TPoint{0, 0}, TPoint{400, 0}, 100, 150, 300, 200));
  EXPECT_TRUE(ShapeRegionHolds(TEventKind::ekRect, R, 0, 150, 150));
  EXPECT_FALSE(ShapeRegionHolds(TEventKind::ekEllipse, R, 0, 101, 101));
}

}  // namespace
}  // namespace veltra::test
