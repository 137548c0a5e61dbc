/*
 * Reduces a ten-point window to one smoothed point; Down_Pen must run first, filling the window
 * and setting the index later calls write through.
 */
#include "shared/uSpline.h"

#include <algorithm>

namespace veltra {

TGPPointF SmoothedPoint(const TSplineWindow& window) {
  double x = 0.0, y = 0.0;
  for (std::size_t j = 0; j < kSplineWindow; ++j) {
    x += kSplineWeights[j] * window[j].X;
    y += kSplineWeights[j] * window[j].Y;
  }
  return {static_cast<float>(x), static_cast<float>(y)};
}

void TSpline::Down_Pen(int X, int Y) {
  OldX = X;
  OldY = Y;
  Oldnx = static_cast<float>(X);
  Oldny = static_cast<float>(Y);
  // With ten equal points, a first move from 0 to 100 smooths to about 13.
  ptMPoint.fill({X, Y});
  iMPointNum = kSplineWindow - 1;
}

TGPPointF TSpline::Move_Pen(int X, int Y) {
  ptMPoint[static_cast<std::size_t>(iMPointNum)] = {X, Y};
  const TGPPointF smoothed = SmoothedPoint(ptMPoint);
  std::shift_left(ptMPoint.begin(), ptMPoint.end(), 1);
  // Points a to j are now b to j, j; the next call overwrites the copy.
  ptMPoint.back() = ptMPoint[kSplineWindow - 2];
  iMPointNum = kSplineWindow - 1;
  Oldnx = static_cast<float>(X);
  Oldny = static_cast<float>(Y);
  return smoothed;
}

TGPPointF TSpline::Up_Pen(int X, int Y) {
  ptMPoint[static_cast<std::size_t>(iMPointNum)] = {X, Y};
  return SmoothedPoint(ptMPoint);
}

}  // namespace veltra
