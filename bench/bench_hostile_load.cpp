// Loading a hostile 4.3 lesson: a small file of 100,000 strokes whose bounds
// the recorder left empty (two points each, ids wrapping round), which the
// loader must give their bounds from their own points.
//
// BM_LoadEmptyBounds: TContents43::LoadContents of the unpacked folder;
// counter load_ms (goal: 1,000 ms at most; a scan of every point per
// stroke took minutes).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <chrono>
#include <string>

#include "player/engine43/Contents43Fixture.h"

namespace {

using namespace veltra;
using namespace veltra::test;
using Clock = std::chrono::steady_clock;

constexpr int kStrokes = 100'000;

// The lesson's folder, written once.
ContentsFolder& Folder() {
  static ContentsFolder f("bench-hostile-load");
  static const bool written = [] {
    std::string em, ed, pts;
    RecordBuilder start(EMLayout(21));
    start.Float("MediaPos", 0).Int("Kind", 29).Int("StrData", 0).Int("EventID", 0).Int("TouchIndex", 0);
    start.Str("NoteName", "n1");
    em += start.Bytes();
    for (int i = 0; i < kStrokes; ++i) {
      const int id = i % 65536;
      RecordBuilder m(EMLayout(21));
      m.Float("MediaPos", 1.0f + i * 0.01f).Int("Kind", 3).Int("StrData", 0).Int("EventID", id);
      m.Int("TouchIndex", 0).Str("NoteName", "n1");
      em += m.Bytes();
      RecordBuilder d(EDLayout());
      d.Int("EventID", id).Int("PenColor", 0xFF).Int("PenWidth", 2).Int("Transparent", 255);
      d.Int("NoteWidth", kNoteW).Int("NoteHeight", kNoteH);
      ed += d.Bytes();
      for (int k = 0; k < 2; ++k) {
        RecordBuilder p(FreePenLayout());
        p.Int("EventID", id).Float("MediaPos", 1.0f + i * 0.01f).Int("MouseAction", k == 0 ? 1 : 3);
        p.Int("oP.X", i % 397 + k).Int("oP.Y", i % 293).Int("mP.X", i % 397 + k).Int("mP.Y", i % 293);
        pts += p.Bytes();
      }
    }
    f.Tail("EM", 0, em).Tail("ED", 0, ed).Tail("FreePts", 0, pts);
    f.Write({"n1"});
    return true;
  }();
  (void)written;
  return f;
}

void BM_LoadEmptyBounds(benchmark::State& state) {
  ContentsFolder& folder = Folder();
  double totalMs = 0;
  for (auto _ : state) {
    player43::TContents43 doc;
    folder.Configure(doc);
    const auto t0 = Clock::now();
    if (!doc.LoadContents()) state.SkipWithError("loading failed");
    totalMs += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    benchmark::DoNotOptimize(doc.DetailLists);
  }
  state.counters["load_ms"] = totalMs / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LoadEmptyBounds)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
