// The player's note view keeping up with the replay: the main window of
// 1920 x 1080 (offscreen) shows a 1024 x 768 note of the one-hour lesson in
// its large view.
//
// BM_StepWithRepaint: one playback step of the main writer (a pen point or a
// shape drawn into the note and view bitmaps) and the repaint of what it
// changed on the window's surface; the clock moves 10 ms a step through a
// part of the lesson where strokes follow each other. Goal: under 2 ms.
// BM_JumpWithRepaint: a jump to 50 evenly spread positions with the whole
// view repainted; counters median_ms and max_ms (goal: under 50 ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QObject>

#include <fstream>

#include "Lesson43Bench.h"
#include "player/uMediaControl.h"
#include "player/uPlayerMain.h"
#include "player/uPub.h"

namespace {

using namespace bench_lesson;

// The media control the window follows: a clock the benchmark moves.
class TBenchMedia final : public player::IMediaControl {
 public:
  int State = 2;
  double Pos = 0;
  int PlayState() const override { return State; }
  int OpenState() const override { return 13; }
  double Position() const override { return Pos; }
  void SetPosition(double seconds) override { Pos = seconds; }
  QString PositionString() const override { return {}; }
  double Duration() const override { return kLessonSeconds; }
  QString DurationString() const override { return {}; }
  int ImageSourceWidth() const override { return 0; }
  void Play() override { State = 3; }
  void Pause() override { State = 2; }
  void Stop() override { State = 1; }
};

// Counts the paint events of a widget (the repaints a benchmark caused).
struct TPaintCounter : QObject {
  int Paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++Paints;
    return false;
  }
};

struct TWindow {
  TBenchMedia Media;
  std::unique_ptr<player::TfrmPlayerMain> W;
  TWindow() {
    const fs::path base = Lesson().Folder.Dir().parent_path() / ("veltra-bench-views-" + std::to_string(::getpid()));
    fs::create_directories(base / "settings");
    fs::create_directories(base / "program");
    W = std::make_unique<player::TfrmPlayerMain>(std::vector<std::u16string>{},
                                                 player::TPlayerEnvironment{base / "settings", base / "program",
                                                                            base / "data"});
    W->show();
    W->setGeometry(0, 0, 1920, 1080);
    W->SetMediaControl(&Media);
    player::ContentsVersion = 3;
    player::ContentsInfo.MediaKind = 1;
    Configure(W->Contents43, Lesson().Folder.Dir());
    if (!W->Contents43.LoadContents()) {
      std::fprintf(stderr, "loading failed\n");
      std::exit(1);
    }
    W->SetViewMode(player::TViewMode::vmNormal);
    W->setGeometry(0, 0, 1920, 1080);
    QApplication::processEvents();
    W->ResizeCanvasBmp();
    Paint();
  }
  ~TWindow() {
    W->SetMediaControl(nullptr);
    W.reset();
  }
  // What the window would paint at its next frame, painted now.
  static void Paint() { QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest); }
};

TWindow& Window() {
  static TWindow window;
  return window;
}

void BM_StepWithRepaint(benchmark::State& state) {
  TWindow& t = Window();
  auto& w = *t.W;
  t.Media.Pos = 600;
  player::WasIdle = true;
  w.JumpContents(t.Media.Pos, false);
  TWindow::Paint();
  t.Media.State = 3;
  TPaintCounter counter;
  w.pbBig->installEventFilter(&counter);
  state.counters["view_w"] = w.Contents43.ViewBmp.Width();
  state.counters["view_h"] = w.Contents43.ViewBmp.Height();
  for (auto _ : state) {
    t.Media.Pos += 0.01;
    w.Player43->PlayStep(0);
    w.ShowViewChanges();
    TWindow::Paint();
  }
  w.pbBig->removeEventFilter(&counter);
  state.counters["paints"] = counter.Paints;
  t.Media.State = 2;
}
BENCHMARK(BM_StepWithRepaint)->Unit(benchmark::kMicrosecond)->Iterations(3000)->UseRealTime();

void BM_JumpWithRepaint(benchmark::State& state) {
  TWindow& t = Window();
  auto& w = *t.W;
  t.Media.State = 2;
  player::WasIdle = true;
  std::vector<double> times;
  for (auto _ : state) {
    times.clear();
    for (int i = 0; i < kJumps; ++i) {
      const int k = (i * 7) % kJumps;
      const auto t0 = Clock::now();
      w.JumpContents(kLessonSeconds * (k + 0.5) / kJumps, false);
      TWindow::Paint();
      times.push_back(Ms(Clock::now() - t0));
    }
  }
  std::sort(times.begin(), times.end());
  state.counters["median_ms"] = (times[kJumps / 2 - 1] + times[kJumps / 2]) / 2;
  state.counters["max_ms"] = times.back();
}
BENCHMARK(BM_JumpWithRepaint)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // An offscreen screen as large as a classroom display.
  const QByteArray config = (fs::temp_directory_path() / "veltra-bench-screen.json").string().c_str();
  std::ofstream(config.toStdString())
      << R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": 1920, "height": 1080}]})";
  qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config);
  qputenv("VELTRA_MEDIA_VO", "null");
  qputenv("VELTRA_MEDIA_AO", "null");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
