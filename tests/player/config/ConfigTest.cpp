// The settings dialog on its own: what it shows, the list of shortcut keys
// of the language in use, the jump edits and their check, the reset buttons,
// the pages and the language box.
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include "ConfigFixture.h"

namespace veltra::test {
namespace {

using player::TfrmConfig;

// Fixture that builds the settings dialog directly on a fresh program folder, without the player's
// main window, so a test sees only what the dialog does by itself. The player's globals and the
// dialog script are shared by the whole process: SetUp puts both in a known state and TearDown
// puts them back. Checks of texts, sizes and enabled states work on a dialog from Make, which is
// never shown; tests with mouse, keyboard, focus or visibility need one from Shown.
class ConfigDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    // The globals outlive a test, so they are reset before the language is chosen below.
    player::ResetPlayerGlobals();
    program = FreshDir("config-program");
    MakeConfigProgramFolder(program);
    player::LanguageID = 1033;
    // Must come after the folder is filled, since the texts are read from its language file, and
    // before a dialog is made, since the dialog has its captions as soon as it is constructed.
    player::LoadLanguage(1033, program);
    platform::TDialogScript::Begin();
  }
  void TearDown() override {
    platform::TDialogScript::End();
    // UpdateControlsStayOutOfReach leaves this flag on; a later dialog would then come up with its
    // update button enabled.
    player::UpdateAvailable = false;
    player::ResetPlayerGlobals();
  }
  // Gives a new dialog on each call. Tests that change a global or a file call it again, because
  // the dialog takes these in when it is constructed.
  std::unique_ptr<TfrmConfig> Make() { return std::make_unique<TfrmConfig>(nullptr, program); }
  std::unique_ptr<TfrmConfig> Shown() {
    auto dlg = Make();
    // Hiding the groups also moves and shrinks the controls that stay, so it is done before the
    // window appears.
    dlg->HideUpdateGroups();
    dlg->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    return dlg;
  }

  std::filesystem::path program;
};

TEST_F(ConfigDialog, TakesItsCaptionsFromTheLanguageFile) {
  const auto dlg = Make();
  EXPECT_EQ(dlg->windowTitle(), "Config 900");
  struct Case {
    QString Shown;
    const char* Expected;
  };
  // ConfigLanguageFile writes each key's own number into its text, so a control tied to the wrong
  // key shows the wrong number. Keys 908 to 910 end in a colon there, and the three labels lblSec1
  // to lblSec3 share key 917.
  for (const auto& [shown, expected] : {Case{dlg->btnConfig->text(), "Config 901"},
                                        Case{dlg->btnShortkey->text(), "Config 902"},
                                        Case{dlg->btnHelp->text(), "Config 903"},
                                        Case{dlg->gbGeneral->title(), "Config 904"},
                                        Case{dlg->chkUsePlayPos->text(), "Config 905"},
                                        Case{dlg->gbPlay->title(), "Config 906"},
                                        Case{dlg->lblPlay->text(), "Config 907"},
                                        Case{dlg->lblJumpTime->text(), "Config 908:"},
                                        Case{dlg->lblCtrlJumpTime->text(), "Config 909:"},
                                        Case{dlg->lblShiftJumpTime->text(), "Config 910:"},
                                        Case{dlg->btnInitPlayPos->text(), "Config 911"},
                                        Case{dlg->gbShortkey->title(), "Config 912"},
                                        Case{dlg->chkUseShortkey->text(), "Config 913"},
                                        Case{dlg->gbAutoUpdate->title(), "Config 914"},
                                        Case{dlg->chkUseAutoUpgrade->text(), "Config 915"},
                                        Case{dlg->btnInitConfig->text(), "Config 916"},
                                        Case{dlg->lblSec1->text(), "Config 917"},
                                        Case{dlg->lblSec2->text(), "Config 917"},
                                        Case{dlg->lblSec3->text(), "Config 917"},
                                        Case{dlg->btnUpdate->text(), "Config 918"},
                                        Case{dlg->gbUpdate->title(), "Config 919"},
                                        Case{dlg->rbDefaultServer->text(), "Config 920"},
                                        Case{dlg->rbOtherServer->text(), "Config 921"},
                                        Case{dlg->lblLanguage->text(), "Config 922"},
                                        Case{dlg->btnClose->text(), "Close"}})
    EXPECT_EQ(shown, QString::fromLatin1(expected));
  // Only the start of the version is compared, so the numbers after 4.3 may change without
  // touching the test.
  EXPECT_TRUE(dlg->lblVersion->text().startsWith("VeltraPlayer ver 4.3."))
      << dlg->lblVersion->text().toStdString();
  // alignment() also carries the vertical flags; the mask leaves the horizontal part for the
  // comparison.
  EXPECT_EQ(dlg->edtJumpTime->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
}

TEST_F(ConfigDialog, ListsTheLanguagesInTheirOrder) {
  const auto dlg = Make();
  // The fixture writes ENU.lng and 24 more language files, which gives 25 entries.
  ASSERT_EQ(dlg->cbLanguage->count(), 25);
  EXPECT_EQ(dlg->cbLanguage->itemText(0), QString::fromUtf8("한국어"));
  EXPECT_EQ(dlg->cbLanguage->itemText(2), QString::fromUtf8("日本語"));
  EXPECT_EQ(dlg->cbLanguage->itemText(24), QString::fromUtf8("român"));
  struct Case {
    int Index, Id;
  };
  // Each pair is checked in both directions, so the two functions have to stay inverses of each
  // other. The ends agree with the texts above: index 0 is Korean (1042) and index 24 is Romanian
  // (1048).
  for (const auto [index, id] : {Case{0, 1042}, Case{1, 1033}, Case{7, 2052}, Case{8, 3082}, Case{16, 1104},
                                 Case{18, 1028}, Case{20, 2068}, Case{23, 1025}, Case{24, 1048}}) {
    EXPECT_EQ(player::LanguageIdOfIndex(index), id) << index;
    EXPECT_EQ(player::LanguageIndexOfId(id), index) << id;
  }
  // An id without an entry gives -1, which as an index of a combo box means that nothing is
  // selected.
  EXPECT_EQ(player::LanguageIndexOfId(2057), -1) << "English (United Kingdom) has no entry of its own";
  EXPECT_EQ(player::LanguageIndexOfId(0), -1);
}

TEST_F(ConfigDialog, UpdateControlsStayOutOfReach) {
  // The player never looks for an update: the button has nothing to ask for.
  auto dlg = Make();
  EXPECT_FALSE(dlg->btnUpdate->isEnabled());
  for (QWidget* w : std::initializer_list<QWidget*>{dlg->gbUpdate, dlg->rbDefaultServer, dlg->rbOtherServer,
                                                    dlg->cbServerList})
    EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  // isHidden is asked here because the dialog was never shown: isVisible would be false for every
  // child, whether or not it had been hidden on purpose.
  EXPECT_TRUE(dlg->Label1->isHidden());
  EXPECT_TRUE(dlg->btnHelp->isHidden());
  EXPECT_TRUE(dlg->Button1->isHidden());

  dlg->HideUpdateGroups();
  EXPECT_TRUE(dlg->gbUpdate->isHidden());
  EXPECT_TRUE(dlg->gbAutoUpdate->isHidden());
  // The sizes and positions from here on are those of the layout after HideUpdateGroups; they
  // belong together, so a change to one usually means looking at the others.
  EXPECT_EQ(dlg->size(), QSize(539, 446));
  EXPECT_EQ(dlg->btnClose->y(), 376);
  EXPECT_EQ(dlg->Panel3->height(), 400);
  EXPECT_EQ(dlg->Panel2->height(), 400);
  EXPECT_EQ(dlg->Memo1->height(), 382);
  EXPECT_EQ(dlg->lblVersion->y(), 370);
  EXPECT_EQ(dlg->btnInitConfig->y(), 367);
  // Everything that stays lies inside the dialog.
  for (QWidget* w : std::initializer_list<QWidget*>{dlg->btnClose, dlg->Panel3, dlg->Panel2})
    EXPECT_TRUE(dlg->rect().contains(w->geometry())) << w->objectName().toStdString();
  // A widget's geometry is relative to its parent, so controls lying on Panel3 are compared with
  // the rectangle of Panel3 and not with that of the dialog.
  EXPECT_TRUE(dlg->Panel3->rect().contains(dlg->btnInitConfig->geometry()));
  EXPECT_TRUE(dlg->Panel3->rect().contains(dlg->gbShortkey->geometry()));

  player::UpdateAvailable = true;  // what a check that found a version would leave
  // The flag is read while the dialog is constructed, so a new dialog is needed to see its effect.
  EXPECT_TRUE(Make()->btnUpdate->isEnabled());
}

TEST_F(ConfigDialog, ShowsTheShortcutListOfTheLanguageInUse) {
  // This text is both searched for the keys and used below as the expected fallback. Single
  // letters and signs are looked up together with the blanks around them, because a bare S or M
  // would also be found inside a word.
  const std::string shipped = ReadFile(program / "InfoShortkey_ENU.txt");
  // The shipped list names the keys the player answers to.
  for (const char* key : {"Space", "Ctrl+Left", "Shift+Right", "Up", "Down", "F2", "Alt+F4", "F5", "F6", "F7",
                          "F8", "  S ", "  C ", "  [ ", "  ] ", "  \\ ", "  M "})
    EXPECT_NE(shipped.find(key), std::string::npos) << key;

  // The three lists use three encodings, and the dialog has to tell them apart. The literal is
  // split after the byte-order mark because the F of F5 would otherwise be read as another hex
  // digit of the escape before it. The UTF-16 text holds zero bytes, so its length is given: 2
  // bytes of mark and 5 characters of 2 bytes make 12.
  WriteFile(program / "InfoShortkey_ENUJPN.txt",
            "\xEF\xBB\xBF"
            "F5 \xE8\xA8\xAD\xE5\xAE\x9A");  // F5 設定
  // "Space 재생" in the Korean code page, without a byte-order mark.
  WriteFile(program / "InfoShortkey_KOR.txt", "Space \xC0\xE7\xBB\xFD");
  // "F2 打开" as UTF-16 with a byte-order mark.
  WriteFile(program / "InfoShortkey_ENUCHS.txt", std::string("\xFF\xFE"
                                                             "F\0"
                                                             "2\0"
                                                             " \0"
                                                             "\x53\x62"
                                                             "\x00\x5F",
                                                             12));
  // The ids 2052, 4100 and 1028 all lead to the one Chinese list. For 1036 and 2057 the folder has
  // no list of their own, so they get the English one.
  struct Case {
    int LanguageId;
    QString Text;
  };
  for (const auto& [id, text] :
       {Case{1041, QString::fromUtf8("F5 設定")}, Case{1042, QString::fromUtf8("Space 재생")},
        Case{2052, QString::fromUtf8("F2 打开")}, Case{4100, QString::fromUtf8("F2 打开")},
        Case{1028, QString::fromUtf8("F2 打开")}, Case{1036, QString::fromStdString(shipped)},
        Case{2057, QString::fromStdString(shipped)}}) {
    // Setting the id is enough here: the list follows LanguageID, and the texts already loaded
    // play no part in the comparison.
    player::LanguageID = id;
    EXPECT_EQ(Make()->Memo1->toPlainText(), text) << id;
  }

  // A language whose list is missing reads the English one; without that
  // too the page says which file is missing.
  std::filesystem::remove(program / "InfoShortkey_KOR.txt");
  // Korean had its own list in the loop above; with that file gone the same id now falls back to
  // English.
  player::LanguageID = 1042;
  EXPECT_EQ(Make()->Memo1->toPlainText(), QString::fromStdString(shipped));
  std::filesystem::remove(program / "InfoShortkey_ENU.txt");
  const auto dlg = Make();
  // Both files are missing by now. The page names the list of the language in use, not the English
  // fallback.
  EXPECT_TRUE(dlg->Memo1->toPlainText().contains("InfoShortkey_KOR.txt"))
      << dlg->Memo1->toPlainText().toStdString();
  EXPECT_TRUE(dlg->Memo1->isReadOnly());
  // The rest of the dialog is made all the same.
  EXPECT_TRUE(dlg->lblVersion->text().startsWith("VeltraPlayer ver "));
  EXPECT_FALSE(dlg->btnUpdate->isEnabled());
}

TEST_F(ConfigDialog, PageButtonsSwitchBetweenSettingsAndShortcuts) {
  const auto dlg = Shown();
  EXPECT_TRUE(dlg->btnConfig->isChecked());
  EXPECT_TRUE(dlg->Panel3->isVisible());
  EXPECT_FALSE(dlg->Panel2->isVisible());
  QTest::mouseClick(dlg->btnShortkey, Qt::LeftButton);
  EXPECT_TRUE(dlg->btnShortkey->isChecked());
  EXPECT_FALSE(dlg->btnConfig->isChecked());
  EXPECT_FALSE(dlg->Panel3->isVisible());
  EXPECT_TRUE(dlg->Panel2->isVisible());
  // Both pages take up the same place, which is why exactly one of them may be visible at a time.
  EXPECT_EQ(dlg->Panel2->geometry(), dlg->Panel3->geometry());
  QTest::mouseClick(dlg->btnShortkey, Qt::LeftButton);  // pressing the page shown keeps it
  EXPECT_TRUE(dlg->Panel2->isVisible());
  QTest::mouseClick(dlg->btnConfig, Qt::LeftButton);
  EXPECT_TRUE(dlg->Panel3->isVisible());
  EXPECT_FALSE(dlg->Panel2->isVisible());
}

// Needs no fixture: the function works on its two arguments, the text and the default for a blank
// one.
TEST(JumpTimeText, AcceptsWholeSecondsAndTakesTheDefaultForNothing) {
  // An empty Seconds stands for a refused text.
  struct Case {
    std::u16string_view Text;
    std::optional<int> Seconds;
  };
  // Blanks around the number are dropped, so " 7 " gives 7, and a text of blanks gives the default
  // 60. The range is 1 to 86400, with the first value outside it tested at each end. 4294967306 is
  // 2 to the power of 32 plus 10 and would pass as 10 if the value wrapped at 32 bits. The Arabic
  // digit shows that only ASCII digits count.
  for (const auto& [text, seconds] :
       {Case{u"25", 25}, Case{u" 7 ", 7}, Case{u"", 60}, Case{u"   ", 60}, Case{u"1", 1},
        Case{u"86400", 86400}, Case{u"007", 7}, Case{u"0", std::nullopt}, Case{u"86401", std::nullopt},
        Case{u"-5", std::nullopt}, Case{u"+5", std::nullopt}, Case{u"1e3", std::nullopt},
        Case{u"12a", std::nullopt}, Case{u"4294967306", std::nullopt},
        Case{u"99999999999999999999", std::nullopt}, Case{u"٣", std::nullopt}, Case{u"1 2", std::nullopt}})
    EXPECT_EQ(player::JumpTimeFromText(text, 60), seconds)
        << QString::fromStdU16String(std::u16string(text)).toStdString();
}

TEST_F(ConfigDialog, JumpEditsTakeOnlyDigitsFromTheKeyboard) {
  const auto dlg = Shown();
  dlg->edtCtrlJumpTime->clear();
  // Of these seven keys only 4 and 5 get through.
  QTest::keyClicks(dlg->edtCtrlJumpTime, "4a-5 .x");
  EXPECT_EQ(dlg->edtCtrlJumpTime->text(), "45");
  // Editing keys must pass the filter too, or a typed digit could not be taken back.
  QTest::keyClick(dlg->edtCtrlJumpTime, Qt::Key_Backspace);
  EXPECT_EQ(dlg->edtCtrlJumpTime->text(), "4");
  // The edit still holds its default of 300, and the refused letter leaves it alone.
  QTest::keyClicks(dlg->edtShiftJumpTime, "Q");
  EXPECT_EQ(dlg->edtShiftJumpTime->text(), "300");
  // The clipboard keys still work; what they bring is checked on closing.
  QGuiApplication::clipboard()->setText("9 seconds");
  dlg->edtJumpTime->selectAll();
  QTest::keyClick(dlg->edtJumpTime, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(dlg->edtJumpTime->text(), "9 seconds");
}

TEST_F(ConfigDialog, ClosingWithATextThatIsNoTimeIsRefusedAndKeepsWhatWasTyped) {
  const auto dlg = Shown();
  dlg->chkUsePlayPos->setChecked(false);
  dlg->edtJumpTime->setText("12");
  // The wrong text comes from the clipboard because the keyboard filter would drop the x.
  QGuiApplication::clipboard()->setText("2x5");
  dlg->edtShiftJumpTime->selectAll();
  QTest::keyClick(dlg->edtShiftJumpTime, Qt::Key_V, Qt::ControlModifier);
  QTest::mouseClick(dlg->btnShortkey, Qt::LeftButton);  // the mistake is on the other page

  // The close button and the (hidden) update button both close with OK.
  for (const bool byUpdate : {false, true}) {
    // Ending and beginning the script empties its record, so each round counts only its own
    // message.
    platform::TDialogScript::End();
    platform::TDialogScript::Begin();
    // The handler is called directly, since a mouse click does not reach a button that is hidden
    // and disabled.
    if (byUpdate)
      dlg->btnUpdateClick();
    else
      QTest::mouseClick(dlg->btnClose, Qt::LeftButton);
    const auto shown = platform::TDialogScript::Shown();
    ASSERT_EQ(shown.size(), 1u);
    const QString text = QString::fromStdU16String(shown[0].Text);
    // Config 910 is the label of the edit at fault, so the message tells the user which of the
    // three it is.
    EXPECT_TRUE(text.contains("Config 910")) << text.toStdString();
    EXPECT_TRUE(text.contains("\"2x5\"")) << text.toStdString();
    EXPECT_TRUE(text.contains("1 to 86400")) << text.toStdString();
    EXPECT_EQ(shown[0].Caption, u"VeltraPlayer");
    EXPECT_EQ(shown[0].Style, platform::MB_OK | platform::MB_ICONWARNING);
    // Still open, on the settings page, at the wrong edit, nothing lost.
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_NE(dlg->result(), QDialog::Accepted);
    EXPECT_TRUE(dlg->Panel3->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), dlg->edtShiftJumpTime);
    // With the whole text selected, the 250 typed after the loop replaces 2x5 instead of being
    // added to it.
    EXPECT_EQ(dlg->edtShiftJumpTime->selectedText(), "2x5");
    EXPECT_EQ(dlg->edtJumpTime->text(), "12");
    EXPECT_FALSE(dlg->chkUsePlayPos->isChecked());
  }
  // Mended, it closes.
  QTest::keyClicks(dlg->edtShiftJumpTime, "250");
  QTest::mouseClick(dlg->btnClose, Qt::LeftButton);
  // The one message is still that of the loop's last round.
  EXPECT_TRUE(platform::TDialogScript::Shown().size() == 1u) << "no second message";
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_EQ(dlg->result(), QDialog::Accepted);
  EXPECT_EQ(dlg->Tag, 0) << "the update button's refused close left no request behind";
}

TEST_F(ConfigDialog, ResetButtonsPutBackTheDefaults) {
  const auto dlg = Shown();
  dlg->edtJumpTime->setText("1");
  dlg->edtCtrlJumpTime->setText("2");
  dlg->edtShiftJumpTime->setText("3");
  // All three are switched off, so a box that a reset turns on can be told from one it leaves
  // alone.
  for (QCheckBox* c : {dlg->chkUsePlayPos, dlg->chkUseShortkey, dlg->chkUseAutoUpgrade}) c->setChecked(false);
  dlg->cbLanguage->setCurrentIndex(4);
  // The box needs entries before an index other than the first can be chosen.
  dlg->cbServerList->addItems({"a", "b"});
  dlg->cbServerList->setCurrentIndex(1);

  QTest::mouseClick(dlg->btnInitPlayPos, Qt::LeftButton);
  EXPECT_EQ(dlg->edtJumpTime->text(), "10");
  EXPECT_EQ(dlg->edtCtrlJumpTime->text(), "60");
  EXPECT_EQ(dlg->edtShiftJumpTime->text(), "300");
  EXPECT_FALSE(dlg->chkUsePlayPos->isChecked()) << "only the jump times";

  // The first button has already put 10 back, so the edit is changed again; otherwise the check
  // could not show that the second button resets the jump times as well.
  dlg->edtJumpTime->setText("1");
  QTest::mouseClick(dlg->btnInitConfig, Qt::LeftButton);
  EXPECT_EQ(dlg->edtJumpTime->text(), "10");
  for (QCheckBox* c : {dlg->chkUsePlayPos, dlg->chkUseShortkey, dlg->chkUseAutoUpgrade})
    EXPECT_TRUE(c->isChecked()) << c->objectName().toStdString();
  EXPECT_EQ(dlg->cbLanguage->currentIndex(), 4) << "the language stays";
  EXPECT_EQ(dlg->cbServerList->currentIndex(), 1) << "the server stays";
  EXPECT_TRUE(platform::TDialogScript::Shown().empty());
  EXPECT_TRUE(dlg->isVisible());
}

TEST_F(ConfigDialog, PickingALanguageSetsItAtOnceAndSaysWhenItApplies) {
  // A value no entry stands for, so that any write by the dialog shows.
  player::Language = 0;
  const auto dlg = Shown();
  // In Qt, setting the index from code sends currentIndexChanged but not activated, which is kept
  // for the user's own choice. Filling the dialog must not bring up the restart message.
  dlg->cbLanguage->setCurrentIndex(1);  // the main window's selection is no choice
  EXPECT_EQ(player::Language, 0);
  EXPECT_TRUE(platform::TDialogScript::Shown().empty());

  dlg->cbLanguage->setFocus();
  QTest::keyClick(dlg->cbLanguage, Qt::Key_Down);  // English -> 日本語
  EXPECT_EQ(dlg->cbLanguage->currentText(), QString::fromUtf8("日本語"));
  // Language holds the choice for the next start, while LanguageID is the language now in use.
  EXPECT_EQ(player::Language, 1041);
  const auto shown = platform::TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Text, kRestartText);
  EXPECT_EQ(shown[0].Caption, u"VeltraPlayer");
  EXPECT_EQ(shown[0].Style, platform::MB_OK | platform::MB_ICONINFORMATION | platform::MB_TOPMOST);
  EXPECT_EQ(player::LanguageID, 1033) << "the language in use does not change while the player runs";
  EXPECT_TRUE(dlg->isVisible());
}

}  // namespace
}  // namespace veltra::test
