// Texts as a teacher reads them: the No button of an Arabic question shows
// the word لا whole (no mnemonic underline splitting its joined letters);
// the blackboard's colour and the page-preview button of the settings
// dialog speak the board's language; the rotation choice of the printed
// import reads "90 degree Rotation (…".
#include <QCheckBox>
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

#include "BoardPolish.h"
#include "board/export/uSelSaveSlide.h"
#include "board/import/DocumentImport.h"
#include "board/import/VirtualPrinter.h"
#include "board/import/uTiffImport.h"
#include "platform/Messages.h"
#include "shared/uToolkitTexts.h"
#include "support/BoardParts.h"

namespace veltra::test {
namespace {

// Checks the words a user reads on buttons, in lists and in questions, mostly on a board launched
// in a given language. That language is written to the settings before the launch, and the texts
// are copied out of a dialog while it is open and compared after it has closed. The rule for
// mnemonic marks in Arabic words is also tested directly on strings, without a board. The import
// window is brought up by a message sent to the board and read in the board's starting language.
bool IsArabic(QChar c) {
  return c.script() == QChar::Script_Arabic;
}

// A mark that underlines one letter of a word in Arabic script.
bool SplitsAnArabicWord(const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] != u'&') continue;
    // Qt shows "&&" as a plain ampersand, so the pair underlines nothing. The extra step here and
    // the loop's own step pass over both characters.
    if (i + 1 < text.size() && text[i + 1] == u'&') {
      ++i;
      continue;
    }
    // An Arabic letter on either side is enough: "ل&ا" and "&نعم" are both reported, while "&Nein"
    // is not. A mark set apart in brackets before a Latin letter is not reported either.
    if ((i + 1 < text.size() && IsArabic(text[i + 1])) || (i > 0 && IsArabic(text[i - 1]))) return true;
  }
  return false;
}

class BoardInALanguage : public BoardPolishTest {
 protected:
  // Call it once in a test, before any other launch: the copy does not overwrite, so it throws if
  // the language files are already there, and the settings must be written before Launch() starts
  // the board.
  TfrmCanvas& LaunchIn(int languageId) {
    fs::copy(BinDir() / "Language", program / "Language", fs::copy_options::recursive);
    SetIni(u"Option", u"Language", QString::number(languageId).toStdU16String());
    SetIni(u"Option", u"ToolPos", u"1");
    return Launch();
  }
  void TearDown() override {
    BoardPolishTest::TearDown();
    // The toolkit's texts belong to the whole process, so they are set back here; otherwise the
    // next test would inherit this one's language.
    InstallToolkitTexts(u"ENU", {});
  }
};

TEST_F(BoardInALanguage, TheArabicNoButtonShowsItsWordWhole) {
  TfrmCanvas& b = LaunchIn(1025);
  ASSERT_EQ(LanguageID, 1025);
  QString no, yes;
  const bool shown =
      WithModal<TfrmSelSlideSave>([&] { ClickBoardMenu(b, MenuItem(b, "mnuSaveNote")); },
                                  [&](TfrmSelSlideSave& d) {
                                    // A folder that does not exist makes OK ask whether to make
                                    // it, and that is the question whose buttons are read.
                                    TypeInto(d.edtFolderName, Q(out / "missing"));
                                    // The question itself must show.
                                    platform::TDialogScript::End();
                                    // The question runs inside the click on OK, so its WithModal
                                    // is nested in the step of the outer dialog. The script stays
                                    // off for just this long, because it would answer the question
                                    // without showing a real box with buttons.
                                    WithModal<QMessageBox>([&] { Click(d.btnOk); },
                                                           [&](QMessageBox& box) {
                                                             no = box.button(QMessageBox::No)->text();
                                                             yes = box.button(QMessageBox::Yes)->text();
                                                             Click(box.button(QMessageBox::No));
                                                           });
                                    platform::TDialogScript::Begin();
                                    Click(d.btnCancel);
                                  });
  ASSERT_TRUE(shown);
  // The inner WithModal's result is not checked, so an empty text is what tells that no question
  // came up.
  ASSERT_FALSE(no.isEmpty()) << "no question was shown";
  EXPECT_FALSE(SplitsAnArabicWord(no)) << no.toStdString();
  EXPECT_FALSE(SplitsAnArabicWord(yes)) << yes.toStdString();
  // Marks are taken out before the search, so this checks the word alone; where a mark may stand
  // is checked above.
  EXPECT_TRUE(QString(no).remove(u'&').contains(QStringLiteral("لا"))) << no.toStdString();
  EXPECT_FALSE(fs::exists(out / "missing"));
}

// In turn: a mark inside a word, a mark before a word, a mark before a Latin letter, which stays,
// and an escaped ampersand, which stays doubled.
TEST(MnemonicMarks, AreDroppedOnlyWhereTheyWouldSplitAnArabicWord) {
  EXPECT_EQ(WithoutSplittingMnemonic(QStringLiteral("ل&ا")), QStringLiteral("لا"));
  EXPECT_EQ(WithoutSplittingMnemonic(QStringLiteral("&نعم")), QStringLiteral("نعم"));
  EXPECT_EQ(WithoutSplittingMnemonic(QStringLiteral("&Nein")), QStringLiteral("&Nein"));
  EXPECT_EQ(WithoutSplittingMnemonic(QStringLiteral("A && B")), QStringLiteral("A && B"));
}

// Id is the Windows language number written to the settings, such as 1031 for German. The two
// texts are UTF-8 and are decoded with fromUtf8 when compared.
struct TLanguageCase {
  const char* Name;
  int Id;
  const char* Blackboard;
  const char* Preview;
};

class SettingsTextsIn : public BoardInALanguage, public ::testing::WithParamInterface<TLanguageCase> {};

TEST_P(SettingsTextsIn, TheBlackboardColourAndThePreviewButtonSpeakTheLanguage) {
  const TLanguageCase& c = GetParam();
  TfrmCanvas& b = LaunchIn(c.Id);
  QString blackboard, preview;
  OpenSettings(b, [&](TfrmConfig& d) {
    // The page must be in front first, since a widget on a hidden tab page does not count as
    // visible.
    ClickTab(d, d.tsNote);
    blackboard = d.cbNoteColor->itemText(kDefaultNoteColor);
    preview = d.btnNotePreview->text();
    EXPECT_TRUE(d.btnNotePreview->isVisible());
    // Translations differ in length, so the button has to be at least as wide as its own text or
    // the word would be cut off.
    EXPECT_GE(d.btnNotePreview->width(), d.btnNotePreview->fontMetrics().horizontalAdvance(preview));
    Click(d.btnCancel);
  });
  EXPECT_EQ(blackboard, QString::fromUtf8(c.Blackboard));
  EXPECT_EQ(preview, QString::fromUtf8(c.Preview));
}

INSTANTIATE_TEST_SUITE_P(Languages, SettingsTextsIn,
                         ::testing::Values(TLanguageCase{"English", 1033, "Blackboard Color", "Preview"},
                                           TLanguageCase{"German", 1031, "Tafelfarbe", "Vorschau"},
                                           TLanguageCase{"French", 1036, "Couleur tableau noir", "Aperçu"},
                                           TLanguageCase{"Japanese", 1041, "黒板の色", "プレビュー"}),
                         [](const auto& info) { return std::string(info.param.Name); });

class PrintedImportWindow : public BoardPolishTest {};

TEST_F(PrintedImportWindow, ItsRotationChoiceReadsWithItsSpace) {
  TfrmCanvas& b = StartBoard();
  // The printer's first message: the board shows its import window.
  platform::COPYDATASTRUCT cds{kPrintedDocumentData, 0, nullptr};
  // The message carries only its kind, with length 0 and no data, and that alone has to bring up
  // the import window.
  platform::SendCopyData(b.Handle(), 0, cds);
  TfrmTiffImport* w = b.DocumentImport()->TiffImport();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return Exposed(w); }, 20000));
  EXPECT_EQ(w->chkRotate->text(),
            QStringLiteral("90 degree Rotation (It will be also applied to other note)"));
  // Checks the language entry apart from the window, so a failure shows whether the text or its
  // use in the window is wrong.
  EXPECT_EQ(Lang(u"TiffImport", 2004), u"90 degree Rotation (It will be also applied to other note)");
}

}  // namespace
}  // namespace veltra::test
