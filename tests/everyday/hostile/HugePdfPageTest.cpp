// PDF pages of any size, however absurd, imported as a teacher does: a page
// is rendered at the finest resolution that keeps its bitmap within the
// bound, and a page too large for that even at one dot per inch is never
// handed to Ghostscript to render; it is left out, the teacher is told that
// it is too large, the other pages come in, and the board goes on drawing.
// The documents are PDF text written here, so that their media boxes can be
// as large as a hostile file makes them.

#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <cmath>
#include <limits>
#include <sstream>

#include "board/import/PageFit.h"
#include "board/import/uImportDlg.h"
#include "import/ImportBoard.h"
#include "platform/Ghostscript.h"
#include "support/DiskBound.h"

namespace veltra::test {
namespace huge_pdf_page_test {

namespace fs = std::filesystem;

constexpr double kInch = 72.0;

// The resolution chosen for a page of w x h points.
struct TDpiCase {
  const char* Name;
  double Width, Height;
  int Dpi;
};

class PdfPageResolution : public ::testing::TestWithParam<TDpiCase> {};

TEST_P(PdfPageResolution, IsTheFinestWholeResolutionWithinTheBoundOrNoneAtAll) {
  const TDpiCase& c = GetParam();
  const int dpi = PdfPageDpi(c.Width, c.Height);
  EXPECT_EQ(dpi, c.Dpi);
  if (dpi == 0) {
    EXPECT_FALSE(PdfPagePixels(c.Width, c.Height, 1).isValid()) << "not even one dot per inch fits";
    return;
  }
  const QSize pixels = PdfPagePixels(c.Width, c.Height, dpi);
  ASSERT_TRUE(pixels.isValid());
  EXPECT_LE(pixels.width(), kMaxRenderedPageSide);
  EXPECT_LE(pixels.height(), kMaxRenderedPageSide);
  EXPECT_LE(static_cast<double>(pixels.width()) * pixels.height(), kMaxRenderedPagePixels);
  if (dpi < kPdfRenderDpi) {
    EXPECT_FALSE(PdfPagePixels(c.Width, c.Height, dpi + 1).isValid())
        << "one dot per inch more passes the bound";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, PdfPageResolution,
    ::testing::Values(TDpiCase{"Letter", 612, 792, 300}, TDpiCase{"TinyPage", 0.5, 0.5, 300},
                      TDpiCase{"TwoHundredInchesSquare", 200 * kInch, 200 * kInch, 27},
                      // The side bound: 100 inches at 300 dpi are exactly 30000 pixels.
                      TDpiCase{"SideAtTheBoundAt300", 100 * kInch, kInch, 300},
                      TDpiCase{"SideJustPastTheBoundAt300", 100.01 * kInch, kInch, 299},
                      // At one dot per inch: the largest square within 30 million
                      // pixels, the next inch, and a side of 30000 inches.
                      TDpiCase{"LargestSquareAtOneDpi", 5477 * kInch, 5477 * kInch, 1},
                      TDpiCase{"SquareOneInchLarger", 5478 * kInch, 5478 * kInch, 0},
                      // Within the bound as a real number, past it once each side
                      // is rounded up to a whole pixel.
                      TDpiCase{"PastTheBoundOnlyOnceRoundedUp", 5477.1 * kInch, 5477.1 * kInch, 0},
                      TDpiCase{"RoundedUpAtTwoDpi", 2738.6 * kInch, 2738.6 * kInch, 1},
                      TDpiCase{"LongestSideAtOneDpi", 30000 * kInch, kInch, 1},
                      TDpiCase{"SideHalfAnInchLonger", 30000.5 * kInch, kInch, 0},
                      TDpiCase{"SixtyThousandInches", 60000 * kInch, 60000 * kInch, 0},
                      TDpiCase{"PastEveryInteger", 1e300, 1e300, 0},
                      TDpiCase{"Infinite", std::numeric_limits<double>::infinity(), 612, 0},
                      TDpiCase{"NotANumber", std::numeric_limits<double>::quiet_NaN(), 612, 0},
                      TDpiCase{"NoWidth", 0, 612, 0}, TDpiCase{"NegativeHeight", 612, -792, 0}),
    [](const auto& info) { return std::string(info.param.Name); });

// A page of a hand-written PDF: its media box, its user unit, and a red
// block over its left quarter.
struct TPdfPage {
  double Width = 612, Height = 792;
  double UserUnit = 1;
};

std::string Number(double v) {
  return QString::number(v, 'g', 15).toStdString();
}

std::string MinimalPdf(const std::vector<TPdfPage>& pages) {
  std::ostringstream pdf;
  std::vector<std::streamoff> offsets;
  const auto object = [&](const std::string& body) {
    offsets.push_back(pdf.tellp());
    pdf << offsets.size() << " 0 obj\n" << body << "\nendobj\n";
  };
  pdf << "%PDF-1.6\n";
  object("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (std::size_t i = 0; i < pages.size(); ++i) kids += std::to_string(3 + 2 * i) + " 0 R ";
  object("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const TPdfPage& p = pages[i];
    object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + Number(p.Width) + " " + Number(p.Height) +
           "] /UserUnit " + Number(p.UserUnit) + " /Contents " + std::to_string(4 + 2 * i) + " 0 R >>");
    const std::string content = "1 0 0 rg 0 0 " + Number(p.Width / 4) + " " + Number(p.Height) + " re f\n";
    object("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream");
  }
  const std::streamoff xref = pdf.tellp();
  pdf << "xref\n0 " << offsets.size() + 1 << "\n0000000000 65535 f \n";
  for (std::streamoff at : offsets) {
    char entry[21];
    std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", static_cast<long long>(at));
    pdf << entry;
  }
  pdf << "trailer\n<< /Size " << offsets.size() + 1 << " /Root 1 0 R >>\nstartxref\n" << xref << "\n%%EOF\n";
  return pdf.str();
}

bool HaveGhostscript() {
  return !QStandardPaths::findExecutable("gs").isEmpty();
}

// What Ghostscript reads of a page's size, and what the import makes of it.
struct TReadCase {
  const char* Name;
  TPdfPage Page;
  double WidthInches, HeightInches;
  int Dpi;
};

class HugePdfPageSizes : public ::testing::TestWithParam<TReadCase> {};

TEST_P(HugePdfPageSizes, AreReadWithTheirUserUnitAndJudgedByTheBound) {
  if (!HaveGhostscript()) VELTRA_MISSING("Ghostscript is not installed");
  const TReadCase& c = GetParam();
  const fs::path pdf = FreshDir("sizes") / "page.pdf";
  WriteFile(pdf, MinimalPdf({c.Page}));
  platform::TGhostscriptRun run;
  const auto sizes = platform::PdfPageSizes(pdf, 1, 1, &run);
  ASSERT_TRUE(sizes) << run.Output;
  ASSERT_EQ(sizes->size(), 1u);
  EXPECT_NEAR((*sizes)[0].Width / kInch, c.WidthInches, c.WidthInches * 1e-6);
  EXPECT_NEAR((*sizes)[0].Height / kInch, c.HeightInches, c.HeightInches * 1e-6);
  EXPECT_EQ(PdfPageDpi((*sizes)[0].Width, (*sizes)[0].Height), c.Dpi);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, HugePdfPageSizes,
    ::testing::Values(TReadCase{"Letter", {612, 792}, 8.5, 11, 300},
                      TReadCase{"LargestSquareAtOneDpi", {5477 * kInch, 5477 * kInch}, 5477, 5477, 1},
                      TReadCase{"SquareOneInchLarger", {5478 * kInch, 5478 * kInch}, 5478, 5478, 0},
                      TReadCase{"SixtyThousandInches", {60000 * kInch, 60000 * kInch}, 60000, 60000, 0},
                      // A box of the largest size a reader is asked to take, made
                      // larger still by its user unit.
                      TReadCase{"LargeUserUnit", {14400, 14400, 75000}, 15e6, 15e6, 0}),
    [](const auto& info) { return std::string(info.param.Name); });

// Ghostscript found first on PATH as a script that notes each run's
// arguments before it runs the real program.
class TGhostscriptLog {
 public:
  TGhostscriptLog() : folder_(FreshDir("gs-log")), log_(folder_ / "runs.txt") {
    const QString real = QStandardPaths::findExecutable("gs");
    WriteFile(folder_ / "gs", "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + log_.string() + "'\nexec '" +
                                  real.toStdString() + "' \"$@\"\n");
    fs::permissions(folder_ / "gs", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    path_ = std::make_unique<TPathOverride>(fs::path(folder_.string() + ":" + (path ? path : "")));
  }
  // The pages of every bitmap rendering, first and last of each run.
  std::vector<std::pair<int, int>> RenderedRanges() const {
    std::vector<std::pair<int, int>> ranges;
    std::istringstream lines(fs::exists(log_) ? ReadFile(log_) : std::string());
    for (std::string line; std::getline(lines, line);) {
      if (line.find("-sDEVICE=bmp16m") == std::string::npos) continue;
      const auto value = [&](const std::string& option) {
        const auto at = line.find(option);
        return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + option.size());
      };
      ranges.emplace_back(value("-dFirstPage="), value("-dLastPage="));
    }
    return ranges;
  }

 private:
  fs::path folder_, log_;
  std::unique_ptr<TPathOverride> path_;
};

QString ImportText(int key) {
  return QString::fromStdU16String(Lang(u"Import", key));
}

const TPdfPage kHuge{60000 * kInch, 60000 * kInch};
const TPdfPage kHugeByUserUnit{14400, 14400, 75000};
const TPdfPage kLetter{612, 792};

// A document, which of its pages come in, and what the teacher is told.
struct TImportCase {
  const char* Name;
  std::vector<TPdfPage> Pages;
  std::vector<int> TooLarge;  // its pages left out (1-based)
  int SaidKey;                // the message, with what fills it in
  std::vector<QString> SaidWith;
};

class HugePdfPageImport : public ImportBoardTest, public ::testing::WithParamInterface<TImportCase> {};

TEST_P(HugePdfPageImport, LeavesOutWhatNoResolutionBoundsAndSaysItIsTooLarge) {
  if (!HaveGhostscript()) VELTRA_MISSING("Ghostscript is not installed");
  const TImportCase& c = GetParam();
  TfrmCanvas& b = StartBoard();
  const fs::path pdf = FreshDir("docs") / "atlas.pdf";
  WriteFile(pdf, MinimalPdf(c.Pages));
  const TGhostscriptLog gs;
  constexpr std::uintmax_t kDiskBound = 64ull << 20;
  const std::uintmax_t peak = PeakBytesWhile(fs::path(TempPath), kDiskBound, [&] {
    Choose(pdf);
    ASSERT_TRUE(WithModal<TfrmImportDlg>([&] { ClickOffice(); },
                                         [&](TfrmImportDlg& d) {
                                           EXPECT_EQ(d.lblTotal->text(), QString::number(c.Pages.size()));
                                           Click(d.btnOk);
                                         }))
        << "the range dialog did not open";
  });
  if (HasFatalFailure()) return;
  EXPECT_LT(peak, kDiskBound) << "the temporary folder stayed small";
  for (const auto& [first, last] : gs.RenderedRanges())
    for (int page : c.TooLarge)
      EXPECT_FALSE(page >= first && page <= last) << "page " << page << " was given to Ghostscript to render";

  const int imported = static_cast<int>(c.Pages.size() - c.TooLarge.size());
  ASSERT_EQ(PageCount(), 1 + imported);
  for (int page = 2; page <= PageCount(); ++page)
    EXPECT_EQ(PageFileSize(page).width(), 1920) << "a page as wide as the board";
  // The one message is the true reason; no other is given.
  std::vector<std::u16string> said;
  for (const auto& box : Boxes()) said.push_back(box.Text);
  QString expected = ImportText(c.SaidKey);
  for (const QString& part : c.SaidWith) expected = expected.arg(part);
  EXPECT_EQ(said, std::vector<std::u16string>{expected.toStdU16String()});
  for (int wrong : {1405, 1408, 1411, 1412}) EXPECT_EQ(Shown(Lang(u"Import", wrong)), 0) << wrong;

  // The board answers the pen at once: a stroke drawn across the page shows.
  TPaintBox* pb = PagePaintBox(b);
  const QImage before = Screen();
  const QPoint from(900, 400), to(1300, 600);
  QTest::mousePress(pb, Qt::LeftButton, Qt::NoModifier, from);
  for (int i = 1; i <= 20; ++i) QTest::mouseMove(pb, from + (to - from) * i / 20);
  QTest::mouseRelease(pb, Qt::LeftButton, Qt::NoModifier, to);
  int inked = 0;
  EXPECT_TRUE(WaitUntil(
      [&] {
        const QImage after = Screen();
        inked = 0;
        for (int i = 2; i <= 18; ++i) {
          const QPoint p = from + (to - from) * i / 20;
          inked += after.pixelColor(p) != before.pixelColor(p) ? 1 : 0;
        }
        return inked >= 15;
      },
      20000))
      << "only " << inked << " of 17 points of the stroke show";
}

INSTANTIATE_TEST_SUITE_P(
    Documents, HugePdfPageImport,
    ::testing::Values(TImportCase{"TheOnlyPage", {kHuge}, {1}, 1417, {"1", "60000", "60000"}},
                      TImportCase{
                          "OneAfterAnOrdinaryPage", {kLetter, kHuge}, {2}, 1415, {"2", "60000", "60000"}},
                      TImportCase{"TwoAroundAnOrdinaryPage",
                                  {kHugeByUserUnit, kLetter, kHuge},
                                  {1, 3},
                                  1416,
                                  {"2", "1", "1.5e+07", "1.5e+07"}}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace huge_pdf_page_test
}  // namespace veltra::test
