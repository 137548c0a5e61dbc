// Saving and reopening a large lesson: 10 to 5,000 pages of 1024 x 768 with
// 200 pen strokes on each (120 at 5,000 pages, as ten writers hold at most
// 655,360), taken through the same steps as the board's
// Save and Open (record files and twins, page images, lists, header, the
// archive; then the version, unpacking, reading, page conversion and
// scaling), without the window. Each is timed beside `zip -9` and `unzip` of
// the same member folder and archive in the same run; the counters
// save_over_zip9 and size_over_zip9 are our time and size over zip's. A
// resave after one page changed (a stroke added, its picture replaced) shows
// the pages taken over from the previous file. The lessons are ones the board
// could have written: each page drawn by one of the ten writers in turn, the
// ids of a writer's strokes its own count, never more than a writer holds.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <QDateTime>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "board/files/DocumentFiles.h"
#include "platform/AsideRemoval.h"
#include "platform/CodePage.h"
#include "shared/uProjectHeader.h"

namespace {

using namespace veltra;
namespace fs = std::filesystem;

constexpr int kStrokesPerPage = 200;
// Room left in every writer for the strokes the resaves add.
constexpr std::size_t kResaveRoom = 1000;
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
// and the document's lists. Pages share a few pictures (linked, not copied,
// so that 500 pages do not fill the disk). The links are symbolic: a page
// replaced by a picture of its own must leave the other pages' files as
// they were, and taking one name of a hard-linked file away would give all
// its other names a new change time, so that the resave would encode them
// again as changed pages.
constexpr int kPictures = 20;

struct TLesson {
  int Pages = 0;
  fs::path WorkFolder;
  std::vector<std::u16string> Notes;
  std::vector<std::u16string> StrData;
  TDocumentLists Lists;
  std::size_t Points = 0;
  std::size_t Strokes = 0;
};

// Strokes on each page: 200, or as many as the writers can hold.
int StrokesPerPage(int pages) {
  const std::size_t perWriterPages = (static_cast<std::size_t>(pages) + kSlotCount - 1) / kSlotCount;
  const std::size_t fit = (kMaxSlotEvents - kResaveRoom) / perWriterPages;
  return static_cast<int>(std::min<std::size_t>(kStrokesPerPage, fit / 10 * 10));
}

// The writer who drew the page.
int WriterOf(int page) {
  return page % kSlotCount;
}

void PaintPage(const fs::path& file, int page, int variant) {
  // A page with some writing on it, so that its picture is not trivial.
  QImage image(kBoardWidth, kBoardHeight, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setPen(QPen(QColor::fromHsv((page * 37 + variant * 90) % 360, 200, 160), 3));
  for (int i = 0; i < 40; ++i)
    painter.drawLine((i * 97 + page) % kBoardWidth, (i * 53 + variant) % kBoardHeight,
                     (i * 31 + 200) % kBoardWidth, (i * 71 + page * 3) % kBoardHeight);
  painter.end();
  image.save(QString::fromStdString(file.string()), "BMP");
}

void AddStroke(TLesson& l, int page, int s) {
  const int slot = WriterOf(page);
  if (l.Lists.Masters[slot].size() >= kMaxSlotEvents)
    throw std::runtime_error("a writer holds no more strokes");
  const auto id = static_cast<uint16_t>(l.Lists.Masters[slot].size());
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
    TFreePenPoints F;
    F.EventID = id;
    F.MouseAction = i == 0                      ? TMouseBtn::mobDown
                    : i + 1 == kPointsPerStroke ? TMouseBtn::mobUp
                                                : TMouseBtn::mobMove;
    F.Press = 0.5f;
    F.oP = F.mP = {x + 5 * i, y + 2 * i + (i % 3)};
    l.Lists.FreePens[slot].push_back(F);
    ++l.Points;
  }
  l.Lists.Masters[slot].push_back(std::move(EM));
  l.Lists.Details[slot].push_back(std::move(D));
  ++l.Strokes;
}

TLesson& Lesson(int pages) {
  static std::map<int, std::unique_ptr<TLesson>> lessons;
  auto& slot = lessons[pages];
  if (slot) return *slot;
  // One lesson in memory at a time.
  lessons.clear();
  auto& l = *(lessons[pages] = std::make_unique<TLesson>());
  l.Pages = pages;
  l.WorkFolder = BenchFolder() / ("work" + std::to_string(pages));
  fs::remove_all(l.WorkFolder);
  fs::create_directories(l.WorkFolder);
  for (int page = 0; page < pages; ++page) {
    const std::u16string name = PageStem(page) + u".bmp";
    const fs::path file = l.WorkFolder / fs::path(name);
    if (page < kPictures)
      PaintPage(file, page, 0);
    else
      fs::create_symlink(l.WorkFolder / fs::path(PageStem(page % kPictures) + u".bmp"), file);
    l.Notes.push_back(name);
    for (int s = 0, n = StrokesPerPage(pages); s < n; ++s) AddStroke(l, page, s);
  }
  return l;
}

// The board's work folder of a save, and the clean-up that takes the
// previous save's folder out of the way and removes it on its own thread.
fs::path SaveFolder() {
  return BenchFolder() / "$tmp_Veltra4_saveproject";
}

platform::TAsideRemoval& Cleanup() {
  static platform::TAsideRemoval cleanup;
  return cleanup;
}

struct TSaved {
  TSavedPages Pages;
  TSavedSlotFiles Slots;
  platform::TFileStamp Stamp;
  std::map<std::string, std::vector<platform::TDeflatedBlock>> Blocks;
};

// The member folder of a save, as SaveDoc assembles it; the pages and record
// files that `previous` holds unchanged are left to be taken from there
// (listed in the Reused of each).
std::pair<TPageImagesWritten, TSlotFilesWritten> AssembleMembers(TLesson& l, const fs::path& folder,
                                                                 const TSaved* previous = nullptr) {
  if (!Cleanup().PutAside(folder)) fs::remove_all(folder);
  fs::create_directories(folder);
  const QDateTime now = QDateTime::currentDateTime();
  TSlotFilesWritten slotFiles = WriteSlotFiles(folder, l.Lists.View(), TTwinStamp{u"lesson.vlp", TwinMakeDate(now)},
                                           kCodePage, previous ? &previous->Slots : nullptr);
  TProjectHeader header;
  header.ModifyDate = DateTimeToRecord(now);
  header.Version = "4.3.0.23";
  header.NoteCount = l.Pages;
  header.FormWidth = kBoardWidth;
  header.FormHeight = kBoardHeight;
  WriteWholeFile(folder / fs::path(kProjectHeaderName), EncodeProjectHeader(header));
  TPageImagesWritten pages = WritePageImages(l.WorkFolder, folder, l.Notes, previous ? &previous->Pages : nullptr);
  WriteTextList(folder / fs::path(kNoteListName), pages.Saved, kCodePage);
  WriteTextList(folder / fs::path(kStrDataName), l.StrData, kCodePage);
  return {std::move(pages), std::move(slotFiles)};
}

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// CPU seconds of this process (every thread) so far.
double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// CPU seconds of the child processes waited for so far.
double ChildCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  const auto s = [](const timeval& v) {
    return static_cast<double>(v.tv_sec) + static_cast<double>(v.tv_usec) / 1e6;
  };
  return s(u.ru_utime) + s(u.ru_stime);
}

// `zip -9 -q -j` over the files of the folder; its wall time in seconds (and
// its CPU time added to `cpu`).
double ZipSeconds(const fs::path& folder, const fs::path& archive, double* cpu = nullptr) {
  fs::remove(archive);
  QStringList args{"-9", "-q", "-j", QString::fromStdString(archive.string())};
  for (const auto& e : fs::directory_iterator(folder)) args << QString::fromStdString(e.path().string());
  QProcess zip;
  const double cpuBefore = ChildCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  zip.start("zip", args);
  if (!zip.waitForFinished(-1) || zip.exitCode() != 0) return 0;
  const double wall = Seconds(std::chrono::steady_clock::now() - start);
  if (cpu) *cpu += ChildCpuSeconds() - cpuBefore;
  return wall;
}

// `unzip -q -o` of the archive into the folder; its wall time in seconds.
double UnzipSeconds(const fs::path& archive, const fs::path& folder) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  QProcess unzip;
  const auto start = std::chrono::steady_clock::now();
  unzip.start("unzip", {"-q", "-o", QString::fromStdString(archive.string()), "-d",
                        QString::fromStdString(folder.string())});
  if (!unzip.waitForFinished(600000) || unzip.exitCode() != 0) return 0;
  return Seconds(std::chrono::steady_clock::now() - start);
}

fs::path ArchiveOf(int pages) {
  return BenchFolder() / ("lesson" + std::to_string(pages) + ".vlp");
}

// One save as the board makes it; what the next save of the file may take over.
std::optional<TSaved> Save(TLesson& l, const fs::path& archive, const std::optional<TSaved>& previous,
                           double* assemble = nullptr, double* pack = nullptr, std::size_t* kept = nullptr,
                           double* cpu = nullptr, std::size_t* blocksKept = nullptr) {
  const fs::path folder = SaveFolder();
  const double cpuStart = ProcessCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  auto [pages, slotFiles] = AssembleMembers(l, folder, previous ? &*previous : nullptr);
  const auto assembled = std::chrono::steady_clock::now();
  platform::TZipAddOptions options = DocumentZipOptions();
  platform::TZipAddOptions::TReport report;
  options.Report = &report;
  if (previous) {
    options.PreviousArchive = archive;
    options.PreviousStamp = previous->Stamp;
    options.PreviousBlocks = previous->Blocks;
    for (const std::u16string& m : pages.Reused) options.CopyFromPrevious.push_back(platform::Utf16ToUtf8(m));
    for (const std::u16string& m : slotFiles.Reused) options.CopyFromPrevious.push_back(platform::Utf16ToUtf8(m));
  }
  const platform::TZipResult r = platform::PackFolder(folder, archive, options);
  if (assemble) *assemble += Seconds(assembled - start);
  if (pack) *pack += Seconds(std::chrono::steady_clock::now() - assembled);
  if (cpu) *cpu += ProcessCpuSeconds() - cpuStart;
  if (kept) *kept = report.CopiedMembers.size();
  if (blocksKept) *blocksKept = report.BlocksTakenOver;
  if (!r.Ok() || !report.Written) return std::nullopt;
  return TSaved{std::move(pages.Pages), std::move(slotFiles.Files), *report.Written,
                std::move(report.Blocks)};
}

void BM_SaveProject(benchmark::State& state) {
  TLesson& l = Lesson(static_cast<int>(state.range(0)));
  const fs::path archive = ArchiveOf(l.Pages);
  double assemble = 0, pack = 0, zip = 0, cpu = 0, zipCpu = 0;
  for (auto _ : state) {
    if (!Save(l, archive, std::nullopt, &assemble, &pack, nullptr, &cpu)) {
      state.SkipWithError("the project could not be saved");
      break;
    }
    state.PauseTiming();
    zip += ZipSeconds(SaveFolder(), BenchFolder() / "zip-9.zip", &zipCpu);
    state.ResumeTiming();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["save_cpu_s"] = cpu / n;
  state.counters["zip9_cpu_s"] = zipCpu / n;
  state.counters["assemble_ms"] = assemble / n * 1000;
  state.counters["pack_ms"] = pack / n * 1000;
  state.counters["save_ms"] = (assemble + pack) / n * 1000;
  state.counters["zip9_ms"] = zip / n * 1000;
  state.counters["save_over_zip9"] = zip > 0 ? (assemble + pack) / zip : 0;
  state.counters["archive_MB"] = static_cast<double>(fs::file_size(archive)) / (1 << 20);
  const fs::path zipped = BenchFolder() / "zip-9.zip";
  if (fs::exists(zipped))
    state.counters["size_over_zip9"] =
        static_cast<double>(fs::file_size(archive)) / static_cast<double>(fs::file_size(zipped));
  state.counters["objects"] = static_cast<double>(l.Strokes);
  state.counters["points"] = static_cast<double>(l.Points);
}
BENCHMARK(BM_SaveProject)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_SaveProject)->Arg(1000)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);

// A save of the file after one page changed: a stroke added to it and its
// picture replaced, the other pages taken from the file as they stand.
void BM_ResaveOnePage(benchmark::State& state) {
  TLesson& l = Lesson(static_cast<int>(state.range(0)));
  const fs::path archive = ArchiveOf(l.Pages);
  std::optional<TSaved> saved = Save(l, archive, std::nullopt);
  // The board takes the first save's work folder aside as that save ends and
  // removes it while the teacher goes on: by the next save it is gone (a
  // save made at once still has it removed beside it).
  if (!Cleanup().PutAside(SaveFolder())) fs::remove_all(SaveFolder());
  Cleanup().Wait();
  double assemble = 0, pack = 0, cpu = 0;
  std::size_t kept = 0, blocksKept = 0;
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // A page of its own, not one of the pictures other pages link to.
    const int own = l.Pages > kPictures ? l.Pages - kPictures : l.Pages;
    const int page = (l.Pages - own) + (++round * 7) % own;
    AddStroke(l, page, round);
    const fs::path picture = l.WorkFolder / fs::path(l.Notes[static_cast<std::size_t>(page)]);
    fs::remove(picture);
    PaintPage(picture, page, round);
    state.ResumeTiming();
    saved = Save(l, archive, saved, &assemble, &pack, &kept, &cpu, &blocksKept);
    if (!saved) {
      state.SkipWithError("the project could not be saved again");
      break;
    }
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["assemble_ms"] = assemble / n * 1000;
  state.counters["pack_ms"] = pack / n * 1000;
  state.counters["save_ms"] = (assemble + pack) / n * 1000;
  state.counters["save_cpu_s"] = cpu / n;
  state.counters["members_kept"] = static_cast<double>(kept);
  state.counters["blocks_kept"] = static_cast<double>(blocksKept);
}
BENCHMARK(BM_ResaveOnePage)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ResaveOnePage)->Arg(1000)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);
// A project four times that size: what the resave spends must follow the
// change, not the pages on disk.
BENCHMARK(BM_ResaveOnePage)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_OpenProject(benchmark::State& state) {
  TLesson& l = Lesson(static_cast<int>(state.range(0)));
  const fs::path archive = ArchiveOf(l.Pages);
  if (!fs::exists(archive) && !Save(l, archive, std::nullopt)) {
    state.SkipWithError("the project could not be saved");
    return;
  }
  const fs::path play = BenchFolder() / "open";
  std::size_t objects = 0;
  double unzip = 0;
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
    ScaleLoadedObjects(project.Lists.View(), project.Notes, project.StoredPageSizes, kBoardWidth,
                       kBoardHeight);
    objects = 0;
    for (const auto& masters : project.Lists.Masters) objects += masters.size();
    state.PauseTiming();
    unzip += UnzipSeconds(archive, BenchFolder() / "unzip");
    state.ResumeTiming();
  }
  state.counters["objects"] = static_cast<double>(objects);
  state.counters["unzip_ms"] = unzip / static_cast<double>(state.iterations()) * 1000;
}
BENCHMARK(BM_OpenProject)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_OpenProject)->Arg(1000)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // VELTRA_BENCH_KEEP leaves the archives and member folders for a look.
  if (qEnvironmentVariableIsSet("VELTRA_BENCH_KEEP")) {
    std::printf("kept %s\n", BenchFolder().c_str());
    return 0;
  }
  Cleanup().Wait();
  std::error_code ec;
  fs::remove_all(BenchFolder(), ec);
  return 0;
}
