// What the player's web downloads leave behind, and the links and servers
// a teacher meets: a lesson downloaded and played, or one that fails, leaves
// no file; what a player that was killed left is cleared at the next start,
// while a running player's downloads stay; a server that refuses HEAD still
// serves the lesson by GET; a FIFO or a folder named like a web link is told
// about, neither waited on nor deleted.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "DownloadsFixture.h"
#include "support/WindowDriving.h"

namespace veltra::test {
namespace web_downloads_test {

using namespace downloads_fixture;

// The names in a folder.
std::set<std::string> Entries(const fs::path& folder) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) names.insert(entry.path().filename().string());
  return names;
}

// The files of the name anywhere below the folder.
std::vector<fs::path> FilesNamed(const fs::path& folder, const std::string& name) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    if (it->path().filename() == name) found.push_back(it->path());
  return found;
}

class WebDownloads : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::TDialogScript::Begin();
    player.SetUp();
  }
  void TearDown() override {
    player.TearDown();
    platform::TDialogScript::End();
  }
  TPlayerSide player;
};

struct TOutcome {
  const char* Name;
  int Status;        // of the lesson's GET
  const char* Body;  // empty: a real lesson
  int Message;       // told to the user; 0: the lesson opens
};

TEST_F(WebDownloads, APlayedOrFailedDownloadLeavesNothingBehind) {
  const std::string lesson = LessonBytes("Played lesson");
  const TOutcome outcomes[] = {
      {"played", 200, "", 0},
      {"no lesson", 200, "an error page, not a lesson", 100},
      {"not found", 404, "", 120},
  };
  for (const TOutcome& o : outcomes) {
    THttpTestServer server([&](int fd, const THttpRequest& req, const std::atomic<bool>&) {
      const std::string body = *o.Body ? o.Body : lesson;
      if (req.Method == "HEAD")
        SendAll(fd, o.Status == 200 ? "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                                          "\r\nConnection: close\r\n\r\n"
                                    : THttpTestServer::Answer(o.Status, ""));
      else
        SendAll(fd, THttpTestServer::Answer(o.Status, body));
    });
    const std::string url = server.Url("/lesson.vlt");
    const fs::path link = player.Link(url, u"lesson.vlt");
    player.Start(link);
    if (o.Message == 0) {
      ASSERT_TRUE(WaitUntil([&] { return TPlayerSide::Opened(link, "Played lesson"); }, 40000)) << o.Name;
      EXPECT_EQ(player.Window->windowTitle(), QStringLiteral("VeltraPlayer - [ Web lesson ]"));
    } else {
      ASSERT_TRUE(WaitUntil([&] { return TPlayerSide::Told(o.Message, o.Message == 120 ? url : ""); }, 40000))
          << o.Name;
      EXPECT_TRUE(player::ContentsFile.empty()) << o.Name;
    }
    EXPECT_EQ(FilesNamed(WorkTemp(), "lesson.vlt"), std::vector<fs::path>{})
        << o.Name << ": while the player runs";
    EXPECT_EQ(LeftInDownloads(), std::vector<fs::path>{}) << o.Name;
    player.Close();
    EXPECT_EQ(FilesNamed(WorkTemp(), "lesson.vlt"), std::vector<fs::path>{}) << o.Name << ": after it closed";
    EXPECT_EQ(Entries(player::DownloadsRoot(WorkTemp())), std::set<std::string>{})
        << o.Name << ": its lock is gone too";
  }
}

TEST_F(WebDownloads, LeftoversOfAKilledPlayerAreClearedAtTheNextStartAndARunningPlayersStay) {
  const fs::path temp = WorkTemp();
  // A player program killed in the middle of a download: the server sends
  // half the lesson and holds the rest back.
  const std::string lesson = LessonBytes("Half a lesson");
  std::atomic<bool> halfSent{false};
  THttpTestServer server([&](int fd, const THttpRequest& req, const std::atomic<bool>& stop) {
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(lesson.size()) +
                             "\r\nConnection: close\r\n\r\n";
    if (req.Method == "HEAD") {
      SendAll(fd, head);
      return;
    }
    SendAll(fd, head + lesson.substr(0, lesson.size() / 2));
    halfSent = true;
    while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  });
  QProcess killed;
  // A player of its own: another test's player program must not be handed
  // the link.
  const fs::path runtime = FreshDir("killed-player-runtime");
  fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.string()));
  killed.setProcessEnvironment(environment);
  killed.setProgram(QString::fromStdString((BinDir() / "VeltraPlayer").string()));
  killed.setArguments(
      {QString::fromStdString(player.Link(server.Url("/lesson.vlt"), u"lesson.vlt").string())});
  killed.start();
  ASSERT_TRUE(killed.waitForStarted());
  ASSERT_TRUE(WaitUntil([&] { return halfSent.load(); }, 60000))
      << "the player program did not start its download";
  killed.kill();
  ASSERT_TRUE(killed.waitForFinished());
  const fs::path root = player::DownloadsRoot(temp);
  const std::set<std::string> left = Entries(root);
  ASSERT_EQ(left.size(), 2u) << "the killed player left its lock and its folder";
  // Killed a moment later, while it unpacked, it would have left the whole
  // lesson there.
  for (const std::string& name : left)
    if (fs::is_directory(root / name)) WriteFile(root / name / "lesson.vlt", lesson);

  // Another player runs meanwhile, in the middle of its own download.
  player::TDownloadFolder running;
  std::string error;
  ASSERT_TRUE(running.Open(temp, error)) << error;
  WriteFile(running.Path() / "arriving.vlt", "a lesson on its way");
  // And something no player made.
  WriteFile(root / "notes.txt", "not ours");

  player.Start();
  ASSERT_TRUE(WaitUntil([&] { return player.Window->isVisible(); }));
  const std::string id = running.Path().filename().string();
  EXPECT_EQ(Entries(root), (std::set<std::string>{id, id + ".lock", "notes.txt"}));
  EXPECT_EQ(ReadFile(running.Path() / "arriving.vlt"), "a lesson on its way");
  EXPECT_EQ(ReadFile(root / "notes.txt"), "not ours");
}

TEST_F(WebDownloads, AServerThatRefusesHeadStillServesTheLesson) {
  const std::string lesson = LessonBytes("Served by GET");
  for (const int refusal : {405, 501, 403}) {
    TLessonServer server(lesson, refusal);
    const fs::path link = player.Link(server.Url("/lesson.vlt"), u"lesson.vlt");
    player.Start(link);
    ASSERT_TRUE(WaitUntil([&] { return TPlayerSide::Opened(link, "Served by GET"); }, 40000)) << refusal;
    EXPECT_FALSE(TPlayerSide::Told(120, server.Url("/lesson.vlt"))) << refusal;
    const auto requests = server.Requests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[0].Method, "HEAD");
    EXPECT_EQ(requests[1].Method, "GET");
    player.Close();
  }
}

// Opens whoever waits on the FIFO for reading, should the player wait on
// it: a wrong wait then ends as a failure instead of a test that hangs.
class TFifoRescue {
 public:
  explicit TFifoRescue(fs::path fifo)
      : FFifo(std::move(fifo)), FThread([this] {
          std::unique_lock lock(FLock);
          if (FDone.wait_for(lock, std::chrono::seconds(60), [this] { return FEnded; })) return;
          FRescued = true;
          const int fd = ::open(FFifo.c_str(), O_WRONLY);
          if (fd >= 0) ::close(fd);
        }) {}
  ~TFifoRescue() {
    {
      std::lock_guard lock(FLock);
      FEnded = true;
    }
    FDone.notify_all();
    FThread.join();
  }
  bool Rescued() const { return FRescued; }

 private:
  fs::path FFifo;
  std::mutex FLock;
  std::condition_variable FDone;
  bool FEnded = false;
  std::atomic<bool> FRescued{false};
  std::thread FThread;
};

TEST_F(WebDownloads, AFifoOrAFolderNamedLikeAWebLinkIsToldAndLeftAlone) {
  auto& w = player.Start();
  ASSERT_TRUE(WaitUntil([&] { return Exposed(&w); }, 20000));
  for (const char* kind : {"fifo", "folder"}) {
    const fs::path link = player.Links / (std::string("x-") + kind + ".VLX");
    if (std::string(kind) == "fifo")
      ASSERT_EQ(::mkfifo(link.c_str(), 0600), 0);
    else
      fs::create_directory(link);
    TFifoRescue rescue(link);
    // The teacher picks it in the open dialog.
    platform::TDialogScript::AnswerFileDialog(link.u16string());
    Click(w.btnOpen);
    ASSERT_TRUE(WaitUntil([&] { return TPlayerSide::Told(121, link.string()); }, 20000)) << kind;
    EXPECT_FALSE(rescue.Rescued()) << kind << ": the player waited on it";
    EXPECT_TRUE(fs::exists(fs::symlink_status(link))) << kind << ": the player deleted what it did not make";
    EXPECT_TRUE(player::ContentsFile.empty()) << kind;
  }
}

}  // namespace web_downloads_test
}  // namespace veltra::test
