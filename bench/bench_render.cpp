// What painting a page costs: a 1920 x 1080 page holding 1,000, 10,000,
// 50,000 or 200,000 free-pen strokes of 100 points each at pen width 4
// (argument "strokes"), each of its own colour, crossing one another, kept
// in the writers' slots as the board keeps them (at most 50,000 a slot, so
// that no stroke number is used twice). The kept picture of TileCache follows the document's edits as
// the board's does: a redraw with nothing changed, deleting, moving and
// recolouring one stroke, a stroke committed at the pen's lift and a full
// rebuild (every object recorded and every tile painted), each beside its
// reference in the same run: the plain copy of the page (PlainBlit) for a
// redraw, the same lines drawn by a plain QPainter (QPainterLines) for the
// work that draws. The edits run on 2 tile workers (argument "workers", a
// classroom's 2-core computer: run them under taskset on 2 cores) and on
// one per core (0). The counters "cache_bytes" and "document_bytes" give what
// the kept picture holds against the document's own lists. The sweep:
//   bench_render --benchmark_filter='strokes'
// Beside them, at 1,000 strokes: the page painted whole as the board painted
// it before it kept its picture (DrawBSFullPage), the page image, the copy
// onto the screen surface, a page half light-pen and cut by free-eraser
// strokes, and the zoom. One frame at 60 Hz is 16.7 ms. Pictures under the
// strokes (a 3000 x 2000 photo, 100 photos of 800 x 600), beside the same
// page without them:
//   bench_render --benchmark_filter='Picture'
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QString>
#include <cmath>
#include <filesystem>
#include <random>
#include <vector>

#include "board/canvas/PageRender.h"
#include "board/canvas/TileCache.h"
#include "platform/Bitmap32.h"
#include "platform/PictureCache.h"
#include "shared/uEvent_43.h"
#include "shared/uTypes.h"

namespace {

using namespace veltra;
using namespace veltra::platform;

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kStrokes = 1000, kPoints = 100, kPenWidth = 4;
// Strokes a writer's slot holds before the next slot takes over.
constexpr int kPerSlot = 50000;
// Threads of the full rebuild.
constexpr int kRebuildThreads = 8;
const std::u16string kPage = u"w_000000000000001";

// One wandering stroke of kPoints points from a random place in a colour
// of its own, appended to the slot of stroke s with its master and detail.
void AddStroke(std::mt19937& random, int s, bool light) {
  std::uniform_real_distribution<double> where(0.0, 1.0);
  const int slot = s / kPerSlot;
  {
    double x = 60 + where(random) * (kWidth - 120), y = 60 + where(random) * (kHeight - 120);
    double heading = where(random) * 2 * M_PI;
    auto EM = std::make_unique<TEventMaster>();
    EM->Kind = TEventKind::ekFree;
    EM->EventID = static_cast<uint16_t>(s % kPerSlot);
    EM->TouchIndex = static_cast<uint8_t>(slot);
    EM->NoteName = kPage;
    auto D = std::make_unique<TEventDetail>();
    D->EventID = EM->EventID;
    D->PenColor = static_cast<TColor>(random()) & 0x00FFFFFFu;
    D->PenWidth = kPenWidth;
    D->Transparent = light && s % 2 ? 127 : 255;
    D->NoteWidth = kWidth;
    D->NoteHeight = kHeight;
    int minX = kWidth, minY = kHeight, maxX = 0, maxY = 0;
    for (int i = 0; i < kPoints; ++i) {
      heading += (where(random) - 0.5) * 0.6;
      x = std::clamp(x + 4 * std::cos(heading), 0.0, kWidth - 1.0);
      y = std::clamp(y + 4 * std::sin(heading), 0.0, kHeight - 1.0);
      TFreePenPoints F;
      F.EventID = EM->EventID;
      F.MouseAction = i == 0 ? TMouseBtn::mobDown : i == kPoints - 1 ? TMouseBtn::mobUp : TMouseBtn::mobMove;
      F.oP = F.mP = TMyPoint{static_cast<int32_t>(x), static_cast<int32_t>(y)};
      minX = std::min(minX, F.mP.X), minY = std::min(minY, F.mP.Y);
      maxX = std::max(maxX, F.mP.X), maxY = std::max(maxY, F.mP.Y);
      FreePenLists[slot].push_back(F);
    }
    D->OriginRF = D->BoundRF = TMyRect{minX, minY, static_cast<uint16_t>(maxX - minX), static_cast<uint16_t>(maxY - minY)};
    MasterLists[slot].push_back(std::move(EM));
    DetailLists[slot].push_back(std::move(D));
  }
}

// A document of `strokes` wandering strokes spread over the page, all on
// one page, in slot 0 and the slots after it; with light, every other
// stroke is a light-pen stroke.
void MakeDocument(bool light = false, int strokes = kStrokes) {
  ResetEventLists();
  NoteFileList = {kPage + u".bmp"};
  std::mt19937 random(7);
  for (int s = 0; s < strokes; ++s) AddStroke(random, s, light);
}

// Stroke s of a document MakeDocument made, in drawing order.
TEventDetail& StrokeDetail(int s) { return *DetailLists[s / kPerSlot][static_cast<std::size_t>(s % kPerSlot)]; }

// What the document's own lists hold: every entry, its owner's pointer and
// the allocator's few bytes around it (the points lie in their list by
// value), and the masters' page names.
double DocumentBytes() {
  constexpr std::size_t kAllocation = 16;
  std::size_t bytes = 0;
  const auto list = [&](const auto& l) {
    using T = typename std::decay_t<decltype(l)>::value_type::element_type;
    bytes += l.size() * (sizeof(void*) + sizeof(T) + kAllocation);
  };
  for (int slot = 0; slot < kSlotCount; ++slot) {
    list(MasterLists[slot]);
    list(DetailLists[slot]);
    bytes += FreePenLists[slot].size() * sizeof(TFreePenPoints);
    list(ErasePointsLists[slot]);
    list(DetailSubLists[slot]);
    for (const auto& EM : MasterLists[slot])
      if (EM->NoteName.capacity() > 7) bytes += (EM->NoteName.capacity() + 1) * sizeof(char16_t) + kAllocation;
  }
  return static_cast<double>(bytes);
}

std::filesystem::path PageFile() {
  const auto folder = std::filesystem::temp_directory_path() / "veltra-bench-render";
  std::filesystem::create_directories(folder);
  const auto file = folder / "page.bmp";
  QImage page(kWidth, kHeight, QImage::Format_RGB32);
  page.fill(QColor(30, 91, 73));
  page.save(QString::fromStdString(file.string()));
  return file;
}

void DrawBSFullPage(benchmark::State& state) {
  MakeDocument();
  const auto file = PageFile();
  TBitmap32 page(kWidth, kHeight);
  TPageImageCache images;
  TObjectPainter painter;
  const TInfo info;  // no logo, no background picture
  for (auto _ : state) {
    DrawPageImage(page, images.Get(file), 1.0);
    painter.DrawObjects(page, 0);
    DrawLogo(page, info);
    benchmark::DoNotOptimize(page.PixelS(960, 540));
  }
  state.counters["strokes"] = kStrokes;
  ResetEventLists();
}
BENCHMARK(DrawBSFullPage)->Unit(benchmark::kMillisecond);

// The page image alone, without objects: what every redraw pays first.
void PageImageOnly(benchmark::State& state) {
  const auto file = PageFile();
  TBitmap32 page(kWidth, kHeight);
  TPageImageCache images;
  for (auto _ : state) {
    DrawPageImage(page, images.Get(file), 1.0);
    benchmark::DoNotOptimize(page.PixelS(960, 540));
  }
}
BENCHMARK(PageImageOnly)->Unit(benchmark::kMillisecond);

// The copy of the whole page onto the paint box's screen surface.
void CopyToSurface(benchmark::State& state) {
  TBitmap32 from(kWidth, kHeight);
  from.Clear(0xFF1E5B49);
  QImage surface(kWidth, kHeight, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter painter(&surface);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, from.Image());
    painter.end();
    benchmark::DoNotOptimize(surface.constBits());
  }
}
BENCHMARK(CopyToSurface)->Unit(benchmark::kMillisecond);


// Free-eraser strokes across the page, each cutting every stroke whose
// frame its line crosses, as the eraser records them.
void AddEraserCuts(int lines) {
  const int size = 12;
  for (int l = 0; l < lines; ++l) {
    const int y = 40 + l * (kHeight - 80) / std::max(1, lines - 1);
    const auto id = static_cast<uint16_t>(MasterLists[0].size());
    auto EM = std::make_unique<TEventMaster>();
    EM->Kind = TEventKind::ekFreeEraser;
    EM->EventID = id;
    EM->NoteName = kPage;
    auto D = std::make_unique<TEventDetail>();
    D->EventID = id;
    D->PenWidth = size;
    D->NoteWidth = kWidth;
    D->NoteHeight = kHeight;
    for (int x = 0; x <= kWidth; x += 8) {
      auto Q = std::make_unique<TErasePoints>();
      Q->EventID = id;
      Q->MouseAction = x == 0 ? TMouseBtn::mobDown : x + 8 > kWidth ? TMouseBtn::mobUp : TMouseBtn::mobMove;
      Q->oP = TMyPoint{x, y};
      ErasePointsLists[0].push_back(std::move(Q));
    }
    std::vector<std::unique_ptr<TEventDetailSub>> cuts;
    for (const auto& object : DetailLists[0]) {
      if (object->EventID >= kStrokes) continue;
      const TMyRect& b = object->BoundRF;
      if (y + size < b.Y || y - size > b.Y + b.Height) continue;
      auto S = std::make_unique<TEventDetailSub>();
      S->EventID = object->EventID;
      S->EraseID = id;
      S->BoundRF = b;
      S->Size = size;
      cuts.push_back(std::move(S));
    }
    for (auto& S : cuts) DetailSubLists[0].push_back(std::move(S));
    MasterLists[0].push_back(std::move(EM));
    DetailLists[0].push_back(std::move(D));
  }
}

// The kept picture of the page with its page image painted in, following
// the document's edits as the board's does.
struct TTiledPage {
  explicit TTiledPage(int threads) : tiles(threads, true), page(kWidth, kHeight) {
    TPageImageCache images;
    tiles.Background().SetSize(kWidth, kHeight);
    DrawPageImage(tiles.Background(), images.Get(PageFile()), 1.0);
    tiles.BackgroundChanged();
    tiles.SetLogo(TInfo{});
  }
  TPageTiles::TStats Render() { return tiles.Render(BoardPaintSource(), 0, page); }
  TPageTiles tiles;
  TBitmap32 page;
};

void MemoryCounters(benchmark::State& state, const TPageTiles& tiles) {
  state.counters["cache_bytes"] = static_cast<double>(tiles.Bytes());
  state.counters["document_bytes"] = DocumentBytes();
  state.counters["cache_per_document"] = static_cast<double>(tiles.Bytes()) / DocumentBytes();
}

// References. The plain copy of the whole page into another bitmap: what a
// redraw that changes nothing cannot beat.
void PlainBlit(benchmark::State& state) {
  TBitmap32 from(kWidth, kHeight), to(kWidth, kHeight);
  from.Clear(0xFF1E5B49);
  for (auto _ : state) {
    from.DrawTo(to, 0, 0);
    benchmark::DoNotOptimize(to.PixelS(960, 540));
  }
}
BENCHMARK(PlainBlit)->Unit(benchmark::kMillisecond);

// The document's strokes drawn as plain polylines by QPainter, anti-aliased
// at the pen width, on one thread: what drawing the page costs without
// smoothing, eraser cuts or tiles.
void QPainterLines(benchmark::State& state) {
  MakeDocument(false, static_cast<int>(state.range(0)));
  const int strokes = static_cast<int>(state.range(0));
  std::vector<QPolygon> lines(static_cast<std::size_t>(strokes));
  std::vector<QColor> colours(lines.size());
  for (int slot = 0; slot * kPerSlot < strokes; ++slot)
    for (const TFreePenPoints& F : FreePenLists[slot])
      lines[static_cast<std::size_t>(slot * kPerSlot + F.EventID)].append(QPoint(F.mP.X, F.mP.Y));
  for (int s = 0; s < strokes; ++s) {
    const TColor c = StrokeDetail(s).PenColor;
    colours[static_cast<std::size_t>(s)] = QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
  }
  QImage page(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    page.fill(QColor(30, 91, 73));
    QPainter painter(&page);
    painter.setRenderHint(QPainter::Antialiasing);
    for (std::size_t l = 0; l < lines.size(); ++l) {
      painter.setPen(QPen(colours[l], kPenWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      painter.drawPolyline(lines[l]);
    }
    painter.end();
    benchmark::DoNotOptimize(page.constBits());
  }
  ResetEventLists();
}
BENCHMARK(QPainterLines)->ArgName("strokes")->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

// A full rebuild on kRebuildThreads threads: every object recorded again
// (as after a zoom) and every tile painted.
void FullRebuild(benchmark::State& state) {
  MakeDocument(false, static_cast<int>(state.range(0)));
  TTiledPage tiled(kRebuildThreads);
  for (auto _ : state) {
    tiled.tiles.Clear();
    tiled.Render();
    benchmark::DoNotOptimize(tiled.page.PixelS(960, 540));
  }
  state.counters["threads"] = tiled.tiles.Threads();
  MemoryCounters(state, tiled.tiles);
  ResetEventLists();
}
BENCHMARK(FullRebuild)->ArgName("strokes")->Arg(1000)->Arg(10000)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same at 1,000 strokes on one thread and on one per core.
void TiledFullRebuild(benchmark::State& state) {
  MakeDocument();
  TTiledPage tiled(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    tiled.tiles.Clear();
    tiled.Render();
    benchmark::DoNotOptimize(tiled.page.PixelS(960, 540));
  }
  state.counters["threads"] = tiled.tiles.Threads();
  ResetEventLists();
}
BENCHMARK(TiledFullRebuild)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every tile painted again from the objects' kept fills (the page image
// changed, the size did not).
void TiledRepaintAllTiles(benchmark::State& state) {
  MakeDocument();
  TTiledPage tiled(static_cast<int>(state.range(0)));
  tiled.Render();
  for (auto _ : state) {
    tiled.tiles.BackgroundChanged();
    tiled.Render();
    benchmark::DoNotOptimize(tiled.page.PixelS(960, 540));
  }
  state.counters["threads"] = tiled.tiles.Threads();
  ResetEventLists();
}
BENCHMARK(TiledRepaintAllTiles)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// A repaint from the cache: the kept tiles copied into the page bitmap.
void RepaintFromCache(benchmark::State& state) {
  MakeDocument();
  TTiledPage tiled(0);
  tiled.Render();
  for (auto _ : state) {
    tiled.tiles.CopyTo(tiled.page);
    benchmark::DoNotOptimize(tiled.page.PixelS(960, 540));
  }
  ResetEventLists();
}
BENCHMARK(RepaintFromCache)->Unit(benchmark::kMillisecond)->UseRealTime();

// A redraw when nothing changed: the kept index asked what changed and the
// picture copied into the page bitmap.
void RedrawUnchanged(benchmark::State& state) {
  MakeDocument(false, static_cast<int>(state.range(0)));
  TTiledPage tiled(0);
  tiled.Render();
  for (auto _ : state) {
    tiled.Render();
    benchmark::DoNotOptimize(tiled.page.PixelS(960, 540));
  }
  MemoryCounters(state, tiled.tiles);
  ResetEventLists();
}
BENCHMARK(RedrawUnchanged)->ArgName("strokes")->Arg(1000)->Arg(10000)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The stroke an edit benchmark edits: with place 0 one drawn half-way
// through the document, under the strokes drawn after it; with place 1 the
// last one drawn, on top of all the others (what an undo takes away).
TEventDetail& EditedStroke(const benchmark::State& state) {
  const auto strokes = static_cast<int>(state.range(0));
  return StrokeDetail(state.range(1) == 0 ? strokes / 2 : strokes - 1);
}

// The kept picture an edit benchmark edits, on its workers, made whole.
struct TEditedPage : TTiledPage {
  explicit TEditedPage(const benchmark::State& state) : TTiledPage(static_cast<int>(state.range(2))) { Render(); }
};

// A fixed count of edits: a page of 200,000 strokes takes seconds to make
// and to paint whole, which Google Benchmark would do again at every try
// of a count.
constexpr int kEdits = 60;

void EditedStrokes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"strokes", "place", "workers"});
  for (const int workers : {0, 2})
    for (const int place : {0, 1})
      for (const int strokes : {1000, 10000, 50000, 200000}) b->Args({strokes, place, workers});
  b->Iterations(kEdits);
}

// Deleting one stroke and bringing it back (undo), one redraw each.
void DeleteOneStroke(benchmark::State& state) {
  const int strokes = static_cast<int>(state.range(0));
  MakeDocument(false, strokes);
  TEditedPage tiled(state);
  TEventDetail& D = EditedStroke(state);
  int tiles = 0;
  for (auto _ : state) {
    D.Deleted = !D.Deleted;
    TDocumentEdits::Object(D);
    tiles += tiled.Render().TilesPainted;
    benchmark::DoNotOptimize(tiled.page.PixelS(960, 540));
  }
  state.counters["tiles"] = benchmark::Counter(tiles, benchmark::Counter::kAvgIterations);
  ResetEventLists();
}
BENCHMARK(DeleteOneStroke)->Apply(EditedStrokes)->Unit(benchmark::kMillisecond)->UseRealTime();

// Moving one stroke 30 pixels and back, one redraw each.
void MoveOneStroke(benchmark::State& state) {
  const int strokes = static_cast<int>(state.range(0));
  MakeDocument(false, strokes);
  TEditedPage tiled(state);
  TEventDetail& D = EditedStroke(state);
  std::vector<TFreePenPoints*> points;
  const int edited = state.range(1) == 0 ? strokes / 2 : strokes - 1;
  for (TFreePenPoints& F : FreePenLists[edited / kPerSlot])
    if (F.EventID == D.EventID) points.push_back(&F);
  int step = 30, tiles = 0;
  for (auto _ : state) {
    D.BoundRF.X += step;
    for (TFreePenPoints* F : points) F->mP.X += step;
    TDocumentEdits::Object(D);
    step = -step;
    tiles += tiled.Render().TilesPainted;
    benchmark::DoNotOptimize(tiled.page.PixelS(960, 540));
  }
  state.counters["tiles"] = benchmark::Counter(tiles, benchmark::Counter::kAvgIterations);
  ResetEventLists();
}
BENCHMARK(MoveOneStroke)->Apply(EditedStrokes)->Unit(benchmark::kMillisecond)->UseRealTime();

// Giving one stroke another colour and back, one redraw each.
void RecolourOneStroke(benchmark::State& state) {
  const int strokes = static_cast<int>(state.range(0));
  MakeDocument(false, strokes);
  TEditedPage tiled(state);
  TEventDetail& D = EditedStroke(state);
  const TColor colours[2] = {0x000000FF, D.PenColor};
  int tiles = 0, turn = 0;
  for (auto _ : state) {
    D.PenColor = colours[turn ^= 1];
    TDocumentEdits::Object(D);
    tiles += tiled.Render().TilesPainted;
    benchmark::DoNotOptimize(tiled.page.PixelS(960, 540));
  }
  state.counters["tiles"] = benchmark::Counter(tiles, benchmark::Counter::kAvgIterations);
  ResetEventLists();
}
BENCHMARK(RecolourOneStroke)->Apply(EditedStrokes)->Unit(benchmark::kMillisecond)->UseRealTime();

// A stroke finished on the page and committed to the kept picture at the
// pen's lift as the board does it: its points, master and detail appended,
// then the tiles under it painted (no copy: the live ink is on the page
// bitmap already). Every iteration adds one more stroke to the page.
void CommitStrokeAtPenUp(benchmark::State& state) {
  const int strokes = static_cast<int>(state.range(0));
  MakeDocument(false, strokes);
  TTiledPage tiled(0);
  tiled.Render();
  std::mt19937 random(11);
  int s = strokes, tiles = 0;
  for (auto _ : state) {
    state.PauseTiming();
    AddStroke(random, s++, false);
    state.ResumeTiming();
    tiles += static_cast<int>(tiled.tiles.RenderPending(BoardPaintSource(), 0, nullptr).size());
    benchmark::DoNotOptimize(tiled.tiles.Picture().PixelS(960, 540));
  }
  state.counters["tiles"] = benchmark::Counter(tiles, benchmark::Counter::kAvgIterations);
  ResetEventLists();
}
BENCHMARK(CommitStrokeAtPenUp)->ArgName("strokes")->Arg(1000)->Arg(10000)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Half the strokes light-pen, cut by 30 eraser strokes across the page,
// against the plain page; both a full rebuild. Arguments: 1 eraser clips
// and light strokes, 0 the plain page; threads (0: one per core).
void TiledFullRebuildCutAndLight(benchmark::State& state) {
  const bool cut = state.range(0) != 0;
  MakeDocument(cut);
  if (cut) AddEraserCuts(30);
  TTiledPage tiled(static_cast<int>(state.range(1)));
  for (auto _ : state) {
    tiled.tiles.Clear();
    tiled.Render();
    benchmark::DoNotOptimize(tiled.page.PixelS(960, 540));
  }
  state.counters["cuts"] = static_cast<double>(DetailSubLists[0].size());
  state.counters["threads"] = tiled.tiles.Threads();
  ResetEventLists();
}
BENCHMARK(TiledFullRebuildCutAndLight)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same two pages painted whole by the object painter on one thread.
void DrawBSFullPageCutAndLight(benchmark::State& state) {
  const bool cut = state.range(0) != 0;
  MakeDocument(cut);
  if (cut) AddEraserCuts(30);
  TBitmap32 page(kWidth, kHeight);
  TPageImageCache images;
  TObjectPainter painter;
  const auto file = PageFile();
  for (auto _ : state) {
    DrawPageImage(page, images.Get(file), 1.0);
    painter.DrawObjects(page, 0);
    benchmark::DoNotOptimize(page.PixelS(960, 540));
  }
  ResetEventLists();
}
BENCHMARK(DrawBSFullPageCutAndLight)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Pictures under the strokes: one 3000 x 2000 phone photo shown at
// 1500 x 1000, or 100 photos of 800 x 600 shown in a 10 x 10 grid over the
// whole page, first in drawing order so that the 1,000 strokes lie over
// them. Each case runs beside the same page without pictures (pictures:0).
constexpr int kPhotoW = 3000, kPhotoH = 2000, kSmallW = 800, kSmallH = 600;

// The folder of the photos (made once) becomes the board's work folder.
void UsePictureFolder() {
  static const std::filesystem::path folder = [] {
    const auto dir = std::filesystem::temp_directory_path() / "veltra-bench-pictures";
    std::filesystem::create_directories(dir);
    const auto photo = [](int w, int h, int seed, const std::filesystem::path& file) {
      if (std::filesystem::exists(file)) return;
      QImage image(w, h, QImage::Format_RGB32);
      for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
          row[x] = qRgb((x * 255) / w, (y * 255) / h, (x * 7 + y * 13 + seed * 31) % 256);
      }
      image.save(QString::fromStdString(file.string()), "JPEG", 90);
    };
    photo(kPhotoW, kPhotoH, 0, dir / "photo.jpg");
    for (int i = 0; i < 100; ++i) photo(kSmallW, kSmallH, i, dir / ("small" + std::to_string(i) + ".jpg"));
    return dir;
  }();
  WorkArea = folder.u16string() + u"/";
}

// Puts the pictures under the document's strokes: their masters first in
// slot 0's list, their details after the strokes' (ids after theirs).
void AddPictures(int pictures) {
  if (pictures == 0) return;
  UsePictureFolder();
  StrDataList.clear();
  std::vector<std::unique_ptr<TEventMaster>> masters;
  for (int i = 0; i < pictures; ++i) {
    TMyRect at;
    if (pictures == 1) {
      StrDataList.push_back(u"photo.jpg");
      at = {210, 40, 1500, 1000};
    } else {
      StrDataList.push_back(u"small" + QString::number(i).toStdU16String() + u".jpg");
      const int cw = kWidth / 10, ch = kHeight / 10;
      at = {(i % 10) * cw + 6, (i / 10) * ch + 4, static_cast<uint16_t>(cw - 12),
            static_cast<uint16_t>(ch - 8)};
    }
    auto EM = std::make_unique<TEventMaster>();
    EM->Kind = TEventKind::ekImage;
    EM->EventID = static_cast<uint16_t>(DetailLists[0].size());
    EM->NoteName = kPage;
    EM->StrData = static_cast<uint16_t>(i);
    auto D = std::make_unique<TEventDetail>();
    D->EventID = EM->EventID;
    D->OriginRF = D->BoundRF = at;
    D->Transparent = 255;
    D->NoteWidth = kWidth;
    D->NoteHeight = kHeight;
    DetailLists[0].push_back(std::move(D));
    masters.push_back(std::move(EM));
  }
  MasterLists[0].insert(MasterLists[0].begin(), std::make_move_iterator(masters.begin()),
                        std::make_move_iterator(masters.end()));
}

void PictureCounters(benchmark::State& state, std::uint64_t decodesBefore) {
  const TPictureCache::TStats stats = ObjectPictures().Stats();
  state.counters["picture_decodes"] = static_cast<double>(stats.Decodes - decodesBefore);
  state.counters["picture_bytes"] = static_cast<double>(stats.Bytes);
}

// A full rebuild of the page on 2 tile workers (every object recorded and
// every tile painted). cold:1 gives the decoded pictures back before each
// one, so that it reads and decodes them again.
void PictureFullRebuild(benchmark::State& state) {
  const int pictures = static_cast<int>(state.range(0));
  const bool cold = state.range(1) != 0;
  MakeDocument();
  AddPictures(pictures);
  TTiledPage tiled(2);
  ObjectPictures().Clear();
  const auto decodes = ObjectPictures().Stats().Decodes;
  for (auto _ : state) {
    if (cold) ObjectPictures().Clear();
    tiled.tiles.Clear();
    tiled.Render();
    benchmark::DoNotOptimize(tiled.page.PixelS(960, 540));
  }
  PictureCounters(state, decodes);
  ResetEventLists();
  StrDataList.clear();
}
BENCHMARK(PictureFullRebuild)
    ->ArgNames({"pictures", "cold"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({100, 0})
    ->Args({100, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Reading and decoding the 3000 x 2000 photo and keeping it at the size the
// page shows it: what a cold rebuild pays once beside a warm one.
void PictureDecode(benchmark::State& state) {
  UsePictureFolder();
  const auto file = std::filesystem::path(WorkArea) / "photo.jpg";
  for (auto _ : state) {
    ObjectPictures().Clear();
    benchmark::DoNotOptimize(ObjectPictures().Shown(file, {0, 0, 1500, 1000, true}));
  }
}
BENCHMARK(PictureDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

void PictureEdits(benchmark::internal::Benchmark* b) {
  b->ArgNames({"pictures", "place", "edit"});
  for (const int edit : {0, 1})
    for (const int place : {0, 1})
      for (const int pictures : {0, 1, 100}) b->Args({pictures, place, edit});
  b->Iterations(kEdits);
}

// One stroke over the pictures deleted and brought back (edit:0) or moved
// 30 pixels and back (edit:1), one redraw each, on 2 tile workers; place 0
// a stroke half-way through the document, 1 the last drawn.
void PictureEdit(benchmark::State& state) {
  const int pictures = static_cast<int>(state.range(0));
  MakeDocument();
  AddPictures(pictures);
  const int edited = state.range(1) == 0 ? kStrokes / 2 : kStrokes - 1;
  TEventDetail& D = StrokeDetail(edited);
  std::vector<TFreePenPoints*> points;
  for (TFreePenPoints& F : FreePenLists[0])
    if (F.EventID == D.EventID) points.push_back(&F);
  TTiledPage tiled(2);
  tiled.Render();
  const auto decodes = ObjectPictures().Stats().Decodes;
  int step = 30;
  for (auto _ : state) {
    if (state.range(2) == 0) {
      D.Deleted = !D.Deleted;
    } else {
      D.BoundRF.X += step;
      for (TFreePenPoints* F : points) F->mP.X += step;
      step = -step;
    }
    TDocumentEdits::Object(D);
    tiled.Render();
    benchmark::DoNotOptimize(tiled.page.PixelS(960, 540));
  }
  PictureCounters(state, decodes);
  ResetEventLists();
  StrDataList.clear();
}
BENCHMARK(PictureEdit)->Apply(PictureEdits)->Unit(benchmark::kMillisecond)->UseRealTime();

// A zoom of the 1,000-stroke page to 2x and 3x, as the board's zoom command
// runs it, up to the first screen update: the page bitmap made at the new
// size and the viewer's 1920 x 1080 part of it copied to the screen
// surface. Arguments: scale; mode 0 the full synchronous render (the page
// image at the new size, every tile, then the copy), 1 the lazy zoom (the
// old page bitmap stretched into the new one, then the copy), 2 the lazy
// zoom's first idle step (the page image and the kept picture at the new
// size, every object recorded at that size, the viewer's tiles painted and
// copied to the screen), 3 all its idle steps together (every tile, as the
// event loop runs them).
void ZoomToFirstScreenUpdate(benchmark::State& state) {
  const int scale = static_cast<int>(state.range(0));
  const int mode = static_cast<int>(state.range(1));
  MakeDocument();
  const auto file = PageFile();
  TPageImageCache images;
  const TGPImage* image = images.Get(file);
  TPageTiles tiles(0, true);
  const int W = kWidth * scale, H = kHeight * scale;
  QImage surface(W, H, QImage::Format_RGB32);
  const QRect visible(0, 0, kWidth, kHeight);
  TBitmap32 page;
  int tilesPainted = 0;
  const auto showVisible = [&] {
    QPainter painter(&surface);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(visible.topLeft(), page.Image(), visible);
  };
  const auto pageImage = [&](int size) {
    tiles.Background().SetSize(kWidth * size, kHeight * size);
    DrawPageImage(tiles.Background(), image, size);
    tiles.BackgroundChanged();
    tiles.SetLogo(TInfo{});
  };
  const TPixelBox seen{0, 0, kWidth, kHeight};
  constexpr int kTile = TPageTiles::kTileSize;
  const std::size_t seenTiles =
      static_cast<std::size_t>((kWidth + kTile - 1) / kTile) * ((kHeight + kTile - 1) / kTile);
  for (auto _ : state) {
    state.PauseTiming();
    // The page as it stood at 100 %, exact.
    page.SetSize(kWidth, kHeight);
    pageImage(1);
    tiles.Render(BoardPaintSource(), 0, page);
    // The board keeps the page bitmap as it stood and makes a new one.
    TBitmap32 before;
    before.Assign(page);
    if (mode >= 2) {
      page.SetSize(W, H);
      tiles.Stretch(before, page);
      showVisible();
    }
    state.ResumeTiming();
    if (mode < 2) page.SetSize(W, H);
    switch (mode) {
      case 0:
        pageImage(scale);
        tilesPainted = tiles.Render(BoardPaintSource(), 0, page).TilesPainted;
        showVisible();
        break;
      case 1:
        tiles.Stretch(before, page);
        showVisible();
        break;
      default:
        pageImage(scale);
        tilesPainted = static_cast<int>(tiles.RenderPending(BoardPaintSource(), 0, &page, seen, seenTiles).size());
        showVisible();
        if (mode == 3)
          while (tiles.Pending() > 0)
            tilesPainted += static_cast<int>(tiles.RenderPending(BoardPaintSource(), 0, &page, seen, 16).size());
        break;
    }
    benchmark::DoNotOptimize(surface.constBits());
  }
  state.counters["tiles"] = tilesPainted;
  state.counters["threads"] = tiles.Threads();
  ResetEventLists();
}
BENCHMARK(ZoomToFirstScreenUpdate)
    ->ArgsProduct({{2, 3}, {0, 1, 2, 3}})
    ->ArgNames({"scale", "mode"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
