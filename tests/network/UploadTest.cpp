// The contents upload as a teacher uses it: the upload window shown, typed
// into and clicked, against a contents server run by the test; what the
// server received, byte by byte, and what the window says.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "NetServers.h"
#include "board/uCanvas.h"
#include "board/uFloatMain.h"
#include "board/uMainBlock.h"
#include "board/upload/uSendContents.h"
#include "board/upload/uSendFile.h"
#include "platform/Dialogs.h"
#include "platform/TcpClient.h"
#include "shared/uLang.h"
#include "shared/uRunOsk.h"
#include "shared/uTypes.h"
#include "support/BoardParts.h"
#include "support/TestSupport.h"
#include "support/XServer.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- packets

TEST(UploadPacket, IsZeroFilledWithLittleEndianValueAndUtf16Text) {
  // A packet is one command byte, a four-byte value at offset 1 and the text from offset 5, two
  // bytes a character. 1000 is 0x03E8, so offset 1 holds E8 and offset 2 holds 03. The three
  // characters fill offsets 5 to 10, and everything from 11 on must be zero.
  const auto p = EncodeUploadPacket(ucFile, 1000, u"a;\u00e9");
  ASSERT_TRUE(p);
  const std::string expected = UploadPacketBytes(10, 1000, u"a;\u00e9");
  EXPECT_EQ(std::string(p->begin(), p->end()), expected);
  EXPECT_EQ((*p)[1], 0xE8);
  EXPECT_EQ((*p)[2], 0x03);
  EXPECT_EQ((*p)[5], 'a');
  EXPECT_EQ((*p)[9], 0xE9);
  for (std::size_t i = 11; i < kUploadPacketSize; ++i) ASSERT_EQ((*p)[i], 0) << i;
}

// The text field has room for 255 units: 5 + 255 * 2 = 515 bytes. Sending stops at 254, which
// leaves a unit for the closing NUL, while decoding also has to cope with a field filled to its
// last unit.
TEST(UploadPacket, TextsOfMoreThan254UnitsAreRefusedAndReceivedTextsEndAtTheirNulOrTheField) {
  EXPECT_TRUE(EncodeUploadPacket(ucLogin, 0, std::u16string(254, u'x')));
  EXPECT_FALSE(EncodeUploadPacket(ucLogin, 0, std::u16string(255, u'x')));

  struct Case {
    std::string Bytes;
    std::u16string Text;
    std::int32_t Value;
  };
  // All 255 units are in use here, so there is no NUL and the decoder has to stop at the end of
  // the field. The value -2 shows that the number is read as signed.
  std::string full = UploadPacketBytes(7, -2, std::u16string(255, u'k'));
  const Case cases[] = {
      {UploadPacketBytes(4, 0, u"Ms Kim"), u"Ms Kim", 0},
      {full, std::u16string(255, u'k'), -2},
      {UploadPacketBytes(7, 0x01020304, u""), u"", 0x01020304},
  };
  for (const Case& c : cases) {
    // Starts from an all-zero array for each case, so no bytes of the case before can be left
    // behind it.
    TUploadBytes b{};
    std::copy(c.Bytes.begin(), c.Bytes.end(), b.begin());
    const TUploadPacket p = DecodeUploadPacket(b);
    EXPECT_EQ(p.Text, c.Text);
    EXPECT_EQ(p.Value, c.Value);
  }
}

// Only the first semicolon of a subject separates, so a name may contain more of them. The file
// information joins name, subject ID, title and description without escaping, and an empty
// description is replaced by the title.
TEST(UploadPacket, SubjectsSplitAtTheFirstSemicolonAndTheFileInfoRepeatsAnEmptyDescription) {
  EXPECT_EQ(SplitSubject(u"7;History;modern"), (std::pair<std::u16string, std::u16string>{u"7", u"History;modern"}));
  EXPECT_EQ(SplitSubject(u";"), (std::pair<std::u16string, std::u16string>{u"", u""}));
  EXPECT_FALSE(SplitSubject(u"no separator"));
  EXPECT_EQ(FileInfoText(u"a.vlt", u"12", u"Fractions; part 1", u""), u"a.vlt;12;Fractions; part 1;Fractions; part 1");
  EXPECT_EQ(FileInfoText(u"a.vlt", u"12", u"T", u"D;x"), u"a.vlt;12;T;D;x");
  // The count in front of the file's bytes has its high byte first, the reverse of the value
  // inside a packet: 1000 becomes 00 00 03 E8 here and E8 03 00 00 there.
  EXPECT_EQ(UploadFileCount(1000), (std::array<std::uint8_t, 4>{0x00, 0x00, 0x03, 0xE8}));
}

// ---------------------------------------------------------------- the window

class UploadWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGlobals();
    // From here on message boxes are recorded and answered by the script, which is what Told() and
    // AnswerMessageBox() rely on. TearDown() ends it, so a test that ends it early has to begin it
    // again.
    platform::TDialogScript::Begin();
    // Entering the ID starts the on-screen keyboard when there is one.
    SetOskProgram(u"no-such-keyboard-veltra");
    // Several tests compare literal English captions, so the language is loaded anew for each
    // test, from a directory without language files.
    LoadLanguage(1033, FreshDir("no-language-files"));
    folder = FreshDir("upload");
  }
  void TearDown() override {
    // The window goes first, while the dialog script and the globals it was opened with are still
    // in place.
    window.reset();
    platform::TDialogScript::End();
    ResetGlobals();
  }

  // The address goes into info before the window is built on it. Assigning to window builds the
  // new one before the old one is destroyed, so a test that opens twice resets window first. The
  // returned reference lasts until then.
  TfrmSendContents& Open(std::uint16_t port, TUploadTimeouts timeouts = {}, QWidget* owner = nullptr) {
    info.ServerIP = u"127.0.0.1";
    info.ServerPort = port;
    window = std::make_unique<TfrmSendContents>(info, u"", timeouts, owner);
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    return *window;
  }

  // The click gives the field the focus and selectAll() makes the typed text replace what was
  // there. With an empty text no key is pressed and the old content stays, so a field is emptied
  // with clear() instead.
  void Type(QLineEdit* edit, const QString& text) {
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(5, edit->height() / 2));
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }
  // A disabled button would swallow the click without a trace, so this is checked first. The
  // ASSERT leaves only this helper: the test itself runs on with the failure recorded.
  void Click(QPushButton* b) {
    ASSERT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
  }

  // Logs in and waits for the subjects.
  void LogIn(TfrmSendContents& w, int subjects = 2) {
    Type(w.edtUserID, QStringLiteral("kim"));
    Type(w.edtPW, QStringLiteral("s3cret"));
    Click(w.btnLogin);
    // Both conditions are needed: the subjects come one packet at a time, and the exact count also
    // catches entries left over from an earlier login.
    ASSERT_TRUE(WaitUntil([&] { return w.cbCategory->count() == subjects && w.Connected(); }, 20000));
  }

  // Picks a subject with the keyboard, as a user picks in the closed box.
  void ChooseSubject(TfrmSendContents& w, int index) {
    w.cbCategory->setFocus();
    // Counts from a box with nothing chosen, index -1, so it takes index + 1 presses: for index 1
    // the selection goes -1, 0, 1. Called again on the same window it would start from the current
    // subject and miss.
    for (int i = 0; i <= index; ++i) QTest::keyClick(w.cbCategory, Qt::Key_Down);
    ASSERT_EQ(w.cbCategory->currentIndex(), index);
  }

  fs::path Lesson(const std::string& name, std::size_t size) {
    std::string bytes(size, '\0');
    // Gives 3, 10, 17 and so on. As 7 shares no factor with 256, the pattern repeats only after
    // 256 bytes, so bytes that are shifted or swapped nearby show up in a comparison.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    WriteFile(folder / name, bytes);
    return folder / name;
  }

  // Compares the whole text with the language table's entry, so tests name messages by key and not
  // by wording. It looks through all the recorded dialogs, not just the latest one.
  bool Told(int key) {
    const std::u16string text = Lang(u"Messages", key);
    for (const auto& d : platform::TDialogScript::Shown())
      if (d.Text == text) return true;
    return false;
  }

  // Shared with the window, which writes the remembered ID back into it at close and reads the
  // server's port from it at login. It is declared before window so that it is destroyed after it.
  TInfo info;
  fs::path folder;
  std::unique_ptr<TfrmSendContents> window;
};

TEST_F(UploadWindow, SendsTheLoginSubjectRequestInformationAndTheFileAsTheServerReadsThem) {
  TUploadTestServer server({});
  auto& w = Open(server.Port());
  EXPECT_EQ(w.StatusPanels[0]->text(), QString::fromStdU16String(Lang(u"Upload", 2213)));
  LogIn(w);
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Remote Transmission - Welcome Ms Kim"));
  EXPECT_EQ(w.cbCategory->itemText(1), QStringLiteral("History;modern"));
  // Runs parallel to the entries of the box: entry 1 shows "History;modern" and its ID, 7, stands
  // at the same index here.
  EXPECT_EQ(w.CategoryIDList, (std::vector<std::u16string>{u"12", u"7"}));
  EXPECT_EQ(w.cbCategory->currentIndex(), -1) << "no subject is chosen for the teacher";
  EXPECT_FALSE(w.edtUserID->isEnabled());
  EXPECT_TRUE(w.btnTrans->isEnabled());

  const fs::path file = Lesson("fractions.vlt", 1000);
  Type(w.edtFileName, QString::fromStdString(file.string()));
  ChooseSubject(w, 1);
  Type(w.edtTitle, QStringLiteral("Fractions; part 1"));
  Click(w.btnTrans);
  // The confirmation message marks the end of the exchange. Only after it is it certain that the
  // server has read everything checked below.
  ASSERT_TRUE(WaitUntil([&] { return Told(162); }, 20000)) << "Uploading is finished.";

  const std::string got = server.Received();
  // Login, subject request and file information are 515 bytes each; then come the 515-byte
  // announcement, the 4-byte count and the 1000 bytes of the file: 1545 + 1519 = 3064. It is an
  // ASSERT because substr() throws when it starts beyond the end.
  ASSERT_EQ(got.size(), 3 * 515 + 1519u);
  EXPECT_EQ(got.substr(0, 515), UploadPacketBytes(3, 0, u"kim;s3cret"));
  EXPECT_EQ(got.substr(515, 515), UploadPacketBytes(6, 0, u"")) << "6 follows the accepted login";
  // The 7 is the ID of the subject at index 1. The title appears twice because no description was
  // typed.
  EXPECT_EQ(got.substr(1030, 515),
            UploadPacketBytes(8, 0, u"fractions.vlt;7;Fractions; part 1;Fractions; part 1"));
  const std::string stream = got.substr(1545);
  EXPECT_EQ(stream.substr(0, 515), UploadPacketBytes(10, 1000, u"fractions.vlt"));
  // The size travels twice in different byte orders: low byte first in the packet's value, high
  // byte first in the count after the packet.
  EXPECT_EQ(stream.substr(1, 4), std::string("\xE8\x03\x00\x00", 4));
  EXPECT_EQ(stream.substr(515, 4), std::string("\x00\x00\x03\xE8", 4));
  EXPECT_EQ(stream.substr(519), ReadFile(file));
  EXPECT_EQ(server.File(), ReadFile(file));

  // Connected again, ready for another file.
  EXPECT_EQ(w.StatusPanels[0]->text(), QString::fromStdU16String(Lang(u"Upload", 2212)));
  // The bar is put away by position: 2000 is far below the window's 379 pixels of height, while
  // during a transfer it stands at 146.
  EXPECT_EQ(w.ProgressBar->y(), 2000);
  EXPECT_FALSE(w.bSending);
  EXPECT_TRUE(w.btnTrans->isEnabled());
}

TEST_F(UploadWindow, ARefusedLoginClosesTheLinkAndSaysSo) {
  TUploadTestServer::TOptions o;
  o.AcceptLogin = false;
  TUploadTestServer server(o);
  auto& w = Open(server.Port());
  Type(w.edtUserID, QStringLiteral("kim"));
  Type(w.edtPW, QStringLiteral("wrong"));
  Click(w.btnLogin);
  ASSERT_TRUE(WaitUntil([&] { return Told(163); }, 20000));
  // The message can come before the link is down and the fields are open again, so this is a wait
  // of its own.
  ASSERT_TRUE(WaitUntil([&] { return w.edtUserID->isEnabled() && !w.Connected(); }, 20000));
  EXPECT_EQ(w.StatusPanels[0]->text(), QString::fromStdU16String(Lang(u"Upload", 2213)));
  EXPECT_FALSE(w.btnTrans->isEnabled());
}

TEST_F(UploadWindow, WhatCannotBeSentIsRefusedBeforeAnythingGoesOut) {
  TUploadTestServer server({});
  auto& w = Open(server.Port());
  // A login text of more than 254 characters.
  Type(w.edtUserID, QString(200, QLatin1Char('i')));
  // 200 characters, the semicolon and 60 more make 261, over the limit of 254. The login is
  // refused before a connection is made, so the checks below need no waiting.
  Type(w.edtPW, QString(60, QLatin1Char('p')));
  Click(w.btnLogin);
  EXPECT_TRUE(Told(283));
  EXPECT_EQ(server.Connections(), 0);

  LogIn(w);
  // Taken after the login, whose packets are already in. Each refusal below has to leave this
  // number as it is.
  const std::size_t before = server.Received().size();
  // The name is 64 characters long. With the ID "12", a title and a description of 100 each and
  // three semicolons that makes 64 + 2 + 100 + 100 + 3 = 269, too long although no single part is.
  const fs::path file = Lesson(std::string(60, 'n') + ".vlt", 10);
  Type(w.edtFileName, QString::fromStdString(file.string()));
  // No subject chosen.
  Click(w.btnTrans);
  EXPECT_TRUE(Told(284));
  // File name, title and description over 254 characters.
  ChooseSubject(w, 0);
  Type(w.edtTitle, QString(100, QLatin1Char('t')));
  Type(w.edtDesc, QString(100, QLatin1Char('d')));
  Click(w.btnTrans);
  EXPECT_TRUE(Told(283));
  // A file that is not there.
  Type(w.edtFileName, QString::fromStdString((folder / "missing.vlt").string()));
  Type(w.edtDesc, QStringLiteral("short"));
  // With both texts short again the information is only 26 characters, so the missing file is the
  // one reason left to refuse.
  Type(w.edtTitle, QStringLiteral("short"));
  Click(w.btnTrans);
  EXPECT_TRUE(Told(282));
  QApplication::processEvents();
  EXPECT_EQ(server.Received().size(), before);
}

// The server is told not to send its ready by itself, so the test decides when it comes: once
// before Transmit, when it must be ignored, and once after the file has changed.
TEST_F(UploadWindow, TheServersReadyIsAnsweredOnlyAfterTransmitAndOnlyWithTheAnnouncedFile) {
  TUploadTestServer::TOptions o;
  o.Ready = false;
  TUploadTestServer server(o);
  auto& w = Open(server.Port());
  LogIn(w);
  // A ready nobody asked for sends nothing; a subject sent after it shows
  // that the reader has passed it.
  server.SendPacket(8, 0, u"");
  // Packets are handled in the order they arrive, so once this subject is in the box the ready
  // before it has been dealt with.
  server.SendPacket(7, 0, u"99;Art");
  server.SendPacket(7, 0, u"without separator");
  ASSERT_TRUE(WaitUntil([&] { return w.cbCategory->count() == 3; }, 20000));
  EXPECT_EQ(w.CategoryIDList.size(), 3u) << "a subject without an id is left out, the lists stay parallel";
  EXPECT_EQ(server.Received().size(), 2 * 515u);

  // Transmit; the file shrinks before the server is ready for it.
  const fs::path file = Lesson("shrinks.vlt", 4000);
  Type(w.edtFileName, QString::fromStdString(file.string()));
  ChooseSubject(w, 0);
  Type(w.edtTitle, QStringLiteral("T"));
  Click(w.btnTrans);
  // The file information has to be out before the file is changed; otherwise the window could
  // announce the new, shorter file and nothing would be amiss.
  ASSERT_TRUE(WaitUntil([&] { return server.Received().size() == 3 * 515u; }, 20000));
  WriteFile(file, "short");
  server.SendPacket(8, 0, u"");
  ASSERT_TRUE(WaitUntil([&] { return Told(282); }, 20000));
  // The window compares the file with what it announced before it sends the announcement packet,
  // so not even that went out. The link stays usable for another attempt.
  EXPECT_EQ(server.Received().size(), 3 * 515u) << "nothing of the file went";
  EXPECT_TRUE(w.Connected());
  EXPECT_TRUE(w.btnTrans->isEnabled());
}

TEST_F(UploadWindow, AHangUpInTheMiddleOfTheFileIsToldAndTheWindowIsNotConnected) {
  TUploadTestServer::TOptions o;
  o.HangUpAfter = 100000;
  TUploadTestServer server(o);
  auto& w = Open(server.Port());
  LogIn(w);
  // 8 MiB against a hang-up after 100000 bytes: the link breaks while most of the file is still to
  // be sent, not after the last piece.
  Type(w.edtFileName, QString::fromStdString(Lesson("big.vlt", 8 << 20).string()));
  ChooseSubject(w, 0);
  Type(w.edtTitle, QStringLiteral("T"));
  Click(w.btnTrans);
  ASSERT_TRUE(WaitUntil([&] { return Told(280); }, 30000));
  ASSERT_TRUE(WaitUntil([&] { return !w.Connected() && w.edtUserID->isEnabled(); }, 20000));
  EXPECT_FALSE(w.bSending);
  EXPECT_FALSE(Told(162));
  EXPECT_FALSE(server.FileComplete());
}

TEST_F(UploadWindow, AFileTheServerNeverConfirmsIsToldAsFailed) {
  TUploadTestServer::TOptions o;
  o.ConfirmFile = false;
  TUploadTestServer server(o);
  // Only the third limit, the wait for the server's confirmation, is short. The first two stay
  // long so that neither connecting nor sending can be what fails.
  auto& w = Open(server.Port(), TUploadTimeouts{10000, 5000, 1500});
  LogIn(w);
  Type(w.edtFileName, QString::fromStdString(Lesson("quiet.vlt", 1000).string()));
  ChooseSubject(w, 0);
  Type(w.edtTitle, QStringLiteral("T"));
  Click(w.btnTrans);
  ASSERT_TRUE(WaitUntil([&] { return Told(281); }, 30000));
  // The server has the whole file and the window still reports failure: without the confirmation
  // an upload does not count as done, and the link is closed.
  EXPECT_TRUE(server.FileComplete());
  EXPECT_FALSE(Told(162));
  ASSERT_TRUE(WaitUntil([&] { return !w.Connected(); }, 20000));
}

TEST_F(UploadWindow, CancelAsksFirstNoKeepsTheTransferAndYesEndsItAndClosesTheWindow) {
  TUploadTestServer::TOptions o;
  // The server stops reading after 1000 bytes. With a 32 MiB file the sender soon finds no more
  // room and the transfer stays in progress for as long as the questions below take; the 60000
  // limits keep it from timing out meanwhile.
  o.StallAfter = 1000;
  TUploadTestServer server(o);
  auto& w = Open(server.Port(), TUploadTimeouts{10000, 60000, 60000});
  LogIn(w);
  Type(w.edtFileName, QString::fromStdString(Lesson("long.vlt", 32 << 20).string()));
  ChooseSubject(w, 0);
  Type(w.edtTitle, QStringLiteral("T"));
  Click(w.btnTrans);
  ASSERT_TRUE(WaitUntil([&] { return w.bSending; }, 20000));
  EXPECT_EQ(w.btnClose->text(), QString::fromStdU16String(Lang(u"Common", 2)));
  EXPECT_EQ(w.ProgressBar->y(), 146);
  EXPECT_EQ(w.StatusPanels[0]->text(), QString::fromStdU16String(Lang(u"Upload", 2214)));

  // The title bar's close is refused while the file goes.
  w.close();
  QApplication::processEvents();
  EXPECT_TRUE(w.isVisible());

  // The answer is set before the click, because the question is asked and answered while the click
  // is being handled.
  platform::TDialogScript::AnswerMessageBox(platform::IDNO);
  Click(w.btnClose);
  EXPECT_TRUE(Told(170));
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(w.bSending);

  platform::TDialogScript::AnswerMessageBox(platform::IDYES);
  Click(w.btnClose);
  ASSERT_TRUE(WaitUntil([&] { return !w.isVisible(); }, 20000));
  // The server reads on and finds the link ended before the file.
  server.Resume();
  ASSERT_TRUE(WaitUntil([&] { return server.ClientClosed(); }, 20000));
  EXPECT_FALSE(server.FileComplete());
  EXPECT_FALSE(Told(280)) << "a cancel the teacher chose is not a failure";
}

TEST_F(UploadWindow, ASecondLoginStartsAfreshAndTheRememberedIdFollowsTheCheckBox) {
  TUploadTestServer server({});
  auto& w = Open(server.Port());
  LogIn(w);
  server.SendPacket(4, 0, u"Mr Lee");
  // The title is built anew from its fixed part for each name; the check below would find the
  // first name if the second were merely added.
  ASSERT_TRUE(WaitUntil([&] { return w.windowTitle().endsWith(QStringLiteral("Welcome Mr Lee")); }, 20000));
  EXPECT_FALSE(w.windowTitle().contains(QStringLiteral("Ms Kim")));
  // Log out, and in again on a new connection.
  Click(w.btnLogin);
  ASSERT_TRUE(WaitUntil([&] { return !w.Connected() && w.edtUserID->isEnabled(); }, 20000));
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Remote Transmission"));
  // LogIn() waits for exactly two subjects. If the list of the first login were kept, the box
  // would hold four and the wait would fail.
  LogIn(w);
  EXPECT_EQ(server.Connections(), 2);

  // Clicks near the left edge, where the tick box is drawn, since the middle of a wide check box
  // can lie beyond its text.
  QTest::mouseClick(w.chkSaveID, Qt::LeftButton, {}, QPoint(5, w.chkSaveID->height() / 2));
  ASSERT_TRUE(w.chkSaveID->isChecked());
  Click(w.btnClose);
  ASSERT_TRUE(WaitUntil([&] { return !w.isVisible(); }));
  EXPECT_TRUE(info.SaveID);
  EXPECT_EQ(info.SavedID, u"kim");

  // Opened again: the ID is there; unticked, it is forgotten at close.
  window.reset();
  auto& again = Open(server.Port());
  EXPECT_EQ(again.edtUserID->text(), QStringLiteral("kim"));
  // The box came up ticked from the saved setting, so this one click unticks it.
  QTest::mouseClick(again.chkSaveID, Qt::LeftButton, {}, QPoint(5, again.chkSaveID->height() / 2));
  Click(again.btnClose);
  EXPECT_FALSE(info.SaveID);
  EXPECT_TRUE(info.SavedID.empty());
}

TEST_F(UploadWindow, WithoutAServerOrAnIdNothingIsTried) {
  TUploadTestServer server({});
  // Port 0 stands for no server set up. It is reported even though ID and passcode are filled in.
  auto& w = Open(0);
  Type(w.edtUserID, QStringLiteral("kim"));
  Type(w.edtPW, QStringLiteral("pw"));
  Click(w.btnLogin);
  EXPECT_TRUE(Told(160));
  // The open window sees the new port through the shared info, so the second attempt gets past the
  // server check and stops at the empty passcode, with the ID still there.
  info.ServerPort = server.Port();
  w.edtPW->clear();
  Click(w.btnLogin);
  EXPECT_TRUE(Told(164));
  EXPECT_EQ(server.Connections(), 0);
}

TEST_F(UploadWindow, AServerThatIsNotThereIsToldWithinTheConnectTimeOut) {
  TNeverAcceptingServer never;
  // The first limit is the one for connecting; the others are long, so the message can only come
  // from it.
  auto& w = Open(never.Port(), TUploadTimeouts{1500, 5000, 60000});
  Type(w.edtUserID, QStringLiteral("kim"));
  Type(w.edtPW, QStringLiteral("pw"));
  Click(w.btnLogin);
  // The window stays usable while the connect runs.
  EXPECT_TRUE(w.btnClose->isEnabled());
  ASSERT_TRUE(WaitUntil([&] { return Told(161); }, 20000));
  EXPECT_FALSE(w.Connected());
  EXPECT_TRUE(w.btnLogin->isEnabled());
}


// Covers mixed case, another extension, and a name that is just "vlt" without a dot, which has no
// extension at all. The window only looks at the path and is never shown here.
TEST_F(UploadWindow, TheLastRecordingsContentsFileIsOfferedWhateverTheCaseOfItsExtension) {
  struct Case {
    const char16_t* File;
    bool Offered;
  };
  for (const Case& c : {Case{u"/lessons/a.vlt", true}, Case{u"/lessons/b.VlT", true}, Case{u"/lessons/c.vlp", false},
                        Case{u"/lessons/vlt", false}}) {
    TfrmSendContents w(info, c.File);
    EXPECT_EQ(w.edtFileName->text().isEmpty(), !c.Offered) << QString::fromStdU16String(c.File).toStdString();
  }
}

TEST_F(UploadWindow, EnterMovesFromTheIdToThePasscodeAndLogsIn) {
  TUploadTestServer server({});
  auto& w = Open(server.Port());
  Type(w.edtUserID, QStringLiteral("kim"));
  QTest::keyClick(w.edtUserID, Qt::Key_Return);
  // The keys below are sent straight to the passcode field whether or not it has the focus, so the
  // move is checked here.
  ASSERT_TRUE(w.edtPW->hasFocus());
  QTest::keyClicks(w.edtPW, QStringLiteral("s3cret"));
  QTest::keyClick(w.edtPW, Qt::Key_Return);
  ASSERT_TRUE(WaitUntil([&] { return w.Connected() && w.cbCategory->count() == 2; }, 20000));
  EXPECT_EQ(server.Received().substr(0, 515), UploadPacketBytes(3, 0, u"kim;s3cret"));
  EXPECT_TRUE(w.isVisible()) << "Enter does not close the window";
}

TEST_F(UploadWindow, TheSpeedShowsThePiecesOfTheLastSecondAndTheTimeLeftWrapsAtADay) {
  TUploadTestServer server({});
  auto& w = Open(server.Port());
  LogIn(w);
  w.StatusPanels[1]->setText(QStringLiteral("before"));
  w.StatusPanels[2]->setText(QStringLiteral("before"));
  // Timer1Timer() is called by hand in place of the passing of a second, with SendCount as the
  // number of pieces sent in it.
  w.SendCount = 0;
  w.Timer1Timer();
  EXPECT_EQ(w.StatusPanels[1]->text(), QStringLiteral("before")) << "a second without a piece changes nothing";
  EXPECT_EQ(w.StatusPanels[2]->text(), QStringLiteral("before"));

  const std::int64_t piece = platform::TTcpClient::PieceSize;
  w.SendCount = 2;
  w.PrevWorkCount = 0;
  // At two pieces a second this takes 86400 + 3661 = 90061 seconds. The full day drops out of the
  // display, and 3661 seconds show as 01:01:01.
  w.MaxValue = 2 * piece * (86400 + 3661);
  w.Timer1Timer();
  EXPECT_EQ(w.SendCount, 0);
  EXPECT_EQ(w.StatusPanels[1]->text(),
            QStringLiteral("Speed: %1 KB/s").arg(QString::asprintf("%.2f", 2.0 * double(piece) / 1000.0)));
  EXPECT_EQ(w.StatusPanels[2]->text(), QStringLiteral("Remaining time: 01:01:01"));
}

// On a real X server without a window manager, what the upload window
// says stands in front of it, where the teacher can read and answer it:
// the window opened from the board's menu, a login without an ID.
TEST_F(UploadWindow, OnAnXServerItsMessagesStandInFrontOfIt) {
  // Outside the private X server the test only starts itself again inside one and returns; the
  // steps below run in that second run. The string has to match the names of the suite and the
  // test.
  if (!OnPrivateXServer()) {
    RunOnPrivateXServer("UploadWindow.OnAnXServerItsMessagesStandInFrontOfIt", {QSize(1280, 800), {}});
    return;
  }
  const fs::path settings = FreshDir("x-board-settings");
  // A port has to be set, because with port 0 the login would stop at the missing server before it
  // came to the missing ID. Nothing is meant to connect to it.
  WriteFile(settings / "Config.ini", "[Upload]\r\nServerIP=127.0.0.1\r\nServerPort=" +
                                         std::to_string(RefusedPort()) + "\r\n");
  auto app = std::make_unique<TBoardWindows>(std::vector<std::u16string>{},
                                             TCanvasEnvironment{settings, FreshDir("x-board-program")});
  TfrmCanvas& b = app->Board();
  b.show();
  ASSERT_TRUE(WaitUntil([&] { return !b.FirstShow && b.windowHandle() && b.windowHandle()->isExposed(); }, 30000));

  // The modal windows run their own loops: the steps run from a timer.
  double shown = -1;
  // 0 waits for the upload window, 1 for its message box, 2 for the measurement, and 3 means the
  // window has been told to close.
  int step = 0;
  QTimer look;
  look.setInterval(50);
  QObject::connect(&look, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (step == 0) {
      auto* w = dynamic_cast<TfrmSendContents*>(modal);
      if (!w || !w->windowHandle() || !w->windowHandle()->isExposed()) return;
      // Moved on before the typing, so that the next tick looks for the box and does not fill in
      // the window again.
      step = 1;
      QTest::mouseClick(w->edtPW, Qt::LeftButton, {}, QPoint(5, 5));
      QTest::keyClicks(w->edtPW, QStringLiteral("pw"));
      // The click opens a modal box: it runs outside this timer's call,
      // which must come again to look at the box.
      QTimer::singleShot(0, w, [w] { QTest::mouseClick(w->btnLogin, Qt::LeftButton, {}, w->btnLogin->rect().center()); });
    } else if (step == 1) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      if (!box || !box->windowHandle() || !box->windowHandle()->isExposed()) return;
      step = 2;
      // Painted by now or soon: what the screen shows where the box stands,
      // against the box itself.
      QTimer::singleShot(400, box, [&shown, box] {
        // grab() has the box paint itself, so this picture is complete even when another window
        // covers the box. The screen's picture shows what really stands there, and both get the
        // same format so that pixels can be compared.
        const QImage own = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect r(box->mapToGlobal(QPoint(0, 0)), box->size());
        const QImage screen = QGuiApplication::primaryScreen()
                                  ->grabWindow(0, r.x(), r.y(), r.width(), r.height())
                                  .toImage()
                                  .convertToFormat(QImage::Format_RGB32);
        int same = 0;
        const int wdt = std::min(own.width(), screen.width()), hgt = std::min(own.height(), screen.height());
        for (int y = 0; y < hgt; ++y)
          for (int x = 0; x < wdt; ++x) same += own.pixel(x, y) == screen.pixel(x, y);
        // The share of equal pixels: 76000 of 80000 gives 0.95 and passes the 0.9 asked for below,
        // which leaves room for small differences at the edges.
        shown = wdt * hgt > 0 ? double(same) / (wdt * hgt) : 0;
        box->accept();
      });
    } else if (step == 2 && shown >= 0) {
      // After the box is accepted, the upload window has to be the active modal window again
      // before its button is clicked.
      if (auto* w = dynamic_cast<TfrmSendContents*>(modal)) {
        step = 3;
        QTest::mouseClick(w->btnClose, Qt::LeftButton, {}, w->btnClose->rect().center());
      }
    }
  });
  // Started before the menu is used, since the modal windows keep control until these steps close
  // them.
  look.start();
  TfrmFloatMain& fm = *FloatMainOf(b);
  ASSERT_TRUE(WaitUntil([&] { return fm.windowHandle() && fm.windowHandle()->isExposed(); }));
  // From here on the windows are real ones, as the teacher sees them.
  platform::TDialogScript::End();
  QTest::mouseClick(fm.windowHandle(), Qt::RightButton, {}, QPoint(80, 80));
  ASSERT_TRUE(WaitUntil([&] { return fm.mnuMenu->isVisible(); }));
  const QRect item = fm.mnuMenu->actionGeometry(fm.mnuSendFile);
  QTest::mouseMove(fm.mnuMenu, item.center());
  QTest::mouseClick(fm.mnuMenu, Qt::LeftButton, {}, item.center());
  ASSERT_TRUE(WaitUntil([&] { return step == 3; }, 30000)) << "the steps stopped at " << step;
  EXPECT_GT(shown, 0.9) << "the message is hidden behind the upload window";
  app.reset();
  // Pairs with the End() that TearDown() calls, after the real windows are gone.
  platform::TDialogScript::Begin();
}

// ---------------------------------------------------------------- from the board

TEST_F(UploadWindow, TheBoardsMenuOpensTheUploadWindowAndTheLessonReachesTheServer) {
  TUploadTestServer server({});
  const fs::path settings = FreshDir("board-settings");
  const fs::path program = FreshDir("board-program");
  WriteFile(settings / "Config.ini",
            "[Upload]\r\nServerIP=127.0.0.1\r\nServerPort=" + std::to_string(server.Port()) + "\r\n");
  const fs::path file = Lesson("from-the-board.vlt", 70000);
  auto app = std::make_unique<TBoardWindows>(std::vector<std::u16string>{}, TCanvasEnvironment{settings, program});
  TfrmCanvas& b = app->Board();
  b.show();
  ASSERT_TRUE(WaitUntil([&] { return !b.FirstShow; }, 30000));
  TfrmFloatMain& fm = *FloatMainOf(b);
  ASSERT_TRUE(WaitUntil([&] { return fm.isVisible() && fm.windowHandle() && fm.windowHandle()->isExposed(); }));

  bool ran = false;
  // Registered before the menu is clicked, because the dialog is opened and run from within that
  // click. An ASSERT in here leaves only the callback; if the dialog is of the wrong type, ran
  // stays false and the wait below reports it.
  platform::TDialogScript::StepOnDialog([&](QDialog& dialog) {
    auto* w = dynamic_cast<TfrmSendContents*>(&dialog);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    ran = true;
    EXPECT_EQ(w->size(), QSize(362, 379));
    LogIn(*w);
    Type(w->edtFileName, QString::fromStdString(file.string()));
    ChooseSubject(*w, 0);
    Type(w->edtTitle, QStringLiteral("Board lesson"));
    Type(w->edtDesc, QStringLiteral("Shapes"));
    Click(w->btnTrans);
    ASSERT_TRUE(WaitUntil([&] { return Told(162); }, 30000));
    Click(w->btnClose);
  });
  // The floating disc's menu, opened with the right button, as a teacher does.
  QTest::mouseClick(fm.windowHandle(), Qt::RightButton, {}, QPoint(80, 80));
  ASSERT_TRUE(WaitUntil([&] { return fm.mnuMenu->isVisible(); }));
  ASSERT_TRUE(fm.mnuSendFile->isVisible());
  ASSERT_TRUE(fm.mnuSendFile->isEnabled());
  const QRect item = fm.mnuMenu->actionGeometry(fm.mnuSendFile);
  QTest::mouseMove(fm.mnuMenu, item.center());
  QTest::mouseClick(fm.mnuMenu, Qt::LeftButton, {}, item.center());
  ASSERT_TRUE(WaitUntil([&] { return ran; }, 20000)) << "the upload window did not open";
  ASSERT_TRUE(WaitUntil([&] { return server.FileComplete(); }));
  EXPECT_EQ(server.File(), ReadFile(file));
  // Searched for anywhere in the stream. 12 is the ID of the first subject, and the description is
  // sent as typed because it is not empty. The encoded packet is a temporary that lives until the
  // whole expression is done, long enough to be copied into the string.
  EXPECT_NE(server.Received().find(
                std::string(reinterpret_cast<const char*>(
                                EncodeUploadPacket(ucFileInfo, 0, u"from-the-board.vlt;12;Board lesson;Shapes")->data()),
                            515)),
            std::string::npos);
  app.reset();
}

}  // namespace
}  // namespace veltra::test
