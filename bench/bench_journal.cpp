// The recording journal's cost on the window thread while a lesson is drawn:
// a page of 10,000 strokes already journaled, new strokes of 1,000 points
// drawn on it, and a Sync and Flush every 100 new points, as the board does
// every few hundred milliseconds. Reported per point drawn; the first Sync,
// which journals the whole document at the recording's start, per record.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "board/recording/RecordingJournal.h"

namespace {

using namespace veltra;

constexpr int kCodePage = 1252;
constexpr int kPageStrokes = 10000;
constexpr int kPointsPerPageStroke = 50;
constexpr int kStrokePoints = 1000;
constexpr int kPointsPerSync = 100;

std::filesystem::path BenchFolder() {
  const auto dir =
      std::filesystem::temp_directory_path() / ("veltra-bench-journal-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// A stroke's master and detail on slot 0; its points follow.
uint16_t BeginStroke(TDocumentLists& doc, float at, int x, int y) {
  auto& masters = doc.Masters[0];
  const uint16_t id = static_cast<uint16_t>(masters.size());
  auto m = std::make_unique<TEventMaster>();
  m->MediaPos = at;
  m->Kind = TEventKind::ekFree;
  m->EventID = id;
  m->Scale = 1;
  m->NoteName = u"Page0001";
  masters.push_back(std::move(m));
  auto d = std::make_unique<TEventDetail>();
  d->EventID = id;
  d->osP = d->msP = {x, y};
  d->OriginRF = d->BoundRF = {x, y, 200, 100};
  d->PenColor = 0xFF;
  d->PenWidth = 3;
  d->Transparent = 255;
  d->NoteWidth = 1920;
  d->NoteHeight = 1080;
  doc.Details[0].push_back(std::move(d));
  return id;
}

void AddPoint(TDocumentLists& doc, uint16_t id, int i, int n, float at) {
  TFreePenPoints p;
  p.EventID = id;
  p.MediaPos = at;
  p.MouseAction = i == 0 ? TMouseBtn::mobDown : i + 1 == n ? TMouseBtn::mobUp : TMouseBtn::mobMove;
  p.oP = p.mP = {100 + i % 1700, 100 + (i * 7) % 900};
  doc.FreePens[0].push_back(p);
}

void DrawPage(TDocumentLists& doc) {
  for (int s = 0; s < kPageStrokes; ++s) {
    const uint16_t id = BeginStroke(doc, 0.1f * static_cast<float>(s), s % 1700, s % 900);
    for (int i = 0; i < kPointsPerPageStroke; ++i)
      AddPoint(doc, id, i, kPointsPerPageStroke, 0.1f * static_cast<float>(s));
  }
}

void BM_JournalWhileDrawing(benchmark::State& state) {
  const auto folder = BenchFolder();
  TDocumentLists doc;
  DrawPage(doc);
  TJournalWriter writer(folder / "lesson.journal");
  if (!writer.IsOpen()) {
    state.SkipWithError(writer.Error().c_str());
    return;
  }
  TDocumentJournal journal;
  journal.Sync(doc.View(), kCodePage, writer);
  if (!writer.Flush()) {
    state.SkipWithError(writer.Error().c_str());
    return;
  }
  float clock = 1000;
  for (auto _ : state) {
    const uint16_t id = BeginStroke(doc, clock, 300, 300);
    for (int i = 0; i < kStrokePoints; ++i) {
      AddPoint(doc, id, i, kStrokePoints, clock += 0.01f);
      if ((i + 1) % kPointsPerSync != 0) continue;
      journal.Sync(doc.View(), kCodePage, writer);
      if (!writer.Flush()) state.SkipWithError(writer.Error().c_str());
    }
  }
  state.counters["per_point"] = benchmark::Counter(
      kStrokePoints, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  static_cast<void>(writer.Close());
  std::filesystem::remove_all(folder);
}
// The slot's EventIDs are 16 bits: 10,000 page strokes and at most 200 more.
BENCHMARK(BM_JournalWhileDrawing)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_FirstSync(benchmark::State& state) {
  const auto folder = BenchFolder();
  TDocumentLists doc;
  DrawPage(doc);
  std::size_t records = 0;
  for (auto _ : state) {
    TJournalWriter writer(folder / "lesson.journal");
    TDocumentJournal journal;
    records = journal.Sync(doc.View(), kCodePage, writer);
    if (!writer.Flush()) state.SkipWithError(writer.Error().c_str());
    state.PauseTiming();
    static_cast<void>(writer.Close());
    std::filesystem::remove(folder / "lesson.journal");
    state.ResumeTiming();
  }
  state.counters["per_record"] =
      benchmark::Counter(static_cast<double>(records),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_FirstSync)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
