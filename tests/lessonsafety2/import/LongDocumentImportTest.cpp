// Documents too long or too large for the disk, imported as a teacher does:
// a PDF of thousands of pages stopped from its window after a few pages (the
// pages so far kept or taken back, as the teacher answers), a page of 200 x
// 200 inches rendered within a bound instead of filling the disk, a disk
// without room for the next batch, and a printed document of a thousand
// pages that arrives whole in TIFF files of a batch each.

#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <atomic>

#include "board/import/VirtualPrinter.h"
#include "board/import/uImportDlg.h"
#include "import/ImportBoard.h"
#include "import/ImportFixtures.h"
#include "support/DiskBound.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;

const QColor kRed(255, 0, 0), kGreen(0, 153, 0), kBlue(0, 0, 255);

bool Near(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24 &&
         std::abs(a.blue() - b.blue()) < 24;
}

// The colour MakePdf gives page n.
QColor PageColour(int n) {
  return n % 3 == 1 ? kRed : n % 3 == 2 ? kGreen : kBlue;
}

int FilesIn(const fs::path& folder) {
  int n = 0;
  std::error_code ec;
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    ++n;
  return n;
}

QString ImportText(int key) {
  return QString::fromStdU16String(Lang(u"Import", key));
}

class LongDocumentImport : public ImportBoardTest {};

// Cancel clicked after a few pages; the answer to "keep the pages so far?".
class StoppedImport : public LongDocumentImport, public ::testing::WithParamInterface<bool> {};

TEST_P(StoppedImport, ALongPdfStopsAtCancelAndKeepsOrTakesBackThePagesAsTheTeacherSays) {
  const bool keep = GetParam();
  TfrmCanvas& b = StartBoard();
  GrowTo(2);
  const std::vector<std::u16string> teachersPages = NoteFileList;
  const int workFiles = FilesIn(fs::path(WorkArea));
  const fs::path pdf = FreshDir("docs") / "two thousand.pdf";
  MakePdf(pdf, 2000, 200, 150);
  platform::TDialogScript::AnswerMessageBox(keep ? platform::IDYES : platform::IDNO);
  Choose(pdf);
  int addedWhenStopped = 0;
  const bool shown = WithModal<TfrmImportDlg>([&] { ClickOffice(); },
                                              [&](TfrmImportDlg& d) {
                                                EXPECT_EQ(d.lblTotal->text(), "2000");
                                                // Cancel is clicked from the window as soon as three pages
                                                // are in.
                                                QTimer watch;
                                                watch.setInterval(10);
                                                QObject::connect(&watch, &QTimer::timeout, [&] {
                                                  if (PageCount() < 5) return;
                                                  watch.stop();
                                                  EXPECT_TRUE(d.ProgressBar->isVisible());
                                                  addedWhenStopped = PageCount() - 2;
                                                  Click(d.btnCancel);
                                                });
                                                watch.start();
                                                Click(d.btnOk);
                                              });
  ASSERT_TRUE(shown) << "the range dialog did not open";
  ASSERT_GE(addedWhenStopped, 3) << "Cancel was never clicked";
  const int added = PageCount() - 2;
  if (keep) {
    // The page being added when Cancel came may be the last one in.
    EXPECT_GE(added, addedWhenStopped);
    EXPECT_LE(added, addedWhenStopped + 1) << "the import stops at the next page";
  }
  // The question names the pages imported when the import stopped.
  int askedAbout = 0;
  for (int n : {addedWhenStopped, addedWhenStopped + 1})
    if (Shown(ImportText(1409).arg(n).arg(2000).toStdU16String()) == 1) askedAbout = n;
  EXPECT_NE(askedAbout, 0) << "the teacher is asked whether the pages so far stay";
  if (keep) {
    EXPECT_EQ(askedAbout, added);
  }
  for (std::size_t i = 0; i < teachersPages.size(); ++i) EXPECT_EQ(NoteFileList[i], teachersPages[i]);
  if (keep) {
    EXPECT_EQ(b.CurrNote(), 3) << "the first imported page is shown";
    for (int page = 3; page <= PageCount(); ++page)
      EXPECT_TRUE(Near(PageFile(page).pixelColor(300, 540), PageColour(page - 2))) << "page " << page;
    EXPECT_EQ(CacheNoteList.size(), NoteFileList.size());
  } else {
    EXPECT_EQ(PageCount(), 2) << "the pages so far are taken back";
    EXPECT_EQ(CacheNoteList.size(), 2u);
    EXPECT_EQ(FilesIn(fs::path(WorkArea)), workFiles) << "with their files";
    EXPECT_EQ(b.CurrNote(), 2);
  }
  for (const auto& e : fs::directory_iterator(fs::path(TempPath)))
    EXPECT_EQ(e.path().filename().string().rfind("$tmp_pdfpages_", 0), std::string::npos) << e.path();
}

INSTANTIATE_TEST_SUITE_P(Answers, StoppedImport, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Kept" : "TakenBack"; });

TEST_F(LongDocumentImport, AHugePageIsRenderedWithinTheBoundAndSaidToBe) {
  TfrmCanvas& b = StartBoard();
  const fs::path pdf = FreshDir("docs") / "poster.pdf";
  MakePdf(pdf, 1, 14400, 14400);  // 200 x 200 inches
  // A page rendered at 300 dots per inch before its size is looked at
  // would be a 10.8 GB file.
  constexpr std::uintmax_t kDiskBound = 400ull << 20;
  const std::uintmax_t peak = PeakBytesWhile(fs::path(TempPath), kDiskBound, [&] {
    Choose(pdf);
    EXPECT_TRUE(WithModal<TfrmImportDlg>([&] { ClickOffice(); }, [&](TfrmImportDlg& d) { Click(d.btnOk); }));
  });
  EXPECT_LT(peak, kDiskBound) << "the temporary folder stayed within the bound";
  ASSERT_EQ(PageCount(), 2) << "the page came in";
  EXPECT_EQ(b.CurrNote(), 2);
  EXPECT_EQ(PageFileSize(2), QSize(1920, 1920)) << "a square page as wide as the board";
  const QImage page = PageFile(2);
  EXPECT_TRUE(Near(page.pixelColor(200, 960), kRed)) << "its left quarter";
  EXPECT_EQ(page.pixelColor(1000, 100), QColor(Qt::white));
  EXPECT_EQ(Shown(Lang(u"Import", 1405)), 0);
  const QString said = ImportText(1412).arg(1).arg(200).arg(200).arg(27);
  EXPECT_EQ(Shown(said.toStdU16String()), 1) << "the teacher is told the resolution: " << said.toStdString();
}

// The free disk is asked before each batch: none at all, or none left after
// two batches of pages.
struct TDiskCase {
  const char* Name;
  int BatchesWithRoom;
};

class DiskWithoutRoom : public LongDocumentImport, public ::testing::WithParamInterface<TDiskCase> {};

TEST_P(DiskWithoutRoom, StopsTheImportBeforeTheDiskFillsAndSaysSo) {
  TfrmCanvas& b = StartBoard();
  const fs::path pdf = FreshDir("docs") / "twenty.pdf";
  MakePdf(pdf, 20, 200, 150);
  // Asked: keep the pages imported before the disk ran short?
  platform::TDialogScript::AnswerMessageBox(platform::IDYES);
  Choose(pdf);
  int asked = 0;
  ASSERT_TRUE(WithModal<TfrmImportDlg>([&] { ClickOffice(); },
                                       [&](TfrmImportDlg& d) {
                                         d.BatchSize = 4;
                                         // Batch k has room while k <= BatchesWithRoom; the work folder is
                                         // asked about once per batch, after the temporary one when they lie
                                         // on two disks.
                                         d.DiskSpace = [&](const fs::path& folder) -> std::uintmax_t {
                                           if (folder == fs::path(WorkArea)) ++asked;
                                           return asked <= GetParam().BatchesWithRoom
                                                      ? std::uintmax_t{1} << 50
                                                      : 0;
                                         };
                                         Click(d.btnOk);
                                       }));
  const int batches = GetParam().BatchesWithRoom;
  if (batches == 0) {
    EXPECT_EQ(Shown(Lang(u"Import", 1411)), 1);
    EXPECT_EQ(PageCount(), 1);
    EXPECT_EQ(b.CurrNote(), 1);
  } else {
    ASSERT_EQ(PageCount(), 1 + 4 * batches);
    EXPECT_EQ(Shown(ImportText(1410).arg(4 * batches).arg(20).toStdU16String()), 1);
    EXPECT_EQ(b.CurrNote(), 2);
  }
}

INSTANTIATE_TEST_SUITE_P(Disks, DiskWithoutRoom,
                         ::testing::Values(TDiskCase{"NoRoomAtAll", 0}, TDiskCase{"RoomForTwoBatches", 2}),
                         [](const auto& info) { return std::string(info.param.Name); });

// A suite of its own: printing and importing a thousand pages takes minutes
// on a busy machine, which the test run's time limit for a suite then gives
// to it alone.
class ThousandPagePrint : public ImportBoardTest {};

TEST_F(ThousandPagePrint, AThousandPagePrintedDocumentArrivesWhole) {
  // Both waits share one deadline below the test run's limit of 300 s, so
  // that a machine too slow for it hears which step was not reached.
  QElapsedTimer whole;
  whole.start();
  const auto left = [&] { return std::max(0, 285000 - static_cast<int>(whole.elapsed())); };
  // A small board and a low resolution keep the thousand pages small.
  TfrmCanvas& b = StartBoard({320, 240});
  const fs::path pdf = FreshDir("docs") / "thousand.pdf";
  MakePdf(pdf, 1000, 144, 108);
  TVirtualPrinter& printer = b.DocumentImport()->Printer();
  printer.Dpi = 20;
  printer.PagesPerFile = 100;
  const fs::path spool = b.DocumentImport()->SpoolFolder();
  TPrintJob job;
  job.Kind = TPrintJob::TKind::Pdf;
  job.Source = pdf;
  printer.Submit(std::move(job));
  TfrmTiffImport* w = nullptr;
  ASSERT_TRUE(WaitUntil(
      [&] { return (w = b.DocumentImport()->TiffImport()) && Exposed(w) && w->btnImport->isEnabled(); },
      left()))
      << "the printed document did not arrive";
  EXPECT_EQ(w->lblPageInfo->text(), "Page 1 of 1000");
  EXPECT_EQ(w->lblInfo->text(), "Please check direction of document.") << "nothing is missing";
  EXPECT_EQ(FilesIn(spool), 10) << "a file per hundred pages";
  Click(w->btnImport);
  ASSERT_TRUE(WaitUntil([&] { return !w->isVisible(); }, left())) << "the import did not end";
  ASSERT_EQ(PageCount(), 1001);
  EXPECT_EQ(b.CurrNote(), 2);
  for (int n : {1, 2, 100, 101, 500, 999, 1000})
    EXPECT_TRUE(Near(PageFile(n + 1).pixelColor(20, 120), PageColour(n))) << "page " << n;
  EXPECT_EQ(FilesIn(spool), 0) << "the printed files go once imported";
}

TEST_F(LongDocumentImport, APrintedDocumentCutShortByTheDiskSaysWhatItTook) {
  TfrmCanvas& b = StartBoard({320, 240});
  const fs::path pdf = FreshDir("docs") / "three hundred.pdf";
  MakePdf(pdf, 300, 144, 108);
  TVirtualPrinter& printer = b.DocumentImport()->Printer();
  printer.Dpi = 20;
  printer.PagesPerFile = 100;
  // Room for two files of a hundred pages, then none.
  std::atomic<int> asked{0};
  printer.DiskSpace = [&](const fs::path&) -> std::uintmax_t {
    return ++asked <= 2 ? std::uintmax_t{1} << 50 : 0;
  };
  TPrintJob job;
  job.Kind = TPrintJob::TKind::Pdf;
  job.Source = pdf;
  printer.Submit(std::move(job));
  TfrmTiffImport* w = nullptr;
  ASSERT_TRUE(WaitUntil(
      [&] { return (w = b.DocumentImport()->TiffImport()) && Exposed(w) && w->btnImport->isEnabled(); },
      240000))
      << "the printed document did not arrive";
  EXPECT_EQ(w->lblPageInfo->text(), "Page 1 of 200");
  EXPECT_EQ(w->lblInfo->text(), ImportText(1414).arg(200).arg(300)) << "the window says what was printed";
  Click(w->btnImport);
  ASSERT_TRUE(WaitUntil([&] { return !w->isVisible(); }, 120000)) << "the import did not end";
  EXPECT_EQ(PageCount(), 201);
}

}  // namespace
}  // namespace veltra::test
