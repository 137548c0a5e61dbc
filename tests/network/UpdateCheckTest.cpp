// The update checks: the sections of the server-list file for both
// programs' language tables, "ServerList.dat" as it is written and read,
// the comparison of versions, a check against an update server run by the
// test, the teacher's Yes and No, and a player that asks no server at start.
#include "board/net/UpdateCheck.h"
#include "NetServers.h"

#include "board/net/uUpdateThread.h"
#include "board/uCanvas.h"
#include "board/uMainBlock.h"
#include "platform/CodePage.h"
#include "platform/Dialogs.h"
#include "platform/Version.h"
#include "player/uPlayerMain.h"
#include "player/uPub.h"
#include "player/uUpdateThread.h"
#include "shared/uLang.h"
#include "shared/uTypes.h"
#include "shared/uUpdateCheck.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace veltra::test {
namespace {

namespace fs = std::filesystem;

// The two programs map the same language number through separate tables. For 1026 the board uses
// BGR while the player falls back to ENU, and for 2128 it is the other way round, with MNN for the
// player only. The last row shows that 0 gives ENU in both.
TEST(UpdateSections, FollowEachProgramsLanguageTable) {
  struct Case {
    int Id;
    const char16_t* Board;
    const char16_t* Player;
  };
  const Case cases[] = {
      {1026, u"BGR", u"ENU"}, {1030, u"DAN", u"DAN"}, {5127, u"DEU", u"DEU"}, {1034, u"ESN", u"ESN"},
      {21514, u"ESN", u"ESN"}, {11274, u"ESN", u"ESN"}, {22538, u"ENU", u"ENU"}, {6156, u"FRA", u"FRA"},
      {2064, u"ITA", u"ITA"},  {1041, u"JPN", u"JPN"},  {1042, u"KOR", u"KOR"}, {1045, u"PLK", u"PLK"},
      {2070, u"PTB", u"PTB"},  {1049, u"RUS", u"RUS"},  {1057, u"IND", u"ENU"}, {1063, u"LTH", u"ENU"},
      {1104, u"MNN", u"MNN"},  {2128, u"ENU", u"MNN"},  {4100, u"CHS", u"CHS"}, {1028, u"ENU", u"ENU"},
      {1033, u"ENU", u"ENU"},  {0, u"ENU", u"ENU"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BoardUpdateSection(c.Id), c.Board) << c.Id;
    EXPECT_EQ(PlayerUpdateSection(c.Id), c.Player) << c.Id;
  }
}

TEST(UpdateVersions, OnlyAHigherVersionIsNew) {
  struct Case {
    const char16_t* Offered;
    bool New;
  };
  const Case cases[] = {
      {u"4.3.0.24", true}, {u"4.3.1.0", true},  {u"5.0.0.0", true},   {u"4.3.0.23", false},
      {u"4.3.0.9", false}, {u"4.2.9.99", false}, {u"3.9.9.9", false},  {u"4.3.0", false},
      {u"4.3.0.x", false}, {u"", false},         {u"4.3.0.24.1", false}, {u"99999999999.0.0.0", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsNewerVersion(c.Offered, u"4.3.0.23"), c.New) << QString::fromStdU16String(c.Offered).toStdString();
  // Only the https address passes. This is the rule that later separates an offer to install from
  // a mere notice.
  EXPECT_TRUE(IsSafeUpdaterAddress(u"https://updates.example/test/Veltra_4/"));
  EXPECT_FALSE(IsSafeUpdaterAddress(u"http://updates.example/test/Veltra_4/"));
  EXPECT_FALSE(IsSafeUpdaterAddress(u"file:///tmp/"));
}

// Follows one list from the downloaded section to the stored file and back. The section numbers
// its servers from 1 while ServerOfLine counts lines from 0, so index 1 finds Server2.
TEST(ServerList, IsWrittenLineByLineAndReadBackByIndex) {
  const fs::path dir = FreshDir("serverlist");
  WriteFile(dir / "Veltra4Server.inf",
            "[ENU]\r\nCount=2\r\nServer1=https://one.example/u/\r\nAlias1=First\r\nServer2=  https://two.example/u/\r\n"
            "Alias2=Second server\r\n[KOR]\r\nCount=0\r\n");
  const auto lines = ServerListLines(dir / "Veltra4Server.inf", u"ENU");
  ASSERT_TRUE(StoreServerList(dir / "ServerList.dat", lines, 1252));
  // One line per server, with address and alias joined by a semicolon. The spaces in front of the
  // second address in the source are gone.
  EXPECT_EQ(ReadFile(dir / "ServerList.dat"),
            "https://one.example/u/;First\r\nhttps://two.example/u/;Second server\r\n");
  EXPECT_EQ(ServerOfLine(dir / "ServerList.dat", 0, 1252), u"https://one.example/u/");
  EXPECT_EQ(ServerOfLine(dir / "ServerList.dat", 1, 1252), u"https://two.example/u/");
  EXPECT_FALSE(ServerOfLine(dir / "ServerList.dat", 2, 1252)) << "an index past the list chooses no server";
  EXPECT_FALSE(ServerOfLine(dir / "ServerList.dat", -1, 1252));
  // A section without servers deletes the list.
  ASSERT_TRUE(StoreServerList(dir / "ServerList.dat", ServerListLines(dir / "Veltra4Server.inf", u"KOR"), 1252));
  // Count=0 therefore means "remove the list". The failed-download test for the board builds on
  // this.
  EXPECT_FALSE(fs::exists(dir / "ServerList.dat"));
}

// An update server: the server list and the upgrade file as given; any
// other file is not found.
THttpTestServer::THandler Files(std::map<std::string, std::string> files) {
  // The map is captured by value because the handler runs on server threads long after the
  // argument has gone.
  return [files](int fd, const THttpRequest& req, const std::atomic<bool>&) {
    const auto slash = req.Path.rfind('/');
    // Only the part after the last slash is looked up, so the same files are served under whatever
    // folder a test puts in the server address.
    const auto it = files.find(req.Path.substr(slash + 1));
    if (it == files.end()) {
      SendAll(fd, THttpTestServer::Answer(404, "missing"));
      return;
    }
    // A HEAD answer has to give the length of the file without its bytes, so Answer() cannot be
    // used for it.
    if (req.Method == "HEAD")
      SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(it->second.size()) +
                      "\r\nConnection: close\r\n\r\n");
    else
      SendAll(fd, THttpTestServer::Answer(200, it->second));
  };
}

std::string Upgrade(const std::string& version) { return "[Update]\r\nNewVersion=" + version + "\r\n"; }

// ---------------------------------------------------------------- the board

class BoardUpdate : public ::testing::Test {
 protected:
  // The globals are reset first because the update code reports through them: UpdateReady and
  // UpdateServerURL would otherwise carry over from another test. The dialog script records
  // message boxes and supplies their answers, so no box waits for a user.
  void SetUp() override {
    ResetGlobals();
    platform::TDialogScript::Begin();
    settings = FreshDir("update-settings");
    program = FreshDir("update-program");
  }
  void TearDown() override {
    // The windows go first, while the dialog script is still active and the globals they use have
    // not been reset.
    app.reset();
    platform::TDialogScript::End();
    ResetGlobals();
  }
  // Writes the settings before the windows are built and returns once the first show has been
  // handled. `server` stands in for the built-in update server. `index` counts from 0 and chooses
  // a line of the server list when useDefault is false.
  TfrmCanvas& Start(const std::string& server, bool useDefault = true, int index = 0) {
    WriteFile(settings / "Config.ini", "[UpdateServer]\r\nUseDefaultServer=" + std::string(useDefault ? "1" : "0") +
                                           "\r\nServerIndex=" + std::to_string(index) + "\r\n");
    TCanvasEnvironment env{settings, program};
    env.UpdateServer = QString::fromStdString(server).toStdU16String();
    app = std::make_unique<TBoardWindows>(std::vector<std::u16string>{}, env);
    TfrmCanvas& b = app->Board();
    b.show();
    // An EXPECT, because the ASSERT macros return without a value and so cannot be used in a
    // function that returns a reference.
    EXPECT_TRUE(WaitUntil([&] { return !b.FirstShow; }, 30000));
    return b;
  }
  bool Told(const std::u16string& text) {
    for (const auto& d : platform::TDialogScript::Shown())
      if (d.Text == text) return true;
    return false;
  }
  // Builds the notice from the language table, so the tests hold for whatever text the current
  // language has there.
  std::u16string VersionNotice(const std::string& v) {
    QString t = QString::fromStdU16String(Lang(u"Messages", 286));
    t.replace(QStringLiteral("%s"), QString::fromStdString(v));
    return t.toStdU16String();
  }
  // The check has ended and its last message has been handled.
  bool CheckDone(TfrmCanvas& b) {
    // Waits only for the thread to finish. What it has queued for the window may still be
    // undelivered, so tests that look at the effects let the event loop run afterwards.
    return WaitUntil(
        [&] { return b.UpdateCheck().FUpdateThread && b.UpdateCheck().FUpdateThread->isFinished(); }, 30000);
  }
  fs::path settings, program;
  // Owns the board that Start() returns by reference, so that reference is dead after app.reset().
  std::unique_ptr<TBoardWindows> app;
};

// The server offers a higher version over plain http. The user is told about it, but the offer to
// install has to stay away and the updater must not run.
TEST_F(BoardUpdate, ANewerVersionFromAPlainHttpServerIsShownAndNothingIsStarted) {
  THttpTestServer server(Files({{"Veltra4Server.inf", "[ENU]\r\nCount=1\r\nServer1=https://a.example/\r\nAlias1=A\r\n"},
                                {"VeltraUpgrade.inf", Upgrade("9.0.0.0")}}));
  WriteFile(program / "AutoUpdate", "#!/bin/sh\ntouch \"$0.ran\"\n");
  fs::permissions(program / "AutoUpdate", fs::perms::owner_all);
  TfrmCanvas& b = Start(server.Url("/test/Veltra_4/"));
  ASSERT_TRUE(WaitUntil([&] { return Told(VersionNotice("9.0.0.0")); }, 30000));
  EXPECT_FALSE(Told(Lang(u"Messages", 157))) << "no offer to install from http";
  EXPECT_TRUE(UpdateReady);
  EXPECT_EQ(ReadFile(program / "ServerList.dat"), "https://a.example/;A\r\n");
  // Requests: HEAD and GET of each file, on the built-in server's path.
  const auto requests = server.Requests();
  // Two requests for each of the two files. The size is asserted first because the lines below
  // index into the list.
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[0].Method, "HEAD");
  EXPECT_EQ(requests[0].Path, "/test/Veltra_4/Veltra4Server.inf");
  EXPECT_EQ(requests[3].Method, "GET");
  EXPECT_EQ(requests[3].Path, "/test/Veltra_4/VeltraUpgrade.inf");
  ASSERT_TRUE(b.close());
  // Checked after the close, because an accepted update starts its updater when the board closes.
  EXPECT_FALSE(fs::exists(program / "AutoUpdate.ran"));
}

// Runs once with the program's own version and once with a lower one. Neither may show a message
// or set UpdateReady.
TEST_F(BoardUpdate, TheSameOrALowerVersionAsksNothing) {
  for (const std::string& v : {platform::Utf16ToUtf8(platform::ProgramVersionString()), std::string("4.2.9.99")}) {
    THttpTestServer server(Files({{"Veltra4Server.inf", "[ENU]\r\nCount=0\r\n"}, {"VeltraUpgrade.inf", Upgrade(v)}}));
    TfrmCanvas& b = Start(server.Url("/u/"));
    ASSERT_TRUE(CheckDone(b));
    // Delivers what the finished thread has queued for the window. Without this, a wrong message
    // could still be pending and the check for no dialogs would pass too early.
    QApplication::processEvents();
    EXPECT_TRUE(platform::TDialogScript::Shown().empty()) << v;
    EXPECT_FALSE(UpdateReady) << v;
    // Ends the board before the server of this pass is destroyed and before the next Start()
    // builds another one.
    app.reset();
  }
}

// In the truncated pass HEAD succeeds, and the GET promises 500 bytes but sends 16. Those 16 bytes
// form a readable section with Count=0, so a check that used the partial file would delete the
// stored list.
TEST_F(BoardUpdate, AFailedDownloadLeavesTheServerListAsItWas) {
  for (const char* answer : {"404", "truncated"}) {
    THttpTestServer server([answer](int fd, const THttpRequest& req, const std::atomic<bool>&) {
      if (std::string(answer) == "404" || req.Method == "HEAD") {
        SendAll(fd, THttpTestServer::Answer(std::string(answer) == "404" ? 404 : 200, ""));
        return;
      }
      SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 500\r\nConnection: close\r\n\r\n[ENU]\r\nCount=0\r\n");
    });
    // Written anew for each answer, so the second pass does not depend on what the first one left.
    WriteFile(program / "ServerList.dat", "https://kept.example/;Kept\r\n");
    TfrmCanvas& b = Start(server.Url("/u/"));
    ASSERT_TRUE(CheckDone(b));
    EXPECT_EQ(ReadFile(program / "ServerList.dat"), "https://kept.example/;Kept\r\n") << answer;
    EXPECT_TRUE(platform::TDialogScript::Shown().empty());
    app.reset();
  }
}

// The built-in server provides only the list. With index 1 the second entry is then asked for the
// version, while index 5 lies past the two entries and must lead to no further request.
TEST_F(BoardUpdate, AChosenServerIsCheckedAfterTheListAndAnIndexPastTheListChecksNothing) {
  THttpTestServer chosen(Files({{"Veltra4Server.inf", "[ENU]\r\nCount=0\r\n"}, {"VeltraUpgrade.inf", Upgrade("9.1.0.0")}}));
  const std::string list = "[ENU]\r\nCount=2\r\nServer1=https://first.example/\r\nAlias1=First\r\nServer2=" +
                           chosen.Url("/x/") + "\r\nAlias2=Chosen\r\n";
  THttpTestServer builtIn(Files({{"Veltra4Server.inf", list}}));
  {
    TfrmCanvas& b = Start(builtIn.Url("/u/"), false, 1);
    ASSERT_TRUE(WaitUntil([&] { return Told(VersionNotice("9.1.0.0")); }, 30000));
    EXPECT_EQ(UpdateServerURL, QString::fromStdString(chosen.Url("/x/")).toStdU16String());
    // One HEAD and one GET for the list. A version check against this server would add requests.
    EXPECT_EQ(builtIn.RequestCount(), 2) << "the built-in server gave the list only";
    (void)b;
  }
  app.reset();
  // Clears the address that the first half chose; it would otherwise still be set when the last
  // line expects it to be empty.
  ResetGlobals();
  platform::TDialogScript::End();
  platform::TDialogScript::Begin();
  // The counter runs on from the first half, so the second half is compared with this value and
  // not with zero.
  const int asked = chosen.RequestCount();
  TfrmCanvas& b = Start(builtIn.Url("/u/"), false, 5);
  ASSERT_TRUE(CheckDone(b));
  // The list's message is handled on the window's thread.
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(program / "ServerList.dat"); }));
  // Gives the window several chances to react to the list, so that a wrongly started second check
  // would show up below.
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
  EXPECT_TRUE(b.UpdateCheck().FUpdateThread->isFinished()) << "no second check runs";
  EXPECT_EQ(chosen.RequestCount(), asked);
  EXPECT_TRUE(UpdateServerURL.empty());
}

// Calls UpdateFound() directly, without a server, to test just the answer to the offer. Both
// halves use the same updater script, which writes its first argument to a marker file.
TEST_F(BoardUpdate, YesClosesTheBoardAndStartsTheUpdaterWithAnHttpsServerAndNoKeepsItRunning) {
  WriteFile(program / "AutoUpdate", "#!/bin/sh\nprintf '%s' \"$1\" > \"$0.ran\"\n");
  fs::permissions(program / "AutoUpdate", fs::perms::owner_all);
  const std::u16string https = u"https://updates.example/test/Veltra_4/";
  {
    // No: the board runs on, and closing it later starts nothing.
    TfrmCanvas& b = Start("");
    // Set by hand because no check ran that would have chosen a server.
    UpdateServerURL = https;
    // The answer has to be queued before UpdateFound(), which shows the box during the call.
    platform::TDialogScript::AnswerMessageBox(platform::IDNO);
    b.UpdateCheck().UpdateFound(u"9.0.0.0");
    EXPECT_TRUE(Told(Lang(u"Messages", 157)));
    EXPECT_TRUE(b.isVisible());
    ASSERT_TRUE(b.close());
    app.reset();
    // Checked only after the board has closed and been destroyed, so a declined update that still
    // started at closing would be noticed.
    EXPECT_FALSE(fs::exists(program / "AutoUpdate.ran"));
  }
  ResetGlobals();
  TfrmCanvas& b = Start("");
  UpdateServerURL = https;
  platform::TDialogScript::AnswerMessageBox(platform::IDYES);
  b.UpdateCheck().UpdateFound(u"9.0.0.0");
  ASSERT_TRUE(WaitUntil([&] { return !b.isVisible(); }, 20000)) << "the board closes for the update";
  // The shell makes the file before it writes into it: wait for what it writes.
  ASSERT_TRUE(WaitUntil([&] { return !ReadFile(program / "AutoUpdate.ran").empty(); }, 20000));
  // The updater gets one argument, the digit 1 directly followed by the server address. The script
  // prints it without a line end, so the comparison is exact.
  EXPECT_EQ(ReadFile(program / "AutoUpdate.ran"), "1https://updates.example/test/Veltra_4/");
}

// Accepting an update closes the board, and closing with a paused recording asks a question of its
// own. Cancelling that question has to undo the whole step: the board stays open, the recording
// stays paused and no updater runs.
TEST_F(BoardUpdate, AnAcceptedUpdateAsksAboutARunningRecordingBeforeAnythingIsGivenUp) {
  WriteFile(program / "AutoUpdate", "#!/bin/sh\nprintf '%s' \"$1\" > \"$0.ran\"\n");
  fs::permissions(program / "AutoUpdate", fs::perms::owner_all);
  TfrmCanvas& b = Start("");
  ASSERT_EQ(b.ToolPosition(), TToolPosition::fpFloating) << "the accepted update closes through the floating menu";
  UpdateServerURL = u"https://updates.example/";
  // A paused sound recording: the question about it comes first, and
  // Cancel keeps it and the board.
  b.StoreRecState(TRecState::rcPauseRecording);
  // Answers are used in the order they are queued: Yes goes to the update offer and Cancel to the
  // question about the recording.
  platform::TDialogScript::AnswerMessageBox(platform::IDYES);
  platform::TDialogScript::AnswerMessageBox(platform::IDCANCEL);
  b.UpdateCheck().UpdateFound(u"9.0.0.0");
  const auto shown = platform::TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].Text, Lang(u"Messages", 157));
  // Searches within the text instead of comparing all of it, because the box may show more than
  // this one message.
  EXPECT_NE(shown[1].Text.find(Lang(u"Messages", 246)), std::u16string::npos) << "the recording is asked about";
  EXPECT_TRUE(b.isVisible());
  EXPECT_EQ(b.RecState(), TRecState::rcPauseRecording) << "the recording was not given up";
  EXPECT_FALSE(fs::exists(program / "AutoUpdate.ran"));
  // Takes the recording back, so that destroying the board in TearDown has nothing left to ask
  // about.
  b.StoreRecState(TRecState::rcNone);
}

TEST_F(BoardUpdate, WithoutAServerNoCheckRuns) {
  TfrmCanvas& b = Start("");
  // With an empty server address the thread is not even created, so this checks the pointer and
  // not whether a thread has finished.
  EXPECT_FALSE(b.UpdateCheck().FUpdateThread);
}

// ---------------------------------------------------------------- the player

class PlayerUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    player::ResetPlayerGlobals();
    // Set explicitly besides the general reset, because the tests below read this flag as their
    // result.
    player::UpdateAvailable = false;
    platform::TDialogScript::Begin();
    settings = FreshDir("player-update-settings");
    program = FreshDir("player-update-program");
    temp = FreshDir("player-update-temp");
  }
  void TearDown() override {
    platform::TDialogScript::End();
    player::ResetPlayerGlobals();
    player::UpdateAvailable = false;
  }
  fs::path settings, program, temp;
};

// Everything a check would need is in place: automatic updates are on, a server is chosen, it
// answers and it offers a higher version. Silence therefore comes from the player itself and not
// from a missing setting.
TEST_F(PlayerUpdate, StartingThePlayerAsksNoServer) {
  THttpTestServer server(Files({{"VeltraPlayer4Server.inf", "[ENU]\r\nCount=0\r\n"},
                                {"VeltraPlayerUpgrade.inf", Upgrade("9.0.0.0")}}));
  WriteFile(settings / "Config.ini", "[Config]\r\nUseAutoUpdate=1\r\nUseDefaultServer=0\r\nServerIndex=0\r\n");
  WriteFile(program / "ServerList.dat", server.Url("/p/") + ";Mine\r\n");
  qputenv("VELTRA_MEDIA_VO", "null");
  qputenv("VELTRA_MEDIA_AO", "null");
  auto window = std::make_unique<player::TfrmPlayerMain>(std::vector<std::u16string>{},
                                                          player::TPlayerEnvironment{settings, program, temp / "data"});
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  // Success here means the wait runs out, so this line takes the full 1500 ms whenever the test
  // passes.
  EXPECT_FALSE(WaitUntil([&] { return server.RequestCount() > 0; }, 1500));
  EXPECT_FALSE(player::UpdateAvailable);
  window.reset();
  // Counted again after the window is gone, so a request made while closing would also fail the
  // test.
  EXPECT_EQ(server.RequestCount(), 0);
}

// Runs the player's update thread on its own, first offering the program's current version and
// then another one. Only the second may set the flag, and neither may open a dialog.
TEST_F(PlayerUpdate, AnUpgradePhaseSetsTheFlagForAnotherVersionOnlyAndAsksNothing) {
  struct Case {
    std::string Version;
    bool Available;
  };
  for (const Case& c : {Case{platform::Utf16ToUtf8(platform::ProgramVersionString()), false}, Case{"9.0.0.0", true}}) {
    player::UpdateAvailable = false;
    // The section is named after the code the thread itself will look for, so the test does not
    // depend on the language of the machine.
    THttpTestServer server(Files({{"VeltraPlayer4Server.inf",
                                   "[" + platform::Utf16ToUtf8(player::TUpdateThread::GetLangCode()) +
                                       "]\r\nCount=1\r\nServer1=https://p.example/\r\nAlias1=P\r\n"},
                                  {"VeltraPlayerUpgrade.inf", Upgrade(c.Version)}}));
    QObject receiver;
    // Declared after the server and the receiver, so it is destroyed before the two objects it
    // works with.
    player::TUpdateThread t(0, &receiver);
    // The address and folders are set before start(), because the thread may read them as soon as
    // it runs.
    t.UpdateServer = QString::fromStdString(server.Url("/p/")).toStdU16String();
    t.ProgramFolder = program;
    t.TempFolder = temp;
    t.start();
    ASSERT_TRUE(WaitUntil([&] { return t.isFinished(); }, 30000));
    // The result travels to this thread through the event loop, so the flag is read only after
    // pending events have been handled.
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
    EXPECT_EQ(player::UpdateAvailable, c.Available) << c.Version;
    EXPECT_TRUE(platform::TDialogScript::Shown().empty());
    EXPECT_EQ(ReadFile(program / "ServerList.dat"), "https://p.example/;P\r\n");
    // GET (dropped), HEAD and GET of each file.
    const auto r = server.Requests();
    // Three requests for each of two files: entries 0 to 2 belong to the server list and 3 to 5 to
    // the upgrade file.
    ASSERT_EQ(r.size(), 6u);
    EXPECT_EQ(r[0].Method, "GET");
    EXPECT_EQ(r[1].Method, "HEAD");
    EXPECT_EQ(r[2].Method, "GET");
    EXPECT_EQ(r[5].Path, "/p/VeltraPlayerUpgrade.inf");
  }
}

// The player's counterpart to the board's failed download, for a thread that is asked for the
// list: a 404 must not replace or delete the stored one.
TEST_F(PlayerUpdate, AFailedListDownloadKeepsTheServerList) {
  THttpTestServer server([](int fd, const THttpRequest&, const std::atomic<bool>&) {
    SendAll(fd, THttpTestServer::Answer(404, ""));
  });
  WriteFile(program / "ServerList.dat", "https://kept.example/;Kept\r\n");
  QObject receiver;
  player::TUpdateThread t(0, &receiver);
  t.isGetList = true;
  t.UpdateServer = QString::fromStdString(server.Url("/p/")).toStdU16String();
  t.ProgramFolder = program;
  t.TempFolder = temp;
  t.start();
  ASSERT_TRUE(WaitUntil([&] { return t.isFinished(); }, 30000));
  EXPECT_EQ(ReadFile(program / "ServerList.dat"), "https://kept.example/;Kept\r\n");
}

}  // namespace
}  // namespace veltra::test
