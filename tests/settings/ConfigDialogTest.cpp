// The settings dialog on its own: what each control shows of the settings
// record and gives back, the checks of OK, the recording lists, the
// language list, the page-colour list and the on-screen keyboard.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <functional>

#include "board/config/ConfigLists.h"
#include "board/export/uPreview.h"
#include "board/uVideoCap.h"
#include "platform/CaptureDevices.h"
#include "settings/SettingsFixture.h"
#include "shared/uRunOsk.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;

// Drives a TfrmConfig through its controls and checks what it shows and hands back. A test puts
// values into the fixture's info, Open builds and shows a dialog filled from it, clicks, keys or
// set calls change the controls, and Stored returns a copy of info with the dialog's Store
// applied. Open destroys the previous dialog, so a reference from an earlier Open must not be used
// again, and whatever Board passes on, such as monitors or capture, has to be set before Open.
// Message texts land in messages; file dialogs and the preview are answered through TDialogScript.
QString Q(const std::u16string& s) {
  return QString::fromStdU16String(s);
}

// Clicks a control as a user does: its page's tab first, then the control.
void Click(TfrmConfig& d, QWidget* w) {
  // Clicks the middle of the tab whose page holds the control, because a control on a background
  // page is not visible. A control outside the pages matches none and leaves the current page as
  // it is.
  for (int i = 0; i < d.pc->count(); ++i)
    if (d.pc->widget(i)->isAncestorOf(w))
      QTest::mouseClick(d.pc->tabBar(), Qt::LeftButton, {}, d.pc->tabBar()->tabRect(i).center());
  // A failed ASSERT returns from this helper but not from the test that called it, so the caller
  // goes on with the control unclicked.
  ASSERT_TRUE(w->isVisible()) << w->objectName().toStdString();
  // Near the left end: a check box takes clicks on its box and text only.
  QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(6, w->height() / 2));
}

// One setting: how it is put into the record, what the control then shows,
// how the user changes the control, and what the record holds after OK.
struct TControlCase {
  const char* Name;
  // Runs on a fresh TInfo whose folders and audio profile are already filled in; a case that needs
  // nothing more leaves it empty.
  std::function<void(TInfo&)> Put;
  std::function<bool(TfrmConfig&)> Shows;
  std::function<void(TfrmConfig&)> Change;
  // Has to be false for the record as Put left it and true after Change, so a case must change the
  // control to a value other than the one it put in.
  std::function<bool(const TInfo&)> Stored;
};

// The table of settings, one entry for each control or small group of controls. Some cases set a
// control directly instead of clicking it: chkUseDual, for one, is disabled with the fixture's
// single monitor and would ignore the mouse. The port case types "80x", which is not a number and
// is stored as 0.
std::vector<TControlCase> ControlCases(const fs::path& picture, const fs::path& otherFolder) {
  // The lambdas capture these strings by value, because the cases run after this function and its
  // locals are gone.
  const std::u16string other = otherFolder.u16string();
  const std::u16string pic = picture.u16string();
  return {
      {"DocFolder", [](TInfo&) {}, [](TfrmConfig& d) { return !d.edtDocFolder->text().isEmpty(); },
       [other](TfrmConfig& d) { d.edtDocFolder->setText(Q(other)); },
       [other](const TInfo& i) { return i.DocFolder == other; }},
      {"FPenWidth1..4",
       [](TInfo& i) { i.FPenWidth1 = 2, i.FPenWidth2 = 4, i.FPenWidth3 = 6, i.FPenWidth4 = 9; },
       [](TfrmConfig& d) {
         // Four different widths, so two pens exchanged on the way to the controls would show.
         return d.udFPenWidth[0]->value() == 2 && d.udFPenWidth[1]->value() == 4 &&
                d.udFPenWidth[2]->value() == 6 && d.udFPenWidth[3]->value() == 9;
       },
       [](TfrmConfig& d) { d.udFPenWidth[3]->stepDown(), d.udFPenWidth[0]->stepUp(); },
       [](const TInfo& i) {
         // One step up takes the first pen from 2 to 3 and one step down the fourth from 9 to 8;
         // the two between must come back untouched.
         return i.FPenWidth1 == 3 && i.FPenWidth2 == 4 && i.FPenWidth3 == 6 && i.FPenWidth4 == 8;
       }},
      {"NoteColor", [](TInfo& i) { i.NoteColor = 12; },
       [](TfrmConfig& d) { return d.cbNoteColor->currentIndex() == 12; },
       [](TfrmConfig& d) { d.cbNoteColor->setCurrentIndex(15); },
       [](const TInfo& i) { return i.NoteColor == 15; }},
      {"LogoFile", [pic](TInfo& i) { i.LogoFile = pic; },
       [pic](TfrmConfig& d) { return d.edtLogoFile->text() == Q(pic); },
       [](TfrmConfig& d) { Click(d, d.btnDelLogoFile); }, [](const TInfo& i) { return i.LogoFile.empty(); }},
      {"LogoPos", [](TInfo& i) { i.LogoPos = 4; },
       [](TfrmConfig& d) { return d.btnLogoPos[3]->isChecked() && d.LogoPosTag() == 4; },
       [](TfrmConfig& d) { Click(d, d.btnLogoPos[0]); }, [](const TInfo& i) { return i.LogoPos == 1; }},
      {"LogoTrans", [](TInfo& i) { i.LogoTrans = 100; },
       [](TfrmConfig& d) { return d.tbLogoTrans->value() == 100 && d.lblLogoTransValue->text() == "100"; },
       [](TfrmConfig& d) { d.tbLogoTrans->setValue(40); }, [](const TInfo& i) { return i.LogoTrans == 40; }},
      {"BGFile", [pic](TInfo& i) { i.BGFile = pic; },
       [pic](TfrmConfig& d) { return d.edtBGFile->text() == Q(pic); },
       [](TfrmConfig& d) { Click(d, d.btnDelBGFile); }, [](const TInfo& i) { return i.BGFile.empty(); }},
      {"BGTrans", [](TInfo& i) { i.BGTrans = 10; },
       [](TfrmConfig& d) { return d.tbBGTrans->value() == 10 && d.lblBGTransValue->text() == "10"; },
       [](TfrmConfig& d) { d.tbBGTrans->setValue(200); }, [](const TInfo& i) { return i.BGTrans == 200; }},
      {"UseDual", [](TInfo& i) { i.UseDual = true; },
       [](TfrmConfig& d) { return d.chkUseDual->isChecked() && !d.chkUseDual->isEnabled(); },
       [](TfrmConfig& d) { d.chkUseDual->setChecked(false); }, [](const TInfo& i) { return !i.UseDual; }},
      {"RecFolder", [](TInfo&) {}, [](TfrmConfig& d) { return !d.edtRecFolder->text().isEmpty(); },
       [other](TfrmConfig& d) { d.edtRecFolder->setText(Q(other)); },
       [other](const TInfo& i) { return i.RecFolder == other; }},
      {"AskRecName", [](TInfo& i) { i.AskRecName = true; },
       [](TfrmConfig& d) { return d.chkRecord->isChecked(); }, [](TfrmConfig& d) { Click(d, d.chkRecord); },
       [](const TInfo& i) { return !i.AskRecName; }},
      {"ConfirmRec", [](TInfo& i) { i.ConfirmRec = false; },
       [](TfrmConfig& d) { return !d.chkConfirmRec->isChecked(); },
       [](TfrmConfig& d) { Click(d, d.chkConfirmRec); }, [](const TInfo& i) { return i.ConfirmRec; }},
      {"ContentsType", [](TInfo& i) { i.ContentsType = 1; },
       [](TfrmConfig& d) { return d.cbContentsType->currentIndex() == 1 && d.cbContentsType->count() == 4; },
       [](TfrmConfig& d) { d.cbContentsType->setCurrentIndex(2); },
       [](const TInfo& i) { return i.ContentsType == 2; }},
      {"AudioProfile", [](TInfo& i) { i.AudioProfile = u"Profile 24K Mono.prx"; },
       [](TfrmConfig& d) { return d.cbAudioProfile->currentText() == "Profile 24K Mono.prx"; },
       [](TfrmConfig& d) {
         // Looked up by its text, so the case does not depend on the order of the list.
         d.cbAudioProfile->setCurrentIndex(d.cbAudioProfile->findText("Profile 32K Stereo.prx"));
       },
       [](const TInfo& i) { return i.AudioProfile == u"Profile 32K Stereo.prx"; }},
      {"ConfirmAllEraser", [](TInfo& i) { i.ConfirmAllEraser = false; },
       [](TfrmConfig& d) { return !d.chkConfirmEraser->isChecked(); },
       [](TfrmConfig& d) { Click(d, d.chkConfirmEraser); },
       [](const TInfo& i) { return i.ConfirmAllEraser; }},
      {"ShowCursor", [](TInfo& i) { i.ShowCursor = false; },
       [](TfrmConfig& d) { return !d.chkShowCursor->isChecked(); },
       [](TfrmConfig& d) { d.chkShowCursor->setChecked(true); }, [](const TInfo& i) { return i.ShowCursor; }},
      {"ToolPos", [](TInfo& i) { i.ToolPos = 3, i.RememberToolPos = false; },
       [](TfrmConfig& d) {
         // Position 3 is the left button. The position buttons can be used here because
         // RememberToolPos is off, and the click on the right one then stores 4.
         return d.rbLeft->isChecked() && d.rbTop->isEnabled() && !d.chkToolPos->isChecked();
       },
       [](TfrmConfig& d) { Click(d, d.rbRight); }, [](const TInfo& i) { return i.ToolPos == 4; }},
      {"RememberToolPos", [](TInfo& i) { i.ToolPos = 1; },
       [](TfrmConfig& d) {
         // Put leaves RememberToolPos alone, so this relies on a fresh TInfo having it on. The
         // remembered position is still shown, but its button is disabled, and clearing the check
         // box must not alter the position.
         return d.chkToolPos->isChecked() && d.rbBottom->isChecked() && !d.rbBottom->isEnabled();
       },
       [](TfrmConfig& d) { d.chkToolPos->setChecked(false); },
       [](const TInfo& i) { return !i.RememberToolPos && i.ToolPos == 1; }},
      {"ShowImportMsg", [](TInfo& i) { i.ShowImportMsg = false; },
       [](TfrmConfig& d) { return !d.chkShowImportMsg->isChecked(); },
       [](TfrmConfig& d) { d.chkShowImportMsg->setChecked(true); },
       [](const TInfo& i) { return i.ShowImportMsg; }},
      {"ServerIP and port", [](TInfo& i) { i.ServerIP = u"10.0.0.1", i.ServerPort = 8080; },
       [](TfrmConfig& d) { return d.edtServerIP->text() == "10.0.0.1" && d.edtServerPort->text() == "8080"; },
       [](TfrmConfig& d) { d.edtServerIP->setText("10.0.0.2"), d.edtServerPort->setText("80x"); },
       [](const TInfo& i) { return i.ServerIP == u"10.0.0.2" && i.ServerPort == 0; }},
      {"UpdateServer", [](TInfo& i) { i.UseDefaultUpdateServer = false, i.UpdateServerIndex = -1; },
       [](TfrmConfig& d) { return d.rbOtherServer->isChecked() && d.cbServerList->isEnabled(); },
       [](TfrmConfig& d) { d.rbDefaultServer->setChecked(true); },
       [](const TInfo& i) { return i.UseDefaultUpdateServer; }},
  };
}

TEST_F(ConfigDialogTest, EachControlShowsItsSettingAndGivesBackWhatTheUserChanged) {
  const fs::path picture = FreshDir("pictures") / "logo.png";
  ASSERT_TRUE(QImage(8, 8, QImage::Format_RGB32).save(Q(picture.u16string())));
  for (const TControlCase& c : ControlCases(picture, FreshDir("other"))) {
    SCOPED_TRACE(c.Name);
    // Starts every case from the defaults, or values put in by earlier cases would remain. That
    // also wipes what SetUp filled in, hence the folders and the audio profile are set again,
    // before Put so that a case can override them.
    info = TInfo{};
    info.DocFolder = docs.u16string();
    info.RecFolder = contents.u16string();
    info.AudioProfile = u"Profile 32K Stereo.prx";
    c.Put(info);
    TfrmConfig& d = Open();
    EXPECT_TRUE(c.Shows(d));
    // Taken before the change, this shows that the case's last check can tell the old value from
    // the new one; without it a Change that did nothing could pass.
    const TInfo untouched = Stored();
    EXPECT_FALSE(c.Stored(untouched)) << "OK without a change gives the setting back as it was";
    c.Change(d);
    // Store runs a second time on the same dialog, into a new copy of info, so nothing from the
    // untouched record carries over.
    EXPECT_TRUE(c.Stored(Stored()));
  }
}

TEST_F(ConfigDialogTest, AFailedCheckKeepsTheDialogOpenOnItsPageWithTheFocusInItsControl) {
  // Never created, so both the folder edits and the picture edits can be spoilt with it.
  const fs::path missing = TempDir() / "no-such-thing";
  struct TCheck {
    std::function<void(TfrmConfig&)> Spoil;
    // Number of the text in the Messages section, looked up through Lang for the comparison.
    int Message;
    // Pointers to members, because the table is built before the dialogs exist and each check
    // opens a new one; they are applied to the open dialog with d.*c.Page and d.*c.Control.
    QWidget* TfrmConfig::*Page;
    QLineEdit* TfrmConfig::*Control;
  };
  const std::u16string gone = missing.u16string();
  const std::vector<TCheck> checks = {
      {[&](TfrmConfig& d) { d.edtDocFolder->setText(Q(gone)); }, 108, &TfrmConfig::tsFolder,
       &TfrmConfig::edtDocFolder},
      {[&](TfrmConfig& d) { d.edtRecFolder->setText(Q(gone)); }, 109, &TfrmConfig::tsRec,
       &TfrmConfig::edtRecFolder},
      {[&](TfrmConfig& d) { d.edtBGFile->setText(Q(gone)); }, 130, &TfrmConfig::tsNote,
       &TfrmConfig::edtBGFile},
      {[&](TfrmConfig& d) { d.edtLogoFile->setText(Q(gone)); }, 132, &TfrmConfig::tsNote,
       &TfrmConfig::edtLogoFile},
  };
  for (const TCheck& c : checks) {
    SCOPED_TRACE(c.Message);
    TfrmConfig& d = Open();
    // None of the checks expects the About page, so the page found after OK must have been brought
    // up by the failed check itself.
    d.pc->setCurrentWidget(d.tsAbout);
    c.Spoil(d);
    // Drops messages of earlier rounds, so exactly one text has to come from this press of OK.
    messages.clear();
    QTest::mouseClick(d.btnOk, Qt::LeftButton);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], Lang(u"Messages", c.Message));
    EXPECT_TRUE(d.isVisible());
    // A QDialog that has not been finished reports 0, so together with the visible window this
    // shows that OK did not end it.
    EXPECT_EQ(d.result(), 0);
    EXPECT_EQ(d.pc->currentWidget(), d.*c.Page);
    // Focus may arrive only after events have been processed, hence the wait instead of a direct
    // comparison.
    EXPECT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == d.*c.Control; }));
  }
  // Empty picture edits pass; then OK ends the dialog.
  TfrmConfig& d = Open();
  QTest::mouseClick(d.btnOk, Qt::LeftButton);
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(d.result(), QDialog::Accepted);
}

TEST_F(ConfigDialogTest, TheLanguageListChangesTheSettingOnlyWhenTheUserPicksALanguage) {
  struct TCase {
    // InUse is the language the dialog is opened with, Stored the value in the record beforehand,
    // where 0 stands for following the system.
    int InUse, Stored;
    int Keys;  // arrow-down presses on the list
    // Shown is the list index before any key is pressed, -1 for no selection; After is the
    // language in the record at the end. In the last case index 1 plus three presses gives index
    // 4, which is 1031.
    int Shown, After;
  };
  const TCase cases[] = {
      {1043, 0, 0, -1, 0},        // Dutch has no entry: none is shown, the system's language stays followed
      {1043, 1043, 0, -1, 1043},  // chosen by hand, kept as it is
      {1033, 0, 0, 1, 0},         // English, followed from the system, stays followed
      {1043, 0, 1, -1, 1042},     // from no entry, the first pick is the first entry
      {1033, 0, 3, 1, 1031},      // English, one, two, three down: Deutsch
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.InUse * 10 + c.Keys);
    info.Language = c.Stored;
    TfrmConfig& d = Open(c.InUse);
    EXPECT_EQ(d.cbLanguage->currentIndex(), c.Shown);
    // SetUp writes 24 language files and none for English, which is listed all the same: 24 + 1 =
    // 25.
    EXPECT_EQ(d.cbLanguage->count(), 25);
    if (c.Keys > 0) {
      // The list can take the focus only while its page is in front, so the tab is clicked before
      // setFocus.
      QTest::mouseClick(d.pc->tabBar(), Qt::LeftButton, {},
                        d.pc->tabBar()->tabRect(d.pc->indexOf(d.tsOption)).center());
      d.cbLanguage->setFocus();
      for (int k = 0; k < c.Keys; ++k) QTest::keyClick(d.cbLanguage, Qt::Key_Down);
    }
    EXPECT_EQ(Stored().Language, c.After);
  }
}

TEST_F(ConfigDialogTest, WithoutACameraTheVideoListsAreDisabledAndOkKeepsTheProfileAndPosition) {
  // The record names a camera and an input although the fixture lists no video devices, as when a
  // camera has been unplugged since the last run.
  info.VideoDevice = 0;
  info.InputType = 0;
  info.VideoPos = 1;
  info.VideoProfile = u"Profile 640x480 700K.prx";
  TfrmConfig& d = Open();
  for (QComboBox* c : {d.cbVideoDevice, d.cbInputType, d.cbVideoProfile, d.cbVideoPos})
    EXPECT_FALSE(c->isEnabled());
  // Device and input fall back to -1, while the profile and the position survive because they do
  // not depend on a camera being there. Both differ from what the camera test below expects
  // without setting them, so a reset to those values would be noticed.
  const TInfo out = Stored();
  EXPECT_EQ(out.VideoDevice, -1);
  EXPECT_EQ(out.InputType, -1);
  EXPECT_EQ(out.VideoProfile, u"Profile 640x480 700K.prx");
  EXPECT_EQ(out.VideoPos, 1);
}

TEST_F(ConfigDialogTest, ACameraWithInputsListsThemAndAnotherCameraWithoutInputsEmptiesTheList) {
  platform::TCaptureDevice tuner;
  tuner.Kind = platform::TCaptureDeviceKind::Video;
  tuner.FriendlyName = u"Tuner";
  tuner.Inputs = {u"Composite", u"S-Video", u"Tuner"};
  tuner.CurrentInput = 0;
  // A copy of the tuner, so it stays a video device and only the name and the inputs differ.
  platform::TCaptureDevice webcam = tuner;
  webcam.FriendlyName = u"Webcam";
  webcam.Inputs.clear();
  webcam.CurrentInput = -1;
  TVideoCap cap(platform::HWND{});
  // Answers for video with both cameras and for any other kind with an empty list. The lambda
  // refers to the locals above, so they have to outlive its use.
  cap.SetDeviceSource([&](platform::TCaptureDeviceKind kind) {
    return kind == platform::TCaptureDeviceKind::Video ? std::vector{tuner, webcam}
                                                       : std::vector<platform::TCaptureDevice>{};
  });
  capture = &cap;
  // Same order as in the device source, so index 0 means the tuner and index 1 the webcam in both.
  videoDevices = {u"Tuner", u"Webcam"};
  info.VideoDevice = 0;
  // Index into the tuner's inputs: 0 is Composite, 1 is S-Video, 2 is Tuner. It differs from
  // CurrentInput, so the stored choice must win over the device's own.
  info.InputType = 1;
  TfrmConfig& d = Open();
  EXPECT_TRUE(d.cbInputType->isEnabled());
  ASSERT_EQ(d.cbInputType->count(), 3);
  EXPECT_EQ(d.cbInputType->currentText(), "S-Video");
  EXPECT_EQ(d.cbVideoProfile->currentText(), "Profile 320x240 300K.prx");
  EXPECT_EQ(d.cbVideoPos->currentIndex(), 3);

  d.pc->setCurrentWidget(d.tsRec);
  d.cbVideoDevice->setFocus();
  // One press moves from the tuner at 0 to the webcam at 1, and the input list has to follow at
  // once, before anything is stored.
  QTest::keyClick(d.cbVideoDevice, Qt::Key_Down);
  EXPECT_EQ(d.cbVideoDevice->currentIndex(), 1);
  EXPECT_FALSE(d.cbInputType->isEnabled());
  EXPECT_EQ(d.cbInputType->count(), 0);
  const TInfo out = Stored();
  EXPECT_EQ(out.VideoDevice, 1);
  // The webcam has no inputs, so the tuner's stored input 1 must not be carried over to it.
  EXPECT_EQ(out.InputType, -1);
}

TEST_F(ConfigDialogTest, ProfileListsAreSortedByNameAndFindTheStoredOneByItsExactName) {
  const fs::path folder = FreshDir("profiles");
  // The extension counts in either case, so c.PRX is listed and notes.txt is not; the folder
  // sub.prx made next is left out despite its name.
  for (const char* name : {"b.prx", "A.prx", "c.PRX", "notes.txt"}) WriteFile(folder / name, "x");
  fs::create_directories(folder / "sub.prx");
  const auto list = ListProfiles(folder);
  EXPECT_EQ(list, (std::vector<std::u16string>{u"A.prx", u"b.prx", u"c.PRX"}));
  EXPECT_EQ(ProfileIndex(list, u"b.prx"), 1);
  EXPECT_EQ(ProfileIndex(list, u"B.prx"), -1);
  // An empty name selects the first entry, unlike an unknown name, which gives -1.
  EXPECT_EQ(ProfileIndex(list, u""), 0);
  EXPECT_TRUE(ListProfiles(folder / "missing").empty());

  // A stored profile that is gone selects nothing, and OK keeps it.
  info.AudioProfile = u"Gone.prx";
  TfrmConfig& d = Open();
  EXPECT_EQ(d.cbAudioProfile->currentIndex(), -1);
  EXPECT_EQ(d.cbAudioProfile->count(), 2);
  // SetUp writes the 32K file first, so finding 24K at the top shows that the dialog's list is
  // sorted too.
  EXPECT_EQ(d.cbAudioProfile->itemText(0), "Profile 24K Mono.prx");
  d.pc->setCurrentWidget(d.tsRec);
  d.cbAudioProfile->setFocus();
  // Both names begin with "Pro", so the usual key search of a combo box would select one of them
  // and replace the stored name.
  QTest::keyClicks(d.cbAudioProfile, "Pro");
  EXPECT_EQ(d.cbAudioProfile->currentIndex(), -1) << "typing picks no profile";
  EXPECT_EQ(Stored().AudioProfile, u"Gone.prx");
}

TEST_F(ConfigDialogTest, TheServerListTakesTheSecondFieldOfEachLineAndSkipsShortLines) {
  // The fields are separated by semicolons. The third field of the first line is ignored, and the
  // line without a separator and the empty line yield no entry, which leaves two.
  WriteFile(program / "ServerList.dat",
            "http://a;First server;x\r\nhttp://b;Second\r\nno-second-field\r\n\r\n");
  EXPECT_EQ(ReadServerList(program / "ServerList.dat"),
            (std::vector<std::u16string>{u"First server", u"Second"}));
  EXPECT_TRUE(ReadServerList(program / "missing.dat").empty());
  info.UseDefaultUpdateServer = false;
  info.UpdateServerIndex = 1;
  TfrmConfig& d = Open();
  EXPECT_EQ(d.cbServerList->count(), 2);
  EXPECT_EQ(d.cbServerList->currentText(), "Second");
  // The update and upload tabs are hidden, yet the server list is still filled and shows the
  // stored index.
  EXPECT_EQ(d.pc->isTabVisible(d.pc->indexOf(d.tsUpdate)), false);
  EXPECT_EQ(d.pc->isTabVisible(d.pc->indexOf(d.tsUpload)), false);
}

TEST_F(ConfigDialogTest, DualDisplayCanBeChosenOnlyWithASecondMonitor) {
  for (int count : {1, 2}) {
    monitors = count;
    TfrmConfig& d = Open();
    EXPECT_EQ(d.chkUseDual->isEnabled(), count > 1) << count;
  }
}

TEST_F(ConfigDialogTest, AStoredLogoPositionWithoutAButtonShowsTheNinthDown) {
  // The buttons stand for positions 1 to 9; these values lie just below, just above and well below
  // that range.
  for (int stored : {0, 10, -3}) {
    info.LogoPos = stored;
    TfrmConfig& d = Open();
    EXPECT_TRUE(d.btnLogoPos[8]->isChecked()) << stored;
    EXPECT_EQ(d.LogoPosTag(), 9);
  }
}

TEST_F(ConfigDialogTest, TheColourListDrawsTheSwatchRightOfTheNameOrLeftOfItForRightToLeftLanguages) {
  info.NoteColor = 9;  // red
  const QRgb red = qRgb(255, 0, 0);
  // Columns to sample across the drawn list. Persian, 1065, is written from right to left, so the
  // two columns change places.
  for (const auto& [language, swatchX, textX] : {std::tuple{1033, 150, 50}, std::tuple{1065, 50, 150}}) {
    SCOPED_TRACE(language);
    // The global is set along with the argument of Open so that both name the same language.
    LanguageID = language;
    TfrmConfig& d = Open(language);
    d.pc->setCurrentWidget(d.tsNote);
    ASSERT_TRUE(WaitUntil([&] { return d.cbNoteColor->isVisible(); }));
    const QImage shot = d.cbNoteColor->grab().toImage();
    const int y = shot.height() / 2;
    // Swatch pixels are the colour; where the name stands none is.
    int redAtSwatch = 0, redAtText = 0;
    // Seven pixels from -3 to 3 around each column: a count of 7 means the whole strip is exactly
    // red, 0 that none of it is.
    for (int dx = -3; dx <= 3; ++dx) {
      redAtSwatch += shot.pixel(swatchX + dx, y) == red;
      redAtText += shot.pixel(textX + dx, y) == red;
    }
    EXPECT_EQ(redAtSwatch, 7);
    EXPECT_EQ(redAtText, 0);
  }
}

TEST_F(ConfigDialogTest, ThePreviewShowsThePageInTheColourChosenInTheList) {
  info.NoteColor = 16;
  TfrmConfig& d = Open();
  // The click brings the page to the front and opens the list; the popup is closed again so that
  // the keys act on the list itself. Four steps up from 16 lead to 12.
  Click(d, d.cbNoteColor);
  d.cbNoteColor->hidePopup();
  d.cbNoteColor->setFocus();
  for (int i = 0; i < 4; ++i) QTest::keyClick(d.cbNoteColor, Qt::Key_Up);  // Blue
  QImage shown;
  // Has to be registered before the preview button is clicked, because shown is read as soon as
  // that click returns.
  platform::TDialogScript::StepOnDialog([&](QDialog& preview) {
    auto* p = dynamic_cast<TfrmPreview*>(&preview);
    ASSERT_NE(p, nullptr);
    // The preview's picture may come after its window, so the step waits up to ten seconds for it,
    // then copies it out before OK closes the preview.
    ASSERT_TRUE(WaitUntil([&] { return !p->Image1->pixmap().isNull(); }, 10000));
    shown = p->Image1->pixmap().toImage();
    QTest::mouseClick(p->btnOk, Qt::LeftButton);
  });
  QTest::mouseClick(d.btnNotePreview, Qt::LeftButton);
  ASSERT_FALSE(shown.isNull());
  EXPECT_EQ(QColor(shown.pixel(shown.width() / 2, shown.height() / 2)), QColor(0, 0, 255));
  EXPECT_TRUE(d.isVisible()) << "the settings stay open behind the preview";
}

TEST_F(ConfigDialogTest, TheKeyboardTheDialogStartedGoesWithItAndOneAlreadyOpenStays) {
  const fs::path keyboard = FreshDir("osk") / "onboard";
  // The script loops without end, so the process lives until something closes it and IsOskRunning
  // has a lasting state to report. It needs the execute permission set below to be started.
  WriteFile(keyboard, "#!/bin/sh\nwhile :; do sleep 1; done\n");
  fs::permissions(keyboard, fs::perms::owner_all);
  SetOskProgram(keyboard.u16string());
  // A destructor does the clean-up so that it also runs when an ASSERT leaves the test early;
  // otherwise the script would keep running and later tests would use its path.
  struct TRestore {
    ~TRestore() {
      CloseOsk();
      SetOskProgram(u"onboard");
    }
  } restore;
  {
    TfrmConfig& d = Open();
    ASSERT_FALSE(IsOskRunning());
    // Clicking into the edit is enough to start the keyboard, which makes it this dialog's own to
    // close on Cancel.
    QTest::mouseClick(d.edtDocFolder, Qt::LeftButton);
    EXPECT_TRUE(IsOskRunning());
    QTest::mouseClick(d.btnCancel, Qt::LeftButton);
    EXPECT_FALSE(IsOskRunning());
  }
  // The teacher opened the keyboard from the board's menu before.
  ASSERT_EQ(StartOsk(), TOskStart::Running);
  TfrmConfig& d = Open();
  // Both the keyboard button and the edit are used while a keyboard is already running; neither
  // may make the dialog treat it as its own, or OK would close it.
  QTest::mouseClick(d.btnVK, Qt::LeftButton);
  QTest::mouseClick(d.edtDocFolder, Qt::LeftButton);
  QTest::mouseClick(d.btnOk, Qt::LeftButton);
  EXPECT_FALSE(d.isVisible());
  EXPECT_TRUE(IsOskRunning());
}

TEST_F(ConfigDialogTest, BrowsingForAFolderOrPictureFillsTheEdit) {
  const fs::path folder = FreshDir("chosen");
  TfrmConfig& d = Open();
  // The answer has to be in place before the button that opens the file dialog is clicked.
  platform::TDialogScript::AnswerFileDialog(folder.u16string());
  QTest::mouseClick(d.SpeedButton1, Qt::LeftButton);
  EXPECT_EQ(d.edtDocFolder->text(), Q(folder.u16string()));
  platform::TDialogScript::AnswerFileDialog(std::nullopt);
  QTest::mouseClick(d.SpeedButton2, Qt::LeftButton);
  EXPECT_EQ(d.edtRecFolder->text(), Q(contents.u16string())) << "a cancelled choice changes nothing";
  // No such file exists; browsing puts the path into the edit as given, and a missing picture is
  // reported when OK is pressed.
  platform::TDialogScript::AnswerFileDialog(u"/pictures/bg.png");
  QTest::mouseClick(d.btnBGFile, Qt::LeftButton);
  EXPECT_EQ(d.edtBGFile->text(), "/pictures/bg.png");
  const auto shown = platform::TDialogScript::Shown();
  // Guards the access to the first entry, which belongs to the folder choice made first.
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ(shown[0].Text, u"Select Directory");
}

}  // namespace
}  // namespace veltra::test
