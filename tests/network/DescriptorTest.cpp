// Web-launch descriptors: both forms read field by field, the used flag,
// missing fields, hostile names and addresses refused before anything is
// fetched; and the player started with a descriptor downloading its lesson
// from a web server run by the test behind the progress window.
#include "NetServers.h"

#include "platform/CodePage.h"
#include "platform/Dialogs.h"
#include "platform/Folders.h"
#include "player/uDownloadFolder.h"
#include "player/uLang.h"
#include "player/uPlayerMain.h"
#include "player/uPub.h"
#include "player/uWebLaunch.h"
#include "shared/uProgress.h"
#include "support/ContentsFixtures.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace veltra::test {
namespace {

namespace fs = std::filesystem;
using player::TDescriptor;
using player::TDescriptorProblem;

// The valid descriptor the refused cases are derived from. Its contents address holds a space,
// which both forms have to carry unchanged.
const TDescriptor kGood{u"Fractions", u"http://media.example/a.wma", u"https://lessons.example/f r.vlt", u"f.vlt"};

player::TDescriptorRead Read(const std::string& bytes) {
  // The view points into the caller's string and lasts only for this call. The length is passed
  // along, so zero bytes inside a descriptor do not cut it short.
  return player::ReadDescriptor(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 1252);
}

TEST(Descriptor, BothFormsReadTheirFourFields) {
  // The UTF-16 form is written without a title throughout these tests, so the loop compares the
  // three other fields and the title is checked afterwards on the 8-bit form alone.
  for (const std::string& bytes : {player::WriteDescriptor8(kGood, 1252), player::WriteDescriptor16(
                                                                              TDescriptor{u"", kGood.MediaURL,
                                                                                          kGood.ContentsURL,
                                                                                          kGood.FileName})}) {
    const auto r = Read(bytes);
    EXPECT_EQ(r.Problem, TDescriptorProblem::None);
    EXPECT_TRUE(r.FieldsRead);
    EXPECT_EQ(r.Fields.MediaURL, kGood.MediaURL);
    EXPECT_EQ(r.Fields.ContentsURL, kGood.ContentsURL);
    EXPECT_EQ(r.Fields.FileName, u"f.vlt");
  }
  EXPECT_EQ(Read(player::WriteDescriptor8(kGood, 1252)).Fields.Title, u"Fractions");
  // The 8-bit form's size, first byte 0: read as the UTF-16 form, whose
  // missing bytes are zero.
  std::string short16 = player::WriteDescriptor16(TDescriptor{u"", u"http://m/", u"http://c/", u"n.vlt"});
  // The cut removes the file name, which then reads as empty. The result is Incomplete and not
  // Damaged, because missing bytes count as zeros.
  short16.resize(1025);
  EXPECT_EQ(Read(short16).Fields.FileName, u"");
  EXPECT_EQ(Read(short16).Problem, TDescriptorProblem::Incomplete);
}

TEST(Descriptor, WhatCannotBeUsedIsRefusedWithItsReason) {
  struct Case {
    const char* Name;
    std::string Bytes;
    TDescriptorProblem Problem;
  };
  // Works on a copy of kGood, so the cases stay independent and each departs from a valid
  // descriptor only by what its lambda changes.
  auto with = [](auto change) {
    TDescriptor d = kGood;
    change(d);
    return d;
  };
  std::string nonHex = player::WriteDescriptor8(kGood, 1252);
  // Puts a character that is no hexadecimal digit at byte 259, inside a part the 8-bit form stores
  // as hexadecimal.
  nonHex[256 + 3] = 'Z';
  // The name cases cover a parent folder, both kinds of separator, a drive prefix and a control
  // character; the address cases cover schemes other than web ones and an address with no host.
  // The file scheme case must stay at index 5, as it is picked by position below.
  const Case cases[] = {
      {"used 8-bit", player::WriteDescriptor8(kGood, 1252, true), TDescriptorProblem::Used},
      {"used UTF-16", player::WriteDescriptor16(with([](TDescriptor& d) { d.Title.clear(); }), true),
       TDescriptorProblem::Used},
      {"not hexadecimal", nonHex, TDescriptorProblem::Damaged},
      {"no media", player::WriteDescriptor8(with([](TDescriptor& d) { d.MediaURL.clear(); }), 1252),
       TDescriptorProblem::Incomplete},
      {"no file name", player::WriteDescriptor16(with([](TDescriptor& d) { d.Title.clear(); d.FileName.clear(); })),
       TDescriptorProblem::Incomplete},
      {"file scheme", player::WriteDescriptor8(with([](TDescriptor& d) { d.ContentsURL = u"file:///etc/passwd"; }), 1252),
       TDescriptorProblem::Scheme},
      {"media scheme", player::WriteDescriptor8(with([](TDescriptor& d) { d.MediaURL = u"smb://host/a.wma"; }), 1252),
       TDescriptorProblem::Scheme},
      {"no host", player::WriteDescriptor8(with([](TDescriptor& d) { d.ContentsURL = u"http:///x.vlt"; }), 1252),
       TDescriptorProblem::Scheme},
      {"parent", player::WriteDescriptor8(with([](TDescriptor& d) { d.FileName = u".."; }), 1252),
       TDescriptorProblem::Name},
      {"path", player::WriteDescriptor8(with([](TDescriptor& d) { d.FileName = u"../../.bashrc"; }), 1252),
       TDescriptorProblem::Name},
      {"absolute", player::WriteDescriptor8(with([](TDescriptor& d) { d.FileName = u"/tmp/x.vlt"; }), 1252),
       TDescriptorProblem::Name},
      {"backslash", player::WriteDescriptor8(with([](TDescriptor& d) { d.FileName = u"..\\x.vlt"; }), 1252),
       TDescriptorProblem::Name},
      {"drive", player::WriteDescriptor8(with([](TDescriptor& d) { d.FileName = u"C:x.vlt"; }), 1252),
       TDescriptorProblem::Name},
      {"control", player::WriteDescriptor16(with([](TDescriptor& d) { d.Title.clear(); d.FileName = u"a\nb.vlt"; })),
       TDescriptorProblem::Name},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(c.Bytes).Problem, c.Problem) << c.Name;
  EXPECT_FALSE(Read(player::WriteDescriptor8(kGood, 1252, true)).FieldsRead) << "a used one changes nothing";
  // Index 5 is the file scheme case. Its fields are reported as read although it is refused,
  // unlike those of a used descriptor.
  EXPECT_TRUE(Read(cases[5].Bytes).FieldsRead);
  // The rule must not catch too much: spaces and brackets are allowed, and two leading dots are
  // fine as long as they are not the whole name.
  EXPECT_TRUE(player::IsPlainFileName(u"Lesson 1 (copy).vlt"));
  EXPECT_TRUE(player::IsPlainFileName(u"..lesson.vlt"));
}

// ---------------------------------------------------------------- the player

class WebLaunch : public ::testing::Test {
 protected:
  // The environment and the globals are prepared before a player window exists. The globals
  // outlive a window, so without the reset a test could see the ContentsFile of the one before it.
  void SetUp() override {
    qputenv("VELTRA_MEDIA_VO", "null");
    qputenv("VELTRA_MEDIA_AO", "null");
    player::ResetPlayerGlobals();
    // From here on the dialogs are recorded, and Told searches that record.
    platform::TDialogScript::Begin();
    settings = FreshDir("web-settings");
    program = FreshDir("web-program");
    downloads = FreshDir("web-downloads");
    // Fixes the language, so that the player and Told take their message texts from the same
    // table.
    WriteFile(settings / "Config.ini", "[Option]\r\nLanguage=1033\r\n");
    // The packed lesson is kept as bytes in memory, ready to be sent by a test's server.
    lesson = ReadFile(PackContents("web-lesson.vlt", Contents43(BoardHeader{}, SampleWma())));
  }
  void TearDown() override {
    // The window is destroyed first, while the progress window, the dialog record and the globals
    // it may still use are in place.
    window.reset();
    CloseProgress(frmProgress);
    platform::TDialogScript::End();
    player::ResetPlayerGlobals();
  }

  // Writes the 8-bit form under one fixed name, so a second call in the same test replaces the
  // first file. The player removes the file once it has read it.
  fs::path Descriptor(const TDescriptor& d) {
    const fs::path file = downloads / "launch.VLX";
    WriteFile(file, player::WriteDescriptor8(d, 1252));
    return file;
  }
  player::TfrmPlayerMain& Start(const fs::path& vlx) {
    // The descriptor's path is handed over as the player's only argument. The new window is built
    // before the assignment destroys an old one, so tests that start several players in turn reset
    // the window themselves in between.
    window = std::make_unique<player::TfrmPlayerMain>(std::vector<std::u16string>{vlx.u16string()},
                                                      player::TPlayerEnvironment{settings, program, downloads / "data"});
    // Set before show(), so that the download started by the window runs with these options.
    window->WebDownloadOptions = platform::THttpOptions{5000, 20000, -1};
    window->show();
    return *window;
  }
  // The files of that name below the player's download folders.
  static std::vector<fs::path> Downloaded(const std::string& name) {
    std::vector<fs::path> found;
    const auto temp = platform::PrivateTempFolder();
    std::error_code ec;
    // The error_code forms are used throughout, so a folder that does not exist gives an empty
    // list and not an exception. An error while walking ends the loop with what was found so far.
    for (auto it = fs::recursive_directory_iterator(player::DownloadsRoot(temp.value_or(fs::path())), ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
      if (it->path().filename().string().starts_with(name)) found.push_back(it->path());
    return found;
  }
  bool Told(int key, const std::string& arg = {}) {
    // Builds the expected text from the player's own message table, with %s replaced by the
    // argument, and looks for an exact match among the dialogs shown so far. It does not wait; the
    // tests poll it through WaitUntil.
    QString t = player::QLang(u"Messages", key);
    t.replace(QStringLiteral("%s"), QString::fromStdString(arg));
    for (const auto& d : platform::TDialogScript::Shown())
      if (d.Text == t.toStdU16String()) return true;
    return false;
  }

  fs::path settings, program, downloads;
  // GatedLesson's handler refers to this string and does not copy it. It lives in the fixture, so
  // it outlasts a server declared in a test body.
  std::string lesson;
  std::unique_ptr<player::TfrmPlayerMain> window;
};

// Serves the lesson in two halves; the second only once `gate` opens.
THttpTestServer::THandler GatedLesson(const std::string& lesson, std::atomic<bool>& gate) {
  // Lesson and gate are captured by reference and must outlive the server. The tests declare the
  // gate before the server, so the server is destroyed first.
  return [&lesson, &gate](int fd, const THttpRequest& req, const std::atomic<bool>& stop) {
    // The media file is answered with 404, so it can neither wait at the gate nor be taken for the
    // lesson.
    if (req.Path.find(".wma") != std::string::npos) {
      SendAll(fd, THttpTestServer::Answer(404, ""));
      return;
    }
    // The full length is announced although only half follows at first, so the client knows the
    // total and can show partial progress.
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(lesson.size()) +
                             "\r\nConnection: close\r\n\r\n";
    if (req.Method == "HEAD") {
      SendAll(fd, head);
      return;
    }
    // With an odd length the second part is one byte longer: 5 bytes go out as 2 and 3, because
    // the last send takes everything from half on.
    const std::size_t half = lesson.size() / 2;
    // The first half leaves before the wait, so the client has a transfer under way while the gate
    // is closed. The wait also ends when the server stops; otherwise a test that failed early
    // would leave the handler looping.
    SendAll(fd, head + lesson.substr(0, half));
    while (!gate && !stop) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    SendAll(fd, lesson.substr(half));
  };
}

TEST_F(WebLaunch, ThePlayerStartedWithADescriptorDownloadsBehindTheProgressWindowAndOpensTheLesson) {
  std::atomic<bool> gate{false};
  THttpTestServer server(GatedLesson(lesson, gate));
  const std::string url = server.Url("/lessons/web lesson.vlt");
  // The descriptor's file name differs from the one in the address, so the checks show that the
  // local copy is named after the descriptor.
  const fs::path vlx = Descriptor(TDescriptor{u"Web lesson", QString::fromStdString(server.Url("/m.wma")).toStdU16String(),
                                              QString::fromStdString(url).toStdU16String(), u"web-copy.vlt"});
  // The download runs inside the window's own wait: the test looks at the
  // progress window from a timer, as the user would while it shows.
  bool sawProgress = false;
  QTimer watch;
  watch.setInterval(20);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    // A value above 0 with the gate still closed means that part of the lesson has arrived and the
    // rest is held back. Only then are the Cancel button and the absence of the final file looked
    // at, after which the gate opens and the transfer can finish.
    if (!gate && frmProgress && frmProgress->isVisible() && frmProgress->ProgressBar->value() > 0) {
      sawProgress = frmProgress->btnCancel->isVisible() && Downloaded("web-copy.vlt").empty();
      gate = true;
    }
  });
  // Started before the player, because nothing else opens the gate: without the timer the download
  // would hang at the half.
  watch.start();
  Start(vlx);
  // The player records the descriptor's path as the opened file, not that of the downloaded
  // lesson, so this is what tells that opening is complete.
  ASSERT_TRUE(WaitUntil([&] { return player::ContentsFile == vlx.u16string(); }, 40000));
  EXPECT_TRUE(sawProgress) << "the progress window with Cancel showed the download under way";
  EXPECT_EQ(player::OpenMode, 2);
  EXPECT_EQ(player::WebTitle, u"Web lesson");
  EXPECT_FALSE(fs::exists(vlx)) << "a descriptor is used once";
  EXPECT_EQ(Downloaded("web-copy.vlt"), std::vector<fs::path>{}) << "the downloaded copy goes once unpacked";
  EXPECT_FALSE(fs::exists(fs::path(player::TempFolder) / "web-copy.vlt"));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("VeltraPlayer - [ Web lesson ]"));
  const auto requests = server.Requests();
  // At least two, since a request for the media may follow. The ASSERT also guards the indexing
  // below.
  ASSERT_GE(requests.size(), 2u);
  EXPECT_EQ(requests[0].Method, "HEAD");
  // The space in the descriptor's address is sent percent-encoded, as a request line cannot hold a
  // bare one.
  EXPECT_EQ(requests[0].Path, "/lessons/web%20lesson.vlt");
  EXPECT_EQ(requests[1].Method, "GET");
}

TEST_F(WebLaunch, ADescriptorHandedOverBySecondStartOpensItsLessonUnderTheSameName) {
  BoardHeader header2;
  // The first lesson has an empty title, so the title alone tells which of the two downloads was
  // opened.
  header2.Title = u"Second lesson";
  const std::string other = ReadFile(PackContents("web-lesson-2.vlt", Contents43(header2, SampleWma())));
  THttpTestServer server([&](int fd, const THttpRequest& req, const std::atomic<bool>&) {
    // Chooses the body by path. HEAD gets a hand-written header, because it must announce the
    // body's length without sending the body.
    const std::string& body = req.Path == "/one.vlt" ? lesson : other;
    if (req.Method == "HEAD")
      SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n");
    else
      SendAll(fd, THttpTestServer::Answer(200, body));
  });
  // Both descriptors name the same local file, same.vlt, while their own names and addresses
  // differ. A copy left from the first lesson would therefore be mistaken for the second.
  auto link = [&](const std::string& path, const std::string& name) {
    const fs::path file = downloads / name;
    WriteFile(file, player::WriteDescriptor8(TDescriptor{u"T", u"http://127.0.0.1/m.wma",
                                                         QString::fromStdString(server.Url(path)).toStdU16String(),
                                                         u"same.vlt"},
                                             1252));
    return file;
  };
  const fs::path first = link("/one.vlt", "one.vlx");
  auto& w = Start(first);
  ASSERT_TRUE(WaitUntil([&] { return player::ContentsFile == first.u16string(); }, 40000));
  EXPECT_EQ(player::ContentsInfo.Title, u"");

  // The second start hands its link over to the running player.
  const fs::path second = link("/two.vlt", "two.VLX");
  std::u16string block = second.u16string();
  // The path is sent with its closing zero, and the size below is in bytes, two for each UTF-16
  // unit: a path of 10 units makes 11 with the zero, so 22 bytes. The block has to stay alive
  // until SendCopyData returns.
  block.push_back(u'\0');
  platform::COPYDATASTRUCT cds;
  cds.dwData = player::kHandOverData;
  cds.cbData = static_cast<std::uint32_t>(block.size() * 2);
  cds.lpData = block.data();
  // A result of 1 means the running player took the message. The lesson itself opens later, hence
  // the wait on the next line.
  EXPECT_EQ(platform::SendCopyData(w.Handle(), 0, cds), 1);
  ASSERT_TRUE(WaitUntil([&] { return player::ContentsFile == second.u16string(); }, 40000));
  EXPECT_EQ(player::ContentsInfo.Title, u"Second lesson") << "the second download is the lesson opened";
  EXPECT_EQ(Downloaded("same.vlt"), std::vector<fs::path>{});
  EXPECT_FALSE(fs::exists(second));
}

TEST_F(WebLaunch, CancelStopsTheDownloadAndLeavesNoFile) {
  std::atomic<bool> gate{false};
  THttpTestServer server(GatedLesson(lesson, gate));
  const fs::path vlx = Descriptor(TDescriptor{u"T", u"http://127.0.0.1/m.wma",
                                              QString::fromStdString(server.Url("/l.vlt")).toStdU16String(),
                                              u"cancelled.vlt"});
  bool clicked = false;
  QTimer watch;
  watch.setInterval(20);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    // Two requests are the HEAD and the GET, so Cancel is pressed during the transfer itself,
    // which the closed gate keeps from completing.
    if (!clicked && frmProgress && frmProgress->isVisible() && server.RequestCount() >= 2) {
      // Set before the click, so that a timer tick arriving while the click is being handled does
      // not press again.
      clicked = true;
      QTest::mouseClick(frmProgress->btnCancel, Qt::LeftButton, {}, frmProgress->btnCancel->rect().center());
    }
  });
  watch.start();
  Start(vlx);
  // The wait ends when the progress window is gone and its pointer is null again.
  ASSERT_TRUE(WaitUntil([&] { return clicked && !frmProgress; }, 40000));
  // Opened only after the cancel, to let the server's handler leave its wait.
  gate = true;
  EXPECT_EQ(Downloaded("cancelled.vlt"), std::vector<fs::path>{});
  EXPECT_TRUE(player::ContentsFile.empty());
  // Message 120 is the one the next test expects for a failed download; a cancel must not show it.
  EXPECT_FALSE(Told(120, server.Url("/l.vlt"))) << "a cancel is the user's own choice";
}

TEST_F(WebLaunch, AFailedOrShortDownloadIsToldAndLeavesNoFile) {
  // Two ways to fail: the server refuses outright, or it promises 4000 bytes, sends 1000 and
  // closes. The second begins with a normal 200 answer, so only comparing lengths can reveal it.
  for (const char* kind : {"404", "short"}) {
    THttpTestServer server([kind](int fd, const THttpRequest& req, const std::atomic<bool>&) {
      if (std::string(kind) == "404") {
        SendAll(fd, THttpTestServer::Answer(404, ""));
        return;
      }
      const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 4000\r\nConnection: close\r\n\r\n";
      // The HEAD answer looks entirely normal; the shortfall appears only in the GET.
      SendAll(fd, req.Method == "HEAD" ? head : head + std::string(1000, 'z'));
    });
    const std::string url = server.Url("/l.vlt");
    const fs::path vlx = Descriptor(TDescriptor{u"T", u"http://127.0.0.1/m.wma",
                                                QString::fromStdString(url).toStdU16String(), u"failed.vlt"});
    Start(vlx);
    ASSERT_TRUE(WaitUntil([&] { return Told(120, url); }, 40000)) << kind;
    EXPECT_EQ(Downloaded("failed.vlt"), std::vector<fs::path>{}) << kind;
    EXPECT_TRUE(player::ContentsFile.empty());
    // Ends this round's player before its server goes and before the next one is started.
    window.reset();
  }
}

TEST_F(WebLaunch, AnUnusableDescriptorIsToldAndFetchesNothing) {
  struct Case {
    std::string Bytes;
    int Message;
  };
  // Would answer any request with 200. It is there to be counted: the usable addresses below point
  // to it, so a count of 0 shows that the refusal came before any fetch.
  THttpTestServer server([](int fd, const THttpRequest&, const std::atomic<bool>&) {
    SendAll(fd, THttpTestServer::Answer(200, "x"));
  });
  const std::u16string lessonUrl = QString::fromStdString(server.Url("/l.vlt")).toStdU16String();
  TDescriptor hostile{u"T", u"http://127.0.0.1/m.wma", lessonUrl, u"../escape.vlt"};
  TDescriptor used{u"T", u"http://127.0.0.1/m.wma", lessonUrl, u"used.vlt"};
  TDescriptor scheme{u"T", u"http://127.0.0.1/m.wma", u"file:///etc/passwd", u"passwd.vlt"};
  std::string damaged = player::WriteDescriptor8(used, 1252);
  // Byte 513 becomes a letter that is not a hexadecimal digit, which makes an otherwise valid
  // descriptor unreadable.
  damaged[512 + 1] = 'G';
  // Each case has a message number of its own, so a dialog recorded in an earlier round cannot
  // satisfy the wait of a later one.
  const Case cases[] = {
      {player::WriteDescriptor8(hostile, 1252), 119},
      {player::WriteDescriptor8(used, 1252, true), 115},
      {player::WriteDescriptor8(scheme, 1252), 118},
      {damaged, 117},
      {player::WriteDescriptor16(TDescriptor{u"", u"", lessonUrl, u"x.vlt"}), 116},
  };
  for (const Case& c : cases) {
    const fs::path vlx = downloads / "bad.vlx";
    // Written anew for each case, since the player deletes the file after reading it, also when it
    // refuses it.
    WriteFile(vlx, c.Bytes);
    Start(vlx);
    ASSERT_TRUE(WaitUntil([&] { return Told(c.Message); }, 20000)) << c.Message;
    EXPECT_FALSE(fs::exists(vlx)) << "read once, also when refused";
    window.reset();
  }
  EXPECT_EQ(server.RequestCount(), 0);
  // The refused name climbs one folder up, so both the downloads folder and the parent of the
  // player's temporary folder are checked for a stray file.
  EXPECT_FALSE(fs::exists(downloads / "escape.vlt"));
  EXPECT_FALSE(fs::exists(fs::path(player::TempFolder).parent_path() / "escape.vlt"));
}

TEST_F(WebLaunch, AMissingDescriptorIsTold) {
  // The path is only named and no file is written. The message must quote it, so that the user
  // learns which descriptor could not be found.
  const fs::path vlx = downloads / "gone.VLX";
  Start(vlx);
  ASSERT_TRUE(WaitUntil([&] { return Told(121, vlx.string()); }, 20000));
}

}  // namespace
}  // namespace veltra::test
