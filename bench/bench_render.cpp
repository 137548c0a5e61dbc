// What a full page redraw costs: a 1920 x 1080 page holding 1,000 free-pen
// strokes of 100 points each at pen width 4, painted as the board's DrawBS
// paints it (page image from its decoded file, every object replayed
// through the smoothing pen, logo), against the cost of one plain copy of
// the page and of its copy onto the screen surface. One frame at 60 Hz is
// 16.7 ms.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <filesystem>
#include <random>

#include "board/canvas/PageRender.h"
#include "platform/Bitmap32.h"
#include "shared/uEvent_43.h"
#include "shared/uTypes.h"

namespace {

using namespace veltra;
using namespace veltra::platform;

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kStrokes = 1000, kPoints = 100, kPenWidth = 4;
const std::u16string kPage = u"w_000000000000001";

// A document of wandering strokes spread over the page, all on one page of slot 0.
void MakeDocument() {
  ResetEventLists();
  NoteFileList = {kPage + u".bmp"};
  std::mt19937 random(7);
  std::uniform_real_distribution<double> where(0.0, 1.0);
  for (int s = 0; s < kStrokes; ++s) {
    double x = 60 + where(random) * (kWidth - 120), y = 60 + where(random) * (kHeight - 120);
    double heading = where(random) * 2 * M_PI;
    auto EM = std::make_unique<TEventMaster>();
    EM->Kind = TEventKind::ekFree;
    EM->EventID = static_cast<uint16_t>(s);
    EM->NoteName = kPage;
    auto D = std::make_unique<TEventDetail>();
    D->EventID = EM->EventID;
    D->PenColor = 0x00402010;
    D->PenWidth = kPenWidth;
    D->Transparent = 255;
    D->NoteWidth = kWidth;
    D->NoteHeight = kHeight;
    int minX = kWidth, minY = kHeight, maxX = 0, maxY = 0;
    for (int i = 0; i < kPoints; ++i) {
      heading += (where(random) - 0.5) * 0.6;
      x = std::clamp(x + 4 * std::cos(heading), 0.0, kWidth - 1.0);
      y = std::clamp(y + 4 * std::sin(heading), 0.0, kHeight - 1.0);
      auto F = std::make_unique<TFreePenPoints>();
      F->EventID = EM->EventID;
      F->MouseAction = i == 0 ? TMouseBtn::mobDown : i == kPoints - 1 ? TMouseBtn::mobUp : TMouseBtn::mobMove;
      F->oP = F->mP = TMyPoint{static_cast<int32_t>(x), static_cast<int32_t>(y)};
      minX = std::min(minX, F->mP.X), minY = std::min(minY, F->mP.Y);
      maxX = std::max(maxX, F->mP.X), maxY = std::max(maxY, F->mP.Y);
      FreePenLists[0].push_back(std::move(F));
    }
    D->OriginRF = D->BoundRF = TMyRect{minX, minY, static_cast<uint16_t>(maxX - minX), static_cast<uint16_t>(maxY - minY)};
    MasterLists[0].push_back(std::move(EM));
    DetailLists[0].push_back(std::move(D));
  }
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

// One plain copy of the whole page into another bitmap.
void PlainBlit(benchmark::State& state) {
  TBitmap32 from(kWidth, kHeight), to(kWidth, kHeight);
  from.Clear(0xFF1E5B49);
  for (auto _ : state) {
    from.DrawTo(to, 0, 0);
    benchmark::DoNotOptimize(to.PixelS(960, 540));
  }
}
BENCHMARK(PlainBlit)->Unit(benchmark::kMillisecond);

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

}  // namespace

BENCHMARK_MAIN();
