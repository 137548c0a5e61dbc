// A PDF becomes pages as a teacher imports it: the Office button of the page
// ring (or the page strip's import button), the help window, the file
// dialog, the page range, and the pages at the end of the lesson. A
// document that cannot be read or converted is said to be so and leaves
// the lesson as it was.
#include <sys/stat.h>

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBrowser>

#include "board/import/uImportDlg.h"
#include "board/import/uImportMsg.h"
#include "board/layout/Layout.h"
#include "board/uMenu.h"
#include "import/ImportBoard.h"
#include "import/ImportFixtures.h"
#include "support/BoardParts.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;

// Documents from MakePdf show these colours on their left side in turn: page 1 red, page 2 green,
// page 3 blue, page 4 red again. A colour therefore tells which document page a board page was
// made from.
const QColor kRed(255, 0, 0), kGreen(0, 153, 0), kBlue(0, 0, 255);

// Rendering may shift a colour slightly, so each channel may be off by up to 11; a difference of
// 12 already fails.
bool Near(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) < 12 && std::abs(a.green() - b.green()) < 12 && std::abs(a.blue() - b.blue()) < 12;
}

// Types the number into the range edit as a person does: all of it
// selected, then the digits.
void TypeInto(QSpinBox* edit, const QString& text) {
  // The click gives the edit the keyboard; x = 10 lands in the text, away from the arrows at the
  // other end.
  QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(10, edit->height() / 2));
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(edit, text);
}

class PdfImport : public ImportBoardTest {};

// Five pages plus pages 3 to 5 of the document make eight, and the first new one, page 6, becomes
// current. The test starts from page 3 so that appending at the end can be told from inserting
// after the current page.
TEST_F(PdfImport, APageRangeBecomesPagesAtTheEndWithTheFirstOfThemShown) {
  TfrmCanvas& b = StartBoard();
  GrowTo(5);
  b.btnPrevMouseUp();
  b.btnPrevMouseUp();
  ASSERT_EQ(b.CurrNote(), 3) << "the import appends whatever page is current";
  const fs::path pdf = FreshDir("docs") / "twelve pages.pdf";
  MakePdf(pdf, 12);
  // Read after the two steps back, so that the comparison below counts just the page change made
  // by the import.
  const auto recordsBefore = PageRecords();
  // The answer to the file dialog has to be ready before the click that opens the dialog.
  Choose(pdf);
  // The first function opens the dialog, the second works in it while it is open. The result tells
  // whether the dialog appeared at all; without that check the expectations inside could be
  // skipped unnoticed.
  const bool shown = WithModal<TfrmImportDlg>([&] { ClickOffice(); }, [&](TfrmImportDlg& d) {
    EXPECT_EQ(d.lblTotal->text(), "12");
    EXPECT_EQ(d.lblSelected->text(), "twelve pages.pdf");
    EXPECT_EQ(d.edtFrom->value(), 1);
    EXPECT_EQ(d.edtTo->value(), 12);
    EXPECT_FALSE(d.ProgressBar->isVisible());
    TypeInto(d.edtFrom, "3");
    TypeInto(d.edtTo, "5");
    EXPECT_EQ(d.edtFrom->value(), 3);
    EXPECT_EQ(d.edtTo->value(), 5);
    Click(d.btnOk);
  });
  ASSERT_TRUE(shown) << "the range dialog did not open";
  ASSERT_EQ(PageCount(), 8);
  // List positions and file names count from 0, page numbers from 1: page 6 is NoteFileList[5] and
  // is called 005.bmp.
  EXPECT_EQ(NoteFileList[5], u"005.bmp");
  EXPECT_EQ(NoteFileList[6], u"006.bmp");
  EXPECT_EQ(NoteFileList[7], u"007.bmp");
  EXPECT_EQ(CacheNoteList.size(), 8u);
  EXPECT_EQ(b.CurrNote(), 6);
  auto records = PageRecords();
  ASSERT_EQ(records.size(), recordsBefore.size() + 1) << "one page change for the whole import";
  // A record holds the page's file name without its extension, so "005" is page 6.
  EXPECT_EQ(records.back(), u"005");
  // Pages 3, 4, 5 of the document: blue, red, green on their left.
  EXPECT_TRUE(Near(PageFile(6).pixelColor(100, 500), kBlue));
  EXPECT_TRUE(Near(PageFile(7).pixelColor(100, 500), kRed));
  EXPECT_TRUE(Near(PageFile(8).pixelColor(100, 500), kGreen));
  // The height follows from a sheet of 595 by 842 points: 1920 * 842 / 595 = 2717.
  EXPECT_EQ(PageFileSize(6), QSize(1920, 2717)) << "A4 portrait as wide as the board";
  // Painting may come later than the page change, so the screen is polled while the page files
  // above are read directly.
  EXPECT_TRUE(WaitUntil([&] { return Near(Screen().pixelColor(100, 500), kBlue); }))
      << "the board shows the first imported page";
  EXPECT_TRUE(ProjectState.Modified);
  // No bitmap of the conversion is left behind.
  for (const auto& e : fs::directory_iterator(fs::path(TempPath)))
    EXPECT_EQ(e.path().filename().string().rfind("$tmp_pdfpages_", 0), std::string::npos) << e.path();
}

// One starting page and twelve imported ones make thirteen. With more pages than one batch holds,
// the order also has to hold where one batch ends and the next begins.
TEST_F(PdfImport, AWholeLongDocumentComesInOrderBatchAfterBatch) {
  TfrmCanvas& b = StartBoard();
  const fs::path pdf = FreshDir("docs") / "twelve.pdf";
  MakePdf(pdf, 12);
  Choose(pdf);
  ASSERT_TRUE(WithModal<TfrmImportDlg>([&] { ClickOffice(); }, [&](TfrmImportDlg& d) {
    ASSERT_LT(d.BatchSize, 12) << "the test needs more than one batch";
    Click(d.btnOk);
  }));
  ASSERT_EQ(PageCount(), 13);
  // Document page n is board page n + 1, because the starting page stays first. Document page 5,
  // for example, takes order[4 % 3], which is green, and is looked up as board page 6.
  const QColor order[] = {kRed, kGreen, kBlue};
  for (int page = 1; page <= 12; ++page)
    EXPECT_TRUE(Near(PageFile(page + 1).pixelColor(100, 500), order[(page - 1) % 3])) << "page " << page;
  EXPECT_EQ(b.CurrNote(), 2);
}

TEST_F(PdfImport, TheHelpWindowComesFirstUntilTheTeacherSaysNotAgain) {
  // Here the board starts with the help window switched on; the other tests go straight to the
  // file dialog.
  TfrmCanvas& b = StartBoard({1920, 1080}, true);
  const fs::path pdf = FreshDir("docs") / "two.pdf";
  MakePdf(pdf, 2);
  // No file name stands for a cancelled file dialog. It is set again before the second click,
  // since each click opens a file dialog of its own.
  platform::TDialogScript::AnswerFileDialog(std::nullopt);
  bool helped = WithModal<TfrmImportMsg>([&] { ClickOffice(); }, [&](TfrmImportMsg& m) {
    EXPECT_EQ(m.windowTitle(), "How to Import Document");
    EXPECT_EQ(m.size(), QSize(501, 308));
    EXPECT_TRUE(m.RichEdit1->toPlainText().contains("PDF")) << "the help text is there";
    Click(m.btnOk);
  });
  EXPECT_TRUE(helped);
  EXPECT_TRUE(AppInfo.ShowImportMsg) << "shown again next time";
  EXPECT_EQ(PageCount(), 1) << "a cancelled file dialog changes nothing";

  platform::TDialogScript::AnswerFileDialog(std::nullopt);
  helped = WithModal<TfrmImportMsg>([&] { ClickOffice(); }, [&](TfrmImportMsg& m) {
    // The tick has to be set before OK closes the window; the first round pressed OK without it
    // and left the setting on.
    Click(m.chkShowMsg);
    Click(m.btnOk);
  });
  EXPECT_TRUE(helped);
  EXPECT_FALSE(AppInfo.ShowImportMsg);

  // Straight to the file dialog and the range from now on.
  Choose(pdf);
  // The untouched range covers the whole document, so both pages join the starting one and the
  // count is 3.
  EXPECT_TRUE(WithModal<TfrmImportDlg>([&] { ClickOffice(); }, [&](TfrmImportDlg& d) { Click(d.btnOk); }));
  EXPECT_EQ(PageCount(), 3);
  EXPECT_EQ(b.CurrNote(), 2);
}

TEST_F(PdfImport, ThePageStripsImportButtonImportsToo) {
  TfrmCanvas& b = StartBoard();
  b.Layout().DockToolBar(TToolPosition::fpBottom);
  ASSERT_TRUE(WaitUntil([&] { return ToolButton(b, "btnNoteUp")->isVisible(); }))
      << "the docked bar shows its page buttons";
  const fs::path pdf = FreshDir("docs") / "three.pdf";
  MakePdf(pdf, 3);
  // The arrow beside the page button opens the strip of page kinds.
  Click(ToolButton(b, "btnNoteUp"));
  // frmMenu can still be null while the strip is being opened, so the pointer is tested before the
  // window behind it.
  ASSERT_TRUE(WaitUntil([&] { return frmMenu && Exposed(frmMenu); }, 20000)) << "the page strip did not open";
  // The strip's buttons are told apart by Tag, and the import has 7. Places in Btns may be empty,
  // hence the null test in the loop.
  TPngImageButton* import = nullptr;
  for (TPngImageButton* button : frmMenu->Btns)
    if (button && button->Tag == 7) import = button;
  ASSERT_NE(import, nullptr);
  EXPECT_TRUE(import->isEnabled()) << "the strip offers the import";
  Choose(pdf);
  // From stays at 1, so a To of 2 takes two of the three pages: 1 + 2 = 3 on the board.
  EXPECT_TRUE(WithModal<TfrmImportDlg>([&] { Click(import); }, [&](TfrmImportDlg& d) {
    TypeInto(d.edtTo, "2");
    Click(d.btnOk);
  }));
  EXPECT_EQ(PageCount(), 3);
  EXPECT_EQ(b.CurrNote(), 2);
}

TEST_F(PdfImport, TheRangeArrowsKeepFromBelowToAndLettersDoNothing) {
  StartBoard();
  const fs::path pdf = FreshDir("docs") / "five.pdf";
  MakePdf(pdf, 5);
  Choose(pdf);
  EXPECT_TRUE(WithModal<TfrmImportDlg>([&] { ClickOffice(); }, [&](TfrmImportDlg& d) {
    // Both ends are brought to 2, where the next step up of From or down of To would cross the
    // other. To may still go up to 3, since the document has five pages.
    TypeInto(d.edtTo, "2");
    TypeInto(d.edtFrom, "2");
    QTest::keyClick(d.edtFrom, Qt::Key_Up);
    EXPECT_EQ(d.edtFrom->value(), 2) << "From never passes To by the arrows";
    QTest::keyClick(d.edtTo, Qt::Key_Down);
    EXPECT_EQ(d.edtTo->value(), 2) << "To never falls below From by the arrows";
    QTest::keyClick(d.edtTo, Qt::Key_Up);
    EXPECT_EQ(d.edtTo->value(), 3);
    QTest::keyClicks(d.edtTo, "x-+ ");
    // Value and text are both checked, because the text could hold a stray character while the
    // number stays 3.
    EXPECT_EQ(d.edtTo->value(), 3);
    EXPECT_EQ(d.edtTo->text(), "3") << "letters and signs never reach the edit";
    Click(d.btnCancel);
  }));
  EXPECT_EQ(PageCount(), 1);
}

TEST_F(PdfImport, AnIncorrectRangeIsSaidAndTheDialogStays) {
  TfrmCanvas& b = StartBoard();
  const fs::path pdf = FreshDir("docs") / "five.pdf";
  MakePdf(pdf, 5);
  Choose(pdf);
  // Typed numbers may cross, unlike those set by the arrows; the range is judged when OK is
  // clicked. Cancel at the end is what closes the dialog and lets WithModal return.
  EXPECT_TRUE(WithModal<TfrmImportDlg>([&] { ClickOffice(); }, [&](TfrmImportDlg& d) {
    TypeInto(d.edtFrom, "5");
    TypeInto(d.edtTo, "3");
    Click(d.btnOk);
    EXPECT_EQ(Shown(u"Incorrect range"), 1);
    const auto shown = platform::TDialogScript::Shown();
    ASSERT_FALSE(shown.empty());
    // The mask 0xF0 keeps the icon bits of the message box style and drops the bits for its
    // buttons.
    EXPECT_EQ(shown.back().Style & 0xF0u, platform::MB_ICONERROR);
    EXPECT_TRUE(d.isVisible()) << "the dialog stays open for a correction";
    EXPECT_TRUE(d.btnOk->isEnabled());
    Click(d.btnCancel);
  }));
  EXPECT_EQ(PageCount(), 1);
  EXPECT_EQ(b.CurrNote(), 1);
}

TEST_F(PdfImport, ADamagedDocumentIsSaidToBeUnreadableAndAddsNothing) {
  TfrmCanvas& b = StartBoard();
  GrowTo(3);
  const fs::path pdf = FreshDir("docs") / "cut.pdf";
  MakeTruncatedPdf(pdf);
  const auto records = PageRecords();
  Choose(pdf);
  // No range dialog is awaited here: the document fails before there is a page count to offer, and
  // the message has been shown by the time the click returns.
  ClickOffice();
  EXPECT_EQ(Shown(Lang(u"Import", 1405)), 1);
  EXPECT_EQ(PageCount(), 3);
  EXPECT_EQ(b.CurrNote(), 3);
  EXPECT_EQ(PageRecords(), records);
}

// Ghostscript that counts five pages and then fails to render them, or
// says it rendered them and wrote nothing.
class FailingConversion : public ImportBoardTest, public ::testing::WithParamInterface<const char*> {};

// The current page is 3 of 4, neither the last nor the first, so a failed import that moved the
// teacher elsewhere would show up in CurrNote and in the page records.
TEST_P(FailingConversion, IsSaidAddsNothingAndKeepsThePage) {
  TfrmCanvas& b = StartBoard();
  GrowTo(4);
  b.btnPrevMouseUp();
  const fs::path fakes = FreshDir("fake-gs");
  // A call with -dNODISPLAY is the page count and is answered with 5; other calls run the test's
  // parameter as the conversion. The range dialog therefore opens normally and the failure comes
  // after OK.
  WriteFile(fakes / "gs", std::string("#!/bin/sh\ncase \"$*\" in *-dNODISPLAY*) echo 5; exit 0;; esac\n") +
                              GetParam() + "\n");
  ::chmod((fakes / "gs").c_str(), 0755);
  const fs::path pdf = FreshDir("docs") / "five.pdf";
  MakePdf(pdf, 5);
  const auto records = PageRecords();
  // The folder with the fake comes first, so "gs" is found there before an installed one. The
  // object has a name so that the changed path lasts until the test ends.
  TPathOverride path(fakes.string() + ":/usr/bin:/bin");
  Choose(pdf);
  EXPECT_TRUE(WithModal<TfrmImportDlg>([&] { ClickOffice(); }, [&](TfrmImportDlg& d) {
    EXPECT_EQ(d.lblTotal->text(), "5");
    Click(d.btnOk);
  }));
  EXPECT_EQ(Shown(Lang(u"Import", 1405)), 1);
  EXPECT_EQ(PageCount(), 4);
  EXPECT_EQ(CacheNoteList.size(), 4u);
  EXPECT_EQ(b.CurrNote(), 3);
  EXPECT_EQ(PageRecords(), records);
}

// The second script exits with 0, so judging the conversion by its exit code alone would take it
// for a success; the bitmaps themselves have to be looked for.
INSTANTIATE_TEST_SUITE_P(Ghostscript, FailingConversion,
                         ::testing::Values("echo 'Page 1'; exit 1", "echo 'Processing pages 1 through 5.'; exit 0"));

// Names Ghostscript or an older import would have misread: the document
// is imported and the work folders stay.
class PdfNames : public ImportBoardTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(PdfNames, ImportWhateverTheDocumentIsCalled) {
  TfrmCanvas& b = StartBoard();
  const fs::path pdf = FreshDir("docs") / fs::u8path(GetParam());
  MakePdf(pdf, 2);
  Choose(pdf);
  EXPECT_TRUE(WithModal<TfrmImportDlg>([&] { ClickOffice(); }, [&](TfrmImportDlg& d) {
    EXPECT_EQ(d.lblTotal->text(), "2");
    Click(d.btnOk);
  }));
  EXPECT_EQ(PageCount(), 3);
  EXPECT_EQ(b.CurrNote(), 2);
  for (const std::u16string& folder : {TempPath, WorkArea, CacheArea})
    EXPECT_TRUE(fs::is_directory(fs::path(folder))) << fs::path(folder);
  // A null image means that the page's file is missing or cannot be read, so this covers the
  // starting page as well as the two imported ones.
  for (int page = 1; page <= 3; ++page) EXPECT_FALSE(PageFile(page).isNull()) << page;
  EXPECT_TRUE(fs::exists(pdf)) << "the document itself is left alone";
}

// Parentheses enclose strings in PostScript, and here they are also left unbalanced. "-r10" starts
// like Ghostscript's resolution switch, and "% d" in the last name reads like a number's place in
// an output file pattern.
INSTANTIATE_TEST_SUITE_P(Names, PdfNames,
                         ::testing::Values("Unit (3) slides.pdf", "a) b (c.pdf", ".lesson.pdf", "-r10.pdf",
                                           "50% done.pdf"));

// Calls the board's side of the import directly, with no dialog and no Ghostscript, so sizes and
// edges can be checked to the pixel.
TEST_F(PdfImport, ARenderedPageIsFittedToTheBoardOnGrey) {
  TfrmCanvas& b = StartBoard();
  const fs::path dir = FreshDir("bitmaps");
  struct TCase {
    QSize Bitmap;
    QSize Page;
    int Left, Width;
  };
  // The landscape bitmap is fitted to the height: 1080 * 3300 / 2550 = 1398 wide, with (1920 -
  // 1398) / 2 = 261 grey on each side. The portrait one is fitted to the width, and the page grows
  // to 1920 * 3508 / 2480 = 2716 high.
  const TCase cases[] = {{{3300, 2550}, {1920, 1080}, 261, 1398}, {{2480, 3508}, {1920, 2716}, 0, 1920}};
  for (const TCase& c : cases) {
    QImage bitmap(c.Bitmap, QImage::Format_RGB32);
    bitmap.fill(QColor(0, 0, 255));
    const fs::path file = dir / "001.bmp";
    ASSERT_TRUE(bitmap.save(QString::fromStdString(file.string()), "BMP"));
    const int before = PageCount();
    const std::u16string name = b.DocumentImport()->Board().AddImagePage(file.u16string());
    ASSERT_FALSE(name.empty());
    // The number in the name is the page count before the call: with one page on the board the new
    // file is 001.bmp, and it is page 2.
    EXPECT_EQ(name, QString::asprintf("%03d.bmp", before).toStdU16String());
    const QImage page = PageFile(before + 1);
    ASSERT_EQ(page.size(), c.Page);
    // The cache keeps a file of the same name, which must have the page's full size too; the
    // reader is asked for the size without decoding the picture.
    EXPECT_EQ(QImageReader(QString::fromStdU16String((fs::path(CacheArea) / fs::path(name)).u16string())).size(),
              c.Page);
    const int y = c.Page.height() / 2;
    if (c.Left > 0) {
      // For the landscape case the last grey column on the left is 260 and the first on the right
      // is 261 + 1398 = 1659; the bitmap fills 261 to 1658.
      EXPECT_EQ(page.pixelColor(c.Left - 1, y), QColor(128, 128, 128));
      EXPECT_EQ(page.pixelColor(c.Left + c.Width, y), QColor(128, 128, 128));
    }
    EXPECT_EQ(page.pixelColor(c.Left, y), QColor(0, 0, 255));
    EXPECT_EQ(page.pixelColor(c.Left + c.Width - 1, y), QColor(0, 0, 255));
    EXPECT_EQ(page.pixelColor(c.Left + 1, 0), QColor(0, 0, 255)) << "the top is not cut off";
    EXPECT_EQ(page.pixelColor(c.Left + 1, c.Page.height() - 1), QColor(0, 0, 255)) << "nor the bottom";
  }
  // A bitmap that is not there is reported by an empty name, which callers have to check before
  // using it.
  EXPECT_TRUE(b.DocumentImport()->Board().AddImagePage((dir / "missing.bmp").u16string()).empty());
}

}  // namespace
}  // namespace veltra::test
