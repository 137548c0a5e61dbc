// TSpline and the shared spline weights: the weights are the degree-9
// Bernstein weights at 0.8, and the smoothed points follow from them.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "shared/uSpline.h"

namespace veltra {
namespace {

// C(9, j) 0.8^j 0.2^(9 - j), written out here from the formula.
double Bernstein(int j) {
  const double binomial[10] = {1, 9, 36, 84, 126, 126, 84, 36, 9, 1};
  return binomial[j] * std::pow(0.8, j) * std::pow(0.2, 9 - j);
}

TEST(SplineWeights, AreTheBernsteinWeightsOfDegreeNineAtPointEight) {
  const double printed[10] = {0.000001, 0.000018, 0.000295, 0.002753, 0.016515,
                              0.066060, 0.176161, 0.301990, 0.301990, 0.134218};
  for (int j = 0; j < 10; ++j) {
    EXPECT_NEAR(kSplineWeights[j], Bernstein(j), 1e-7) << j;
    EXPECT_NEAR(kSplineWeights[j], printed[j], 1e-6) << j;
  }
  EXPECT_NEAR(std::accumulate(kSplineWeights.begin(), kSplineWeights.end(), 0.0), 1.0, 1e-7);
}

TEST(Spline, FirstMoveLeavesTheNewestPointItsWeight) {
  TSpline spline;
  spline.Down_Pen(100, 100);
  const TGPPointF p = spline.Move_Pen(110, 100);
  EXPECT_NEAR(p.X, 100 + 10 * Bernstein(9), 1e-4);  // about 101.34
  EXPECT_NEAR(p.X, 101.34, 0.005);
  EXPECT_FLOAT_EQ(p.Y, 100);
  EXPECT_EQ(spline.Oldnx, 110);
  EXPECT_EQ(spline.OldX, 100);
}

TEST(Spline, MoveShiftsTheWindowAndUpDoesNot) {
  TSpline spline;
  spline.Down_Pen(100, 50);
  (void)spline.Move_Pen(110, 50);
  EXPECT_EQ(spline.iMPointNum, 9);
  EXPECT_EQ(spline.ptMPoint[7], (TPoint{100, 50}));
  EXPECT_EQ(spline.ptMPoint[8], (TPoint{110, 50}));
  EXPECT_EQ(spline.ptMPoint[9], (TPoint{110, 50}));

  // Up: the newest entry becomes 120, entry 8 keeps 110, the rest 100.
  double older = 0;
  for (int j = 0; j < 8; ++j) older += Bernstein(j);
  const double expected = 100 * older + 110 * Bernstein(8) + 120 * Bernstein(9);
  const TGPPointF up = spline.Up_Pen(120, 50);
  EXPECT_NEAR(up.X, expected, 1e-4);
  EXPECT_NEAR(spline.Up_Pen(120, 50).X, expected, 1e-4);  // the window did not move
}

TEST(Spline, RepeatedMovesAtOnePointConvergeToIt) {
  TSpline spline;
  spline.Down_Pen(0, 0);
  float previous = 0;
  for (int i = 1; i <= 10; ++i) {
    const TGPPointF p = spline.Move_Pen(200, -80);
    EXPECT_GT(p.X, previous) << i;
    previous = p.X;
    if (i == 10) {
      EXPECT_NEAR(p.X, 200, 1e-3);
      EXPECT_NEAR(p.Y, -80, 1e-3);
    }
  }
}

TEST(Spline, UpRightAfterDownWeighsStartAndEnd) {
  TSpline spline;
  spline.Down_Pen(10, 300);
  const TGPPointF p = spline.Up_Pen(60, 100);
  EXPECT_NEAR(p.X, 10 * 0.865782 + 60 * 0.134218, 1e-4);
  EXPECT_NEAR(p.Y, 300 * 0.865782 + 100 * 0.134218, 1e-4);
}

}  // namespace
}  // namespace veltra
