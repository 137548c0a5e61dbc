// The record stores on a long recording: 100,000 pen points appended,
// saved to FreePts_0.dat and loaded back the way the loaders walk it. A
// lesson of an hour produces point files of this size for every slot used.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "shared/uEvent_43.h"

namespace {

using namespace veltra;

constexpr int kPoints = 100000;

// Points run in strokes of 500 sharing one EventID: i = 499 gives ID 0 and mobUp, i = 500 gives ID
// 1 and mobDown. The last ID is 199, well inside uint16_t.
TFreePenPoints Point(int i) {
  TFreePenPoints p;
  p.EventID = static_cast<uint16_t>(i / 500);
  p.MediaPos = i * 0.01f;
  p.MouseAction =
      i % 500 == 0 ? TMouseBtn::mobDown : (i % 500 == 499 ? TMouseBtn::mobUp : TMouseBtn::mobMove);
  p.oP = {i % 1920, i % 1080};
  p.mP = p.oP;
  return p;
}

// The process id keeps two runs apart. Each call creates the folder again, since the benchmarks
// delete it whole through parent_path() when they end.
std::filesystem::path BenchFile() {
  const auto dir =
      std::filesystem::temp_directory_path() / ("veltra-bench-records-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir / "FreePts_0.dat";
}

void BM_AppendPoints(benchmark::State& state) {
  for (auto _ : state) {
    // A fresh store per iteration, so its growth from empty is timed, along with building and
    // converting each point.
    TFreePenStorage store;
    for (int i = 0; i < kPoints; ++i) store.SaveRec(ToInfo(Point(i)));
    benchmark::DoNotOptimize(store.RecCount());
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_AppendPoints)->Unit(benchmark::kMillisecond);

void BM_SavePoints(benchmark::State& state) {
  TFreePenStorage store;
  for (int i = 0; i < kPoints; ++i) store.SaveRec(ToInfo(Point(i)));
  const auto file = BenchFile();
  // The store is filled before the loop, so only the write is timed, over the same file each time.
  for (auto _ : state) store.SaveRecToFile(file);
  std::filesystem::remove_all(file.parent_path());
  state.SetBytesProcessed(state.iterations() * store.Size());
}
BENCHMARK(BM_SavePoints)->Unit(benchmark::kMillisecond);

void BM_LoadPoints(benchmark::State& state) {
  const auto file = BenchFile();
  {
    TFreePenStorage store;
    for (int i = 0; i < kPoints; ++i) store.SaveRec(ToInfo(Point(i)));
    store.SaveRecToFile(file);
  }
  for (auto _ : state) {
    TFreePenStorage store;
    store.LoadRecFromFile(file);
    TObjectList<TFreePenPoints> points;
    points.reserve(static_cast<std::size_t>(store.RecCount()));
    // i only counts the records; GoNext moves the store on, and without it FreePenInfo would keep
    // giving the same record.
    for (int i = 1; i <= store.RecCount(); ++i) {
      points.push_back(std::make_unique<TFreePenPoints>(FromInfo(store.FreePenInfo())));
      store.GoNext();
    }
    benchmark::DoNotOptimize(points.size());
  }
  std::filesystem::remove_all(file.parent_path());
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_LoadPoints)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
