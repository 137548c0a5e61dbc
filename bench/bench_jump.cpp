// Jumping in a long lesson: a generated one-hour 4.3 lesson with 50,000
// events on 20 notes (pen strokes with their points, shapes, a note change
// at the start of each note), packed into an archive as the board does.
//
// BM_UnpackAndLoad: the player's extraction of the archive plus the engine's
// loading of the unpacked folder, beside `unzip` on the same archive
// (counters load_ms, unzip_ms, load_over_unzip).
// BM_Jump: JumpContents to 50 evenly spread positions, visited back and forth;
// counters median_ms and max_ms (goal: median 50 ms at most).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Lesson43Bench.h"

namespace {

using namespace bench_lesson;

void BM_UnpackAndLoad(benchmark::State& state) {
  TLesson& lesson = Lesson();
  const fs::path ours = lesson.Folder.Dir().parent_path() / ("veltra-bench-jump-ours-" + std::to_string(::getpid()));
  const fs::path theirs = lesson.Folder.Dir().parent_path() / ("veltra-bench-jump-unzip-" + std::to_string(::getpid()));
  double loadMs = 0, unzipMs = 0;
  for (auto _ : state) {
    fs::remove_all(ours);
    fs::remove_all(theirs);
    fs::create_directories(ours / "cache2");
    const auto t0 = Clock::now();
    player43::TContents43 doc;
    {
      platform::TZipReader reader(lesson.Archive);
      const platform::TZipResult r = reader.ExtractAll(ours);
      if (!r.Ok()) state.SkipWithError(r.Error.c_str());
    }
    Configure(doc, ours);
    if (!doc.LoadContents()) state.SkipWithError("loading failed");
    const auto t1 = Clock::now();
    benchmark::DoNotOptimize(doc.MasterLists);

    QProcess unzip;
    const auto t2 = Clock::now();
    unzip.start("unzip", {"-q", "-o", QString::fromStdString(lesson.Archive.string()), "-d",
                          QString::fromStdString(theirs.string())});
    if (!unzip.waitForFinished(120000) || unzip.exitCode() != 0) state.SkipWithError("unzip failed");
    const auto t3 = Clock::now();
    loadMs += Ms(t1 - t0);
    unzipMs += Ms(t3 - t2);
  }
  fs::remove_all(ours);
  fs::remove_all(theirs);
  const double n = static_cast<double>(state.iterations());
  state.counters["load_ms"] = loadMs / n;
  state.counters["unzip_ms"] = unzipMs / n;
  state.counters["load_over_unzip"] = unzipMs > 0 ? loadMs / unzipMs : 0;
  state.counters["archive_kb"] = static_cast<double>(fs::file_size(lesson.Archive)) / 1024;
}
BENCHMARK(BM_UnpackAndLoad)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_Jump(benchmark::State& state) {
  TLesson& lesson = Lesson();
  player43::TContents43 doc;
  lesson.Folder.Configure(doc);
  if (!doc.LoadContents()) {
    state.SkipWithError("loading failed");
    return;
  }
  FakeClock clock;
  clock.State = player43::kMediaPaused;
  player43::TPlayer43 player(doc, clock);
  std::vector<double> times;
  for (auto _ : state) {
    times.clear();
    // Positions evenly spread over the hour, visited back and forth
    // (7 steps of 50 apart, wrapping), as a user jumps on the bar.
    for (int i = 0; i < kJumps; ++i) {
      const int k = (i * 7) % kJumps;
      clock.Pos = kLessonSeconds * (k + 0.5) / kJumps;
      const auto t0 = Clock::now();
      player.JumpContents();
      times.push_back(Ms(Clock::now() - t0));
    }
    benchmark::DoNotOptimize(doc.NoteBmp);
  }
  std::sort(times.begin(), times.end());
  state.counters["median_ms"] = (times[kJumps / 2 - 1] + times[kJumps / 2]) / 2;
  state.counters["max_ms"] = times.back();
  state.counters["min_ms"] = times.front();
  state.counters["events"] = kEvents;
  state.counters["pen_points"] = lesson.Points;
}
BENCHMARK(BM_Jump)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // The note pictures and the drawing need a GUI application (offscreen).
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
