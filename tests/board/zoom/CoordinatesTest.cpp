// Note and bitmap coordinates of a zoomed page, and the angle and handle
// measures the selection frame is built from.
#include <gtest/gtest.h>

#include "board/canvas/Coordinates.h"

namespace veltra::test {
namespace {

TEST(ZoomCoordinates, NotePointsGoToTheZoomedBitmapAndBack) {
  // A page drawn at 800 x 600 shown at 150 % (1200 x 900).
  EXPECT_EQ(GetZoomInR(1200, 900, TPoint{101, 33}, 800, 600), (TPoint{152, 50}));  // 151.5 -> 152, 49.5 -> 50
  EXPECT_EQ(GetZoomInR(1200, 900, TPoint{99, 35}, 800, 600), (TPoint{148, 52}));   // 148.5 -> 148, 52.5 -> 52
  EXPECT_EQ(GetZoomOutR(1200, 900, TPoint{152, 50}, 800, 600), (TPoint{101, 33}));
  EXPECT_EQ(GetZoomOutR(1200, 900, TPoint{3, 3}, 800, 600), (TPoint{2, 2}));

  // The float forms keep the fractions.
  EXPECT_EQ(GetZoomInR(1200, 900, TGPPointF{101, 33}, 800, 600), (TGPPointF{151.5f, 49.5f}));
  EXPECT_EQ(GetZoomOutR(1200, 900, TGPPointF{151.5f, 49.5f}, 800, 600), (TGPPointF{101, 33}));
  EXPECT_EQ(GetZoomInR(1200, 900, TGPRectF{10, 20, 5, 7}, 800, 600), (TGPRectF{15, 30, 7.5f, 10.5f}));

  // A note size of 0 (a damaged record) leaves the axis as it is.
  EXPECT_EQ(GetZoomInR(1200, 900, TPoint{10, 10}, 0, 600), (TPoint{10, 15}));
}

TEST(ZoomCoordinates, TheRotateAngleRunsClockwiseFromStraightUp) {
  const TGPPointF C{100, 100};
  struct TCase {
    int X, Y;
    float Angle;
  };
  const TCase cases[] = {{100, 50, 0},    {150, 50, 45},  {150, 100, 90},
                         {100, 150, 180}, {50, 100, 270}, {50, 50, 315}};
  for (const TCase& c : cases) EXPECT_NEAR(GetRotateAngle(C, c.X, c.Y), c.Angle, 1e-4) << c.X << "," << c.Y;
}

TEST(ZoomCoordinates, HandleBoxesSitOnTheFrameClockwiseFromTheTopLeft) {
  const TGPRectF R{10, 20, 101, 60};  // an odd width: the middle is truncated
  struct TCase {
    int Kind;
    TPoint Centre;
  };
  const TCase cases[] = {{1, {10, 20}}, {2, {60, 20}}, {3, {111, 20}}, {4, {111, 50}}, {5, {111, 80}},
                         {6, {60, 80}}, {7, {10, 80}}, {8, {10, 50}},  {9, {60, -10}}, {11, {95, -10}}};
  for (const TCase& c : cases) {
    EXPECT_EQ(GetGroupHandleRect(c.Kind, R),
              (TRect{c.Centre.X - 10, c.Centre.Y - 10, c.Centre.X + 10, c.Centre.Y + 10}))
        << c.Kind;
  }
  EXPECT_EQ(GetGroupHandleRect(10, R), TRect{});

  // Edges belong to the frame.
  EXPECT_TRUE(PtInTracker(R, TPoint{10, 20}));
  EXPECT_TRUE(PtInTracker(R, TPoint{111, 80}));
  EXPECT_FALSE(PtInTracker(R, TPoint{112, 80}));
  EXPECT_EQ(RectCenter(R), (TGPPointF{60.5f, 50}));
  EXPECT_EQ(PointsMidpoint(TPoint{-3, 4}, TPoint{0, 7}), (TPoint{-1, 5}));
}

}  // namespace
}  // namespace veltra::test
