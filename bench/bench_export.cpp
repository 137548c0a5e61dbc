// A 100-page lesson saved as one PDF file, as Save Note does it: every
// 1920 x 1080 page picture of the cache becomes a one-page file in a
// private folder, Ghostscript joins them beside the target, the result is
// counted and renamed over the target. The pages are white with a few
// strokes and a coloured block, as a board's pages are.
#include <benchmark/benchmark.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QTemporaryDir>
#include <filesystem>
#include <string>
#include <vector>

#include "board/export/NoteExport.h"
#include "board/export/PdfWriter.h"

namespace {

namespace fs = std::filesystem;
using namespace veltra;

constexpr int kPages = 100;

std::vector<fs::path> MakePages(const fs::path& folder) {
  std::vector<fs::path> pages;
  for (int i = 0; i < kPages; ++i) {
    QImage page(1920, 1080, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(20, 20, 160), 4));
    for (int s = 0; s < 12; ++s) p.drawLine(100 + 30 * s, 100 + 7 * i, 900 + 40 * s, 600 - 3 * s + i);
    p.fillRect(1200, 200 + 5 * i, 400, 300, QColor(230, 80 + i, 40));
    p.end();
    const fs::path file = folder / ("page" + std::to_string(i) + ".bmp");
    page.save(QString::fromStdString(file.string()), "BMP");
    pages.push_back(file);
  }
  return pages;
}

void BM_HundredPagesAsPdf(benchmark::State& state) {
  QTemporaryDir root;
  const fs::path base(root.path().toStdString());
  fs::create_directories(base / "cache");
  fs::create_directories(base / "notes");
  const std::vector<fs::path> pages = MakePages(base / "cache");
  const TPdfTools tools = GhostscriptPdfTools();
  for (auto _ : state) {
    std::string error;
    if (!ExportNotesPdf(pages, base / "notes" / "lesson.pdf", base / "work", tools, error)) {
      state.SkipWithError(error.c_str());
      break;
    }
  }
  std::error_code ec;
  state.counters["pdf_MB"] = static_cast<double>(fs::file_size(base / "notes" / "lesson.pdf", ec)) / 1e6;
}
BENCHMARK(BM_HundredPagesAsPdf)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
