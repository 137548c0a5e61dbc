// Opening a project of 100,000 masters and 100,000 details (line objects on
// one page, EventIDs wrapping past 65,536 in one slot) and one of a page
// listed 100,000 times, through every step of the board's open without the
// window: the version, unpacking within the budget, reading the records and
// lists, the page conversion, scaling the objects and drawing the page
// cache, for a 1920 x 1080 board. Goal: each open at most one second.
//
// And a class's project of 100 full-HD picture pages, opened the same way,
// beside the outside `unzip` unpacking the same archive in the same run:
// the open should run at no less than 0.8 x unzip's speed.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "board/canvas/DocumentFiles.h"
#include "board/canvas/PageRender.h"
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

void Open(benchmark::State& state, const fs::path& archive) {
  std::size_t objects = 0, pages = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path staging = BenchFolder() / "staging", cache = BenchFolder() / "cache";
    fs::remove_all(staging);
    fs::remove_all(cache);
    fs::create_directories(staging);
    fs::create_directories(cache);
    state.ResumeTiming();

    platform::TZipReader reader(archive, ProjectReadOptions());
    const TProjectVersionRead version = ReadProjectVersion(reader);
    TLoadedProject project;
    TOpenProblem p = version.Problem;
    if (p.Ok()) p = UnpackProject(reader, staging);
    if (p.Ok()) p = LoadProjectFolder(staging, false, 1252, project);
    if (p.Ok()) p = ConvertPageImages(staging, kBoardWidth, kBoardHeight, project);
    if (!p.Ok()) {
      state.SkipWithError(p.Detail.c_str());
      return;
    }
    TDocumentView v = project.Lists.View();
    ScaleLoadedObjects(v, project.Notes, project.StoredPageSizes, kBoardWidth, kBoardHeight);
    const TPaintSource source{v.Masters,    v.Details,     v.FreePens,      v.ErasePoints,
                              v.DetailSubs, project.Notes, project.StrData, staging};
    if (!DrawPageCache(source, cache, kBoardWidth, kBoardHeight, 0xFFFFFFFF, TInfo{})) {
      state.SkipWithError("the page cache was not drawn");
      return;
    }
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
