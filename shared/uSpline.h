// uSpline: the smoothing of raw pen points shared by the smoothing pen
// (uSmoothPen) and TSpline. A stroke keeps a window of its last ten input
// points; the smoothed point is their weighted sum under an order-10 B-spline
// over a fixed knot vector, evaluated at t = 0.8, so it trails the input and
// irons out its jitter. The weights depend on nothing else and are computed
// once, here, for both users.
//
// TSpline smooths without painting: per input point it returns the point the
// stroke should pass through. The board's brush, its gesture path and the
// desktop region capture feed it and draw or store what it returns.
#pragma once

#include <array>
#include <cstddef>

#include "platform/GPTypes.h"
#include "shared/uTypes.h"

namespace veltra {

constexpr std::size_t kSplineWindow = 10;
constexpr int kSplineOrder = 10;
constexpr float kSplineT = 0.8f;

// Ten zeros, then eighteen ones.
constexpr std::array<float, 28> kSplineKnots = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1,
                                                1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

namespace detail {

// Cox-de Boor recursion over kSplineKnots at kSplineT: first-order basis 1 on
// the knot span holding t (or at a knot equal to t), terms over a zero knot
// difference count as 0, 18 basis functions per order.
constexpr std::array<double, kSplineWindow> ComputeSplineWeights() {
  constexpr std::size_t kFunctions = 18;
  const double t = kSplineT;
  std::array<double, kFunctions + 1> n{};
  for (std::size_t i = 0; i < kFunctions; ++i) {
    const double a = kSplineKnots[i], b = kSplineKnots[i + 1];
    n[i] = (a == t || (a <= t && t < b)) ? 1.0 : 0.0;
  }
  for (std::size_t k = 2; k <= kSplineOrder; ++k) {
    std::array<double, kFunctions + 1> next{};
    for (std::size_t i = 0; i < kFunctions; ++i) {
      double value = 0.0;
      const double left = double(kSplineKnots[i + k - 1]) - kSplineKnots[i];
      if (left != 0.0) value += (t - kSplineKnots[i]) / left * n[i];
      if (i + k < kSplineKnots.size()) {
        const double right = double(kSplineKnots[i + k]) - kSplineKnots[i + 1];
        if (right != 0.0) value += (kSplineKnots[i + k] - t) / right * n[i + 1];
      }
      next[i] = value;
    }
    n = next;
  }
  std::array<double, kSplineWindow> weights{};
  for (std::size_t j = 0; j < kSplineWindow; ++j) weights[j] = n[j];
  return weights;
}

}  // namespace detail

// Weight of window entry j (0 the oldest point, 9 the newest).
inline constexpr std::array<double, kSplineWindow> kSplineWeights = detail::ComputeSplineWeights();

using TSplineWindow = std::array<TPoint, kSplineWindow>;

// The smoothed point of a window, oldest entry first; 32-bit float results.
[[nodiscard]] TGPPointF SmoothedPoint(const TSplineWindow& window);

class TSpline {
 public:
  int OldX = 0, OldY = 0;      // start point of the stroke
  float Oldnx = 0, Oldny = 0;  // last input point handed to Move_Pen
  int iMPointNum = 0;          // index of the newest window entry (9 while a stroke runs)
  TSplineWindow ptMPoint{};    // the last ten raw points, oldest first

  // Starts a stroke at (X, Y): the whole window holds the point.
  void Down_Pen(int X, int Y);
  // Adds a point and returns the smoothed point; the window then moves on by one.
  [[nodiscard]] TGPPointF Move_Pen(int X, int Y);
  // Adds the last point and returns the smoothed point; the window stays.
  [[nodiscard]] TGPPointF Up_Pen(int X, int Y);
};

}  // namespace veltra
