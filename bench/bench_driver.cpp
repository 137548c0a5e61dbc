// Pen moves of the pointer driver, a program of its own, through the process
// bus into the board's input engine: ten pens taking turns (as ten pens at
// 200 Hz each would come in), every message a send that waits for the
// board's handler. Reports the messages a second and the median and 95th
// percentile time of one message as the driver waits for it. Goal: 2,000
// moves a second, a median of at most 2 ms.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <cstdlib>
#include <filesystem>
#include <memory>

// The paint box before the board the benchmark makes, which sends to it.
#include "board/canvas/PaintBox.h"

#include "bench/BenchBoard.h"
#include "board/uCanvas.h"
#include "platform/ProcessBus.h"

namespace {

using namespace veltra;

constexpr int kPens = 10, kMovesPerPen = 200;

std::unique_ptr<bench::TBenchBoard> theBoard;

bool WaitFor(QProcess& process, QByteArray& line, int timeoutMs) {
  QElapsedTimer t;
  t.start();
  while (!process.canReadLine()) {
    if (t.elapsed() > timeoutMs || process.state() == QProcess::NotRunning) return false;
    // The board answers the driver's messages meanwhile.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  line = process.readLine().trimmed();
  return true;
}

void BM_DriverPenMoves(benchmark::State& state) {
  if (!theBoard) {
    theBoard = std::make_unique<bench::TBenchBoard>("veltra-bench-driver", 800, 600);
    theBoard->board->UpdateCanvas(true, true);
    theBoard->board->SetEventKind(TEventKind::ekFree);
  }
  // Every pen of the driver draws in its own slot.
  AppInfo.MultiInputMode = false;
  auto strokes = [] {
    std::size_t n = 0;
    for (const auto& list : MasterLists) n += list.size();
    return n;
  };
  const std::size_t before = strokes();
  for (auto _ : state) {
    QProcess peer;
    peer.setProgram(QStringLiteral(VELTRA_DRIVER_PEER));
    peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    peer.start();
    QByteArray line;
    if (!peer.waitForStarted(30000) || !WaitFor(peer, line, 30000) || !line.startsWith("hello")) {
      state.SkipWithError("the driver did not start");
      return;
    }
    peer.write("find\n");
    if (!WaitFor(peer, line, 30000) || line == "board 0") {
      state.SkipWithError("the driver did not find the board");
      return;
    }
    peer.write(QByteArray("bench ") + QByteArray::number(kPens) + ' ' + QByteArray::number(kMovesPerPen) +
               '\n');
    if (!WaitFor(peer, line, 120000) || !line.startsWith("bench ")) {
      state.SkipWithError("the driver did not finish");
      return;
    }
    peer.write("quit\n");
    peer.waitForFinished(10000);
    const QList<QByteArray> parts = line.split(' ');
    const double messages = parts.value(1).toDouble(), seconds = parts.value(2).toDouble();
    state.SetIterationTime(seconds);
    state.counters["messages"] = messages;
    state.counters["moves_per_s"] = messages / seconds;
    state.counters["median_us"] = parts.value(3).toDouble();
    state.counters["p95_us"] = parts.value(4).toDouble();
  }
  // One stroke a pen and run: the moves reached the engine, not only the bus.
  state.counters["strokes_drawn"] = static_cast<double>(strokes() - before);
}
BENCHMARK(BM_DriverPenMoves)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // A bus of this run's own: no other program answers or is reached.
  const auto runtime =
      std::filesystem::temp_directory_path() / ("veltra-bench-driver-bus-" + std::to_string(getpid()));
  std::filesystem::create_directories(runtime);
  ::chmod(runtime.c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  QApplication app(argc, argv);
  if (!platform::TProcessBus::Start()) return 1;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  theBoard.reset();
  platform::TProcessBus::Stop();
  benchmark::Shutdown();
  std::error_code ec;
  std::filesystem::remove_all(runtime, ec);
  return 0;
}
