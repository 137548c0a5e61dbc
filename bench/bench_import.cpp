// Importing a long document into a 1920 x 1080 board, as the teacher waits
// for it: a PDF of 100 pages of text through the page-range dialog's
// conversion (Ghostscript at 300 dots per inch, a batch of pages at a time,
// each page fitted and stored with its cache image), and a printed TIFF of
// 100 A4 pages through the printed-document window. Goals: under a second
// per text page; the process's memory flat over the pages; the temporary
// bitmaps of the PDF route never more than one batch on disk.
//
// Counters: s_per_page, MB_rss_growth (resident memory near the last page
// less after the tenth, before the first imported page is shown),
// MB_temp_peak (the rendered bitmaps on disk at
// most), MB_batch (one batch of A4 bitmaps, for comparison).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <FreeImage.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// The page widget must be known before the bench board sends to it.
#include "board/canvas/PaintBox.h"

#include "BenchBoard.h"
#include "board/import/DocumentImport.h"
#include "board/import/ImportBoard.h"
#include "board/import/uImportDlg.h"
#include "board/import/uTiffImport.h"
#include "platform/FreeBitmap.h"

namespace {

using namespace veltra;
namespace fs = std::filesystem;

constexpr int kBoardWidth = 1920, kBoardHeight = 1080;
// An A4 page rendered at 300 dots per inch as a 24-bit bitmap.
constexpr double kA4BitmapBytes = 2479.0 * 3508 * 3;

fs::path WorkDir() {
  static const fs::path dir = fs::temp_directory_path() / ("veltra-bench-import-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  return dir;
}

double ResidentMB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1e6;
}

std::uintmax_t FolderBytes(const fs::path& folder) {
  std::uintmax_t total = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec))
    if (e.is_regular_file(ec)) total += e.file_size(ec);
  return total;
}

// 100 pages of a worksheet's text: 45 lines each.
const fs::path* TextPdf(int pages) {
  static fs::path made;
  if (!made.empty()) return &made;
  const fs::path pdf = WorkDir() / "worksheets.pdf";
  const QString ps = QStringLiteral(
                         "/Times-Roman findfont 13 scalefont setfont "
                         "1 1 %1 { /n exch def 1 1 45 { /l exch def 60 800 l 16 mul sub moveto "
                         "(Exercise ) show n 4 string cvs show (.) show l 3 string cvs show "
                         "(  Write the fraction in its lowest terms and draw it on the number line.) show } for "
                         "showpage } for")
                         .arg(pages);
  QProcess gs;
  gs.start("gs", {"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite", "-sPAPERSIZE=a4",
                  "-sOutputFile=" + QString::fromStdString(pdf.string()), "-c", ps});
  if (!gs.waitForFinished(600000) || gs.exitCode() != 0) return nullptr;
  made = pdf;
  return &made;
}

// 100 printed A4 pages at 200 dots per inch: white with lines of "text".
const fs::path* PrintedTiff(int pages) {
  static fs::path made;
  if (!made.empty()) return &made;
  platform::InstallTiffMessageFilter();
  const fs::path tiff = WorkDir() / "printed.tif";
  FIMULTIBITMAP* multi = FreeImage_OpenMultiBitmap(FIF_TIFF, tiff.c_str(), TRUE, FALSE, FALSE, TIFF_DEFAULT);
  if (!multi) return nullptr;
  FIBITMAP* page = FreeImage_Allocate(1654, 2339, 24);
  for (unsigned y = 0; y < 2339; ++y) {
    BYTE* row = FreeImage_GetScanLine(page, y);
    const bool ink = (y / 12) % 4 == 0 && y > 150 && y < 2200;
    for (unsigned x = 0; x < 1654 * 3; ++x) row[x] = ink && x > 450 && x < 4500 && (x / 21) % 3 ? 0 : 255;
  }
  for (int i = 0; i < pages; ++i) FreeImage_AppendPage(multi, page);
  FreeImage_Unload(page);
  if (!FreeImage_CloseMultiBitmap(multi, TIFF_DEFAULT)) return nullptr;
  made = tiff;
  return &made;
}

void BM_PdfImport(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  const fs::path* pdf = TextPdf(pages);
  if (!pdf) {
    state.SkipWithError("Ghostscript could not make the document");
    return;
  }
  double perPage = 0, growth = 0, tempPeak = 0;
  int batch = 0;
  for (auto _ : state) {
    state.PauseTiming();
    bench::TBenchBoard b("veltra-bench-import-pdf", kBoardWidth, kBoardHeight);
    TfrmImportDlg dialog(b.board.get());
    dialog.ImportType = TImportType::itPDF;
    batch = dialog.BatchSize;
    state.ResumeTiming();
    QElapsedTimer clock;
    clock.start();
    if (!dialog.GetPageCount(pdf->u16string())) {
      state.SkipWithError("no page count");
      return;
    }
    double rssAtTen = 0, rssAtLast = 0;
    int handed = 0;
    dialog.OnPageBitmap = [&](const std::u16string& bitmap) {
      tempPeak = std::max(tempPeak, static_cast<double>(FolderBytes(fs::path(bitmap).parent_path())));
      const bool made = !b.board->DocumentImport()->Board().AddImagePage(bitmap).empty();
      if (++handed == 10) rssAtTen = ResidentMB();
      if (handed == pages) rssAtLast = ResidentMB();
      return made;
    };
    dialog.edtFrom->setValue(1);
    dialog.edtTo->setValue(pages);
    dialog.btnOkClick();
    perPage = clock.nsecsElapsed() / 1e9 / pages;
    growth = rssAtLast - rssAtTen;
    state.PauseTiming();
    if (dialog.Failed || static_cast<int>(NoteFileList.size()) != pages + 1) {
      state.SkipWithError("the import failed");
      return;
    }
    state.ResumeTiming();
  }
  state.counters["s_per_page"] = perPage;
  state.counters["MB_rss_growth"] = growth;
  state.counters["MB_temp_peak"] = tempPeak / 1e6;
  state.counters["MB_batch"] = kA4BitmapBytes * batch / 1e6;
}
BENCHMARK(BM_PdfImport)->Arg(100)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_TiffImport(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  const fs::path* tiff = PrintedTiff(pages);
  if (!tiff) {
    state.SkipWithError("the TIFF could not be made");
    return;
  }
  double perPage = 0, growth = 0;
  for (auto _ : state) {
    state.PauseTiming();
    bench::TBenchBoard b("veltra-bench-import-tiff", kBoardWidth, kBoardHeight);
    b.board->DocumentImport()->ShowWaiting();
    TfrmTiffImport* window = b.board->DocumentImport()->TiffImport();
    std::u16string path = tiff->u16string();
    path.push_back(u'\0');
    platform::COPYDATASTRUCT cds{0, static_cast<std::uint32_t>(path.size() * 2), path.data()};
    platform::SendCopyData(window->Handle(), 0, cds);
    while (!window->btnImport->isEnabled()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    state.ResumeTiming();
    QElapsedTimer clock;
    clock.start();
    double rssAtTen = 0;
    window->btnImportClick();
    double rssNearEnd = 0;
    while (window->Importing()) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      // Pages 10 and 99: the last one is added with the first page shown.
      const auto added = static_cast<int>(NoteFileList.size()) - 1;
      if (rssAtTen == 0 && added >= 10) rssAtTen = ResidentMB();
      if (rssNearEnd == 0 && added >= pages - 1) rssNearEnd = ResidentMB();
    }
    perPage = clock.nsecsElapsed() / 1e9 / pages;
    growth = rssNearEnd - rssAtTen;
    state.PauseTiming();
    if (static_cast<int>(NoteFileList.size()) != pages + 1) {
      state.SkipWithError("the import failed");
      return;
    }
    state.ResumeTiming();
  }
  state.counters["s_per_page"] = perPage;
  state.counters["MB_rss_growth"] = growth;
}
BENCHMARK(BM_TiffImport)->Arg(100)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(WorkDir(), ec);
  return 0;
}
