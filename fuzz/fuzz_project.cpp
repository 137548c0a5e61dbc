// Opens arbitrary bytes as a project the way the board does, without the
// window: the version from "VLP.dat" in memory, every member unpacked into a
// folder of its own, the records, lists and pages read and checked, the
// pages converted for a small board, the objects scaled to it and every page
// drawn into a page cache of its own. Whatever the bytes, nothing may appear
// beside those folders, only plain regular files inside them, and a step
// that reports success must have delivered what the next one relies on.
// (fuzz_board_open takes the same bytes through the board window itself.)
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "FuzzSupport.h"
#include "board/files/DocumentFiles.h"
#include "board/canvas/PageNames.h"
#include "board/canvas/PageRender.h"
#include "platform/Archive.h"

namespace {

using veltra::fuzz::Check;
using veltra::fuzz::TFuzzFolder;

namespace fs = std::filesystem;
using namespace veltra;

constexpr int kBoardWidth = 64;
constexpr int kBoardHeight = 48;

bool IsRegularFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(fs::symlink_status(p, ec));
}

void EnsureApplication() {
  static int argc = 1;
  static char name[] = "fuzz_project";
  static char* argv[] = {name, nullptr};
  if (QCoreApplication::instance()) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication app(argc, argv);
  // A page image may claim any size; the board refuses what it cannot hold,
  // but decoding a huge one first would only slow the fuzzer down.
  QImageReader::setAllocationLimit(64);
}

void CheckOnlyPlainFiles(const fs::path& sandbox, const fs::path& play, const fs::path& cache) {
  for (const auto& entry : fs::directory_iterator(sandbox))
    Check(entry.path() == play || entry.path() == cache);
  for (const auto& entry : fs::directory_iterator(play)) {
    Check(IsRegularFile(entry.path()));
    Check(platform::IsPlainMemberName(entry.path().filename().string()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EnsureApplication();
  // One sandbox for the whole run, removed at exit; each input unpacks into
  // sandbox/play, made anew.
  static const TFuzzFolder sandbox("project");
  const fs::path play = sandbox.Path() / "play";
  const fs::path cache = sandbox.Path() / "cache";
  std::error_code ec;
  fs::remove_all(play, ec);
  fs::remove_all(cache, ec);
  if (!fs::create_directory(play) || !fs::create_directory(cache)) std::abort();

  platform::TZipReadOptions options = ProjectReadOptions();
  options.MaxMembers = 256;
  options.MaxTotalBytes = 8 << 20;
  platform::TZipReader archive(std::vector<std::uint8_t>(data, data + size), options);

  const TProjectVersionRead version = ReadProjectVersion(archive);
  if (version.Problem.Ok()) {
    const auto parsed = ParseProjectVersion(version.VersionText);
    Check(parsed.has_value());
    Check(ClassifyProjectVersion(*parsed) == version.Class);
  } else {
    Check(version.Class == TProjectClass::pcUnknown);
  }
  if (!archive.IsOpen()) {
    Check(!version.Problem.Ok());
    return 0;
  }

  const TOpenProblem unpacked = UnpackProject(archive, play);
  CheckOnlyPlainFiles(sandbox.Path(), play, cache);
  if (!unpacked.Ok()) return 0;

  // The board reads a project of unknown version not at all; the reader must
  // still bear any folder, so the record length follows the version where it
  // is known and the data otherwise.
  const bool shortNames = version.Class == TProjectClass::pcShortNames ||
                          (version.Class == TProjectClass::pcUnknown && size > 0 && (data[size - 1] & 1));
  TLoadedProject project;
  if (!LoadProjectFolder(play, shortNames, 1252, project).Ok()) return 0;
  Check(!project.Notes.empty());
  std::set<std::u16string> distinct;
  for (const std::u16string& page : project.Notes) {
    Check(IsPlainFileName(page));
    Check(IsRegularFile(play / fs::path(page)));
    Check(distinct.insert(page).second);  // a page is listed once
  }
  for (const std::u16string& s : project.StrData) Check(s.empty() || IsPlainFileName(s));

  const TOpenProblem converted = ConvertPageImages(play, kBoardWidth, kBoardHeight, project);
  CheckOnlyPlainFiles(sandbox.Path(), play, cache);
  if (!converted.Ok()) return 0;
  Check(project.StoredPageSizes.size() == project.Notes.size());
  for (std::size_t i = 0; i < project.Notes.size(); ++i) {
    Check(project.StoredPageSizes[i].Width > 0 && project.StoredPageSizes[i].Height > 0);
    Check(fs::path(project.Notes[i]).extension() == ".bmp");
    const QImage page(QString::fromStdString((play / fs::path(project.Notes[i])).string()));
    // As wide as the board, and within the page budget of the board.
    Check(!page.isNull() && page.width() == kBoardWidth);
    Check(std::int64_t{page.width()} * page.height() <= platform::PagePixelBudget(kBoardWidth, kBoardHeight));
  }

  TDocumentView doc = project.Lists.View();
  ScaleLoadedObjects(doc, project.Notes, project.StoredPageSizes, kBoardWidth, kBoardHeight);

  // Every page drawn with its objects, once, under its own name.
  const TPaintSource source{doc.Masters,    doc.Details,   doc.FreePens,    doc.ErasePoints,
                            doc.DetailSubs, project.Notes, project.StrData, play};
  Check(DrawPageCache(source, cache, kBoardWidth, kBoardHeight, 0xFFFFFFFF, TInfo{}));
  CheckOnlyPlainFiles(sandbox.Path(), play, cache);
  const std::set<std::u16string> pages(project.Notes.begin(), project.Notes.end());
  std::size_t cached = 0;
  for (const auto& entry : fs::directory_iterator(cache)) {
    Check(IsRegularFile(entry.path()) && pages.count(entry.path().filename().u16string()) == 1);
    ++cached;
  }
  Check(cached == pages.size());
  return 0;
}
