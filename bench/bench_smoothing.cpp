// What a teacher feels under the pen: a 500-point stroke smoothed and painted
// live into a full-HD page, per input point, for the ordinary pen and the
// tablet brush; the same stroke collected and drawn at pen-up, as a page
// redraw replays it; and the same points through the spline smoother alone.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/Bitmap32.h"
#include "platform/GdiPlus.h"
#include "shared/uSmoothPen.h"
#include "shared/uSpline.h"

namespace {

using namespace veltra;
using namespace veltra::platform;

constexpr int kPoints = 500;

// A wavy stroke across the page, about 3.5 pixels between input points.
std::vector<TPoint> Stroke() {
  std::vector<TPoint> points;
  points.reserve(kPoints);
  for (int i = 0; i < kPoints; ++i) {
    const double x = 100 + i * 3.4;
    points.push_back({static_cast<int>(x), static_cast<int>(540 + 250 * std::sin(x / 150))});
  }
  return points;
}

void PerPoint(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * kPoints);
  state.counters["per_point"] = benchmark::Counter(
      kPoints, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

enum class TMode { Live, Tablet, Replay };

void DrawStroke(benchmark::State& state, TMode mode) {
  const bool tablet = mode == TMode::Tablet;
  const std::vector<TPoint> points = Stroke();
  TBitmap32 page(1920, 1080);
  page.Clear(0xFFFFFFFF);
  TGPGraphics graphics(page);
  graphics.SetSmoothingMode(TSmoothingMode::SmoothingModeAntiAlias);
  TSmoothPen pen;
  pen.SetCanvas(page);
  for (auto _ : state) {
    pen.PenColor = 0x00402010;
    pen.PenWidth = 5;
    pen.fLive = mode != TMode::Replay;
    pen.isTablet = tablet;
    pen.PenKind = tablet ? TPenKind::pkBrushPen : TPenKind::pkNormalPen;
    pen.NewPressLineSize = 0;
    pen.Down_Pen(&graphics, points[0].X, points[0].Y);
    for (int i = 1; i + 1 < kPoints; ++i) {
      if (tablet) pen.NewPressLineSize = 4 + (i % 7);  // pressure wandering between 4 and 10
      pen.Move_Pen(points[i].X, points[i].Y, true, false);
      if (tablet) pen.OldPressLineSize = pen.NewPressLineSize;
    }
    pen.Up_Pen(points.back().X, points.back().Y, mode != TMode::Replay);
  }
  benchmark::DoNotOptimize(page.PixelS(960, 540));
  PerPoint(state);
}

void BM_SmoothPenLiveStroke(benchmark::State& state) {
  DrawStroke(state, TMode::Live);
}
BENCHMARK(BM_SmoothPenLiveStroke)->Unit(benchmark::kMicrosecond);

void BM_SmoothPenTabletBrushStroke(benchmark::State& state) {
  DrawStroke(state, TMode::Tablet);
}
BENCHMARK(BM_SmoothPenTabletBrushStroke)->Unit(benchmark::kMicrosecond);

void BM_SmoothPenReplayStroke(benchmark::State& state) {
  DrawStroke(state, TMode::Replay);
}
BENCHMARK(BM_SmoothPenReplayStroke)->Unit(benchmark::kMicrosecond);

void BM_SplineStroke(benchmark::State& state) {
  const std::vector<TPoint> points = Stroke();
  TSpline spline;
  for (auto _ : state) {
    spline.Down_Pen(points[0].X, points[0].Y);
    for (int i = 1; i + 1 < kPoints; ++i) benchmark::DoNotOptimize(spline.Move_Pen(points[i].X, points[i].Y));
    benchmark::DoNotOptimize(spline.Up_Pen(points.back().X, points.back().Y));
  }
  PerPoint(state);
}
BENCHMARK(BM_SplineStroke)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
