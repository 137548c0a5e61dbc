// Printed documents as the board receives them: the import window waits
// for the printer, previews the first page, turns every page on request and
// appends the pages fitted to the board, one per turn of the event loop.
// The printer's messages are sent here as the printer sends them; the
// window is driven with clicks.
#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "import/ImportBoard.h"
#include "import/ImportFixtures.h"
#include "board/import/VirtualPrinter.h"
#include "platform/FreeBitmap.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;

// Differs from the white margins and from the black corner mark of the test pages, so a single
// pixel tells which of them it lies in.
const QColor kPage(40, 120, 200);

// Plays the printer and the teacher. The order matters: Start, then JobBegins to bring up the
// window, Printed to hand over the file, Loaded to wait for the preview, and Import or a click on
// Cancel to finish.
class PrintedImport : public ImportBoardTest {
 protected:
  TfrmCanvas& Start() {
    TfrmCanvas& b = StartBoard();
    spool = b.DocumentImport()->SpoolFolder();
    EXPECT_FALSE(spool.empty());
    return b;
  }
  // The printer's first message: the board shows the window, waiting.
  void JobBegins() {
    // This message carries no data; its number alone tells the board that a job has begun.
    platform::COPYDATASTRUCT cds{kPrintedDocumentData, 0, nullptr};
    platform::SendCopyData(board->Handle(), 0, cds);
  }
  // Valid only once JobBegins has brought up the window, because the result is dereferenced even
  // when the expectation fails.
  TfrmTiffImport& Window() {
    TfrmTiffImport* w = board->DocumentImport()->TiffImport();
    EXPECT_NE(w, nullptr);
    return *w;
  }
  // The printer's second message: the TIFF's path, to the import window.
  void Printed(const fs::path& tiff, std::uint64_t dwData = 0) {
    // Looked up by class name, as a separate printer program would have to do it, not through the
    // board's own pointer.
    const platform::HWND window = platform::FindWindow(u"TfrmTiffImport", u"");
    ASSERT_NE(window, 0u);
    std::u16string text = tiff.u16string();
    // The closing zero is part of the block, and the size is given in bytes: "a.tif" is 5
    // characters plus the zero, so 6 * 2 = 12.
    text.push_back(u'\0');
    platform::COPYDATASTRUCT cds{dwData, static_cast<std::uint32_t>(text.size() * 2), text.data()};
    platform::SendCopyData(window, 0, cds);
  }
  // The window shows the document, ready to import.
  bool Loaded() {
    TfrmTiffImport& w = Window();
    // An enabled Import button is the sign that the document has been read; while the window
    // waits, or after a failure, it stays disabled.
    return WaitUntil([&] { return Exposed(&w) && w.btnImport->isEnabled(); }, 20000);
  }
  // Clicks Import and waits for the window to go.
  void Import() {
    // The window is hidden at the end, not destroyed, so the reference may still be asked whether
    // it is visible.
    TfrmTiffImport& w = Window();
    Click(w.btnImport);
    ASSERT_TRUE(WaitUntil([&] { return !w.isVisible(); }, 60000)) << "the import did not end";
  }
  // Empty until Start has run; files placed in this folder count as the printer's own and are
  // removed after use.
  fs::path spool;
};

TEST_F(PrintedImport, TheWindowWaitsPreviewsAndImportsEveryPageFitted) {
  TfrmCanvas& b = Start();
  GrowTo(3);
  b.btnPrevMouseUp();
  const auto records = PageRecords();
  JobBegins();
  TfrmTiffImport& w = Window();
  ASSERT_TRUE(WaitUntil([&] { return Exposed(&w); }));
  EXPECT_EQ(w.windowTitle(), "Import Document");
  EXPECT_EQ(w.lblInfo->text(), "Importing Document");
  // While waiting, the animation stands in for the preview, and both buttons are held because
  // there is no document yet to import or refuse.
  EXPECT_TRUE(w.Animate1->isVisible());
  EXPECT_FALSE(w.Image321->isVisible());
  EXPECT_FALSE(w.lblPageInfo->isVisible());
  EXPECT_FALSE(w.btnImport->isEnabled());
  EXPECT_FALSE(w.btnCancel->isEnabled());
  EXPECT_EQ(w.size(), QSize(471, 360));

  const fs::path tiff = spool / "job.tif";
  // Portrait, landscape and a red portrait page: the shapes test the fitting, the last colour
  // tests the order.
  MakeTiff(tiff, {{1654, 2339, kPage}, {2339, 1654, kPage}, {1654, 2339, Qt::red}});
  Printed(tiff);
  ASSERT_TRUE(Loaded());
  EXPECT_EQ(w.lblPageInfo->text(), "Page 1 of 3");
  EXPECT_EQ(w.lblInfo->text(), "Please check direction of document.");
  EXPECT_TRUE(w.Image321->isVisible());
  EXPECT_FALSE(w.Animate1->isVisible());
  EXPECT_EQ(w.Image321->Picture().size().width() < w.Image321->Picture().size().height(), true);

  Click(w.btnImport);
  // A page per turn of the event loop: the click returns with the import
  // under way and the window's buttons held.
  EXPECT_EQ(PageCount(), 3) << "no page is added within the click";
  EXPECT_TRUE(w.ProgressBar1->isVisible());
  EXPECT_FALSE(w.btnImport->isEnabled());
  EXPECT_TRUE(w.btnCancel->isEnabled()) << "the import can be stopped";
  ASSERT_TRUE(WaitUntil([&] { return !w.isVisible(); }, 60000));

  ASSERT_EQ(PageCount(), 6);
  EXPECT_EQ(b.CurrNote(), 4);
  // 1920 * 2339 / 1654 = 2715, so the page is made higher than the screen and nothing is cut off.
  EXPECT_EQ(PageFileSize(4), QSize(1920, 2715)) << "a portrait page as wide as the board";
  const QImage landscape = PageFile(5);
  ASSERT_EQ(landscape.size(), QSize(1920, 1080));
  // Fitted to the height, the page is 1080 * 2339 / 1654 = 1527 wide and runs from x = 196 to
  // 1722. Columns 195 and 1724 lie just outside it; 200 and 1718 lie a few pixels inside, clear of
  // the edges.
  EXPECT_EQ(landscape.pixelColor(195, 540), QColor(Qt::white));
  EXPECT_EQ(landscape.pixelColor(200, 540), kPage) << "1527 wide at x 196";
  EXPECT_EQ(landscape.pixelColor(1718, 540), kPage);
  EXPECT_EQ(landscape.pixelColor(1724, 540), QColor(Qt::white));
  EXPECT_EQ(PageFile(6).pixelColor(1000, 1000), QColor(Qt::red));
  const auto after = PageRecords();
  ASSERT_EQ(after.size(), records.size() + 1);
  // Three pages came in but one page change is recorded, and it names page 4, the first of them.
  EXPECT_EQ(after.back() + u".bmp", NoteFileList[3]);
  EXPECT_FALSE(fs::exists(tiff)) << "the printed file goes once imported";
  EXPECT_TRUE(WaitUntil([&] { return Screen().pixelColor(1000, 500) == kPage; }))
      << "the board shows the first imported page";
}

TEST_F(PrintedImport, RotationTurnsThePreviewAndEveryPage) {
  Start();
  JobBegins();
  const fs::path tiff = spool / "portrait.tif";
  MakeTiff(tiff, {{1654, 2339, kPage}, {1654, 2339, kPage}});
  Printed(tiff);
  ASSERT_TRUE(Loaded());
  TfrmTiffImport& w = Window();
  // Taken before the click, so that the turned preview can be compared with its own upright size.
  const QSize upright = w.Image321->Picture().size();
  Click(w.chkRotate);
  ASSERT_TRUE(w.chkRotate->isChecked());
  EXPECT_EQ(w.Image321->Picture().size(), upright.transposed());
  Import();
  ASSERT_EQ(PageCount(), 3);
  for (int page : {2, 3}) {
    const QImage image = PageFile(page);
    ASSERT_EQ(image.size(), QSize(1920, 1080)) << "a turned portrait page is a landscape page";
    // The black corner of the page's top left is at its top right now.
    EXPECT_EQ(image.pixelColor(1715, 20), QColor(Qt::black));
    // The turn is clockwise: turned the other way, the black corner would be at the bottom left.
    // The turned page starts at x = 196, so x = 210 is page and x = 100 is margin.
    EXPECT_EQ(image.pixelColor(210, 20), kPage);
    EXPECT_EQ(image.pixelColor(100, 540), QColor(Qt::white));
  }
}

TEST_F(PrintedImport, APrintedPictureKeepsItsShapeOnAWiderPage) {
  Start();
  JobBegins();
  const fs::path tiff = spool / "band.tif";
  MakeTiff(tiff, {{4000, 1000, kPage}});
  // Announced as a picture, the file is scaled to the board's height and the page becomes as wide
  // as that needs: 1080 * 4000 / 1000 = 4320, more than the board's 1920.
  Printed(tiff, kPrintedPictureData);
  ASSERT_TRUE(Loaded());
  Import();
  EXPECT_EQ(PageFileSize(2), QSize(4320, 1080));
}

TEST_F(PrintedImport, CancelAddsNothingAndRemovesThePrintedFile) {
  TfrmCanvas& b = Start();
  GrowTo(2);
  const auto records = PageRecords();
  JobBegins();
  const fs::path tiff = spool / "cancelled.tif";
  MakeTiff(tiff, {{300, 400, kPage}});
  // A neighbour with the same extension shows whether the clean-up goes by the document's name or
  // sweeps the folder.
  WriteFile(spool / "other printout.tif", "x");
  Printed(tiff);
  ASSERT_TRUE(Loaded());
  TfrmTiffImport& w = Window();
  Click(w.btnCancel);
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(PageCount(), 2);
  EXPECT_EQ(b.CurrNote(), 2);
  EXPECT_EQ(PageRecords(), records);
  EXPECT_FALSE(fs::exists(tiff));
  EXPECT_TRUE(fs::exists(spool / "other printout.tif")) << "only the document's own file goes";
}

TEST_F(PrintedImport, AFileOutsideThePrintersFolderIsImportedButNeverDeleted) {
  Start();
  const fs::path elsewhere = FreshDir("my documents");
  const fs::path tiff = elsewhere / "scan.tif";
  MakeTiff(tiff, {{300, 400, kPage}});
  WriteFile(elsewhere / "letter.txt", "keep me");
  // The same file is imported first and cancelled second, so it has to survive the first round for
  // the second to load at all. One import adds one page to the starting one, hence 2.
  for (bool cancel : {false, true}) {
    JobBegins();
    Printed(tiff);
    ASSERT_TRUE(Loaded());
    if (cancel)
      Click(Window().btnCancel);
    else
      Import();
    EXPECT_TRUE(fs::exists(tiff));
    EXPECT_EQ(ReadFile(elsewhere / "letter.txt"), "keep me");
  }
  EXPECT_EQ(PageCount(), 2);
}

TEST_F(PrintedImport, AnUnreadableFileIsSaidAndAddsNothing) {
  TfrmCanvas& b = Start();
  GrowTo(2);
  const auto records = PageRecords();
  JobBegins();
  const fs::path tiff = spool / "broken.tif";
  // "II*" is how a little-endian TIFF begins, but no page follows it.
  WriteFile(tiff, "II*\0 this is no printed page");
  Printed(tiff);
  TfrmTiffImport& w = Window();
  // Cancel is awaited instead of Loaded, because Import stays disabled after a failure. The
  // message appears in the window's own label, and closing the window still removes the file.
  ASSERT_TRUE(WaitUntil([&] { return w.btnCancel->isEnabled(); }, 20000));
  EXPECT_EQ(w.lblInfo->text(), QString::fromStdU16String(Lang(u"Import", 1405)));
  EXPECT_FALSE(w.btnImport->isEnabled());
  EXPECT_FALSE(w.Image321->isVisible());
  Click(w.btnCancel);
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(PageCount(), 2);
  EXPECT_EQ(b.CurrNote(), 2);
  EXPECT_EQ(PageRecords(), records);
  EXPECT_FALSE(fs::exists(tiff));
}

TEST_F(PrintedImport, ANameOfNoFileLeavesTheWindowWaiting) {
  Start();
  JobBegins();
  Printed(spool / "never printed.tif");
  TfrmTiffImport& w = Window();
  // The condition is never met, so this just lets events run for 200 ms, time enough for a wrong
  // reaction to show.
  WaitUntil([] { return false; }, 200);
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(w.Animate1->isVisible());
  EXPECT_FALSE(w.btnImport->isEnabled());
  EXPECT_EQ(PageCount(), 1);
}

TEST_F(PrintedImport, ADocumentArrivingDuringAnImportWaitsItsTurn) {
  Start();
  JobBegins();
  const fs::path first = spool / "first.tif", second = spool / "second.tif";
  // Pages are added one per turn of the event loop, so three of them keep the first import running
  // while the second document is announced and handed over.
  MakeTiff(first, {{600, 800, kPage}, {600, 800, kPage}, {600, 800, kPage}});
  MakeTiff(second, {{800, 600, Qt::red}, {800, 600, Qt::red}});
  Printed(first);
  ASSERT_TRUE(Loaded());
  TfrmTiffImport& w = Window();
  Click(w.btnImport);
  JobBegins();
  Printed(second);
  EXPECT_TRUE(w.Importing()) << "the first import goes on";
  // The count alone would be reached before the second document is loaded, so the window must also
  // be visible with Import enabled. The pages add up as 1 + 3 = 4, then 4 + 2 = 6, with page 5 the
  // first of the second document.
  ASSERT_TRUE(WaitUntil([&] { return PageCount() == 4 && w.isVisible() && w.btnImport->isEnabled(); }, 60000))
      << "the second document is shown once the first is in";
  EXPECT_EQ(w.lblPageInfo->text(), "Page 1 of 2");
  Import();
  EXPECT_EQ(PageCount(), 6);
  EXPECT_EQ(PageFile(5).pixelColor(960, 540), QColor(Qt::red));
  EXPECT_EQ(board->CurrNote(), 5);
}

TEST_F(PrintedImport, AFailedPrintIsSaidInTheWindow) {
  Start();
  JobBegins();
  const platform::HWND window = platform::FindWindow(u"TfrmTiffImport", u"");
  // The message carries the number of the text to show, 1407, and the window looks it up in the
  // language's Import section. No file was handed over, so Cancel just closes the window.
  platform::SendMessage(window, WM_PRINT_FAILED, 1407, 0);
  TfrmTiffImport& w = Window();
  ASSERT_TRUE(WaitUntil([&] { return w.btnCancel->isEnabled(); }, 20000));
  EXPECT_EQ(w.lblInfo->text(), QString::fromStdU16String(Lang(u"Import", 1407)));
  Click(w.btnCancel);
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(PageCount(), 1);
}

}  // namespace
}  // namespace veltra::test
