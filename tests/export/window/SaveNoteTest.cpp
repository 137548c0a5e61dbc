// "Save Note" from the board's menu, as a teacher uses it: the dialog opens
// on the folder last used with the name ready to be typed over; the chosen
// pages land in the chosen format under the chosen name; the dialog asks
// before it overwrites, makes a missing folder when asked, takes a folder
// from the folder browser, refuses a dot and an empty name, and says where
// the files went; a PDF writer that fails is reported and an earlier PDF
// stays as it was.
#include <QImageReader>
#include <QRadioButton>
#include <QStandardPaths>
#include <QToolButton>
#include <cstdlib>

#include "ExportBoard.h"
#include "board/export/uSelSaveSlide.h"
#include "board/files/Files.h"
#include "board/uFloatMain.h"
#include "support/BoardParts.h"

namespace veltra::test {
namespace {

// In the order PaintQuarters fills them: top left, top right, bottom left, bottom right.
// QuarterMiddle and ExpectQuarters index by the same q, so reordering one side breaks the match.
// Two colours differ by at least 170 in some channel, far more than the margins used below.
const std::array<QColor, 4> kQuarters{QColor(230, 30, 30), QColor(30, 200, 30), QColor(30, 30, 230),
                                      QColor(240, 200, 20)};

// The tests start the board, act inside the dialog through InDialog and check messages and files
// once it has closed. Answers to message boxes and folder dialogs are queued before the click that
// brings them up, because the question is asked and answered within that click.
class SaveNote : public ExportBoardTest {
 protected:
  // Opens Save Note from the board's menu and runs `act` in the dialog.
  void InDialog(TfrmCanvas& b, const std::function<void(TfrmSelSlideSave&)>& act) {
    const bool shown =
        WithModal<TfrmSelSlideSave>([&] { ClickBoardMenu(b, MenuItem(b, "mnuSaveNote")); }, act);
    // A fatal assertion needs a void function and leaves only this helper; the calling test runs
    // on to its own checks.
    ASSERT_TRUE(shown) << "Save Note did not open its dialog";
  }

  // The colour of the quarter q of a board-sized picture at its middle.
  static QPoint QuarterMiddle(QSize size, int q) {
    // q % 2 is the column and q / 2 the row. In a 1024 x 768 picture q = 3 gives x = 256 + 512 =
    // 768 and y = 192 + 384 = 576.
    return {size.width() / 4 + (q % 2) * size.width() / 2, size.height() / 4 + (q / 2) * size.height() / 2};
  }

  // The one message a save that worked shows: where the files went.
  static std::u16string Told(int key, const fs::path& where) {
    // The expected text comes from the language table with the path put in for %s, so a check
    // against it covers both the message chosen and the path named.
    QString text = QString::fromStdU16String(Lang(u"Messages", key));
    text.replace(QStringLiteral("%s"), Q(where));
    return text.toStdU16String();
  }

  void ExpectQuarters(const QImage& picture, int margin) {
    // A file that is missing or cannot be decoded loads as a null picture, which has no pixels to
    // ask for.
    ASSERT_FALSE(picture.isNull());
    for (int q = 0; q < 4; ++q)
      EXPECT_TRUE(Near(picture.pixelColor(QuarterMiddle(picture.size(), q)),
                       kQuarters[static_cast<std::size_t>(q)], margin))
          << "quarter " << q;
  }
};

TEST_F(SaveNote, TheCurrentPageBecomesAJpegUnderTheTypedName) {
  TfrmCanvas& b = StartBoard();
  PaintQuarters(b, kQuarters);
  const QSize page(PageBitmap(b)->Width(), PageBitmap(b)->Height());
  InDialog(b, [&](TfrmSelSlideSave& d) {
    EXPECT_EQ(d.windowTitle(), QString::fromStdU16String(Lang(u"Save Note", 700)));
    EXPECT_EQ(d.edtFolderName->text(), Q(out)) << "the folder last used";
    // The selected text is the whole name, so the first key typed replaces it.
    EXPECT_EQ(d.edtFileName->selectedText(), QStringLiteral("noname"))
        << "the name is ready to be typed over";
    EXPECT_TRUE(d.rbJpg->isChecked());
    EXPECT_TRUE(d.gbCurrSlide->isChecked());
    TypeInto(d.edtFileName, QStringLiteral("lesson"));
    Click(d.btnOk);
  });
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u) << "only where the page went is told";
  EXPECT_EQ(boxes[0].Text, Told(301, out));
  // The low byte of a message box style holds the buttons and the icon; the mask drops other
  // flags, such as the default button, from the comparison.
  EXPECT_EQ(boxes[0].Style & 0xFF, platform::MB_ICONINFORMATION | platform::MB_OK);
  EXPECT_EQ(Listing(out), (std::vector<std::string>{"lesson.jpg"}));
  QImageReader reader(Q(out / "lesson.jpg"));
  EXPECT_EQ(reader.format(), QByteArray("jpeg"));
  const QImage saved = reader.read();
  EXPECT_EQ(saved.size(), page);
  // JPEG is lossy, hence a wider margin than the 4 used for PNG.
  ExpectQuarters(saved, 24);
  EXPECT_EQ(AppInfo.SaveNote, out.u16string());
}

TEST_F(SaveNote, AllPagesAsPngAskBeforeEachFileThatExists) {
  TfrmCanvas& b = StartBoard();
  PaintQuarters(b, kQuarters);
  Click(ToolButton(b, "btnPaper"));
  Click(ToolButton(b, "btnPaper"));
  // Each click on btnPaper adds a page, so the board now has three and the painted one is page 1.
  ASSERT_EQ(NoteFileList.size(), 3u);
  // Pages 1 and 3 have a file in the way and page 2 has none, which shows that the question is
  // asked per file and not once per save.
  WriteFile(out / "p001.png", "earlier 1");
  WriteFile(out / "p003.png", "earlier 3");
  InDialog(b, [&](TfrmSelSlideSave& d) {
    TypeInto(d.edtFileName, QStringLiteral("p"));
    Click(d.rbPng);
    Click(d.gbEntireSlide);
    // No to the first question: the dialog stays and nothing is written.
    platform::TDialogScript::AnswerMessageBox(platform::IDNO);
    Click(d.btnOk);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(ReadFile(out / "p001.png"), "earlier 1");
    // Yes to both: written.
    platform::TDialogScript::AnswerMessageBox(platform::IDYES);
    // Two answers cover three pages, because p002.png does not exist and raises no question.
    platform::TDialogScript::AnswerMessageBox(platform::IDYES);
    Click(d.btnOk);
  });
  const auto boxes = Boxes();
  // The No at p001 ends the first attempt before p003 is asked about: 1 question, then 2 on the
  // second attempt, then 1 closing message makes 4.
  ASSERT_EQ(boxes.size(), 4u) << "one question for p001, then one for each existing file, then where they went";
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(boxes[i].Text, Lang(u"Messages", 105));
    EXPECT_EQ(boxes[i].Style & 0xFF, platform::MB_ICONQUESTION | platform::MB_YESNO);
  }
  EXPECT_EQ(boxes[3].Text, Told(301, out));
  EXPECT_EQ(Listing(out), (std::vector<std::string>{"p001.png", "p002.png", "p003.png"}));
  ExpectQuarters(QImage(Q(out / "p001.png")), 4);
  // Each file is its page as the board showed it last.
  for (int page = 1; page <= 3; ++page) {
    const QImage shown(Q(CacheImageFile(b, page)));
    const QImage saved(Q(out / ("p00" + std::to_string(page) + ".png")));
    ASSERT_EQ(saved.size(), shown.size()) << page;
    for (QPoint p :
         {QPoint(5, 5), QPoint(shown.width() / 2, shown.height() / 3), QPoint(shown.width() - 9, 40)})
      EXPECT_EQ(saved.pixelColor(p), shown.pixelColor(p)) << "page " << page;
  }
  // Page 1 carries the quarters and page 3 does not, so equal files would mean that one page was
  // written under several names.
  EXPECT_NE(QImage(Q(out / "p001.png")), QImage(Q(out / "p003.png")));
}

TEST_F(SaveNote, AllPagesAsOnePdfOfPagesTheBoardsSize) {
  TfrmCanvas& b = StartBoard();
  PaintQuarters(b, kQuarters);
  Click(ToolButton(b, "btnPaper"));
  Click(ToolButton(b, "btnPaper"));
  const QSize page(PageBitmap(b)->Width(), PageBitmap(b)->Height());
  InDialog(b, [&](TfrmSelSlideSave& d) {
    TypeInto(d.edtFileName, QStringLiteral("lesson"));
    Click(d.rbPdf);
    Click(d.gbEntireSlide);
    Click(d.btnOk);
  });
  const auto told = Boxes();
  ASSERT_EQ(told.size(), 1u);
  // Message 302 names the PDF file itself, where 301 names the folder the pictures went to.
  EXPECT_EQ(told[0].Text, Told(302, out / "lesson.pdf"));
  EXPECT_EQ(Listing(out), (std::vector<std::string>{"lesson.pdf"})) << "nothing beside it";
  const auto boxes = PdfPageBoxes(out / "lesson.pdf");
  ASSERT_EQ(boxes.size(), 3u);
  // Each sheet has as many PDF points as the page has pixels, with no paper size or margin
  // involved.
  for (const auto& box : boxes)
    EXPECT_EQ(box, (std::array<double, 4>{0, 0, double(page.width()), double(page.height())}));
  ExpectQuarters(RenderPdfPage(out / "lesson.pdf", 1, 72), 24);
  // The private work folders are gone too.
  for (const auto& name : Listing(fs::path(TempPath)))
    EXPECT_EQ(name.find("NotePdf"), std::string::npos) << name;
}

TEST_F(SaveNote, AFolderFromTheBrowserThatDoesNotExistIsMadeWhenTheTeacherSaysYes) {
  TfrmCanvas& b = StartBoard();
  const fs::path chosen = out / "Math notes";
  InDialog(b, [&](TfrmSelSlideSave& d) {
    platform::TDialogScript::AnswerFileDialog(chosen.u16string());
    Click(d.btnFolder);
    EXPECT_EQ(d.edtFolderName->text(), Q(chosen) + "/") << "the browser's folder, with its separator";
    Click(d.rbBmp);
    platform::TDialogScript::AnswerMessageBox(platform::IDYES);
    Click(d.btnOk);
    // The field is rewritten when OK is accepted, so the folder that is made, reported and
    // remembered has no trailing separator.
    EXPECT_EQ(d.edtFolderName->text(), Q(chosen)) << "the separator is dropped";
  });
  const auto shown = platform::TDialogScript::Shown();
  ASSERT_FALSE(shown.empty());
  // Shown() holds the folder browser as well as the message boxes, and the browser came first;
  // Boxes() below counts the message boxes alone.
  EXPECT_TRUE(shown.front().FileDialog);
  EXPECT_EQ(shown.front().Text, u"Select Directory");
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].Text, Told(300, chosen)) << "the question names the folder and offers to make it";
  EXPECT_EQ(boxes[0].Style & 0xFF, platform::MB_ICONQUESTION | platform::MB_YESNO);
  EXPECT_EQ(boxes[1].Text, Told(301, chosen));
  EXPECT_EQ(Listing(chosen), (std::vector<std::string>{"noname.bmp"}));
  EXPECT_EQ(AppInfo.SaveNote, chosen.u16string());
}

TEST_F(SaveNote, NoFolderIsMadeWhenTheTeacherSaysNo) {
  TfrmCanvas& b = StartBoard();
  const fs::path missing = out / "missing";
  InDialog(b, [&](TfrmSelSlideSave& d) {
    TypeInto(d.edtFolderName, Q(missing));
    platform::TDialogScript::AnswerMessageBox(platform::IDNO);
    Click(d.btnOk);
    EXPECT_TRUE(d.isVisible()) << "the dialog stays";
    // After the No the dialog is still open, and Cancel is what lets InDialog return.
    Click(d.btnCancel);
  });
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_TRUE(Listing(out).empty());
}

TEST_F(SaveNote, AFullStopCannotBeTypedAndAnEmptyNameIsRefused) {
  TfrmCanvas& b = StartBoard();
  InDialog(b, [&](TfrmSelSlideSave& d) {
    TypeInto(d.edtFileName, QStringLiteral("lesson.one"));
    EXPECT_EQ(d.edtFileName->text(), QStringLiteral("lessonone"));
    Click(d.edtFolderName);
    // End puts the caret behind the existing path and drops any selection, so the typed keys are
    // appended. Of ".x" only the x arrives, since the folder field filters the full stop too.
    QTest::keyClick(d.edtFolderName, Qt::Key_End);
    QTest::keyClicks(d.edtFolderName, QStringLiteral(".x"));
    EXPECT_EQ(d.edtFolderName->text(), Q(out) + "x");

    TypeInto(d.edtFileName, QString());
    ASSERT_TRUE(d.edtFileName->text().isEmpty());
    Click(d.btnOk);
    EXPECT_TRUE(d.isVisible()) << "the dialog stays";
    Click(d.btnCancel);
  });
  const auto boxes = Boxes();
  // The single message is the one for the empty name; the full stops were dropped without a word.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, Lang(u"Messages", 110));
  EXPECT_TRUE(Listing(out).empty());
}

TEST_F(SaveNote, APdfWriterThatFailsIsReportedAndTheEarlierPdfStays) {
  TfrmCanvas& b = StartBoard();
  WriteFile(out / "lesson.pdf", "the earlier lesson");
  const fs::path bin = FreshDir("bin");
  // A shell script named gs takes the place of Ghostscript: it prints an error and ends with exit
  // code 1, and both must turn up in the message checked below.
  WriteFile(bin / "gs", "#!/bin/sh\necho 'Error: the disk is full'\nexit 1\n");
  fs::permissions(bin / "gs", fs::perms::owner_all);
  // Copied into a string, because the pointer getenv returns may no longer be valid after setenv.
  const std::string oldPath = std::getenv("PATH");
  InDialog(b, [&](TfrmSelSlideSave& d) {
    TypeInto(d.edtFileName, QStringLiteral("lesson"));
    Click(d.rbPdf);
    platform::TDialogScript::AnswerMessageBox(platform::IDYES);  // overwrite
    // PATH holds only this folder, so no installed gs can be found. The script still runs, as
    // /bin/sh is an absolute path and echo and exit are built into the shell.
    setenv("PATH", bin.c_str(), 1);
    Click(d.btnOk);
  });
  // Restored before the assertions: a fatal one leaves the test at once, and later tests in the
  // same process would inherit the changed PATH.
  setenv("PATH", oldPath.c_str(), 1);
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].Text, Lang(u"Messages", 105));
  const std::string told = Utf8(boxes[1].Text);
  // rfind with position 0 can match only at the start, so this checks that the message begins with
  // the sentence.
  EXPECT_EQ(told.rfind("The PDF file could not be made", 0), 0u) << told;
  EXPECT_NE(told.find("exit code 1"), std::string::npos) << told;
  EXPECT_NE(told.find("the disk is full"), std::string::npos) << told;
  EXPECT_EQ(ReadFile(out / "lesson.pdf"), "the earlier lesson");
  EXPECT_EQ(Listing(out), (std::vector<std::string>{"lesson.pdf"}));
  EXPECT_FALSE(QApplication::overrideCursor()) << "the hourglass is gone";
}

TEST_F(SaveNote, WhileThePdfIsWrittenTheFileCommandsWait) {
  TfrmCanvas& b = StartBoard();
  // Ghostscript held back until the test lets it go.
  const fs::path bin = FreshDir("bin");
  const fs::path go = FreshDir("go") / "go";
  // The script waits for the file go and then hands its arguments to the real gs. That path is
  // looked up here, before PATH changes, or the script would find and start itself.
  WriteFile(bin / "gs", "#!/bin/sh\nwhile [ ! -e '" + go.string() + "' ]; do sleep 0.05; done\nexec " +
                            QStandardPaths::findExecutable("gs").toStdString() + " \"$@\"\n");
  fs::permissions(bin / "gs", fs::perms::owner_all);
  const std::string oldPath = std::getenv("PATH");
  // The old PATH stays behind the new folder, because the script needs the sleep command from it.
  setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);
  bool busySeen = false, secondOpened = false;
  QTimer meanwhile;
  meanwhile.setInterval(20);
  QObject::connect(&meanwhile, &QTimer::timeout, [&] {
    // Waits for the moment when the save is under way and its dialog has closed; with a modal
    // window still up, the menu click would prove nothing.
    if (!b.Files().FileOperationRunning() || QApplication::activeModalWidget()) return;
    // Stopped first, since the menu click below can process events and let the timer fire again
    // inside this handler.
    meanwhile.stop();
    busySeen = true;
    // A second Save Note now does nothing.
    ClickBoardMenu(b, MenuItem(b, "mnuSaveNote"));
    secondOpened = QApplication::activeModalWidget() != nullptr;
    // Lets the script go on; until this file exists the PDF is not written and the save cannot
    // finish.
    WriteFile(go, "");
  });
  InDialog(b, [&](TfrmSelSlideSave& d) {
    Click(d.rbPdf);
    // Started before OK, because the timer has to fire while the save that the click sets off is
    // still running.
    meanwhile.start();
    Click(d.btnOk);
  });
  setenv("PATH", oldPath.c_str(), 1);
  // secondOpened starts as false, so its check means something only if the handler really got as
  // far as trying the second command.
  EXPECT_TRUE(busySeen) << "the board knew a file operation was running";
  EXPECT_FALSE(secondOpened);
  EXPECT_FALSE(b.Files().FileOperationRunning());
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, Told(302, out / "noname.pdf"));
  EXPECT_EQ(PdfPageBoxes(out / "noname.pdf").size(), 1u);
}

TEST_F(SaveNote, TheFloatingMenuOpensTheSameDialogsAndNothingIsWrittenOnCancel) {
  TfrmCanvas& b = StartBoard(u"5");
  ASSERT_EQ(b.ToolPosition(), TToolPosition::fpFloating);
  TfrmFloatMain* disc = FloatMainOf(b).get();
  // The disc has to be on the screen before it can take the right click that opens its menu.
  ASSERT_TRUE(WaitUntil([&] { return Exposed(disc); }, 20000));
  auto openItem = [&](QAction* item) {
    QTest::mouseClick(disc->imgMain, Qt::RightButton, Qt::NoModifier, disc->imgMain->rect().center());
    ClickMenuItem(disc->mnuMenu, item);
  };
  EXPECT_TRUE(disc->mnuSaveNote->isEnabled());
  EXPECT_TRUE(disc->mnuPrintNote->isEnabled());
  EXPECT_TRUE(WithModal<TfrmSelSlideSave>([&] { openItem(disc->mnuSaveNote); },
                                          [&](TfrmSelSlideSave& d) { Click(d.btnCancel); }));
  EXPECT_TRUE(Listing(out).empty());
}

}  // namespace
}  // namespace veltra::test
