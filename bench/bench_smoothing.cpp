// What a teacher feels under the pen: a 500-point stroke smoothed and painted
// live into a full-HD page, per input point, for the ordinary pen at every
// width from 1 to 30 pixels and for the tablet brush; as the reference, in
// the same run, the same input segments drawn by one QPainter::drawLine each
// (round caps, anti-aliased) at the same widths; the stroke collected and
// drawn at pen-up, as a page redraw replays it; and the same points through
// the spline smoother alone. Goal: at most 20 us a point for the live pen at
// every width up to 30 and for the tablet brush.
//
// The sweep, pens and brush beside their references:
//   bin/bench_smoothing --benchmark_filter='LiveStroke|BrushStroke|DrawLine'
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QPen>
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

void DrawStroke(benchmark::State& state, TMode mode, int width) {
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
    pen.PenWidth = width;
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
  DrawStroke(state, TMode::Live, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_SmoothPenLiveStroke)
    ->Arg(1)
    ->Arg(2)
    ->Arg(8)
    ->Arg(10)
    ->Arg(16)
    ->Arg(30)
    ->Unit(benchmark::kMicrosecond);

// The brush's pressure wanders between 4 and 10 whatever its width: the
// width only bounds it on the board.
void BM_SmoothPenTabletBrushStroke(benchmark::State& state) {
  DrawStroke(state, TMode::Tablet, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_SmoothPenTabletBrushStroke)->Arg(10)->Arg(30)->Unit(benchmark::kMicrosecond);

void BM_SmoothPenReplayStroke(benchmark::State& state) {
  DrawStroke(state, TMode::Replay, 5);
}
BENCHMARK(BM_SmoothPenReplayStroke)->Unit(benchmark::kMicrosecond);

// The reference: every input segment drawn at once by a plain anti-aliased
// QPainter line with round caps, into the same kind of full-HD image.
void BM_QPainterDrawLineStroke(benchmark::State& state) {
  const std::vector<TPoint> points = Stroke();
  QImage page(1920, 1080, QImage::Format_ARGB32_Premultiplied);
  page.fill(Qt::white);
  QPainter painter(&page);
  painter.setRenderHint(QPainter::Antialiasing, true);
  QPen pen(QColor(0x10, 0x20, 0x40), static_cast<double>(state.range(0)));
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  painter.setPen(pen);
  for (auto _ : state) {
    for (int i = 1; i < kPoints; ++i)
      painter.drawLine(QPointF(points[i - 1].X + 0.5, points[i - 1].Y + 0.5),
                       QPointF(points[i].X + 0.5, points[i].Y + 0.5));
  }
  painter.end();
  benchmark::DoNotOptimize(page.pixel(960, 540));
  PerPoint(state);
}
BENCHMARK(BM_QPainterDrawLineStroke)
    ->Arg(1)
    ->Arg(2)
    ->Arg(8)
    ->Arg(10)
    ->Arg(16)
    ->Arg(30)
    ->Unit(benchmark::kMicrosecond);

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
