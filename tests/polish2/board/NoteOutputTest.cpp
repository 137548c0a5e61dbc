// Save Note and Print Note as a teacher meets them: a notes folder that is
// set but not made yet is offered to be made, naming it; a save that worked
// says where the files went; and a computer without a printer prints into a
// PDF file chosen in a file dialog, with the pages of the chosen range.
#include <QComboBox>
#include <QRadioButton>
#include <QSpinBox>

#include "BoardPolish.h"
#include "board/export/uPrint.h"
#include "board/export/uSelSaveSlide.h"
#include "support/BoardParts.h"

namespace veltra::test {
namespace {

// Drives the board's Save Note and Print Note dialogs by clicks and typing, then checks the
// message boxes the script noted and the files left under the test's output folder. Each test
// opens its dialog through WithModal, whose second callback works on the shown dialog. That
// callback queues the script's answer before it clicks OK, because the question or file dialog
// comes up inside that click. These four colours are painted onto the page and looked for again in
// the rendered PDF, in the order top left, top right, bottom left, bottom right.
const std::array<QColor, 4> kQuarters{QColor(230, 30, 30), QColor(30, 200, 30), QColor(30, 30, 230),
                                      QColor(240, 200, 20)};

// Builds the expected message from the language texts by putting the path in place of every %s, so
// a test can compare the whole sentence and not just a part of it.
std::u16string With(std::u16string_view section, int key, const fs::path& where) {
  QString text = QString::fromStdU16String(Lang(section, key));
  text.replace(QStringLiteral("%s"), Q(where));
  return text.toStdU16String();
}

// Format is a pointer to a member, so the table can name a radio button before any dialog exists;
// the test applies it to the open dialog with d.*c.Format. Pdf chooses which closing message and
// which check of the file apply.
struct TSaveCase {
  const char* Name;
  QRadioButton* TfrmSelSlideSave::*Format;
  const char* File;
  bool Pdf;
};

class SaveNoteIntoANewFolder : public BoardPolishTest, public ::testing::WithParamInterface<TSaveCase> {};

TEST_P(SaveNoteIntoANewFolder, IsOfferedToBeMadeAndTheSaveSaysWhereTheFilesWent) {
  const TSaveCase& c = GetParam();
  // The folder Config.ini names for the notes is not there yet.
  const fs::path notes = out / "Notes of 5b";
  TfrmCanvas& b = StartBoard();
  AppInfo.SaveNote = notes.u16string();
  PaintQuarters(b, kQuarters);
  const bool shown = WithModal<TfrmSelSlideSave>([&] { ClickBoardMenu(b, MenuItem(b, "mnuSaveNote")); },
                                                 [&](TfrmSelSlideSave& d) {
                                                   // The dialog has to offer the configured folder even
                                                   // though it does not exist yet.
                                                   EXPECT_EQ(d.edtFolderName->text(), Q(notes));
                                                   TypeInto(d.edtFileName, QStringLiteral("lesson"));
                                                   Click(d.*c.Format);
                                                   // Only the yes/no question needs a queued answer;
                                                   // the report that follows has just an OK button.
                                                   platform::TDialogScript::AnswerMessageBox(platform::IDYES);
                                                   Click(d.btnOk);
                                                 });
  ASSERT_TRUE(shown) << "Save Note did not open its dialog";
  const auto boxes = Boxes();
  // The question comes first and the report second; the indexes below rely on that order.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].Text, With(u"Messages", 300, notes));
  // The text is compared with the language entry and with the literal English, so a wrong entry
  // and a changed wording both fail.
  EXPECT_EQ(Utf8(boxes[0].Text), "The folder " + notes.string() + " does not exist. Do you want to make it?");
  // In the Win32 style layout the low byte holds the button set and the icon, here 0x04 for Yes/No
  // and 0x20 for the question mark, which makes 0x24. The mask drops higher flags, such as the
  // default button.
  EXPECT_EQ(boxes[0].Style & 0xFF, platform::MB_ICONQUESTION | platform::MB_YESNO);
  const fs::path file = notes / c.File;
  // An exact listing shows that the folder was made and that nothing but the one file was left in
  // it.
  EXPECT_EQ(Listing(notes), (std::vector<std::string>{c.File}));
  if (c.Pdf) {
    EXPECT_EQ(Utf8(boxes[1].Text), "The notes were saved as the PDF file " + file.string() + ".");
    EXPECT_EQ(PdfPageBoxes(file).size(), 1u);
  } else {
    EXPECT_EQ(Utf8(boxes[1].Text), "The notes were saved in the folder " + notes.string() + ".");
    EXPECT_FALSE(QImage(Q(file)).isNull());
  }
  EXPECT_EQ(boxes[1].Style & 0xFF, platform::MB_ICONINFORMATION | platform::MB_OK);
}

// The lambda turns Name into the end of the test's name, so each Name must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Formats, SaveNoteIntoANewFolder,
                         ::testing::Values(TSaveCase{"Jpeg", &TfrmSelSlideSave::rbJpg, "lesson.jpg", false},
                                           TSaveCase{"Pdf", &TfrmSelSlideSave::rbPdf, "lesson.pdf", true}),
                         [](const auto& info) { return std::string(info.param.Name); });

class PrintNoteWithoutAPrinter : public BoardPolishTest {
 protected:
  void SetUp() override {
    BoardPolishTest::SetUp();
    // A skip in SetUp leaves out the test body, but TearDown still runs, so the base SetUp has to
    // come first.
    if (!platform::TPrinter::Instance().Printers().empty()) GTEST_SKIP() << "this computer has printers";
  }
};

TEST_F(PrintNoteWithoutAPrinter, OffersAPdfFileOfTheChosenPages) {
  TfrmCanvas& b = StartBoard();
  PaintQuarters(b, kQuarters);
  Click(ToolButton(b, "btnPaper"));
  Click(ToolButton(b, "btnPaper"));
  // One page at the start and two clicks make three, so the range 1 to 2 chosen below leaves a
  // page out.
  ASSERT_EQ(NoteFileList.size(), 3u);
  const QSize page(PageBitmap(b)->Width(), PageBitmap(b)->Height());
  const fs::path pdf = out / "printed notes.pdf";
  const bool shown = WithModal<TfrmPrint>(
      [&] { ClickBoardMenu(b, MenuItem(b, "mnuPrintNote")); },
      [&](TfrmPrint& d) {
        EXPECT_EQ(d.cbPrinters->count(), 1);
        EXPECT_EQ(d.cbPrinters->currentText(), QString::fromStdU16String(Lang(u"Print", 606)));
        EXPECT_EQ(d.cbPrinters->currentText(), QStringLiteral("PDF file (no printer is installed)"));
        Click(d.rbSelPage);
        for (auto [field, n] : {std::pair{d.udFirstPage, 1}, {d.udLastPage, 2}}) {
          Click(field);
          // Ctrl+A selects the old number so that typing replaces it; a 2 typed behind a 3 would
          // give 32. Tab then leaves the field, which makes it take the typed value.
          QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
          QTest::keyClicks(field, QString::number(n));
          QTest::keyClick(field, Qt::Key_Tab);
        }
        platform::TDialogScript::AnswerFileDialog(pdf.u16string());
        Click(d.btnOk);
      });
  ASSERT_TRUE(shown) << "Print Note did not open its dialog";
  const auto all = platform::TDialogScript::Shown();
  ASSERT_FALSE(all.empty());
  // Shown() lists the file dialog too, while Boxes() is expected to hold only the closing message.
  EXPECT_TRUE(all.front().FileDialog) << "no file dialog asked where the PDF goes";
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(Utf8(boxes[0].Text), "The notes were saved as the PDF file " + pdf.string() + ".");
  // Pages 1 and 2, each the size of the board's page, the first one with
  // its picture.
  const auto sheets = PdfPageBoxes(pdf);
  ASSERT_EQ(sheets.size(), 2u);
  // One pixel of the page becomes one PDF point, so a page of 800 by 600 gives the box {0, 0, 800,
  // 600}. Rendering at 72 dpi then gives back one pixel for each point.
  for (const auto& sheet : sheets)
    EXPECT_EQ(sheet, (std::array<double, 4>{0, 0, double(page.width()), double(page.height())}));
  const QImage first = RenderPdfPage(pdf, 1, 72);
  ASSERT_FALSE(first.isNull());
  for (int q = 0; q < 4; ++q) {
    // Takes the middle of each quarter: q % 2 picks the column and q / 2 the row. On an image of
    // 800 by 600, q = 3 gives (200 + 400, 150 + 300) = (600, 450).
    const QPoint at(first.width() / 4 + (q % 2) * first.width() / 2,
                    first.height() / 4 + (q / 2) * first.height() / 2);
    EXPECT_TRUE(Near(first.pixelColor(at), kQuarters[static_cast<std::size_t>(q)])) << "quarter " << q;
  }
  // The quarters were painted before the other pages were added, so red near the top left corner
  // here would mean that page 1 was printed twice.
  EXPECT_FALSE(Near(RenderPdfPage(pdf, 2, 72).pixelColor(40, 40), kQuarters[0]))
      << "page 2 is the second page";
}

TEST_F(PrintNoteWithoutAPrinter, CancelInTheFileDialogPrintsNothing) {
  TfrmCanvas& b = StartBoard();
  const bool shown = WithModal<TfrmPrint>([&] { ClickBoardMenu(b, MenuItem(b, "mnuPrintNote")); },
                                          [&](TfrmPrint& d) {
                                            // An empty optional is the script's way to cancel the
                                            // file dialog; neither a message nor a file may
                                            // follow.
                                            platform::TDialogScript::AnswerFileDialog(std::nullopt);
                                            Click(d.btnOk);
                                          });
  ASSERT_TRUE(shown);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_TRUE(Listing(out).empty());
}

}  // namespace
}  // namespace veltra::test
