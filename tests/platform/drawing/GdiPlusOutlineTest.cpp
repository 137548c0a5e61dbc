// Round outlines as polygons: an arc gets as many chords as keep them within
// 0.02 pixel of the curve, the count the arc cosine of the radius gives, for
// the whole circles of dots and brush dabs and the half circles of round
// caps, also right at the radii where one more chord becomes needed. The
// ink of every pen and dab is filled from these polygons, so one chord more
// or less would move its pixels.
#include <gtest/gtest.h>

#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include "platform/GdiPlusInternal.h"

namespace veltra::test {
namespace {

using platform::gdiplus::CapsuleInto;
using platform::gdiplus::EllipsePolygon;

// The chords of an arc of the radius over the sweep, worked out as always.
int Chords(double radius, double sweep) {
  if (radius <= 0.02) return 2;
  const double step = 2 * std::acos(1 - 0.02 / radius);
  return std::clamp(static_cast<int>(std::ceil(sweep / step)), 2, 1024);
}

// A fine sweep of radii from far below a pixel to beyond the largest count,
// and around each radius where the count steps up, the last radii that keep
// the old count and the first ones that take the new, found by halving.
std::vector<double> Radii(double sweep) {
  std::vector<double> radii;
  for (double r = 0.005; r < 10000; r *= 1.0007) radii.push_back(r);
  for (int n = 2; n < 1024; ++n) {
    const double near = 0.02 / (1 - std::cos(sweep / (2.0 * n)));
    double lo = near * (1 - 1e-6), hi = near * (1 + 1e-6);
    EXPECT_LE(Chords(lo, sweep), n);
    EXPECT_GT(Chords(hi, sweep), n);
    while (std::nextafter(lo, hi) < hi) {
      const double mid = lo + (hi - lo) / 2;
      (Chords(mid, sweep) <= n ? lo : hi) = mid;
    }
    for (const double r : {std::nextafter(lo, 0.0), lo, hi, std::nextafter(hi, 1e9)}) radii.push_back(r);
  }
  return radii;
}

TEST(RoundOutlines, AWholeCircleHasTheChordsOfItsRadius) {
  for (const double r : Radii(2 * M_PI)) {
    const QPolygonF ellipse = EllipsePolygon(QRectF(10, 20, 2 * r, 2 * r), 1);
    // The polygon closes on its first point again.
    ASSERT_EQ(ellipse.size(), Chords(r, 2 * M_PI) + 1) << "radius " << r;
  }
}

TEST(RoundOutlines, ACapsuleHasTwoHalfCirclesOfTheChordsOfItsRadius) {
  QPolygonF capsule;
  for (const double r : Radii(M_PI)) {
    CapsuleInto(capsule, QPointF(5, 5), QPointF(9, 8), 2 * r, 1);
    ASSERT_EQ(capsule.size(), 2 * (Chords(r, M_PI) + 1)) << "radius " << r;
  }
}

TEST(RoundOutlines, ShapesTakingTurnsKeepTheirOwnChords) {
  // A pen's caps and a brush's dabs drawn one after the other, at the same
  // radius and at radii a hair apart across a step of the count.
  const double step = 0.02 / (1 - std::cos(M_PI / 37));  // a whole circle takes a 38th chord past it
  QPolygonF capsule;
  for (const double r : {5.0, std::nextafter(step, 0.0), step, std::nextafter(step, 10.0), 15.0}) {
    for (int turn = 0; turn < 2; ++turn) {
      CapsuleInto(capsule, QPointF(0, 0), QPointF(1, 0), 2 * r, 1);
      EXPECT_EQ(capsule.size(), 2 * (Chords(r, M_PI) + 1)) << "radius " << r;
      EXPECT_EQ(EllipsePolygon(QRectF(0, 0, 2 * r, 2 * r), 1).size(), Chords(r, 2 * M_PI) + 1)
          << "radius " << r;
    }
  }
}

// A capsule drawn on a thread of its own, which has drawn nothing before.
QPolygonF FreshCapsule(QPointF a, QPointF b, double width) {
  QPolygonF capsule;
  std::thread([&] { CapsuleInto(capsule, a, b, width, 1); }).join();
  return capsule;
}

TEST(RoundOutlines, ACapsuleIsTheSameWhateverWasDrawnBefore) {
  // Steps of one direction after another, of the opposite one, and the
  // zero-length steps whose direction only the sign of a zero tells.
  const double z = -0.0;
  struct TCase {
    QPointF fromBefore, toBefore, from, to;
  };
  const TCase cases[] = {
      {{10, 10}, {11, 10.5}, {11, 10.5}, {12, 11}},  // the same way
      {{10, 10}, {11, 10.5}, {12, 11}, {11, 10.5}},  // turned back
      {{0, 0}, {z, 0}, {0, 0}, {0, 0}},              // west, then east
      {{0, 0}, {0, 0}, {0, 0}, {z, 0}},
      {{0, 0}, {z, z}, {0, 0}, {z, 0}},
      {{5, 5}, {6, 5}, {5, 5}, {6, 5}},  // the very same step again
  };
  for (const TCase& c : cases) {
    QPolygonF before, capsule;
    CapsuleInto(before, c.fromBefore, c.toBefore, 12, 1);
    CapsuleInto(capsule, c.from, c.to, 12, 1);
    const QPolygonF fresh = FreshCapsule(c.from, c.to, 12);
    ASSERT_EQ(capsule.size(), fresh.size());
    for (qsizetype i = 0; i < capsule.size(); ++i) {
      // Bit for bit: the ink is rounded from these points.
      EXPECT_EQ(std::bit_cast<std::uint64_t>(capsule[i].x()), std::bit_cast<std::uint64_t>(fresh[i].x()))
          << i;
      EXPECT_EQ(std::bit_cast<std::uint64_t>(capsule[i].y()), std::bit_cast<std::uint64_t>(fresh[i].y()))
          << i;
    }
  }
}

}  // namespace
}  // namespace veltra::test
