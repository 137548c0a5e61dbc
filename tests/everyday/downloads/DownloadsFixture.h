// The player opening lessons from web links as a teacher's browser hands
// them over: descriptors naming a lesson served on the loopback, the
// player's own settings and data folders, dialogs answered by the script,
// media played headless; and a look at what the downloads leave on disk.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "network/NetServers.h"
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

namespace veltra::test::downloads_fixture {

namespace fs = std::filesystem;

inline std::u16string U16(const std::string& s) {
  return QString::fromStdString(s).toStdU16String();
}

// The temporary folder both programs work in.
inline fs::path WorkTemp() {
  const auto temp = platform::PrivateTempFolder();
  EXPECT_TRUE(temp.has_value());
  return temp.value_or(fs::path());
}

// Every file below the players' download folders, but the lock files of
// the players themselves.
inline std::vector<fs::path> LeftInDownloads() {
  std::vector<fs::path> left;
  const fs::path root = player::DownloadsRoot(WorkTemp());
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const bool lock = it.depth() == 0 && it->path().extension() == ".lock";
    if (!it->is_directory() && !lock) left.push_back(it->path());
  }
  return left;
}

// Serves one lesson for every path but the media's (which is not there);
// HEAD is answered with `HeadStatus`.
class TLessonServer {
 public:
  explicit TLessonServer(std::string lesson, int headStatus = 200)
      : FLesson(std::move(lesson)),
        FHeadStatus(headStatus),
        FServer([this](int fd, const THttpRequest& req, const std::atomic<bool>&) { Answer(fd, req); }) {}
  std::string Url(const std::string& path) const { return FServer.Url(path); }
  std::vector<THttpRequest> Requests() const { return FServer.Requests(); }

 private:
  void Answer(int fd, const THttpRequest& req) const {
    if (req.Path.find(".wma") != std::string::npos) {
      SendAll(fd, THttpTestServer::Answer(404, ""));
    } else if (req.Method == "HEAD") {
      SendAll(fd, FHeadStatus == 200 ? "HTTP/1.1 200 OK\r\nContent-Length: " +
                                           std::to_string(FLesson.size()) + "\r\nConnection: close\r\n\r\n"
                                     : THttpTestServer::Answer(FHeadStatus, ""));
    } else {
      SendAll(fd, THttpTestServer::Answer(200, FLesson));
    }
  }
  std::string FLesson;
  int FHeadStatus;
  THttpTestServer FServer;
};

// A lesson of the board's current format, packed as the board saves it.
inline std::string LessonBytes(const std::string& title) {
  BoardHeader header;
  header.Title = U16(title);
  return ReadFile(PackContents(title + ".vlt", Contents43(header, SampleWma())));
}

class TPlayerSide {
 public:
  void SetUp() {
    qputenv("VELTRA_MEDIA_VO", "null");
    qputenv("VELTRA_MEDIA_AO", "null");
    player::ResetPlayerGlobals();
    Settings = FreshDir("player-settings");
    Program = FreshDir("player-program");
    Links = FreshDir("links");
    WriteFile(Settings / "Config.ini", "[Option]\r\nLanguage=1033\r\n");
  }
  void TearDown() { Close(); }
  // The player closed, with nothing of it left for the next start.
  void Close() {
    Window.reset();
    CloseProgress(frmProgress);
    player::ResetPlayerGlobals();
  }

  // A descriptor in the 8-bit form, as a web page writes it.
  fs::path Link(const std::string& lessonUrl, const std::u16string& name,
                const std::string& file = "launch.VLX") {
    const fs::path path = Links / file;
    WriteFile(path, player::WriteDescriptor8(
                        player::TDescriptor{u"Web lesson", u"http://127.0.0.1:9/m.wma", U16(lessonUrl), name},
                        1252));
    return path;
  }
  // The player started as the desktop starts it, with `argument` (none when
  // empty) on its command line.
  player::TfrmPlayerMain& Start(const fs::path& argument = {}) {
    std::vector<std::u16string> commandLine;
    if (!argument.empty()) commandLine.push_back(argument.u16string());
    Window = std::make_unique<player::TfrmPlayerMain>(
        commandLine, player::TPlayerEnvironment{Settings, Program, Links / "data"});
    Window->WebDownloadOptions.ConnectTimeoutMs = 5000;
    Window->show();
    return *Window;
  }
  // A second start hands its link over to the running player.
  void HandOver(const fs::path& link) {
    std::u16string block = link.u16string();
    block.push_back(u'\0');
    platform::COPYDATASTRUCT cds;
    cds.dwData = player::kHandOverData;
    cds.cbData = static_cast<std::uint32_t>(block.size() * 2);
    cds.lpData = block.data();
    EXPECT_EQ(platform::SendCopyData(Window->Handle(), 0, cds), 1);
  }
  // The lesson of the link is open (its title read from the lesson).
  static bool Opened(const fs::path& link, const std::string& title) {
    return player::ContentsFile == link.u16string() && player::ContentsInfo.Title == U16(title);
  }
  // The player's message of the key was shown, with `arg` for its "%s".
  static bool Told(int key, const std::string& arg = {}) {
    QString t = player::QLang(u"Messages", key);
    t.replace(QStringLiteral("%s"), QString::fromStdString(arg));
    for (const auto& d : platform::TDialogScript::Shown())
      if (d.Text == t.toStdU16String()) return true;
    return false;
  }

  fs::path Settings, Program, Links;
  std::unique_ptr<player::TfrmPlayerMain> Window;
};

}  // namespace veltra::test::downloads_fixture
