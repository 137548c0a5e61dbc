// Which addresses the media-player control accepts: local files and
// http/https, nothing else; and an http address really plays.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "PlayerTestSupport.h"
#include "platform/MediaPlayer.h"
#include "support/TestSupport.h"

using namespace veltra::platform;
using namespace veltra::test;

namespace {

// MediaTargetForURL gives no value for an address that it refuses. The table covers foreign
// schemes in either letter case, the engine's own pseudo-schemes such as lavfi and edl, web
// addresses with a missing or malformed host, a file address on another host, and paths that do
// not exist.
TEST(MediaPlayerUrl, RefusesOtherSchemesAndMissingFiles) {
  const auto dir = FreshDir("urls");
  const std::string existing = (dir / "a.wma").string();
  WriteFile(existing, "x");
  const char* refused[] = {
      "ftp://example.org/a.wma",
      "FTP://example.org/a.wma",
      "rtsp://example.org/a.wma",
      "mms://example.org/a.wma",
      "smb://server/share/a.wma",
      "sftp://example.org/a.wma",
      "data:audio/x-ms-wma;base64,AAAA",
      "javascript:alert(1)",
      "lavfi://sine",
      "av://lavfi:sine",
      "memory://abc",
      "edl://a.wma",
      "http://",
      "http:///a.wma",
      "https://exa mple.org/a.wma",
      "C:\\Media\\a.wma",
      "file://otherhost/tmp/a.wma",
      "/no/such/folder/a.wma",
      "no-such-relative.wma",
  };
  for (const char* url : refused) EXPECT_FALSE(MediaTargetForURL(QString::fromUtf8(url))) << url;
  EXPECT_FALSE(MediaTargetForURL(QString::fromStdString(dir.string()))) << "a folder is no media";
  // The part before the line break is a file that exists, so this passes only if the text is
  // judged as a whole.
  EXPECT_FALSE(MediaTargetForURL(QString::fromStdString(existing + "\nhttp://example.org/")));
}

// Checks the target handed on, not just the acceptance. Local forms all end as the plain absolute
// path, with the "." folder removed. For web addresses the scheme becomes lower case, while port,
// "%20" and query stay as written. A file holding just "x" is accepted, so its content plays no
// part here.
TEST(MediaPlayerUrl, AcceptsLocalFilesAndHttpAddresses) {
  const auto dir = FreshDir("urls-ok");
  const auto file = dir / "$Audio.wma";
  WriteFile(file, "x");
  struct Case {
    QString url;
    std::string target;
  };
  const Case cases[] = {
      {QString::fromStdString(file.string()), file.string()},
      {QString::fromStdString((dir / "." / "$Audio.wma").string()), file.string()},
      {"file://" + QString::fromStdString(file.string()), file.string()},
      {"file://localhost" + QString::fromStdString(file.string()), file.string()},
      {"http://example.org/media/$Video.wmv", "http://example.org/media/$Video.wmv"},
      {"HTTPS://example.org:8443/a%20b.wma?x=1", "https://example.org:8443/a%20b.wma?x=1"},
  };
  for (const auto& c : cases) {
    const auto target = MediaTargetForURL(c.url);
    ASSERT_TRUE(target) << c.url.toStdString();
    EXPECT_EQ(*target, c.target);
  }
  // A relative path is taken from the working folder, and handed on whole.
  const QString previous = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(dir.string())));
  const auto relative = MediaTargetForURL("$Audio.wma");
  // The working folder belongs to the whole process, so it is put back before a check that could
  // end the test early.
  QDir::setCurrent(previous);
  ASSERT_TRUE(relative);
  EXPECT_EQ(*relative, file.string());
}

// A refused address must be turned down before anything of the open medium is touched.
TEST(MediaPlayerUrl, ARefusedAddressLeavesTheOpenMediaAlone) {
  auto player = HeadlessPlayer();
  ASSERT_TRUE(OpenAndWaitReady(*player, SampleWmaFile()));
  const QString url = player->URL();
  // Attached only after the open, so the log starts empty and any entry at all comes from the
  // refused calls.
  EventLog log;
  log.Attach(*player);
  EXPECT_FALSE(player->SetURL("ftp://127.0.0.1/a.wma"));
  EXPECT_FALSE(player->SetURL("/no/such/file.wma"));
  WaitUntil([] { return false; }, 100);
  EXPECT_TRUE(log.events.empty());
  EXPECT_EQ(player->URL(), url);
  EXPECT_EQ(player->openState(), TOpenState::osMediaOpen);
  EXPECT_EQ(player->playState(), TPlayState::psReady);
}

// The server lives in this thread and answers from the event loop, so the waits below both serve
// the file and deliver the player's events.
TEST(MediaPlayerUrl, PlaysMediaFromAnHttpAddress) {
  QFile file(QString::fromStdString(SampleWmaFile().string()));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  LoopbackFileServer server(file.readAll());
  auto player = HeadlessPlayer();
  EventLog log;
  log.Attach(*player);
  ASSERT_TRUE(player->SetURL(server.Url("/media/$Audio.wma")));
  ASSERT_TRUE(WaitUntil([&] { return player->playState() == TPlayState::psReady; }, 15000))
      << server.Requests();
  // The engine may fetch the file in several requests, for example to read from another position,
  // so only a lower limit is checked.
  EXPECT_GE(server.Requests(), 1);
  EXPECT_LT(log.IndexOf("open 13"), log.IndexOf("play 10"));
  EXPECT_NEAR(player->duration(), kSampleSeconds, 0.15);
  player->play();
  ASSERT_TRUE(WaitUntil([&] { return player->currentPosition() > 0.3; }));
}

}  // namespace
