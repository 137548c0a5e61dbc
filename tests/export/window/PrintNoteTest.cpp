// "Print Note" from the board's menu, printed on a printer that writes each
// job to a PDF file: the current page on one landscape sheet, whole and
// centred with its own colours; all pages one job each; a range typed into
// the number fields, which only the range choice enables, and a range from
// 3 to 2 that prints nothing; the printer chosen in the list is the one
// printed on and stays chosen; Cancel prints nothing; a computer without a
// printer offers a PDF file in the printer's place.
#include <QComboBox>
#include <QListView>
#include <QRadioButton>
#include <QSpinBox>

#include "ExportBoard.h"
#include "board/export/PageOnPaper.h"
#include "board/export/uPrint.h"
#include "support/BoardParts.h"

namespace veltra::test {
namespace {

const std::array<QColor, 4> kQuarters{QColor(230, 30, 30), QColor(30, 200, 30), QColor(30, 30, 230),
                                      QColor(240, 200, 20)};

class PrintNote : public ExportBoardTest {
 protected:
  void SetUp() override {
    ExportBoardTest::SetUp();
    jobs = FreshDir("jobs");
    platform::TPrinter::AddPdfPrinter(u"Test PDF", jobs);
  }

  bool InDialog(TfrmCanvas& b, const std::function<void(TfrmPrint&)>& act) {
    return WithModal<TfrmPrint>([&] { ClickBoardMenu(b, MenuItem(b, "mnuPrintNote")); }, act);
  }

  // Types a page number into a range field as a teacher would.
  static void TypeNumber(QSpinBox* field, int n) {
    Click(field);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, QString::number(n));
    QTest::keyClick(field, Qt::Key_Tab);
  }

  fs::path jobs;
};

TEST_F(PrintNote, TheCurrentPageIsOneLandscapeSheetWholeAndCentred) {
  TfrmCanvas& b = StartBoard();
  PaintQuarters(b, kQuarters);
  const QSize page(PageBitmap(b)->Width(), PageBitmap(b)->Height());
  ASSERT_GT(page.width(), page.height());
  ASSERT_TRUE(InDialog(b, [&](TfrmPrint& d) {
    EXPECT_EQ(d.windowTitle(), QString::fromStdU16String(Lang(u"Print", 600)));
    EXPECT_EQ(d.cbPrinters->currentText(), QStringLiteral("Test PDF"));
    EXPECT_TRUE(d.rbCurPage->isChecked());
    EXPECT_FALSE(d.udFirstPage->isEnabled());
    EXPECT_FALSE(d.udLastPage->isEnabled());
    Click(d.btnOk);
  }));
  EXPECT_TRUE(Boxes().empty());
  ASSERT_EQ(Listing(jobs), (std::vector<std::string>{"job-001.pdf"}));
  const auto boxes = PdfPageBoxes(jobs / "job-001.pdf");
  ASSERT_EQ(boxes.size(), 1u) << "one sheet";
  EXPECT_EQ(boxes[0], (std::array<double, 4>{0, 0, 842, 595})) << "landscape A4";

  // The page as printed: all of it on the sheet, centred, in its colours.
  const QImage sheet = RenderPdfPage(jobs / "job-001.pdf", 1, 40);
  ASSERT_FALSE(sheet.isNull());
  const TPaperPlacement at = PlacePageOnPaper(page.width(), page.height(), sheet.width(), sheet.height());
  const QRect ink = InkBox(sheet);
  EXPECT_NEAR(ink.left(), at.X, 2);
  EXPECT_NEAR(ink.top(), at.Y, 2);
  EXPECT_NEAR(ink.right(), at.X + at.Width - 1, 2);
  EXPECT_NEAR(ink.bottom(), at.Y + at.Height - 1, 2);
  // Each quarter at its middle and near its outer corner: the top and
  // bottom rows are on the sheet.
  for (int q = 0; q < 4; ++q) {
    const int col = q % 2, row = q / 2;
    for (double f : {0.25, 0.47}) {
      const double u = col == 0 ? 0.5 - f : 0.5 + f, v = row == 0 ? 0.5 - f : 0.5 + f;
      const QPoint p(at.X + static_cast<int>(u * at.Width), at.Y + static_cast<int>(v * at.Height));
      EXPECT_TRUE(Near(sheet.pixelColor(p), kQuarters[static_cast<std::size_t>(q)]))
          << "quarter " << q << " at " << f << ": " << sheet.pixelColor(p).name().toStdString();
    }
  }
}

TEST_F(PrintNote, AllPagesAreAJobEach) {
  TfrmCanvas& b = StartBoard();
  Click(ToolButton(b, "btnPaper"));
  Click(ToolButton(b, "btnPaper"));
  ASSERT_TRUE(InDialog(b, [&](TfrmPrint& d) {
    Click(d.rbEntirePage);
    EXPECT_FALSE(d.udFirstPage->isEnabled());
    Click(d.btnOk);
  }));
  EXPECT_EQ(Listing(jobs), (std::vector<std::string>{"job-001.pdf", "job-002.pdf", "job-003.pdf"}));
  for (const auto& job : Listing(jobs)) EXPECT_EQ(PdfPageBoxes(jobs / job).size(), 1u) << job;
}

struct TRangeCase {
  const char* Name;
  int First, Last;
  std::size_t Jobs;
};

class PrintRange : public PrintNote, public ::testing::WithParamInterface<TRangeCase> {};

TEST_P(PrintRange, PrintsThePagesOfTheTypedRange) {
  const TRangeCase& c = GetParam();
  TfrmCanvas& b = StartBoard();
  Click(ToolButton(b, "btnPaper"));
  Click(ToolButton(b, "btnPaper"));
  ASSERT_TRUE(InDialog(b, [&](TfrmPrint& d) {
    EXPECT_EQ(d.udFirstPage->value(), 1);
    EXPECT_EQ(d.udLastPage->value(), 3) << "the range offered is the whole document";
    EXPECT_EQ(d.udLastPage->maximum(), 3);
    Click(d.rbSelPage);
    EXPECT_TRUE(d.udFirstPage->isEnabled());
    EXPECT_TRUE(d.udLastPage->isEnabled());
    TypeNumber(d.udFirstPage, c.First);
    TypeNumber(d.udLastPage, c.Last);
    EXPECT_EQ(d.udFirstPage->value(), c.First);
    EXPECT_EQ(d.udLastPage->value(), c.Last);
    Click(d.btnOk);
  }));
  EXPECT_TRUE(Boxes().empty()) << "no message either";
  EXPECT_EQ(Listing(jobs).size(), c.Jobs);
}

INSTANTIATE_TEST_SUITE_P(Ranges, PrintRange,
                         ::testing::Values(TRangeCase{"ThreeToTwoPrintsNothing", 3, 2, 0},
                                           TRangeCase{"TwoToThree", 2, 3, 2},
                                           TRangeCase{"TwoToTwo", 2, 2, 1}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(PrintNote, ThePrinterChosenInTheListIsPrintedOnAndStaysChosen) {
  const fs::path other = FreshDir("other-jobs");
  platform::TPrinter::AddPdfPrinter(u"Second PDF", other);
  TfrmCanvas& b = StartBoard();
  ASSERT_TRUE(InDialog(b, [&](TfrmPrint& d) {
    ASSERT_EQ(d.cbPrinters->currentText(), QStringLiteral("Test PDF"));
    // The list opened with a click, the next printer taken with the keys.
    Click(d.cbPrinters);
    QWidget* popup = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (popup = QApplication::activePopupWidget()) != nullptr; }, 10000));
    QListView* list = popup->findChild<QListView*>();
    ASSERT_NE(list, nullptr);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_EQ(d.cbPrinters->currentText(), QStringLiteral("Second PDF"));
    Click(d.btnOk);
  }));
  EXPECT_TRUE(Listing(jobs).empty());
  EXPECT_EQ(Listing(other), (std::vector<std::string>{"job-001.pdf"}));
  // The next time the dialog opens on it.
  ASSERT_TRUE(InDialog(b, [&](TfrmPrint& d) {
    EXPECT_EQ(d.cbPrinters->currentText(), QStringLiteral("Second PDF"));
    Click(d.btnCancel);
  }));
  EXPECT_EQ(Listing(other).size(), 1u) << "Cancel prints nothing";
}

TEST_F(PrintNote, WithoutAPrinterTheDialogOffersAPdfFileInstead) {
  platform::TPrinter::RemovePdfPrinters();
  if (!platform::TPrinter::Instance().Printers().empty()) GTEST_SKIP() << "this computer has printers";
  TfrmCanvas& b = StartBoard();
  ASSERT_TRUE(InDialog(b, [&](TfrmPrint& d) {
    ASSERT_EQ(d.cbPrinters->count(), 1);
    EXPECT_EQ(d.cbPrinters->currentText(), QString::fromStdU16String(Lang(u"Print", 606)));
    Click(d.btnCancel);
  }));
  EXPECT_TRUE(Boxes().empty());
  EXPECT_TRUE(Listing(jobs).empty()) << "Cancel prints nothing";
}

}  // namespace
}  // namespace veltra::test
