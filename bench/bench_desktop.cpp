// The desktop mode under the pen and at its capture. One ink move of the
// intelligent mode on a full-HD overlay, with the window's shape following
// the new ink, after 0, 200 and 2000 strokes drawn before it (the cost must
// not grow with the ink): goal at most 100 us a move, after 2000 strokes
// too. And the capture's replay of 200 strokes (pens and erasers) onto a
// full-HD screenshot.
// Run it on an X server (xvfb-run -s "-screen 0 1920x1080x24") to measure
// the shape requests; on the offscreen platform the shape steps are left out.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWindow>

#include <cmath>
#include <memory>

#include "board/desktop/DesktopReplay.h"
#include "board/desktop/uWinMode.h"
#include "shared/uEvent_43.h"
#include "shared/uTypes.h"

namespace {

using namespace veltra;

QApplication& App() {
  static int argc = 1;
  static char name[] = "bench_desktop";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

std::unique_ptr<TfrmWinMode> MakeOverlay() {
  App();
  TWinModeBoard link;
  link.Screen = [] {
    platform::TScreenMetrics s;
    s.Width = s.DesktopWidth = 1920;
    s.Height = s.DesktopHeight = 1080;
    s.MonitorCount = 1;
    return s;
  };
  link.UseDual = [] { return false; };
  link.PenColor = [] { return TColor{0x0000FF}; };
  CurrPenWidth = 4;
  auto w = std::make_unique<TfrmWinMode>(std::move(link), 2);
  w->setGeometry(0, 0, 1920, 1080);
  w->FormSetting();
  w->show();
  QApplication::processEvents();
  return w;
}

// A stroke of 60 points, written (it leaves the pen's threshold at once).
void Stroke(TfrmWinMode& w, int row) {
  const int y = 40 + (row * 7) % 1000;
  const int x0 = 100 + (row * 13) % 1500;
  w.PenDown({x0, y}, kMarkerPen);
  for (int i = 1; i <= 60; ++i) w.PenMove({x0 + i * 4, y + static_cast<int>(10 * std::sin(i / 5.0))}, kMarkerPen);
  w.PenUp({x0 + 240, y}, kMarkerPen);
}

void BM_InkMove(benchmark::State& state) {
  auto w = MakeOverlay();
  for (int i = 0; i < state.range(0); ++i) Stroke(*w, i);
  QApplication::processEvents();
  int x = 100, step = 0;
  w->PenDown({x, 540}, kMarkerPen);
  for (auto _ : state) {
    x += 3;
    if (x > 1800) {
      state.PauseTiming();
      w->PenUp({x, 540}, kMarkerPen);
      x = 100;
      w->PenDown({x, 540}, kMarkerPen);
      state.ResumeTiming();
    }
    w->PenMove({x, 540 + static_cast<int>(30 * std::sin(++step / 9.0))}, kMarkerPen);
  }
  w->PenUp({x, 540}, kMarkerPen);
  state.counters["strokes_before"] = static_cast<double>(state.range(0));
  w->CloseByBoard();
}
BENCHMARK(BM_InkMove)->Arg(0)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_CaptureReplay200Strokes(benchmark::State& state) {
  TObjectList<TEventMaster> masters;
  TObjectList<TEventDetail> details;
  TObjectList<TFreePenPoints> pens, erasers;
  for (int s = 0; s < 200; ++s) {
    const bool eraser = s % 10 == 9;
    auto M = std::make_unique<TEventMaster>();
    M->Kind = eraser ? TEventKind::ekFreeEraser : TEventKind::ekFree;
    M->EventID = static_cast<uint16_t>(s);
    auto D = std::make_unique<TEventDetail>();
    D->EventID = M->EventID;
    D->PenColor = 0x0000FF;
    D->PenWidth = static_cast<int16_t>(eraser ? 40 : 4);
    masters.push_back(std::move(M));
    details.push_back(std::move(D));
    const int y = 40 + (s * 5) % 1000;
    for (int i = 0; i <= 60; ++i) {
      auto P = std::make_unique<TFreePenPoints>();
      P->EventID = static_cast<uint16_t>(s);
      P->MouseAction = i == 0 ? TMouseBtn::mobDown : i == 60 ? TMouseBtn::mobUp : TMouseBtn::mobMove;
      P->oP = TMyPoint{100 + i * 25, y + static_cast<int>(20 * std::sin(i / 4.0))};
      (eraser ? erasers : pens).push_back(std::move(P));
    }
  }
  platform::TBitmap32 back(1920, 1080);
  back.Clear(0xFF336699);
  platform::TBitmap32 page;
  for (auto _ : state) {
    page.Assign(back);
    ReplayDesktopDrawing(page, back, TDesktopDrawing{masters, details, pens, erasers});
    benchmark::DoNotOptimize(page.PixelS(500, 500));
  }
}
BENCHMARK(BM_CaptureReplay200Strokes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
