// Opening a project of 100,000 masters and 100,000 details (line objects on
// one page, EventIDs wrapping past 65,536 in one slot) and one of a page
// listed 100,000 times, through every step of the board's open without the
// window: the version, unpacking within the budget, reading the records and
// lists, the page conversion, scaling the objects and showing the first
// page (its picture decoded and its objects drawn), for a 1920 x 1080
// board. Goal: each open at most one second.
//
// And a class's project of 100 full-HD picture pages, opened the same way,
// bare and with drawing on every page, beside the outside `unzip` unpacking
// the same archive in the same run: the open should run at no less than
// 0.8 x unzip's speed.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "board/files/DocumentFiles.h"
#include "board/pages/PageCache.h"
#include "board/canvas/PageRender.h"
#include "platform/Bitmap32.h"
#include "board/hostile/HostileProjects.h"

namespace {

using namespace veltra;
namespace fs = std::filesystem;

constexpr int kBoardWidth = 1920, kBoardHeight = 1080;

fs::path BenchFolder() {
  static const fs::path dir = fs::temp_directory_path() / ("veltra-bench-open-" + std::to_string(::getpid()));
  return dir;
}

const fs::path& Archive(const std::string& name, const test::hostile::TMembers& members) {
  static std::map<std::string, fs::path> made;
  auto [it, added] = made.try_emplace(name);
  if (added) {
    it->second = BenchFolder() / name;
    test::hostile::Pack(members, BenchFolder() / ("members-" + name), it->second);
  }
  return it->second;
}

// The open's steps after the version check, as the board runs them: the
// members unpacked, the records loaded, the pages kept or converted and the
// objects scaled to the board.
TOpenProblem LoadProject(platform::TZipReader& reader, const fs::path& staging, TLoadedProject& project) {
  TOpenProblem p = UnpackProject(reader, staging);
  if (p.Ok()) p = LoadProjectFolder(staging, false, 1252, project);
  if (p.Ok()) p = ConvertPageImages(staging, kBoardWidth, kBoardHeight, project);
  if (p.Ok()) {
    TDocumentView v = project.Lists.View();
    ScaleLoadedObjects(v, project.Notes, project.StoredPageSizes, kBoardWidth, kBoardHeight);
  }
  return p;
}

TPaintSource SourceOf(TLoadedProject& project, const fs::path& staging) {
  TDocumentView v = project.Lists.View();
  return TPaintSource{v.Masters,    v.Details,     v.FreePens,      v.ErasePoints,
                      v.DetailSubs, project.Notes, project.StrData, staging};
}

void Open(benchmark::State& state, const fs::path& archive) {
  std::size_t objects = 0, pages = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path staging = BenchFolder() / "staging";
    fs::remove_all(staging);
    fs::create_directories(staging);
    state.ResumeTiming();

    platform::TZipReader reader(archive, ProjectReadOptions());
    const TProjectVersionRead version = ReadProjectVersion(reader);
    TLoadedProject project;
    TOpenProblem p = version.Problem;
    if (p.Ok()) p = LoadProject(reader, staging, project);
    if (!p.Ok()) {
      state.SkipWithError(p.Detail.c_str());
      return;
    }
    const TPaintSource source = SourceOf(project, staging);
    // No page is drawn into the cache at the open; the first page is shown:
    // its picture decoded and its objects drawn on it (on the window's
    // thread, as a single-threaded full redraw).
    platform::TBitmap32 first;
    if (!first.LoadFromFile(staging / std::filesystem::path(project.Notes.front()))) {
      state.SkipWithError("the first page cannot be read");
      return;
    }
    TObjectPainter painter;
    painter.DrawObjects(TPageObjects(source, 0), first, 0);
    objects = project.Lists.Masters[0].size();
    pages = project.Notes.size();
  }
  state.counters["objects"] = static_cast<double>(objects);
  state.counters["pages"] = static_cast<double>(pages);
}

void BM_OpenHundredThousandMastersAndDetails(benchmark::State& state) {
  Open(state, Archive("many.vlp", test::hostile::ManyObjects(100'000)));
}
BENCHMARK(BM_OpenHundredThousandMastersAndDetails)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenOnePageListedHundredThousandTimes(benchmark::State& state) {
  Open(state, Archive("repeated.vlp", test::hostile::RepeatedPage(100'000)));
}
BENCHMARK(BM_OpenOnePageListedHundredThousandTimes)->Unit(benchmark::kMillisecond)->Iterations(3);

// Pages that compress like photographs and board pictures, not like a
// plain colour: a gradient with some grain.
test::hostile::TMembers HundredPages() {
  test::hostile::TMembers m = test::hostile::PicturePages(100, kBoardWidth, kBoardHeight);
  QImage picture(kBoardWidth, kBoardHeight, QImage::Format_RGB32);
  for (int y = 0; y < kBoardHeight; ++y)
    for (int x = 0; x < kBoardWidth; ++x)
      picture.setPixel(x, y, qRgb((x * 255) / kBoardWidth, (y * 255) / kBoardHeight, ((x * 7 + y * 13) % 64) * 4));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "JPEG", 85);
  for (auto& [name, data] : m)
    if (name.ends_with(".jpg")) data = bytes.toStdString();
  return m;
}

void BM_OpenHundredPictures(benchmark::State& state) { Open(state, Archive("hundred.vlp", HundredPages())); }
BENCHMARK(BM_OpenHundredPictures)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->UseRealTime();

// The same hundred pages with a lesson's drawing on every one: 30 free-pen
// strokes of 60 points in waves across the page and 5 lines.
test::hostile::TMembers HundredDrawnPages() {
  test::hostile::TMembers m = HundredPages();
  constexpr int kStrokes = 30, kPoints = 60, kLines = 5;
  std::string masters, details, points;
  uint16_t id = 0;
  for (const auto& [name, data] : m) {
    if (!name.ends_with(".jpg")) continue;
    const std::u16string page = QString::fromStdString(name.substr(0, name.size() - 4)).toStdU16String();
    auto add = [&](TEventKind kind, TMyRect bound, TMyPoint a, TMyPoint b) {
      TEventMaster EM;
      EM.Kind = kind;
      EM.NoteName = page;
      EM.EventID = id;
      masters += test::hostile::Bytes(ToInfo(EM, 1252));
      TEventDetail D;
      D.EventID = id;
      D.osP = D.msP = a;
      D.oeP = D.meP = b;
      D.OriginRF = D.BoundRF = bound;
      D.PenColor = 0x00C02010;
      D.PenWidth = 6;
      D.Transparent = 255;
      D.NoteWidth = kBoardWidth;
      D.NoteHeight = kBoardHeight;
      details += test::hostile::Bytes(ToInfo(D));
      return id++;
    };
    for (int s = 0; s < kStrokes; ++s) {
      const int x0 = 60 + (s % 6) * 300, y0 = 80 + (s / 6) * 190;
      const uint16_t stroke = add(TEventKind::ekFree, {x0, y0 - 40, 240, 80}, {x0, y0}, {x0 + 240, y0});
      for (int i = 0; i < kPoints; ++i) {
        TFreePenPoints F;
        F.EventID = stroke;
        F.MouseAction = i == 0 ? TMouseBtn::mobDown : i + 1 == kPoints ? TMouseBtn::mobUp : TMouseBtn::mobMove;
        const int x = x0 + i * 4, y = y0 + static_cast<int>(40 * std::sin(i * 0.3 + s));
        F.oP = F.mP = {x, y};
        points += test::hostile::Bytes(ToInfo(F));
      }
    }
    for (int l = 0; l < kLines; ++l) {
      const int y = 100 + l * 200;
      add(TEventKind::ekLine, {100, y, 1700, 60}, {100, y}, {1800, y + 60});
    }
  }
  m["EM_0.dat"] = std::move(masters);
  m["ED_0.dat"] = std::move(details);
  m["FreePts_0.dat"] = std::move(points);
  return m;
}

void BM_OpenHundredDrawnPages(benchmark::State& state) {
  Open(state, Archive("hundred-drawn.vlp", HundredDrawnPages()));
}
BENCHMARK(BM_OpenHundredDrawnPages)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->UseRealTime();

// After that open, every page's cache image drawn at once, as the page list
// asks for them the first time it is shown.
void BM_CacheImagesOfHundredDrawnPages(benchmark::State& state) {
  const fs::path& archive = Archive("hundred-drawn.vlp", HundredDrawnPages());
  const fs::path staging = BenchFolder() / "staging-list", cache = BenchFolder() / "cache-list";
  fs::remove_all(staging);
  fs::create_directories(staging);
  platform::TZipReader reader(archive, ProjectReadOptions());
  TLoadedProject project;
  const TOpenProblem p = LoadProject(reader, staging, project);
  if (!p.Ok()) {
    state.SkipWithError(p.Detail.c_str());
    return;
  }
  const TPaintSource source = SourceOf(project, staging);
  std::vector<TCacheImageJob> jobs;
  for (std::size_t i = 0; i < project.Notes.size(); ++i)
    jobs.push_back({static_cast<int>(i), cache / fs::path(project.Notes[i])});
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(cache);
    fs::create_directories(cache);
    state.ResumeTiming();
    DrawCacheImages(source, jobs, kBoardWidth, kBoardHeight, 0xFFFFFFFF, TInfo{});
  }
  state.counters["pages"] = static_cast<double>(jobs.size());
}
BENCHMARK(BM_CacheImagesOfHundredDrawnPages)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();

// Reference: the outside unzip unpacking the same archive.
void BM_Reference_UnzipHundredPictures(benchmark::State& state) {
  const fs::path& archive = Archive("hundred.vlp", HundredPages());
  const fs::path target = BenchFolder() / "unzipped";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(target);
    state.ResumeTiming();
    const std::string command = "unzip -qq -o '" + archive.string() + "' -d '" + target.string() + "'";
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("unzip failed");
      return;
    }
  }
}
BENCHMARK(BM_Reference_UnzipHundredPictures)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(BenchFolder(), ec);
  return 0;
}
