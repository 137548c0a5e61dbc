// What a page of many strokes keeps resident: 10k, 50k and 200k free-pen
// strokes of 100 points on one 1920 x 1080 page (argument "strokes"), spread
// over four writers' slots (a slot holds at most 65,536 events), in many
// colours, crossing one another. Each run builds the document as the board
// holds it after opening a project, then the kept picture (every object
// recorded, every tile painted, as the board's first redraw of the page
// does), and measures the resident memory the process grew by at each step.
// Goal: a 200k-stroke page, the kept picture included, at most 1 GB.
//
// Counters: MB_resident (the process at the end), KiB_per_stroke (what the
// document and the picture added, per stroke), KiB_document and KiB_picture
// per stroke, KiB_picture_counted (what the kept picture counts it holds
// itself, its index of the document included, per stroke: the resident
// figure less what the heap keeps around it), and as the reference what
// the strokes hold: KiB_held, the
// bytes of their records in the project's files (27 a point, 75 a detail,
// 40 a master).
//   bench_memory --benchmark_filter=PageMemory
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <random>

#include "board/canvas/PageRender.h"
#include "board/canvas/TileCache.h"
#include "platform/Bitmap32.h"
#include "shared/uEvent_43.h"

namespace {

using namespace veltra;
using namespace veltra::platform;

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kPoints = 100, kWriters = 4;
const std::u16string kPage = u"w_000000000000001";

double ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE));
}

// One wandering stroke of kPoints points in one of 16 colours, its points
// about 4 pixels apart, appended to the slot with its master and detail.
void AddStroke(std::mt19937& random, int slot, float mediaPos) {
  std::uniform_real_distribution<double> where(0.0, 1.0);
  const auto id = static_cast<uint16_t>(MasterLists[slot].size());
  double x = 60 + where(random) * (kWidth - 120), y = 60 + where(random) * (kHeight - 120);
  double heading = where(random) * 2 * M_PI;
  auto EM = std::make_unique<TEventMaster>();
  EM->Kind = TEventKind::ekFree;
  EM->EventID = id;
  EM->MediaPos = mediaPos;
  EM->TouchIndex = static_cast<uint8_t>(slot);
  EM->NoteName = kPage;
  auto D = std::make_unique<TEventDetail>();
  D->EventID = id;
  const auto hue = static_cast<uint32_t>(random() % 16);
  D->PenColor = (hue * 0x0F) | ((255 - hue * 0x0F) << 8) | ((hue * 0x37 % 256) << 16);
  D->PenWidth = static_cast<int16_t>(2 + random() % 6);
  D->Transparent = 255;
  D->NoteWidth = kWidth;
  D->NoteHeight = kHeight;
  int minX = kWidth, minY = kHeight, maxX = 0, maxY = 0;
  for (int i = 0; i < kPoints; ++i) {
    heading += (where(random) - 0.5) * 0.6;
    x = std::clamp(x + 4 * std::cos(heading), 0.0, kWidth - 1.0);
    y = std::clamp(y + 4 * std::sin(heading), 0.0, kHeight - 1.0);
    TFreePenPoints F;
    F.EventID = id;
    F.MediaPos = mediaPos;
    F.MouseAction = i == 0 ? TMouseBtn::mobDown : i == kPoints - 1 ? TMouseBtn::mobUp : TMouseBtn::mobMove;
    F.oP = F.mP = TMyPoint{static_cast<int32_t>(x), static_cast<int32_t>(y)};
    minX = std::min(minX, F.mP.X), minY = std::min(minY, F.mP.Y);
    maxX = std::max(maxX, F.mP.X), maxY = std::max(maxY, F.mP.Y);
    FreePenLists[slot].push_back(F);
  }
  D->OriginRF = D->BoundRF =
      TMyRect{minX, minY, static_cast<uint16_t>(maxX - minX), static_cast<uint16_t>(maxY - minY)};
  MasterLists[slot].push_back(std::move(EM));
  DetailLists[slot].push_back(std::move(D));
}

void PageMemory(benchmark::State& state) {
  const auto strokes = static_cast<int>(state.range(0));
  double start = 0, document = 0, picture = 0, held = 0;
  for (auto _ : state) {
    ResetEventLists();
    malloc_trim(0);
    start = ResidentBytes();
    NoteFileList = {kPage + u".bmp"};
    std::mt19937 random(11);
    for (int s = 0; s < strokes; ++s) AddStroke(random, s % kWriters, static_cast<float>(s) * 0.5f);
    document = ResidentBytes();
    {
      TPageTiles tiles(2, true);
      tiles.Background().SetSize(kWidth, kHeight);
      tiles.Background().Clear(0xFF1E5B49);
      tiles.BackgroundChanged();
      TBitmap32 page(kWidth, kHeight);
      tiles.Render(BoardPaintSource(), 0, page);
      benchmark::DoNotOptimize(page.PixelS(960, 540));
      picture = ResidentBytes();
      state.counters["MB_resident"] = picture / 1e6;
      held = static_cast<double>(tiles.Bytes());
    }
    ResetEventLists();
    malloc_trim(0);
  }
  const double perStroke = 1024.0 * strokes;
  state.counters["KiB_per_stroke"] = (picture - start) / perStroke;
  state.counters["KiB_document"] = (document - start) / perStroke;
  state.counters["KiB_picture"] = (picture - document) / perStroke;
  state.counters["KiB_picture_counted"] = held / perStroke;
  state.counters["KiB_held"] = (kPoints * 27.0 + 75 + 40) / 1024;
}
BENCHMARK(PageMemory)
    ->ArgName("strokes")
    ->Arg(10000)
    ->Arg(50000)
    ->Arg(200000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
