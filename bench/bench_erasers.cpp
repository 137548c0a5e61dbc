// What one mouse-move point of the free eraser costs the board on a
// full-HD page of 1,000 handwritten strokes: from the mouse event sent to
// the paint box, through the boxes copied from the blank page onto the page
// and the screen, to the test of every box against the ink of the page's
// objects and the cuts it records. The eraser is 30 pixels wide and moves
// about 8 pixels a point; the objects' ink is read once per eraser stroke,
// which the second benchmark measures with its first move.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "board/canvas/PageNames.h"
#include "board/canvas/PaintBox.h"
#include "bench/BenchBoard.h"
#include "board/uCanvas.h"
#include "board/render/PageView.h"
#include "platform/Dialogs.h"
#include "shared/uTypes.h"

namespace {

using namespace veltra;

constexpr int kWidth = 1920, kHeight = 1080, kStrokes = 1000, kStrokePoints = 100;

struct TBoard : bench::TBenchBoard {
  TBoard() : TBenchBoard("veltra-bench-erasers", kWidth, kHeight) {
    AddStrokes();
    board->UpdateCanvas(true, true);
    board->FreeEraserSize = 30;
    board->SetEventKind(TEventKind::ekFreeEraser);
  }
  // Wavy strokes of 100 points about 4 pixels apart all over the page.
  void AddStrokes() const {
    const std::u16string page = RecordName(NoteFileList[static_cast<std::size_t>(board->CurrNote()) - 1]);
    for (int s = 0; s < kStrokes; ++s) {
      const int x0 = 20 + (s * 137) % (kWidth - 420), y0 = 40 + (s * 53) % (kHeight - 80);
      auto EM = std::make_unique<TEventMaster>();
      EM->Kind = TEventKind::ekFree;
      EM->EventID = static_cast<uint16_t>(MasterLists[0].size());
      EM->NoteName = page;
      auto D = std::make_unique<TEventDetail>();
      D->EventID = EM->EventID;
      D->PenWidth = 4;
      D->Transparent = 255;
      D->NoteWidth = kWidth;
      D->NoteHeight = kHeight;
      D->BoundRF = D->OriginRF = TMyRect{x0, y0 - 30, 400, 60};
      for (int i = 0; i < kStrokePoints; ++i) {
        TFreePenPoints F;
        F.EventID = EM->EventID;
        F.MouseAction = i == 0                   ? TMouseBtn::mobDown
                        : i + 1 == kStrokePoints ? TMouseBtn::mobUp
                                                 : TMouseBtn::mobMove;
        F.oP = F.mP = TMyPoint{x0 + 4 * i, y0 + static_cast<int>(25 * std::sin(i / 6.0))};
        FreePenLists[0].push_back(F);
      }
      MasterLists[0].push_back(std::move(EM));
      DetailLists[0].push_back(std::move(D));
    }
  }
  // Takes the eraser strokes away again: the records are not what is measured.
  void DropEraserStrokes() const {
    while (!MasterLists[0].empty() && MasterLists[0].back()->Kind == TEventKind::ekFreeEraser) {
      MasterLists[0].pop_back();
      DetailLists[0].pop_back();
    }
    ErasePointsLists[0].clear();
    DetailSubLists[0].clear();
  }
};

std::unique_ptr<TBoard> theBoard;
TBoard& Board() {
  if (!theBoard) theBoard = std::make_unique<TBoard>();
  return *theBoard;
}

// The eraser's path: to and fro across the page, 8 pixels a point.
QPoint PathPoint(int i) {
  const int across = (kWidth - 100) / 8;
  const int row = i / across, step = i % across;
  const int x = row % 2 == 0 ? 50 + 8 * step : kWidth - 50 - 8 * step;
  return {x, 60 + (row * 97) % (kHeight - 120)};
}

void BM_FreeEraserMovePoint(benchmark::State& state) {
  TBoard& b = Board();
  if (b.board->PageView().MemBMP->Width() != kWidth || b.board->PageView().MemBMP->Height() != kHeight) {
    state.SkipWithError("the page is not 1920 x 1080");
    return;
  }
  constexpr int kStrokeMoves = 200;
  int i = 0, moves = 0;
  b.Send(QEvent::MouseButtonPress, PathPoint(i), Qt::LeftButton, Qt::LeftButton);
  for (auto _ : state) {
    if (moves == kStrokeMoves) {
      state.PauseTiming();
      b.Send(QEvent::MouseButtonRelease, PathPoint(i), Qt::LeftButton, Qt::NoButton);
      b.DropEraserStrokes();
      b.Send(QEvent::MouseButtonPress, PathPoint(i), Qt::LeftButton, Qt::LeftButton);
      // The first move reads the page's objects: the other benchmark's part.
      b.Send(QEvent::MouseMove, PathPoint(++i), Qt::NoButton, Qt::LeftButton);
      moves = 0;
      state.ResumeTiming();
    }
    b.Send(QEvent::MouseMove, PathPoint(++i), Qt::NoButton, Qt::LeftButton);
    ++moves;
  }
  b.Send(QEvent::MouseButtonRelease, PathPoint(i), Qt::LeftButton, Qt::NoButton);
  b.DropEraserStrokes();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FreeEraserMovePoint)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(4000)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// A press and the first move, which reads the ink of the page's 1,000 strokes.
void BM_FreeEraserFirstMove(benchmark::State& state) {
  TBoard& b = Board();
  int i = 0;
  for (auto _ : state) {
    b.Send(QEvent::MouseButtonPress, PathPoint(i), Qt::LeftButton, Qt::LeftButton);
    b.Send(QEvent::MouseMove, PathPoint(++i), Qt::NoButton, Qt::LeftButton);
    state.PauseTiming();
    b.Send(QEvent::MouseButtonRelease, PathPoint(i), Qt::LeftButton, Qt::NoButton);
    b.DropEraserStrokes();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FreeEraserFirstMove)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// The release after 200 moves across the page: the page is drawn again with
// the cuts the stroke recorded in the strokes it crossed.
void BM_FreeEraserRelease(benchmark::State& state) {
  TBoard& b = Board();
  int i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    b.Send(QEvent::MouseButtonPress, PathPoint(i), Qt::LeftButton, Qt::LeftButton);
    for (int m = 0; m < 200; ++m) b.Send(QEvent::MouseMove, PathPoint(++i), Qt::NoButton, Qt::LeftButton);
    state.ResumeTiming();
    b.Send(QEvent::MouseButtonRelease, PathPoint(i), Qt::LeftButton, Qt::NoButton);
    state.PauseTiming();
    state.counters["cuts"] = static_cast<double>(DetailSubLists[0].size());
    b.DropEraserStrokes();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FreeEraserRelease)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(1);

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
