// What one pointer move costs the board while the select tool drags a
// selection of 200 strokes over a full-HD page of 1,000 strokes: from the
// mouse event sent to the paint box, through the live move of every
// selected object's outline and the group frame's xor outline, to the
// screen's repaint of what changed. The release, which writes the move into
// the 200 strokes, records the page's snapshot and redraws the page, is
// measured beside it.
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
#include "board/selection/Selection.h"
#include "board/render/PageView.h"
#include "platform/Dialogs.h"
#include "shared/uTypes.h"

namespace {

using namespace veltra;

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kStrokes = 1000, kSelected = 200, kPointsPerStroke = 100;
// The selected strokes lie in this part of the page, the others elsewhere.
constexpr int kGroupLeft = 100, kGroupTop = 100, kGroupRight = 800, kGroupBottom = 700;

// A handwriting-like stroke of kPointsPerStroke points about 2 pixels apart
// starting at (x0, y0).
void AddStroke(int x0, int y0, const std::u16string& page) {
  auto EM = std::make_unique<TEventMaster>();
  EM->Kind = TEventKind::ekFree;
  EM->EventID = static_cast<uint16_t>(MasterLists[0].size());
  EM->NoteName = page;
  auto D = std::make_unique<TEventDetail>();
  D->EventID = EM->EventID;
  D->PenColor = 0x000000FF;
  D->PenWidth = 4;
  D->Transparent = 255;
  D->NoteWidth = kWidth;
  D->NoteHeight = kHeight;
  int minX = x0, minY = y0, maxX = x0, maxY = y0;
  for (int i = 0; i < kPointsPerStroke; ++i) {
    const int x = x0 + 2 * i, y = y0 + static_cast<int>(std::lround(15 * std::sin(i / 5.0)));
    minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
    TFreePenPoints P;
    P.EventID = EM->EventID;
    P.MouseAction = i == 0                      ? TMouseBtn::mobDown
                    : i + 1 == kPointsPerStroke ? TMouseBtn::mobUp
                                                : TMouseBtn::mobMove;
    P.oP = P.mP = TMyPoint{x, y};
    FreePenLists[0].push_back(P);
  }
  D->osP = D->msP = TMyPoint{x0, y0};
  D->OriginRF = D->BoundRF =
      TMyRect{minX, minY, static_cast<uint16_t>(maxX - minX), static_cast<uint16_t>(maxY - minY)};
  D->oeP = D->meP = TMyPoint{maxX, maxY};
  MasterLists[0].push_back(std::move(EM));
  DetailLists[0].push_back(std::move(D));
}

struct TBoard : bench::TBenchBoard {
  TBoard() : TBenchBoard("veltra-bench-selection", kWidth, kHeight) {
    // What the first show leaves to the event loop runs before the page is filled.
    QApplication::processEvents();
    board->SetEventKind(TEventKind::ekSelect);
    const std::u16string page = RecordName(NoteFileList[static_cast<std::size_t>(board->CurrNote()) - 1]);
    // The selected strokes first, in a grid of the group's part of the page,
    // after the page's own record.
    const std::size_t first = MasterLists[0].size();
    for (int i = 0; i < kSelected; ++i)
      AddStroke(kGroupLeft + (i % 10) * 45, kGroupTop + 20 + (i / 10) * 28, page);
    for (int i = kSelected; i < kStrokes; ++i) AddStroke(900 + (i * 53) % 800, 50 + (i * 37) % 950, page);
    for (std::size_t i = first; i < first + kSelected; ++i)
      AddSelection(board->PageView().MemBMP->Width(), board->PageView().MemBMP->Height(),
                   MasterLists[0][i].get());
    board->UpdateCanvas(true, true);
    QApplication::processEvents();
  }
};

std::unique_ptr<TBoard> theBoard;
TBoard& Board() {
  if (!theBoard) theBoard = std::make_unique<TBoard>();
  return *theBoard;
}

// Where the drag is pressed: inside the group, away from its handles.
constexpr QPoint kGrip{(kGroupLeft + kGroupRight) / 2 - 100, (kGroupTop + kGroupBottom) / 2};

// The n-th pointer position of a drag that circles the grip 80 pixels away.
QPoint DragPoint(int n) {
  const double a = n * 0.05;
  return kGrip + QPoint(static_cast<int>(std::lround(80 * std::cos(a))),
                        static_cast<int>(std::lround(80 * std::sin(a))));
}

bool Ready(benchmark::State& state, TBoard& b) {
  if (b.board->PageView().MemBMP->Width() != kWidth || b.board->PageView().MemBMP->Height() != kHeight) {
    state.SkipWithError("the page is not 1920 x 1080");
    return false;
  }
  if (SelectionList.size() != kSelected) {
    state.SkipWithError("the selection does not hold 200 strokes");
    return false;
  }
  return true;
}

void BM_SelectionMove_200Of1000Strokes(benchmark::State& state) {
  TBoard& b = Board();
  if (!Ready(state, b)) return;
  b.Send(QEvent::MouseButtonPress, kGrip, Qt::LeftButton, Qt::LeftButton);
  if (b.board->Selection().FDragMode != TAppDragMode::dmMove) {
    state.SkipWithError("the press did not take the selection");
    return;
  }
  int n = 0;
  for (auto _ : state) {
    b.Send(QEvent::MouseMove, DragPoint(++n), Qt::NoButton, Qt::LeftButton);
    // The screen shows the outlines the move drew.
    QApplication::processEvents();
  }
  // Let go where the drag began: the move is dropped and the page stays.
  b.Send(QEvent::MouseButtonRelease, kGrip, Qt::LeftButton, Qt::NoButton);
  QApplication::processEvents();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SelectionMove_200Of1000Strokes)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(500)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_SelectionMoveRelease_200Of1000Strokes(benchmark::State& state) {
  TBoard& b = Board();
  if (!Ready(state, b)) return;
  int n = 0;
  for (auto _ : state) {
    // Forth and back, so that the strokes stay where the grip finds them.
    const QPoint to = kGrip + (n++ % 2 == 0 ? QPoint(40, 30) : QPoint(0, 0));
    const QPoint from = n % 2 == 1 ? kGrip : kGrip + QPoint(40, 30);
    state.PauseTiming();
    b.Send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    b.Send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    state.ResumeTiming();
    b.Send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    QApplication::processEvents();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SelectionMoveRelease_200Of1000Strokes)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(3)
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
