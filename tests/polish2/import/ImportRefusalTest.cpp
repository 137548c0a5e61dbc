// A printed document imported page by page while the board stays in use:
// New, Open, a new page and a second import are refused meanwhile, with a
// word to the teacher; an import that ends without its pages takes back only
// the pages it added; and a picture waiting in the import window never makes
// the document after it a picture.
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include "board/import/VirtualPrinter.h"
#include "board/uFloatNote.h"
#include "import/ImportBoard.h"
#include "import/ImportFixtures.h"
#include "support/BoardParts.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;

const QColor kPage(40, 120, 200);

class ImportMeanwhile : public ImportBoardTest {
 protected:
  TfrmCanvas& Start(QSize screen = {1920, 1080}) {
    TfrmCanvas& b = StartBoard(screen);
    spool = b.DocumentImport()->SpoolFolder();
    EXPECT_FALSE(spool.empty());
    return b;
  }
  // The import window: none until the first printout makes it.
  TfrmTiffImport* ImportWindow() const { return board->DocumentImport()->TiffImport(); }
  TfrmTiffImport& Window() { return *ImportWindow(); }
  // The printer's messages as it sends them: the job begins, the TIFF is
  // printed (dwData 1 for a picture).
  void Printed(const fs::path& tiff, std::uint64_t dwData = 0) {
    platform::COPYDATASTRUCT begins{kPrintedDocumentData, 0, nullptr};
    platform::SendCopyData(board->Handle(), 0, begins);
    const platform::HWND window = platform::FindWindow(u"TfrmTiffImport", u"");
    ASSERT_NE(window, 0u);
    std::u16string text = tiff.u16string();
    text.push_back(u'\0');
    platform::COPYDATASTRUCT cds{dwData, static_cast<std::uint32_t>(text.size() * 2), text.data()};
    platform::SendCopyData(window, 0, cds);
  }
  bool Loaded() {
    return WaitUntil(
        [&] {
          TfrmTiffImport* w = ImportWindow();
          return w && Exposed(w) && w->btnImport->isEnabled();
        },
        30000);
  }
  // The floating menu's item, as a teacher reaches it: a right click on its
  // disc, a click on the item.
  void ChooseFromMenu(QAction* item) {
    TfrmFloatMain& m = *FloatMainOf(*board);
    QTest::mouseClick(m.imgMain, Qt::RightButton, Qt::NoModifier, m.imgMain->rect().center());
    ASSERT_TRUE(WaitUntil([&] { return Exposed(m.mnuMenu); })) << "the menu did not open";
    const QRect r = m.mnuMenu->actionGeometry(item);
    ASSERT_FALSE(r.isEmpty()) << item->text().toStdString();
    QTest::mouseMove(m.mnuMenu, r.center());
    QTest::mouseClick(m.mnuMenu, Qt::LeftButton, Qt::NoModifier, r.center());
    QApplication::processEvents();
  }
  static int FileDialogsShown() {
    int n = 0;
    for (const auto& d : platform::TDialogScript::Shown()) n += d.FileDialog ? 1 : 0;
    return n;
  }
  fs::path spool;
};

// How the import ends without its pages: stopped by the teacher, who takes
// the pages back, or a page of the printed file that cannot be read.
enum class TEnding { CancelledAndTakenBack, UnreadablePage };

class RefusedMeanwhile : public ImportMeanwhile, public ::testing::WithParamInterface<TEnding> {};

TEST_P(RefusedMeanwhile, NewOpenNewPageAndASecondImportAreRefusedAndOnlyTheImportsPagesGo) {
  TfrmCanvas& b = Start({320, 240});
  GrowTo(3);
  ProjectState.Modified = true;
  const std::vector<std::u16string> teachersPages = NoteFileList, teachersCache = CacheNoteList;
  const auto records = PageRecords();
  // Long enough to outlast the teacher's clicks: two thousand small pages.
  const fs::path tiff = spool / "long.tif";
  MakeTiff(tiff, std::vector<TTiffPage>(2000, TTiffPage{60, 80, kPage}));
  Printed(tiff);
  ASSERT_TRUE(Loaded());
  TfrmTiffImport& w = Window();
  Click(w.btnImport);
  ASSERT_TRUE(WaitUntil([&] { return PageCount() >= 6; }, 30000)) << "the import did not start";
  EXPECT_TRUE(w.btnCancel->isEnabled()) << "the import can be stopped";

  const std::u16string refusal = Lang(u"Import", 1413);
  const int dialogsBefore = FileDialogsShown();
  ChooseFromMenu(FloatMainOf(b)->mnuNew);
  EXPECT_EQ(Shown(refusal), 1) << "New is refused with a word";
  ChooseFromMenu(FloatMainOf(b)->mnuOpen);
  EXPECT_EQ(Shown(refusal), 2) << "Open too";
  EXPECT_EQ(FileDialogsShown(), dialogsBefore) << "no file is asked for";
  ClickOffice();
  EXPECT_EQ(Shown(refusal), 3) << "a second import too";
  if (!Exposed(FloatNoteOf(b).get())) Click(FloatMainOf(b)->btnNote);
  ASSERT_TRUE(WaitUntil([&] { return Exposed(FloatNoteOf(b).get()); }, 20000))
      << "the page ring did not open";
  Click(FloatNoteOf(b)->btnNote);
  EXPECT_EQ(Shown(refusal), 4) << "and a new page";
  ASSERT_TRUE(w.Importing()) << "the import outlasted the clicks";
  for (std::size_t i = 0; i < teachersPages.size(); ++i) EXPECT_EQ(NoteFileList[i], teachersPages[i]);

  if (GetParam() == TEnding::CancelledAndTakenBack) {
    platform::TDialogScript::AnswerMessageBox(platform::IDNO);
    Click(w.btnCancel);
  } else {
    // The rest of the printed file is gone: the next page cannot be read.
    fs::resize_file(tiff, 4096);
  }
  ASSERT_TRUE(WaitUntil([&] { return !w.Importing(); }, 60000));
  EXPECT_EQ(NoteFileList, teachersPages) << "the teacher's pages, and only the import's went";
  EXPECT_EQ(CacheNoteList, teachersCache);
  for (const std::u16string& name : teachersPages)
    EXPECT_TRUE(fs::exists(fs::path(WorkArea) / fs::path(name))) << fs::path(name);
  for (const std::u16string& name : teachersCache)
    EXPECT_TRUE(fs::exists(fs::path(CacheArea) / fs::path(name))) << fs::path(name);
  EXPECT_EQ(PageRecords(), records);
  EXPECT_EQ(b.CurrNote(), 3);
  // Nothing refused now: a new page is made.
  if (GetParam() == TEnding::UnreadablePage) Click(w.btnCancel);
  ASSERT_TRUE(WaitUntil([&] { return !w.isVisible(); }));
  b.LoadNote(1);
  EXPECT_EQ(PageCount(), 4);
  EXPECT_EQ(Shown(refusal), 4);
}

INSTANTIATE_TEST_SUITE_P(Endings, RefusedMeanwhile,
                         ::testing::Values(TEnding::CancelledAndTakenBack, TEnding::UnreadablePage),
                         [](const auto& info) {
                           return info.param == TEnding::CancelledAndTakenBack ? "Cancelled"
                                                                               : "UnreadablePage";
                         });

TEST_F(ImportMeanwhile, ADocumentAfterAWaitingPictureIsFittedAsADocument) {
  TfrmCanvas& b = Start();
  // A picture chosen with the Office button is printed and waits in the
  // import window.
  const fs::path picture = FreshDir("pictures") / "panorama.png";
  {
    QImage image(4000, 1000, QImage::Format_RGB32);
    image.fill(kPage);
    ASSERT_TRUE(image.save(QString::fromStdU16String(picture.u16string())));
  }
  Choose(picture);
  ClickOffice();
  ASSERT_TRUE(Loaded()) << (ImportWindow() ? ImportWindow()->lblInfo->text().toStdString() : "no import window");
  // Meanwhile an office document's printout arrives: a portrait page.
  const fs::path document = spool / "letter.tif";
  MakeTiff(document, {{1654, 2339, Qt::red}});
  Printed(document, 0);
  Click(Window().btnImport);
  ASSERT_TRUE(WaitUntil([&] { return PageCount() == 2 && Loaded(); }, 60000)) << "the document is shown next";
  EXPECT_EQ(PageFileSize(2), QSize(1920, 1080)) << "the picture on its sheet, by the picture rule";
  Click(Window().btnImport);
  ASSERT_TRUE(WaitUntil([&] { return !Window().isVisible(); }, 60000));
  ASSERT_EQ(PageCount(), 3);
  EXPECT_EQ(PageFileSize(3), QSize(1920, 2715)) << "the document as wide as the board, by the document rule";
  EXPECT_EQ(b.CurrNote(), 3);
}

}  // namespace
}  // namespace veltra::test
