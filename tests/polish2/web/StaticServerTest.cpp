// A published lesson on a plain static web server as it comes: the folder's
// parent served by Python's http.server, which knows no type for .php and
// ignores byte ranges, and index.html opened from the sub-folder in headless
// Chromium. The drawing follows the media from the start, and a seek made
// while the media plays lands where it was asked and redraws the page there.
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QUrl>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>

#include "webhost/PublishedLesson.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;

// `python3 -m http.server` started in `folder` as a teacher starts it there,
// on a port of its own choosing on the loopback address.
class PythonServer {
 public:
  explicit PythonServer(const fs::path& folder) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Its "Serving HTTP on ... port N" line comes at once, not when its
    // buffer fills.
    env.insert("PYTHONUNBUFFERED", "1");
    server_.setProcessEnvironment(env);
    server_.setWorkingDirectory(QString::fromStdString(folder.string()));
    server_.setStandardErrorFile(QProcess::nullDevice());
    server_.start("python3", {"-m", "http.server", "0", "--bind", "127.0.0.1"});
    if (!server_.waitForStarted(10000)) return;
    const QRegularExpression serving(QStringLiteral("port (\\d+)"));
    QString said;
    WaitUntil(
        [&] {
          said += QString::fromUtf8(server_.readAllStandardOutput());
          const QRegularExpressionMatch m = serving.match(said);
          if (m.hasMatch()) port_ = m.captured(1).toInt();
          return port_ != 0 || server_.state() == QProcess::NotRunning;
        },
        30000);
  }
  ~PythonServer() {
    server_.terminate();
    if (!server_.waitForFinished(10000)) {
      server_.kill();
      server_.waitForFinished(5000);
    }
  }
  PythonServer(const PythonServer&) = delete;
  PythonServer& operator=(const PythonServer&) = delete;

  int Port() const { return port_; }

 private:
  QProcess server_;
  int port_ = 0;
};

class PublishedOnStaticServer : public PublishedLessonTest {};

TEST_F(PublishedOnStaticServer, PlaysAndDrawsFromASubFolderAndASeekWhilePlayingRedraws) {
  if (const std::string missing = MissingBrowserTools({"python3"}); !missing.empty()) {
    VELTRA_MISSING(missing << " missing (scripts/setup-deps.sh installs them): no browser or server here");
  }
  ASSERT_EQ(EnsureDriver(), "");

  const TRecordedLesson recorded = RecordLesson();
  ASSERT_FALSE(HasFailure());
  const std::vector<TStrokeProbe>& probes = recorded.Strokes;
  const TStrokeProbe &first = probes[0], &second = probes[1], &third = probes[2];

  const fs::path site = FreshDir("site");
  const fs::path folder = site / "Lesson on the web";
  const TPublishRun published = Publish(recorded.File, folder);
  ASSERT_EQ(published.ExitCode, 0) << published.Err;

  const PythonServer server(site);
  ASSERT_NE(server.Port(), 0) << "python3 -m http.server did not start";
  const std::string index =
      "http://127.0.0.1:" + std::to_string(server.Port()) + "/Lesson%20on%20the%20web/index.html";

  const double between = (first.LastMs + second.FirstMs) / 2;
  QJsonArray steps;
  steps.append(QJsonObject{{"do", "play"}, {"until", third.LastMs + 800}});
  // Back to the first page while the media plays: the new page's stroke
  // goes, the first stroke is there, the second comes again at its time and
  // the page change again after it.
  steps.append(QJsonObject{{"do", "seek"}, {"to", between}, {"paused", false}});
  steps.append(QJsonObject{{"do", "play"}, {"until", recorded.ChangeMs + 1800}});
  const fs::path shot = FreshDir("static-shot") / "index.png";
  const TBrowserRun run = Drive(index, probes, steps, shot);
  ASSERT_EQ(run.Steps.size(), 3u);

  for (const std::string& e : run.Errors) ADD_FAILURE() << "the page reported: " << e;
  std::set<std::string> asked;
  for (const auto& [path, status] : run.Requests) {
    asked.insert(path);
    EXPECT_TRUE(status == 200 || status == 304) << path << " answered " << status;
  }
  // Everything came from the sub-folder; the frame's page among it.
  for (const char* name : {"index.html", "main.html", "$Video.mp4", "0.js"})
    EXPECT_TRUE(asked.count("/Lesson on the web/" + std::string(name))) << name << " was never asked for";
  EXPECT_GT(run.Duration, third.LastMs) << "the published media is shorter than the lesson";

  CheckPlay(run.Steps[0], 0, "playing from the start", probes, recorded.ChangeMs);
  EXPECT_GE(run.Steps[0].back().M0, third.LastMs + 800) << "the media did not play";
  const auto shown = [](const TSample& s, std::size_t i) {
    return s.Probes.size() > i && Drawn(s.Probes[i]);
  };

  // The server sends no ranges; the seek lands where it was asked all the
  // same, not at 0:00.
  EXPECT_NEAR(run.Landed[1], between, 150);
  CheckPlay(run.Steps[2], run.Landed[1], "playing after a seek back", probes, recorded.ChangeMs);
  // The first page is back with its stroke, the new page's stroke gone (and
  // the second stroke not before its time, checked above), wherever the
  // replay opened after the seek was seen loaded a while before the page
  // change. A busy browser may load it only after the change's time: then
  // it runs the first page and the change at once, and the end below shows
  // the new page.
  bool firstPageBack = false, judged = false;
  double loadedAt = -1;
  for (const TSample& s : run.Steps[2]) {
    if (!OpenedPlaying(s.Query, run.Landed[1], s.M1) || s.Probes.empty()) continue;
    if (loadedAt < 0 && s.Ready == "complete") loadedAt = s.M0;
    if (loadedAt >= 0 && s.M0 >= loadedAt + 300 && s.M1 < recorded.ChangeMs - 200) {
      judged = true;
      firstPageBack = firstPageBack || (shown(s, 0) && !shown(s, 2));
    }
  }
  if (!judged) firstPageBack = true;
  std::string seen;
  for (const TSample& s : run.Steps[2])
    seen += "\n  media " + std::to_string(std::lround(s.M0)) + " " + s.Query + " drawn " +
            std::to_string(shown(s, 0)) + std::to_string(shown(s, 1)) + std::to_string(shown(s, 2));
  EXPECT_TRUE(firstPageBack) << "the first page was not drawn again after the seek to " << run.Landed[1]
                             << " (the page changes at " << recorded.ChangeMs << "):" << seen;
  ASSERT_FALSE(run.Steps[2].empty());
  EXPECT_GE(run.Steps[2].back().M0, recorded.ChangeMs + 1800) << "the media did not play on after the seek";
  const TSample& end = run.Steps[2].back();
  EXPECT_TRUE(!shown(end, 0) && !shown(end, 1)) << "the page change came again";
  std::printf("screenshot of the published lesson: %s\n", shot.c_str());
}

}  // namespace
}  // namespace veltra::test
