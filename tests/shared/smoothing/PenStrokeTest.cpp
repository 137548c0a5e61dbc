// Pen strokes on pixels as the smoothing pen and the page renderer leave
// them: long round-pen polylines of one-pixel steps painted by their true
// area, a light stroke painted once where it overlaps itself, strokes inside
// a rectangle clip and under a turn.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "platform/Bitmap32.h"
#include "platform/GdiPlus.h"

namespace veltra::platform {
namespace {

constexpr TColor32 kWhite = 0xFFFFFFFF;
constexpr TColor32 kBlack = 0xFF000000;

double Ink(const TBitmap32& bmp, int x, int y) { return (255 - RedOf(bmp.PixelS(x, y))) / 255.0; }

TGPPen RoundPen(float width, TColor32 color = kBlack) {
  TGPPen pen(color, width);
  pen.SetStartCap(TLineCap::LineCapRound);
  pen.SetEndCap(TLineCap::LineCapRound);
  pen.SetLineJoin(TLineJoin::LineJoinRound);
  return pen;
}

struct Surface {
  TBitmap32 bmp;
  TGPGraphics g;
  explicit Surface(int w = 100, int h = 100) : bmp(w, h), g(bmp) {
    bmp.Clear(kWhite);
    g.SetSmoothingMode(TSmoothingMode::SmoothingModeAntiAlias);
  }
};

using TPolyline = std::vector<TGPPointF>;

// Strokes the polyline as one figure.
void Stroke(TGPGraphics& g, const TGPPen& pen, const TPolyline& points) {
  TGPGraphicsPath path;
  for (std::size_t i = 1; i < points.size(); ++i) path.AddLine(points[i - 1], points[i]);
  g.DrawPath(pen, path);
}

// Distance from (x, y) to the polyline.
double Distance(const TPolyline& p, double x, double y) {
  double best = 1e9;
  for (std::size_t i = 1; i < p.size(); ++i) {
    const double ax = p[i - 1].X, ay = p[i - 1].Y, dx = p[i].X - ax, dy = p[i].Y - ay;
    const double len2 = dx * dx + dy * dy;
    const double t = len2 > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / len2, 0.0, 1.0) : 0.0;
    best = std::min(best, std::hypot(x - ax - t * dx, y - ay - t * dy));
  }
  return best;
}

// The share of the pixel (x, y) within radius r of the polyline, on a 16 x 16 grid.
double TrueCoverage(const TPolyline& p, double r, int x, int y) {
  const double centre = Distance(p, x, y);
  if (centre >= r + 0.75) return 0;
  if (centre <= r - 0.75) return 1;
  constexpr int n = 16;
  int count = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) count += Distance(p, x - 0.5 + (i + 0.5) / n, y - 0.5 + (j + 0.5) / n) <= r;
  return count / double(n * n);
}

// A pen stroke as the smoothing pen leaves it: many one-pixel steps.
TPolyline Steps(const TPolyline& corners) {
  TPolyline out{corners.front()};
  for (std::size_t i = 1; i < corners.size(); ++i) {
    const TGPPointF a = corners[i - 1], b = corners[i];
    const int n = std::max(1, static_cast<int>(std::ceil(std::hypot(b.X - a.X, b.Y - a.Y))));
    for (int k = 1; k <= n; ++k) out.push_back({a.X + (b.X - a.X) * k / n, a.Y + (b.Y - a.Y) * k / n});
  }
  return out;
}

TEST(PenStroke, LongRoundPolylinesCoverEveryPixelByItsArea) {
  // Round parts are drawn to a tenth of a pixel, so an edge pixel may be off
  // by about as much. Where a stroke runs over itself the pixels at the rim
  // of the overlap count the overlap twice, as every area rasteriser does.
  struct Case {
    TPolyline points;
    double tolerance;
  };
  const Case cases[] = {
      {{{10, 80}, {30, 20}, {50, 80}, {70, 20}, {90, 80}}, 0.11},         // zigzag with sharp turns
      {Steps({{12, 60}, {30, 30}, {55, 25}, {80, 45}, {70, 85}}), 0.11},  // a curve of one-pixel steps
      {{{15, 50}, {85, 50}, {85, 58}, {15, 58}}, 0.25},                   // a U-turn, tighter than the wide pen
      {{{20, 20}, {80, 80}, {80, 20}, {20, 80}}, 0.25},                   // crossing itself
  };
  for (const float width : {3.0f, 7.5f}) {
    for (const Case& c : cases) {
      Surface s;
      Stroke(s.g, RoundPen(width), c.points);
      double worst = 0;
      for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
          worst = std::max(worst, std::abs(Ink(s.bmp, x, y) - TrueCoverage(c.points, width / 2, x, y)));
      EXPECT_LT(worst, c.tolerance) << "width " << width << ", " << c.points.size() << " points";
    }
  }
}

TEST(PenStroke, ALightStrokeIsPaintedOnceWhereItCrossesItselfOrTurnsBack) {
  Surface s;
  const TColor32 light = MakeARGB(127, 0, 0, 0);
  Stroke(s.g, RoundPen(6, light), {{10, 50}, {90, 50}, {90, 54}, {10, 54}});  // back over itself
  Stroke(s.g, RoundPen(6, light), {{20, 20}, {80, 80}, {80, 20}, {20, 80}});   // crosses at (50, 50)
  const double once = 127 / 255.0;
  EXPECT_NEAR(Ink(s.bmp, 30, 52), once, 0.02);
  EXPECT_NEAR(Ink(s.bmp, 80, 30), once, 0.02);
  // Where the two strokes meet, each is painted once over the other.
  EXPECT_NEAR(Ink(s.bmp, 50, 48), 1 - (1 - once) * (1 - once), 0.03);
}

TEST(PenStroke, TheStrokeStaysInsideARectangleClipAndTurnsWithTheTransform) {
  Surface s;
  s.g.SetClip(TGPRectF{30, 0, 40, 100});
  Stroke(s.g, RoundPen(8), Steps({{5, 50}, {95, 50}}));
  EXPECT_NEAR(Ink(s.bmp, 29, 50), 0.0, 0.01);
  EXPECT_NEAR(Ink(s.bmp, 30, 50), 1.0, 0.01);
  EXPECT_NEAR(Ink(s.bmp, 69, 50), 1.0, 0.01);
  EXPECT_NEAR(Ink(s.bmp, 70, 50), 0.0, 0.01);

  // Turned by 90 degrees about (50, 50): the same stroke runs down the middle.
  Surface t;
  t.g.TranslateTransform(-50, -50, TMatrixOrder::MatrixOrderAppend);
  t.g.RotateTransform(90, TMatrixOrder::MatrixOrderAppend);
  t.g.TranslateTransform(50, 50, TMatrixOrder::MatrixOrderAppend);
  Stroke(t.g, RoundPen(8), Steps({{20, 50}, {80, 50}}));
  EXPECT_NEAR(Ink(t.bmp, 50, 30), 1.0, 0.01);
  EXPECT_NEAR(Ink(t.bmp, 30, 50), 0.0, 0.01);
}

TEST(PenStroke, TheQuickAndTheGeneralPathAgree) {
  // A clip with a hole makes the graphics take the general stroker.
  const TPolyline p = Steps({{10, 70}, {35, 20}, {60, 75}, {90, 30}});
  Surface quick, general;
  TGPGraphicsPath hole;
  hole.AddRectangle({0, 0, 2, 2});
  general.g.SetClip(hole, TCombineMode::CombineModeExclude);
  Stroke(quick.g, RoundPen(5), p);
  Stroke(general.g, RoundPen(5), p);
  double worst = 0;
  for (int y = 5; y < 100; ++y)
    for (int x = 5; x < 100; ++x) worst = std::max(worst, std::abs(Ink(quick.bmp, x, y) - Ink(general.bmp, x, y)));
  EXPECT_LT(worst, 0.1);
}

}  // namespace
}  // namespace veltra::platform
