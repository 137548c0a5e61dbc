// The main window's settings command: F5 and the settings button open the
// dialog filled from the settings; closing it with its close button takes
// the controls back, closing it by the title bar takes nothing; the settings
// reach "Config.ini" when the player closes.
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "ConfigFixture.h"
#include "platform/IniFile.h"

namespace veltra::test {
namespace {

using player::TfrmConfig;

// Settings that differ from every default.
constexpr char kStoredSettings[] =
    "[Config]\r\nUsePlayPos=0\r\nJumpTime=15\r\nCtrlJumpTime=45\r\nShiftJumpTime=200\r\nUseShortKey=1\r\n"
    "UseAutoUpdate=0\r\n[UpdateServer]\r\nUseDefaultServer=0\r\nServerIndex=1\r\n[Option]\r\nLanguage="
    "1033\r\n";

// One snapshot of the settings, taken from the player's globals by Current or from the settings
// file by OnDisk, so that a test compares all of them at once and also notices a setting that
// changed by mistake. The values are filled in by position and neighbours often share a type: a
// new or moved field has to be changed in kStored, Current, OnDisk and PrintTo alike, as a swap
// would still compile.
struct TSettings {
  bool UsePlayPos;
  int JumpTime, CtrlJumpTime, ShiftJumpTime;
  bool UseShortKey, UseAutoUpdate, UseDefaultServer;
  int ServerIndex, Language;
  bool operator==(const TSettings&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages, so it has to
// stay in the namespace of TSettings.
void PrintTo(const TSettings& s, std::ostream* os) {
  *os << "{UsePlayPos " << s.UsePlayPos << ", jumps " << s.JumpTime << "/" << s.CtrlJumpTime << "/"
      << s.ShiftJumpTime << ", UseShortKey " << s.UseShortKey << ", UseAutoUpdate " << s.UseAutoUpdate
      << ", UseDefaultServer " << s.UseDefaultServer << ", ServerIndex " << s.ServerIndex << ", Language "
      << s.Language << "}";
}

// The same values as kStoredSettings, kept in step by hand. UseShortKey is on, because F5 opens
// the dialog only with the shortcut keys on.
constexpr TSettings kStored{false, 15, 45, 200, true, false, false, 1, 1033};

// Reads the live globals, which change when the dialog is accepted and not while its edits are
// being typed in.
TSettings Current() {
  using namespace player;
  return {UsePlayPos,    JumpTime,         CtrlJumpTime, ShiftJumpTime, UseShortKey,
          UseAutoUpdate, UseDefaultServer, ServerIndex,  Language};
}

// A key missing from the file reads as the default given here. As most values of kStored differ
// from these defaults, a key that was not written shows up in the comparison.
TSettings OnDisk(const std::filesystem::path& file) {
  const platform::TIniFile ini(file);
  return {ini.ReadBool(u"Config", u"UsePlayPos", true),
          ini.ReadInteger(u"Config", u"JumpTime", 10),
          ini.ReadInteger(u"Config", u"CtrlJumpTime", 60),
          ini.ReadInteger(u"Config", u"ShiftJumpTime", 300),
          ini.ReadBool(u"Config", u"UseShortKey", true),
          ini.ReadBool(u"Config", u"UseAutoUpdate", true),
          ini.ReadBool(u"UpdateServer", u"UseDefaultServer", true),
          ini.ReadInteger(u"UpdateServer", u"ServerIndex", 0),
          ini.ReadInteger(u"Option", u"Language", 0)};
}

// Fixture for the whole path of a setting: from the file into the globals at the start, into the
// dialog, back into the globals when it is accepted, and into the file when the player closes.
// Dialogs are answered by the script until a test calls ShowRealDialogs; from then on each one has
// to be closed by a WhenModal handler set up before it opens.
class PlayerSettings : public PlayerTest {
 protected:
  void SetUp() override {
    // Comes first, since the program and settings folders used below are set up there.
    PlayerTest::SetUp();
    MakeConfigProgramFolder(program);
    WriteFile(settings / "Config.ini", kStoredSettings);
    // Each line is an address, a semicolon and a name. The blanks before a name are dropped, so
    // the first entry shows as "First server"; the third line has no name but still counts as an
    // entry.
    WriteFile(program / "ServerList.dat",
              "http://one.example/;  First server\r\nhttp://two.example/;Second "
              "server\r\nhttp://three.example/\r\n");
  }

  // Waits until the window is exposed, so that the keys and clicks that follow reach it.
  player::TfrmPlayerMain& StartShown() {
    Start();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    return *window;
  }
  // From here on the dialogs are real windows, answered by the test.
  static void ShowRealDialogs() { platform::TDialogScript::End(); }

  void ClickSettingsButton() {
    QTest::mouseClick(window->btnConfig, Qt::LeftButton, {}, window->btnConfig->rect().center());
  }
  void PressF5() { QTest::keyClick(window.get(), Qt::Key_F5); }

  // Closes the player and gives what it wrote.
  TSettings CloseAndRead() {
    // The file is written during close, so it can be read right after it.
    window->close();
    return OnDisk(settings / "Config.ini");
  }

  // Closing a QDialog this way rejects it, which is how the title bar's button cancels.
  static void TitleBarClose(TfrmConfig& dlg) { dlg.close(); }
  // Brings in text that the edits do not accept from the keyboard, replacing what is there.
  static void Paste(QLineEdit* edit, const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
  }
  // The old text is deleted first and not just typed over, so that an empty text leaves the edit
  // empty.
  static void TypeInto(QLineEdit* edit, const char* text) {
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
  }
};

TEST_F(PlayerSettings, F5AndTheSettingsButtonOpenTheDialogWhenItIsEnabled) {
  StartShown();
  ASSERT_TRUE(window->btnConfig->isEnabled());
  PressF5();
  ClickSettingsButton();
  // The script records the settings dialog like a message box, with the window title as its text.
  auto shown = platform::TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 2u);
  for (const auto& d : shown) EXPECT_EQ(d.Text, u"Config 900");

  // Disabled (while something plays), neither opens it.
  window->btnConfig->setEnabled(false);
  PressF5();
  ClickSettingsButton();
  EXPECT_EQ(platform::TDialogScript::Shown().size(), 2u);

  // With the shortcut keys off only the button does.
  window->btnConfig->setEnabled(true);
  // The button is enabled again by now, so the shortcut setting alone keeps F5 from working.
  player::UseShortKey = false;
  PressF5();
  EXPECT_EQ(platform::TDialogScript::Shown().size(), 2u);
  ClickSettingsButton();
  EXPECT_EQ(platform::TDialogScript::Shown().size(), 3u);
}

TEST_F(PlayerSettings, ClosingWithOKUnchangedKeepsEverySetting) {
  StartShown();
  // Makes sure the stored values were loaded; otherwise an unchanged result would say nothing
  // about them.
  ASSERT_EQ(Current(), kStored);
  // The answer must be waiting before F5 is pressed. It goes to the settings dialog itself, which
  // ends as if closed with OK.
  platform::TDialogScript::AnswerMessageBox(platform::IDOK);
  PressF5();
  ASSERT_EQ(platform::TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(Current(), kStored) << "what the dialog is filled with comes back unchanged";
}

TEST_F(PlayerSettings, DialogShowsTheStoredSettings) {
  StartShown();
  ShowRealDialogs();
  // A server index of -1 stands for the first server.
  player::ServerIndex = -1;
  // Guards against a dialog that never opens: F5 would then return at once, and neither the checks
  // in the handler nor the timer behind it would have run.
  bool seen = false;
  // Set up before F5, because the key press returns only after the dialog has closed. That also
  // keeps the captured references valid while the handler runs.
  WhenModal<TfrmConfig>([&](TfrmConfig& dlg) {
    seen = true;
    EXPECT_TRUE(dlg.isModal());
    EXPECT_FALSE(dlg.chkUsePlayPos->isChecked());
    EXPECT_EQ(dlg.edtJumpTime->text(), "15");
    EXPECT_EQ(dlg.edtCtrlJumpTime->text(), "45");
    EXPECT_EQ(dlg.edtShiftJumpTime->text(), "200");
    EXPECT_TRUE(dlg.chkUseShortkey->isChecked());
    EXPECT_FALSE(dlg.chkUseAutoUpgrade->isChecked());
    EXPECT_FALSE(dlg.rbDefaultServer->isChecked());
    EXPECT_TRUE(dlg.rbOtherServer->isChecked());
    EXPECT_EQ(dlg.cbServerList->count(), 3);
    EXPECT_EQ(dlg.cbServerList->itemText(0), "First server");
    EXPECT_EQ(dlg.cbServerList->itemText(1), "Second server");
    EXPECT_EQ(dlg.cbServerList->currentIndex(), 0);
    EXPECT_EQ(dlg.cbLanguage->currentText(), "English");
    EXPECT_FALSE(dlg.gbUpdate->isVisible());
    EXPECT_FALSE(dlg.gbAutoUpdate->isVisible());
    EXPECT_EQ(dlg.size(), QSize(539, 446));
    EXPECT_TRUE(dlg.Memo1->toPlainText().contains("Alt+F4"));
    // Without this the dialog would stay open and F5 would not return until WhenModal gave up on
    // it.
    TitleBarClose(dlg);
  });
  PressF5();
  EXPECT_TRUE(seen);
  EXPECT_EQ(player::ServerIndex, -1) << "a cancelled dialog takes nothing back";

  // A language in use without an entry of its own (English, United
  // Kingdom) selects none.
  player::LanguageID = 2057;
  seen = false;
  WhenModal<TfrmConfig>([&](TfrmConfig& dlg) {
    seen = true;
    // LanguageIndexOfId gives -1 for 2057, so the box is left without a selection.
    EXPECT_EQ(dlg.cbLanguage->currentIndex(), -1);
    TitleBarClose(dlg);
  });
  ClickSettingsButton();
  EXPECT_TRUE(seen);
}

TEST_F(PlayerSettings, WithoutASettingsFileTheDialogShowsTheDefaults) {
  // SetUp has written the file, so it is removed before the player starts and reads it.
  std::filesystem::remove(settings / "Config.ini");
  StartShown();
  ShowRealDialogs();
  bool seen = false;
  WhenModal<TfrmConfig>([&](TfrmConfig& dlg) {
    seen = true;
    EXPECT_EQ(dlg.edtJumpTime->text(), "10");
    EXPECT_EQ(dlg.edtCtrlJumpTime->text(), "60");
    EXPECT_EQ(dlg.edtShiftJumpTime->text(), "300");
    for (QCheckBox* c : {dlg.chkUsePlayPos, dlg.chkUseShortkey, dlg.chkUseAutoUpgrade})
      EXPECT_TRUE(c->isChecked()) << c->objectName().toStdString();
    TitleBarClose(dlg);
  });
  PressF5();
  EXPECT_TRUE(seen);
}

TEST_F(PlayerSettings, AnEditedJumpTimeReachesConfigIniWhenThePlayerCloses) {
  StartShown();
  ShowRealDialogs();
  WhenModal<TfrmConfig>([&](TfrmConfig& dlg) {
    TypeInto(dlg.edtJumpTime, "25");
    TypeInto(dlg.edtShiftJumpTime, "");  // nothing stands for the default
    // The click goes to the box itself near the left edge, since the middle of a wide check box
    // can lie beyond its text, where Qt ignores clicks.
    QTest::mouseClick(dlg.chkUsePlayPos, Qt::LeftButton, {}, QPoint(5, dlg.chkUsePlayPos->height() / 2));
    QTest::mouseClick(dlg.btnClose, Qt::LeftButton);
  });
  PressF5();
  // Starting from the stored values also checks that the six settings not touched here stay as
  // they were.
  TSettings expected = kStored;
  expected.JumpTime = 25;
  expected.ShiftJumpTime = 300;
  expected.UsePlayPos = true;
  EXPECT_EQ(Current(), expected);
  EXPECT_EQ(OnDisk(settings / "Config.ini"), kStored) << "the file is written when the player closes";
  EXPECT_EQ(CloseAndRead(), expected);
}

TEST_F(PlayerSettings, ABadJumpTimeIsRefusedWithAMessageAndTheOldValueKept) {
  StartShown();
  ShowRealDialogs();
  QString message;
  bool stillOpen = false, typedKept = false;
  WhenModal<TfrmConfig>([&](TfrmConfig& dlg) {
    TypeInto(dlg.edtJumpTime, "30");
    Paste(dlg.edtCtrlJumpTime, "1 minute");
    // Set up before the close button is clicked: the click opens the message box and returns only
    // once that has been answered.
    WhenModal<QMessageBox>([&](QMessageBox& box) {
      message = box.text();
      box.button(QMessageBox::Ok)->click();
    });
    QTest::mouseClick(dlg.btnClose, Qt::LeftButton);
    stillOpen = dlg.isVisible();
    // The dialog is gone after F5 returns, so what it showed is noted here and checked outside.
    typedKept = dlg.edtJumpTime->text() == "30" && dlg.edtCtrlJumpTime->text() == "1 minute";
    // The user gives up.
    TitleBarClose(dlg);
  });
  PressF5();
  EXPECT_TRUE(message.contains("Config 909") && message.contains("\"1 minute\"")) << message.toStdString();
  EXPECT_TRUE(stillOpen);
  EXPECT_TRUE(typedKept);
  // The 30 was a valid time, but a dialog that is given up hands over nothing.
  EXPECT_EQ(Current(), kStored);
  EXPECT_EQ(CloseAndRead(), kStored);
}

TEST_F(PlayerSettings, ABadJumpTimeMendedInTheDialogIsTaken) {
  StartShown();
  ShowRealDialogs();
  WhenModal<TfrmConfig>([&](TfrmConfig& dlg) {
    TypeInto(dlg.edtJumpTime, "30");
    // Digits only, yet far above 86400, so it is refused for its size.
    Paste(dlg.edtCtrlJumpTime, "99999999999");
    WhenModal<QMessageBox>([](QMessageBox& box) { box.button(QMessageBox::Ok)->click(); });
    QTest::mouseClick(dlg.btnClose, Qt::LeftButton);
    // The refused edit has the focus with its text selected: typing replaces it.
    ASSERT_EQ(dlg.focusWidget(), dlg.edtCtrlJumpTime);
    QTest::keyClicks(dlg.focusWidget(), "90");
    QTest::mouseClick(dlg.btnClose, Qt::LeftButton);
  });
  PressF5();
  TSettings expected = kStored;
  expected.JumpTime = 30;
  expected.CtrlJumpTime = 90;
  EXPECT_EQ(Current(), expected);
}

TEST_F(PlayerSettings, ResetAllCountsOnlyWhenTheDialogIsClosedWithItsButton) {
  StartShown();
  ShowRealDialogs();
  struct Case {
    bool CloseButton;
    TSettings Expected;
  };
  // The server choice and the language keep their stored values, because the reset button does not
  // touch them.
  TSettings defaults = kStored;
  defaults.UsePlayPos = defaults.UseShortKey = defaults.UseAutoUpdate = true;
  defaults.JumpTime = 10;
  defaults.CtrlJumpTime = 60;
  defaults.ShiftJumpTime = 300;
  // The title bar comes first, while the globals still hold the stored values; the second round
  // changes them for good.
  for (const auto& [closeButton, expected] : {Case{false, kStored}, Case{true, defaults}}) {
    // The flag is copied under its own name, since a C++17 lambda cannot capture a structured
    // binding directly.
    WhenModal<TfrmConfig>([closeButton = closeButton](TfrmConfig& dlg) {
      QTest::mouseClick(dlg.btnInitConfig, Qt::LeftButton);
      if (closeButton)
        QTest::mouseClick(dlg.btnClose, Qt::LeftButton);
      else
        TitleBarClose(dlg);
    });
    ClickSettingsButton();
    EXPECT_EQ(Current(), expected) << (closeButton ? "close button" : "title bar");
  }
  EXPECT_EQ(CloseAndRead(), defaults);
}

TEST_F(PlayerSettings, APickedLanguageIsKeptEvenWhenTheDialogIsCancelled) {
  StartShown();
  ShowRealDialogs();
  QString message;
  WhenModal<TfrmConfig>([&](TfrmConfig& dlg) {
    // Choosing a language opens a message box at once, so its handler has to be ready before the
    // key is pressed.
    WhenModal<QMessageBox>([&](QMessageBox& box) {
      message = box.text();
      EXPECT_EQ(box.windowTitle(), "VeltraPlayer");
      EXPECT_EQ(box.parentWidget(), &dlg);
      box.button(QMessageBox::Ok)->click();
    });
    dlg.cbLanguage->setFocus();
    QTest::keyClick(dlg.cbLanguage, Qt::Key_Down);  // English -> 日本語
    // The cancel comes after the choice was stored, so Language keeps 1041 while the other
    // controls are not taken back.
    TitleBarClose(dlg);
  });
  PressF5();
  EXPECT_EQ(message, QString::fromStdU16String(kRestartText));
  EXPECT_EQ(player::Language, 1041);
  TSettings expected = kStored;
  expected.Language = 1041;
  EXPECT_EQ(CloseAndRead(), expected);
}

}  // namespace
}  // namespace veltra::test
