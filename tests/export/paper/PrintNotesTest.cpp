// Pages printed on a printer that writes each job to a PDF file: one job
// and one sheet per page, the sheet turned by the page's shape, the page
// centred and whole on it; a range whose last page is below its first
// prints nothing; a page that cannot be read stops the printing with its
// number, the pages before it printed.
#include "../ExportSupport.h"
#include "board/export/NotePrinting.h"
#include "board/export/PageOnPaper.h"

namespace veltra::test {
namespace {

// A4 in points, as the PDF printer prints on it.
const std::array<double, 4> kPortrait{0, 0, 595, 842}, kLandscape{0, 0, 842, 595};

class PrintingPages : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::TPrinter::RemovePdfPrinters();
    jobs = FreshDir("jobs");
    pages = FreshDir("pages");
    platform::TPrinter::AddPdfPrinter(u"Test PDF", jobs);
    platform::TPrinter& printer = platform::TPrinter::Instance();
    const auto names = printer.Printers();
    printer.SetPrinterIndex(static_cast<int>(names.size()) - 1);
    ASSERT_EQ(names.at(static_cast<std::size_t>(printer.PrinterIndex())), u"Test PDF");
  }
  void TearDown() override { platform::TPrinter::RemovePdfPrinters(); }

  // A page in two colours: its left half `left`, the rest `right`.
  void Page(int n, QSize size, QColor left, QColor right) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(right);
    for (int y = 0; y < size.height(); ++y)
      for (int x = 0; x < size.width() / 2; ++x) image.setPixelColor(x, y, left);
    ASSERT_TRUE(image.save(Q(pages / (std::to_string(n) + ".bmp")), "BMP"));
  }

  std::function<fs::path(int)> PageFile() {
    return [this](int n) { return pages / (std::to_string(n) + ".bmp"); };
  }

  fs::path jobs, pages;
};

TEST_F(PrintingPages, EachPageIsAJobOfOneSheetTurnedByItsShape) {
  Page(1, {800, 600}, Qt::red, Qt::blue);
  Page(2, {600, 800}, Qt::green, Qt::black);
  Page(3, {500, 500}, Qt::blue, Qt::red);
  std::string error;
  ASSERT_TRUE(PrintNotes(platform::TPrinter::Instance(), PageFile(), 1, 3, error)) << error;
  EXPECT_EQ(Listing(jobs), (std::vector<std::string>{"job-001.pdf", "job-002.pdf", "job-003.pdf"}));
  const std::array<double, 4> expected[] = {kLandscape, kPortrait, kPortrait};
  for (int job = 1; job <= 3; ++job) {
    const auto boxes = PdfPageBoxes(jobs / ("job-00" + std::to_string(job) + ".pdf"));
    ASSERT_EQ(boxes.size(), 1u) << "job " << job << " is one sheet";
    EXPECT_EQ(boxes[0], expected[job - 1]) << "job " << job;
  }
}

struct TPlacedCase {
  const char* Name;
  QSize Page;
};

class PlacedPicture : public PrintingPages, public ::testing::WithParamInterface<TPlacedCase> {};

// The picture as printed: where its ink lies on the sheet, and its colours.
TEST_P(PlacedPicture, StandsWholeAndCentredOnTheSheet) {
  const QSize size = GetParam().Page;
  Page(1, size, QColor(220, 20, 20), QColor(20, 20, 220));
  std::string error;
  ASSERT_TRUE(PrintNotes(platform::TPrinter::Instance(), PageFile(), 1, 1, error)) << error;
  const QImage sheet = RenderPdfPage(jobs / "job-001.pdf", 1, 40);
  ASSERT_FALSE(sheet.isNull());
  const TPaperPlacement at = PlacePageOnPaper(size.width(), size.height(), sheet.width(), sheet.height());
  const QRect ink = InkBox(sheet);
  EXPECT_NEAR(ink.left(), at.X, 2) << GetParam().Name;
  EXPECT_NEAR(ink.top(), at.Y, 2);
  EXPECT_NEAR(ink.right(), at.X + at.Width - 1, 2);
  EXPECT_NEAR(ink.bottom(), at.Y + at.Height - 1, 2);
  EXPECT_GE(ink.left(), 0);
  EXPECT_LT(ink.bottom(), sheet.height());
  // The left half red, the right half blue, top to bottom.
  for (double v : {0.02, 0.5, 0.98}) {
    const int y = at.Y + static_cast<int>(v * at.Height);
    EXPECT_TRUE(Near(sheet.pixelColor(at.X + at.Width / 4, y), QColor(220, 20, 20))) << "left at " << v;
    EXPECT_TRUE(Near(sheet.pixelColor(at.X + at.Width * 3 / 4, y), QColor(20, 20, 220))) << "right at " << v;
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, PlacedPicture,
                         ::testing::Values(TPlacedCase{"FourToThree", {800, 600}},
                                           TPlacedCase{"Wide", {960, 540}},
                                           TPlacedCase{"ThreeToFour", {600, 800}},
                                           TPlacedCase{"Square", {400, 400}}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(PrintingPages, ARangeEndingBeforeItsStartPrintsNothing) {
  for (int n = 1; n <= 3; ++n) Page(n, {80, 60}, Qt::red, Qt::blue);
  std::string error;
  EXPECT_TRUE(PrintNotes(platform::TPrinter::Instance(), PageFile(), 3, 2, error)) << error;
  EXPECT_TRUE(Listing(jobs).empty());
}

TEST_F(PrintingPages, APageThatCannotBeReadStopsThePrintingWithItsNumber) {
  Page(1, {80, 60}, Qt::red, Qt::blue);
  WriteFile(pages / "2.bmp", "no picture");
  Page(3, {80, 60}, Qt::red, Qt::blue);
  std::string error;
  EXPECT_FALSE(PrintNotes(platform::TPrinter::Instance(), PageFile(), 1, 3, error));
  EXPECT_NE(error.find("page 2"), std::string::npos) << error;
  EXPECT_EQ(Listing(jobs), (std::vector<std::string>{"job-001.pdf"})) << "the page before it stays printed";
  EXPECT_FALSE(platform::TPrinter::Instance().Printing());
}

TEST(Printer, WithoutAnyPrinterNoJobBegins) {
  platform::TPrinter::RemovePdfPrinters();
  platform::TPrinter& printer = platform::TPrinter::Instance();
  if (!printer.Printers().empty()) GTEST_SKIP() << "this computer has printers";
  EXPECT_EQ(printer.PrinterIndex(), -1);
  std::string error;
  EXPECT_FALSE(printer.BeginDoc(error));
  EXPECT_NE(error.find("no printer"), std::string::npos) << error;
  EXPECT_FALSE(printer.Printing());
}

}  // namespace
}  // namespace veltra::test
