// Saving and reopening a large lesson: 100 pages of 1024 x 768 with 200 pen
// strokes on each, taken through the same steps as the board's Save and
// Open (record files and twins, page images, lists, header, the archive;
// then the version, unpacking, reading, page conversion and scaling), without
// the window. The archive step is timed beside `zip -9` on the same member
// folder; the counter pack_over_zip is our time over zip's (goal: 1.2 at most).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QDateTime>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStringList>

#include <chrono>
#include <filesystem>
#include <string>

#include "board/canvas/DocumentFiles.h"
#include "shared/uProjectHeader.h"

namespace {

using namespace veltra;
namespace fs = std::filesystem;

constexpr int kPages = 100;
constexpr int kStrokesPerPage = 200;
constexpr int kPointsPerStroke = 24;
constexpr int kBoardWidth = 1024, kBoardHeight = 768;
constexpr int kCodePage = 1252;

fs::path BenchFolder() {
  static const fs::path dir =
      fs::temp_directory_path() / ("veltra-bench-files-" + std::to_string(::getpid()));
  return dir;
}

std::u16string PageStem(int page) {
  std::string s = "w_2401021200" + std::to_string(10000 + page);
  return std::u16string(s.begin(), s.end());
}

// The lesson: page files in the work folder as the board keeps them (".bmp"),
// and the document's lists.
struct TLesson {
  fs::path WorkFolder;
  std::vector<std::u16string> Notes;
  std::vector<std::u16string> StrData;
  TDocumentLists Lists;
  std::size_t Points = 0;
};

TLesson& Lesson() {
  static TLesson lesson = [] {
    TLesson l;
    l.WorkFolder = BenchFolder() / "work";
    fs::create_directories(l.WorkFolder);
    for (int page = 0; page < kPages; ++page) {
      const std::u16string name = PageStem(page) + u".bmp";
      // A page with some writing on it, so that its picture is not trivial.
      QImage image(kBoardWidth, kBoardHeight, QImage::Format_RGB32);
      image.fill(Qt::white);
      QPainter painter(&image);
      painter.setPen(QPen(QColor::fromHsv(page * 37 % 360, 200, 160), 3));
      for (int i = 0; i < 40; ++i)
        painter.drawLine((i * 97 + page) % kBoardWidth, (i * 53) % kBoardHeight, (i * 31 + 200) % kBoardWidth,
                         (i * 71 + page * 3) % kBoardHeight);
      painter.end();
      image.save(QString::fromStdString((l.WorkFolder / fs::path(name)).string()), "BMP");
      l.Notes.push_back(name);

      for (int s = 0; s < kStrokesPerPage; ++s) {
        const auto id = static_cast<uint16_t>(l.Lists.Masters[0].size());
        auto EM = std::make_unique<TEventMaster>();
        EM->Kind = TEventKind::ekFree;
        EM->EventID = id;
        EM->NoteName = PageStem(page);
        EM->MediaPos = -1;
        auto D = std::make_unique<TEventDetail>();
        D->EventID = id;
        const int x = (s * 13) % (kBoardWidth - 200), y = (s * 7) % (kBoardHeight - 100);
        D->osP = D->msP = {x, y};
        D->oeP = D->meP = {x + 5 * kPointsPerStroke, y + 2 * kPointsPerStroke};
        D->OriginRF = D->BoundRF = {x, y, 5 * kPointsPerStroke, 2 * kPointsPerStroke};
        D->PenColor = 0xFF;
        D->PenWidth = 4;
        D->Transparent = 255;
        D->NoteWidth = kBoardWidth;
        D->NoteHeight = kBoardHeight;
        for (int i = 0; i < kPointsPerStroke; ++i) {
          auto F = std::make_unique<TFreePenPoints>();
          F->EventID = id;
          F->MouseAction = i == 0                        ? TMouseBtn::mobDown
                           : i + 1 == kPointsPerStroke ? TMouseBtn::mobUp
                                                       : TMouseBtn::mobMove;
          F->Press = 0.5f;
          F->oP = F->mP = {x + 5 * i, y + 2 * i + (i % 3)};
          l.Lists.FreePens[0].push_back(std::move(F));
          ++l.Points;
        }
        l.Lists.Masters[0].push_back(std::move(EM));
        l.Lists.Details[0].push_back(std::move(D));
      }
    }
    return l;
  }();
  return lesson;
}

// The member folder of a save, as SaveDoc assembles it.
void AssembleMembers(const fs::path& folder) {
  TLesson& l = Lesson();
  fs::remove_all(folder);
  fs::create_directories(folder);
  const QDateTime now = QDateTime::currentDateTime();
  WriteSlotFiles(folder, l.Lists.View(), TTwinStamp{u"lesson.vlp", TwinMakeDate(now)}, kCodePage);
  TProjectHeader header;
  header.ModifyDate = DateTimeToRecord(now);
  header.Version = "4.3.0.23";
  header.NoteCount = kPages;
  header.FormWidth = kBoardWidth;
  header.FormHeight = kBoardHeight;
  WriteWholeFile(folder / fs::path(kProjectHeaderName), EncodeProjectHeader(header));
  const std::vector<std::u16string> pages = WritePageImages(l.WorkFolder, folder, l.Notes);
  WriteTextList(folder / fs::path(kNoteListName), pages, kCodePage);
  WriteTextList(folder / fs::path(kStrDataName), l.StrData, kCodePage);
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// `zip -9 -q -j` over the files of the folder; its wall time in seconds.
double ZipSeconds(const fs::path& folder, const fs::path& archive) {
  fs::remove(archive);
  QStringList args{"-9", "-q", "-j", QString::fromStdString(archive.string())};
  for (const auto& e : fs::directory_iterator(folder)) args << QString::fromStdString(e.path().string());
  QProcess zip;
  const auto start = std::chrono::steady_clock::now();
  zip.start("zip", args);
  if (!zip.waitForFinished(600000) || zip.exitCode() != 0) return 0;
  return Seconds(std::chrono::steady_clock::now() - start);
}

void BM_SaveProject(benchmark::State& state) {
  Lesson();
  const fs::path folder = BenchFolder() / "save";
  const fs::path archive = BenchFolder() / "lesson.vlp";
  double pack = 0, zip = 0;
  for (auto _ : state) {
    AssembleMembers(folder);
    const auto start = std::chrono::steady_clock::now();
    const platform::TZipResult r = platform::PackFolder(folder, archive, DocumentZipOptions());
    pack += Seconds(std::chrono::steady_clock::now() - start);
    if (!r.Ok()) {
      state.SkipWithError(r.Error.c_str());
      break;
    }
    state.PauseTiming();
    zip += ZipSeconds(folder, BenchFolder() / "zip-9.zip");
    state.ResumeTiming();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["pack_ms"] = pack / n * 1000;
  state.counters["zip9_ms"] = zip / n * 1000;
  state.counters["pack_over_zip"] = zip > 0 ? pack / zip : 0;
  state.counters["archive_MB"] = static_cast<double>(fs::file_size(archive)) / (1 << 20);
  const fs::path zipped = BenchFolder() / "zip-9.zip";
  if (fs::exists(zipped))
    state.counters["size_over_zip9"] =
        static_cast<double>(fs::file_size(archive)) / static_cast<double>(fs::file_size(zipped));
  state.counters["objects"] = static_cast<double>(kPages * kStrokesPerPage);
  state.counters["points"] = static_cast<double>(Lesson().Points);
}
BENCHMARK(BM_SaveProject)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenProject(benchmark::State& state) {
  const fs::path archive = BenchFolder() / "lesson.vlp";
  if (!fs::exists(archive)) {
    AssembleMembers(BenchFolder() / "save");
    if (!platform::PackFolder(BenchFolder() / "save", archive, DocumentZipOptions()).Ok()) {
      state.SkipWithError("the project could not be saved");
      return;
    }
  }
  const fs::path play = BenchFolder() / "open";
  std::size_t objects = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(play);
    fs::create_directories(play);
    state.ResumeTiming();
    platform::TZipReader reader(archive, ProjectReadOptions());
    const TProjectVersionRead version = ReadProjectVersion(reader);
    TLoadedProject project;
    TOpenProblem p = version.Problem;
    if (p.Ok()) p = UnpackProject(reader, play);
    if (p.Ok()) p = LoadProjectFolder(play, version.Class == TProjectClass::pcShortNames, kCodePage, project);
    if (p.Ok()) p = ConvertPageImages(play, kBoardWidth, kBoardHeight, project);
    if (!p.Ok()) {
      state.SkipWithError(p.Detail.c_str());
      break;
    }
    ScaleLoadedObjects(project.Lists.View(), project.Notes, project.StoredPageSizes, kBoardWidth, kBoardHeight);
    objects = project.Lists.Masters[0].size();
  }
  state.counters["objects"] = static_cast<double>(objects);
}
BENCHMARK(BM_OpenProject)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(BenchFolder(), ec);
  return 0;
}
