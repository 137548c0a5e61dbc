// What one mouse-move point costs the board on a full-HD page: from the
// mouse event sent to the paint box, through the input engine, the stroke
// record, the smoothing pen at width 4 and the copy of what the move painted
// onto the screen surface. Handwriting strokes of 100 points about 4 pixels
// apart, long strokes of 1,000 points, and the last hundred points of such
// strokes alone: a point must cost the same however long its stroke is.
// Strokes scribbled over the page number, which every such move shows
// again, and one showing of the number alone. Reference in the same run:
// the copy of a long stroke's whole bounding box to the screen, which a
// move paid when it showed the stroke so far.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "board/canvas/PaintBox.h"
#include "bench/BenchBoard.h"
#include "board/uCanvas.h"
#include "board/render/PageView.h"
#include "platform/Dialogs.h"
#include "shared/uTypes.h"

namespace {

using namespace veltra;

constexpr int kWidth = 1920, kHeight = 1080, kPenWidth = 4;

struct TBoard : bench::TBenchBoard {
  TBoard() : TBenchBoard("veltra-bench-input", kWidth, kHeight) {
    board->UpdateCanvas(true, true);
    CurrPenWidth = kPenWidth;
    board->SetPenTrans(TPenTransparency::ptNormal);
    board->SetPenColor(PenColors[0]);
    board->SetEventKind(TEventKind::ekFree);
  }
};

// Made at the first benchmark and closed before the application ends.
std::unique_ptr<TBoard> theBoard;
TBoard& Board() {
  if (!theBoard) theBoard = std::make_unique<TBoard>();
  return *theBoard;
}

// A wavy stroke of n points about 4 pixels apart; each stroke starts at
// another place of the page, and long strokes swing to and fro across it.
std::vector<QPoint> Stroke(int n, int number) {
  std::vector<QPoint> points;
  const int x0 = 100 + (number * 137) % 1300;
  const int y0 = 150 + (number * 53) % (kHeight - 300);
  for (int i = 0; i < n; ++i) {
    const double t = i * 3.6;
    const double x = n * 3.6 < 1500 ? x0 + t : 960 + 800 * std::sin(t / 800);
    points.push_back({static_cast<int>(x), y0 + static_cast<int>(40 * std::sin(i / 6.0))});
  }
  return points;
}

// Moves the pen through the stroke's first points without timing them.
void Lead(TBoard& b, const std::vector<QPoint>& stroke, std::size_t& next, std::size_t untimed) {
  while (next < untimed && next < stroke.size()) b.Send(QEvent::MouseMove, stroke[next++], Qt::NoButton, Qt::LeftButton);
}

void MovePoints(benchmark::State& state, int pointsPerStroke, std::size_t untimed = 0) {
  TBoard& b = Board();
  if (b.board->PageView().MemBMP->Width() != kWidth || b.board->PageView().MemBMP->Height() != kHeight) {
    state.SkipWithError("the page is not 1920 x 1080");
    return;
  }
  int number = 0;
  std::vector<QPoint> stroke = Stroke(pointsPerStroke, number);
  std::size_t next = 1;
  b.Send(QEvent::MouseButtonPress, stroke[0], Qt::LeftButton, Qt::LeftButton);
  Lead(b, stroke, next, untimed);
  for (auto _ : state) {
    if (next == stroke.size()) {
      state.PauseTiming();
      b.Send(QEvent::MouseButtonRelease, stroke.back(), Qt::LeftButton, Qt::NoButton);
      // Keep the document small: the records are not what is measured.
      if (MasterLists[0].size() > 200) b.board->DeletePrevEvent(0);
      stroke = Stroke(pointsPerStroke, ++number);
      next = 1;
      b.Send(QEvent::MouseButtonPress, stroke[0], Qt::LeftButton, Qt::LeftButton);
      Lead(b, stroke, next, untimed);
      state.ResumeTiming();
    }
    b.Send(QEvent::MouseMove, stroke[next++], Qt::NoButton, Qt::LeftButton);
  }
  b.Send(QEvent::MouseButtonRelease, stroke[next - 1], Qt::LeftButton, Qt::NoButton);
  state.SetItemsProcessed(state.iterations());
}

void BM_MouseMovePoint_Handwriting(benchmark::State& state) { MovePoints(state, 100); }
BENCHMARK(BM_MouseMovePoint_Handwriting)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(20000)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

void BM_MouseMovePoint_LongStroke(benchmark::State& state) { MovePoints(state, 1000); }
BENCHMARK(BM_MouseMovePoint_LongStroke)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(20000)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

void BM_MouseMovePoint_LastHundredOfLongStroke(benchmark::State& state) { MovePoints(state, 1000, 900); }
BENCHMARK(BM_MouseMovePoint_LastHundredOfLongStroke)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(5000)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

// Strokes scribbled over the page number in the top right corner: every
// move's ink reaches under the number, which is shown again each time.
void BM_MouseMovePoint_UnderThePageNumber(benchmark::State& state) {
  TBoard& b = Board();
  auto scribble = [](int number) {
    std::vector<QPoint> points;
    for (int i = 0; i < 200; ++i)
      points.push_back({1805 + static_cast<int>(50 + 50 * std::sin(i / 9.0 + number)),
                        14 + static_cast<int>(14 + 14 * std::sin(i / 4.0))});
    return points;
  };
  int number = 0;
  std::vector<QPoint> stroke = scribble(number);
  std::size_t next = 1;
  b.Send(QEvent::MouseButtonPress, stroke[0], Qt::LeftButton, Qt::LeftButton);
  for (auto _ : state) {
    if (next == stroke.size()) {
      state.PauseTiming();
      b.Send(QEvent::MouseButtonRelease, stroke.back(), Qt::LeftButton, Qt::NoButton);
      if (MasterLists[0].size() > 200) b.board->DeletePrevEvent(0);
      stroke = scribble(++number);
      next = 1;
      b.Send(QEvent::MouseButtonPress, stroke[0], Qt::LeftButton, Qt::LeftButton);
      state.ResumeTiming();
    }
    b.Send(QEvent::MouseMove, stroke[next++], Qt::NoButton, Qt::LeftButton);
  }
  b.Send(QEvent::MouseButtonRelease, stroke[next - 1], Qt::LeftButton, Qt::NoButton);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MouseMovePoint_UnderThePageNumber)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(5000)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

// One showing of the page number: what was under it put back, the number
// drawn again.
void BM_ShowPageNumber(benchmark::State& state) {
  TBoard& b = Board();
  for (auto _ : state) b.board->PageView().WriteCurrPaper();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ShowPageNumber)->Unit(benchmark::kMicrosecond)->Iterations(5000)->Repetitions(7)->ReportAggregatesOnly(true);

// Reference: the copy of a 1,000-point stroke's bounding box to the screen.
void BM_Reference_CopyLongStrokeBox(benchmark::State& state) {
  TBoard& b = Board();
  const std::vector<QPoint> stroke = Stroke(1000, 0);
  QRect box(stroke[0], stroke[0]);
  for (const QPoint& p : stroke) box = box.united(QRect(p, p));
  box.adjust(-20, -20, 20, 20);
  for (auto _ : state) b.board->Widgets().pb->CopyFrom(*b.board->PageView().MemBMP, box);
  state.SetItemsProcessed(state.iterations());
  state.counters["box_px"] = static_cast<double>(box.width()) * box.height();
}
BENCHMARK(BM_Reference_CopyLongStrokeBox)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(2000)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  theBoard.reset();
  benchmark::Shutdown();
  return 0;
}
