// Publishing a lesson for the web with `Veltra --publish LESSON FOLDER`: a
// lesson recorded on the board, published by the real program and served by
// a plain static file server, plays in a browser from index.html with the
// drawing following the media through play and seeks; the published media
// is what browsers play; and a lesson that cannot be published leaves
// nothing behind and says why.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QUrl>
#include <QUrlQuery>
#include <array>
#include <cmath>
#include <functional>
#include <fstream>
#include <map>
#include <set>

#include "board/html5/Html5Export.h"
#include "board/recording/RecordingFixture.h"
#include "platform/Archive.h"
#include "support/ContentsFixtures.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;

struct TPublishRun {
  int ExitCode = -1;
  std::string Out, Err;
};

// The real program, as a teacher runs it from a terminal.
TPublishRun Publish(const fs::path& lesson, const fs::path& folder) {
  QProcess veltra;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  veltra.setProcessEnvironment(env);
  veltra.start(QString::fromStdString((BinDir() / "Veltra").string()),
               {"--publish", QString::fromStdString(lesson.string()), QString::fromStdString(folder.string())});
  TPublishRun run;
  if (!veltra.waitForFinished(120000)) {
    veltra.kill();
    veltra.waitForFinished();
    run.Err = "Veltra --publish did not finish";
    return run;
  }
  run.ExitCode = veltra.exitStatus() == QProcess::NormalExit ? veltra.exitCode() : -1;
  run.Out = veltra.readAllStandardOutput().toStdString();
  run.Err = veltra.readAllStandardError().toStdString();
  return run;
}

std::set<std::string> FolderNames(const fs::path& folder) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) names.insert(e.path().filename().string());
  return names;
}

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Codec names of the streams of a media file, "video:h264" and the like.
std::set<std::string> Streams(const fs::path& media) {
  QProcess probe;
  probe.start("ffprobe", {"-v", "error", "-show_entries", "stream=codec_type,codec_name", "-of", "csv=p=0",
                          QString::fromStdString(media.string())});
  probe.waitForFinished(60000);
  std::set<std::string> streams;
  for (const QString& line : QString::fromUtf8(probe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
    const QStringList f = line.trimmed().split(',');
    if (f.size() == 2) streams.insert((f[1] + ":" + f[0]).toStdString());
  }
  return streams;
}

// ---------------------------------------------------------------- refusals

// A lesson of the board's making with a web replay and its media, packed.
Files ReplayLesson(std::uint8_t mediaKind, double seconds) {
  Lesson43 lesson;
  lesson.MediaKind = mediaKind;
  lesson.Seconds = seconds;
  Files files = Lesson43Files(lesson);
  files["main.php"] = "<html><body><canvas id=\"canvas\"></canvas></body></html>\r\n";
  files["main_ios.html"] =
      "<link rel=\"stylesheet\" type=\"text/css\" href=\"/range.css\"/>\r\n<script "
      "src=\"/h5utils.js\"></script>\r\n<script type=\"text/javascript\" src=\"/jquery.min.js\"></script>\r\n<script "
      "type=\"text/javascript\" src=\"/jquery.jswipe-0.1.2.js\"></script>\r\n<video src=\"$Video.mp4\"></video>\r\n";
  files["0.js"] = "function free_1() {}\r\n";
  files["1500.js"] = "function free_2() {}\r\n";
  return files;
}

struct TRefusal {
  const char* Name;
  std::function<fs::path(const fs::path& dir)> Lesson;
  std::function<fs::path(const fs::path& dir)> Folder;
  const char* Message;
};

class PublishRefusal : public ::testing::TestWithParam<TRefusal> {};

TEST_P(PublishRefusal, SaysWhyAndLeavesNothingBehind) {
  const TRefusal& c = GetParam();
  const fs::path dir = FreshDir(std::string("publish-refusal-") + c.Name);
  const fs::path lesson = c.Lesson(dir);
  const fs::path folder = c.Folder(dir);
  const bool existed = fs::exists(folder);
  const std::set<std::string> before = existed ? FolderNames(folder) : std::set<std::string>{};
  const std::set<std::string> around = FolderNames(dir);

  const TPublishRun run = Publish(lesson, folder);
  EXPECT_NE(run.ExitCode, 0) << run.Out;
  EXPECT_NE(run.Err.find(c.Message), std::string::npos) << "the message was: " << run.Err;
  EXPECT_TRUE(run.Out.empty()) << run.Out;
  // No half folder: the target is as it was, and nothing stands beside it.
  EXPECT_EQ(fs::exists(folder), existed);
  if (existed) EXPECT_EQ(FolderNames(folder), before);
  EXPECT_EQ(FolderNames(dir), around);
}

const TRefusal kRefusals[] = {
    {"missing",
     [](const fs::path& dir) { return dir / "no such lesson.vlt"; },
     [](const fs::path& dir) { return dir / "web"; },
     "does not exist"},
    {"corrupt",
     [](const fs::path& dir) {
       // A lesson cut off half-way, as a broken copy leaves it.
       const std::string whole = ReadText(PackContents("whole.vlt", ReplayLesson(1, 2)));
       WriteFile(dir / "cut.vlt", whole.substr(0, whole.size() / 2));
       return dir / "cut.vlt";
     },
     [](const fs::path& dir) { return dir / "web"; },
     "cannot be read"},
    {"notzip",
     [](const fs::path& dir) {
       WriteFile(dir / "notes.vlt", std::string(4096, 'x'));
       return dir / "notes.vlt";
     },
     [](const fs::path& dir) { return dir / "web"; },
     "cannot be read"},
    {"hostile",
     [](const fs::path& dir) {
       const fs::path made = WriteRawArchive("hostile.vlt", {{"main.php", "<html></html>"},
                                                             {"main_ios.html", "<html></html>"},
                                                             {"../escaped.js", "alert(1)"},
                                                             {"$Audio.wma", SampleWma()}});
       fs::copy_file(made, dir / "hostile.vlt");
       return dir / "hostile.vlt";
     },
     [](const fs::path& dir) { return dir / "web"; },
     "not a plain file"},
    {"noreplay",
     [](const fs::path& dir) {
       Files files = ReplayLesson(1, 2);
       files.erase("main.php");
       fs::copy_file(PackContents("noreplay.vlt", files), dir / "noreplay.vlt");
       return dir / "noreplay.vlt";
     },
     [](const fs::path& dir) { return dir / "web"; },
     "holds no web replay"},
    {"badmedia",
     [](const fs::path& dir) {
       // Everything unpacks; the recording is damaged: the failure comes
       // after the folder was begun.
       Files files = ReplayLesson(1, 2);
       files["$Audio.wma"] = std::string(20000, '\x5a');
       fs::copy_file(PackContents("badmedia.vlt", files), dir / "lesson.vlt");
       return dir / "lesson.vlt";
     },
     [](const fs::path& dir) { return dir / "web"; },
     "FFmpeg could not convert the lesson's recording"},
    {"occupied",
     [](const fs::path& dir) {
       fs::copy_file(PackContents("occupied.vlt", ReplayLesson(1, 2)), dir / "lesson.vlt");
       return dir / "lesson.vlt";
     },
     [](const fs::path& dir) {
       WriteFile(dir / "web" / "index.html", "the class's own page");
       return dir / "web";
     },
     "already exists and is not empty"},
    {"fileinplace",
     [](const fs::path& dir) {
       fs::copy_file(PackContents("fileinplace.vlt", ReplayLesson(1, 2)), dir / "lesson.vlt");
       return dir / "lesson.vlt";
     },
     [](const fs::path& dir) {
       WriteFile(dir / "web", "a file");
       return dir / "web";
     },
     "a file of that name exists"},
};
INSTANTIATE_TEST_SUITE_P(Lessons, PublishRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------- media

struct TMediaCase {
  const char* Name;
  std::uint8_t MediaKind;
  std::set<std::string> Streams;
};

class PublishedMedia : public ::testing::TestWithParam<TMediaCase> {};

TEST_P(PublishedMedia, IsWhatBrowsersPlayAndTheReplayIsAllThereIs) {
  const TMediaCase& c = GetParam();
  const fs::path dir = FreshDir(std::string("publish-media-") + c.Name);
  const fs::path lesson = dir / "lesson.vlt";
  fs::copy_file(PackContents(std::string(c.Name) + ".vlt", ReplayLesson(c.MediaKind, 3)), lesson);
  // An empty folder made beforehand is used.
  fs::create_directories(dir / "web");

  const TPublishRun run = Publish(lesson, dir / "web");
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_NE(run.Out.find("index.html"), std::string::npos) << run.Out;
  EXPECT_EQ(FolderNames(dir), (std::set<std::string>{"lesson.vlt", "web"}));

  const std::set<std::string> names = FolderNames(dir / "web");
  const std::set<std::string> expected{"main.php",   "main_ios.html", "0.js",          "1500.js",
                                       "n1.jpg",     "$Video.mp4",    "index.html",    "h5utils.js",
                                       "range.css",  "jquery.min.js", "jquery.jswipe-0.1.2.js"};
  EXPECT_EQ(names, expected);
  EXPECT_EQ(Streams(dir / "web" / "$Video.mp4"), c.Streams);
  // The host files are ours, shipped beside the program.
  for (const char* host : {"index.html", "h5utils.js", "range.css", "jquery.min.js", "jquery.jswipe-0.1.2.js"})
    EXPECT_EQ(ReadText(dir / "web" / host), ReadText(BinDir() / "WebHost" / host)) << host;

  // The pages find the host files beside them; nothing else changed.
  const std::string ios = ReadText(dir / "web" / "main_ios.html");
  std::string expectedIos = ReplayLesson(c.MediaKind, 3)["main_ios.html"];
  for (const char* ref : {"/range.css", "/h5utils.js", "/jquery.min.js", "/jquery.jswipe-0.1.2.js"}) {
    const std::string from = std::string("\"") + ref + "\"";
    expectedIos.replace(expectedIos.find(from), from.size(), std::string("\"") + (ref + 1) + "\"");
  }
  EXPECT_EQ(ios, expectedIos);
  EXPECT_EQ(ReadText(dir / "web" / "main.php"), ReplayLesson(c.MediaKind, 3)["main.php"]);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PublishedMedia,
                         ::testing::Values(TMediaCase{"sound", 1, {"audio:aac"}},
                                           TMediaCase{"video", 2, {"video:h264", "audio:aac"}}),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------- in a browser

struct TStrokeProbe {
  std::string Name;
  TMyPoint At;
  double FirstMs = 0, LastMs = 0;
};

struct TSample {
  double M0 = 0, M1 = 0;
  std::string Query;
  std::vector<std::array<int, 4>> Probes;
};

struct TBrowserRun {
  std::vector<std::vector<TSample>> Steps;
  std::vector<std::string> Errors;
  std::vector<std::pair<std::string, int>> Requests;
  double Duration = 0;
};

fs::path BrowserFolder() {
  return FixtureDir().parent_path() / "board" / "html5" / "browser";
}

std::string ChromiumPath() {
  const QString found = QStandardPaths::findExecutable("chromium");
  return found.isEmpty() ? std::string() : found.toStdString();
}

// The browser driver from the npm registry, installed from the lock file
// when a fresh checkout has none.
std::string EnsureDriver() {
  const fs::path folder = BrowserFolder();
  if (fs::exists(folder / "node_modules" / "playwright-core" / "package.json")) return {};
  QProcess npm;
  npm.setWorkingDirectory(QString::fromStdString(folder.string()));
  npm.setProcessChannelMode(QProcess::MergedChannels);
  npm.start("npm", {"ci", "--no-audit", "--no-fund"});
  if (!npm.waitForFinished(10 * 60 * 1000)) return "npm ci did not finish";
  if (npm.exitStatus() != QProcess::NormalExit || npm.exitCode() != 0)
    return "npm ci failed: " + npm.readAll().toStdString();
  return {};
}

// The replay was opened running at the time (or after it, re-opened to
// follow the media).
bool OpenedPlaying(const std::string& query, double from) {
  const QUrlQuery q(QString::fromStdString(query.empty() ? query : query.substr(1)));
  return q.queryItemValue("pause") == "false" && q.queryItemValue("jumpTime").toDouble() >= from - 100;
}

bool Drawn(const std::array<int, 4>& px) {
  return px[3] > 128;
}

class PublishedLessonInBrowser : public RecordingTest {
 protected:
  // A stroke drawn as a hand draws it, a point every few milliseconds.
  TStrokeProbe HandStroke(const std::string& name, QPoint from, QPoint step, int moves) {
    Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= moves; ++i) {
      Pump(30);
      Mouse(QEvent::MouseMove, from + step * i, Qt::NoButton, Qt::LeftButton);
    }
    Pump(30);
    Mouse(QEvent::MouseButtonRelease, from + step * moves, Qt::LeftButton, Qt::NoButton);
    const TEventMaster& EM = *MasterLists[0].back();
    EXPECT_EQ(EM.Kind, TEventKind::ekFree);
    TStrokeProbe probe{name, {}, 0, 0};
    bool first = true;
    for (const auto& P : FreePenLists[0]) {
      if (P->EventID != EM.EventID) continue;
      if (first) probe.At = P->oP, probe.FirstMs = P->MediaPos * 1000.0;
      first = false;
      probe.LastMs = P->MediaPos * 1000.0;
    }
    return probe;
  }

  TBrowserRun Drive(const fs::path& folder, const std::vector<TStrokeProbe>& probes, const QJsonArray& steps,
                    const fs::path& screenshot) {
    QJsonArray points;
    for (const TStrokeProbe& p : probes) points.append(QJsonObject{{"x", p.At.X}, {"y", p.At.Y}});
    const QJsonObject config{{"root", QString::fromStdString(folder.string())},
                             {"chromium", QString::fromStdString(ChromiumPath())},
                             {"probes", points},
                             {"radius", 3},
                             {"steps", steps},
                             {"screenshot", QString::fromStdString(screenshot.string())}};
    const fs::path file = FreshDir("webhost-config") / "config.json";
    WriteFile(file, QJsonDocument(config).toJson().toStdString());

    QProcess node;
    node.setWorkingDirectory(QString::fromStdString(BrowserFolder().string()));
    node.start("node", {QString::fromStdString((BrowserFolder() / "webhost.mjs").string()),
                        QString::fromStdString(file.string())});
    TBrowserRun run;
    if (!node.waitForFinished(240000)) {
      node.kill();
      node.waitForFinished();
      ADD_FAILURE() << "the browser did not finish";
      return run;
    }
    const QByteArray out = node.readAllStandardOutput();
    if (node.exitCode() != 0) {
      ADD_FAILURE() << "webhost.mjs failed: " << node.readAllStandardError().toStdString();
      return run;
    }
    const QJsonObject result = QJsonDocument::fromJson(out).object();
    for (const QJsonValue step : result["steps"].toArray()) {
      std::vector<TSample> samples;
      for (const QJsonValue s : step["samples"].toArray()) {
        TSample sample{s["m0"].toDouble(), s["m1"].toDouble(), s["query"].toString().toStdString(), {}};
        for (const QJsonValue p : s["probes"].toArray()) {
          const QJsonArray c = p.toArray();
          sample.Probes.push_back({c[0].toInt(), c[1].toInt(), c[2].toInt(), c[3].toInt()});
        }
        samples.push_back(std::move(sample));
      }
      run.Steps.push_back(std::move(samples));
    }
    for (const QJsonValue e : result["errors"].toArray()) run.Errors.push_back(e.toString().toStdString());
    for (const QJsonValue r : result["requests"].toArray())
      run.Requests.emplace_back(QUrl(r["url"].toString()).path().toStdString(), r["status"].toInt());
    run.Duration = result["duration"].toDouble();
    return run;
  }
};

TEST_F(PublishedLessonInBrowser, TheDrawingFollowsTheMediaThroughPlayAndSeeks) {
  const std::string chromium = ChromiumPath();
  if (chromium.empty())
    GTEST_SKIP() << "chromium is not installed (scripts/setup-deps.sh installs it): the published lesson cannot be "
                    "played in a browser here";
  ASSERT_EQ(EnsureDriver(), "");

  // A lesson as a teacher records one: strokes with the mouse, a new page
  // half-way.
  TfrmCanvas& b = StartRecordingBoard(1);
  b.btnRecClick();
  ASSERT_EQ(b.RecState(), TRecState::rcRecording);
  Pump(1200);
  const TStrokeProbe first = HandStroke("first", {320, 160}, {6, 3}, 16);
  Pump(1500);
  const TStrokeProbe second = HandStroke("second", {320, 320}, {7, -2}, 16);
  Pump(1000);
  b.LoadNote(1);
  const TEventMaster* change = nullptr;
  for (const auto& m : MasterLists[0])
    if (m->Kind == TEventKind::ekNoteChange && m->MediaPos > 0) change = m.get();
  ASSERT_NE(change, nullptr) << "the new page was not recorded";
  const double changeMs = change->MediaPos * 1000.0;
  Pump(1000);
  const TStrokeProbe third = HandStroke("on the new page", {520, 240}, {5, 5}, 16);
  Pump(1500);
  b.btnStopClick();
  ASSERT_EQ(b.RecState(), TRecState::rcStop);
  const fs::path lesson = fs::path(ContentsFileName);
  ASSERT_TRUE(fs::is_regular_file(lesson));
  ASSERT_LT(second.LastMs, changeMs);
  ASSERT_LT(changeMs, third.FirstMs);

  const fs::path folder = FreshDir("published") / "Lesson on the web";
  const TPublishRun published = Publish(lesson, folder);
  ASSERT_EQ(published.ExitCode, 0) << published.Err;
  for (const char* name : {"VLT.dat", "EM_0.dat", "$Audio.wma"})
    EXPECT_FALSE(fs::exists(folder / name)) << name << " is not for the web";

  const std::vector<TStrokeProbe> probes{first, second, third};
  const double between = (first.LastMs + second.FirstMs) / 2;
  const double afterSecond = (second.LastMs + changeMs) / 2;
  const double before = first.FirstMs / 2;
  const double onNewPage = third.LastMs + 300;
  QJsonArray steps;
  steps.append(QJsonObject{{"do", "play"}, {"until", third.LastMs + 800}});
  steps.append(QJsonObject{{"do", "seek"}, {"to", between}, {"paused", true}});
  steps.append(QJsonObject{{"do", "seek"}, {"to", afterSecond}, {"paused", true}});
  steps.append(QJsonObject{{"do", "seek"}, {"to", before}, {"paused", true}});
  steps.append(QJsonObject{{"do", "seek"}, {"to", onNewPage}, {"paused", true}});
  // Seeking back while playing: the first page comes back, the second
  // stroke only when its time comes again.
  steps.append(QJsonObject{{"do", "seek"}, {"to", between}, {"paused", false}});
  steps.append(QJsonObject{{"do", "play"}, {"until", changeMs + 1800}});
  // Played three times as fast the replay falls behind the media; its own
  // time reports make the page re-open it where the media is.
  steps.append(QJsonObject{{"do", "seek"}, {"to", 0}, {"paused", true}});
  steps.append(QJsonObject{{"do", "play"}, {"until", third.LastMs + 800}, {"rate", 3}});
  const fs::path shot = FreshDir("webhost-shot") / "index.png";
  const TBrowserRun run = Drive(folder, probes, steps, shot);
  ASSERT_EQ(run.Steps.size(), 9u);

  for (const std::string& e : run.Errors) ADD_FAILURE() << "the page reported: " << e;
  std::set<std::string> asked;
  for (const auto& [path, status] : run.Requests) {
    asked.insert(path);
    EXPECT_TRUE(status == 200 || status == 206 || status == 304) << path << " answered " << status;
  }
  for (const char* path : {"/index.html", "/main.php", "/$Video.mp4", "/0.js"})
    EXPECT_TRUE(asked.count(path)) << path << " was never asked for";
  EXPECT_GT(run.Duration, third.LastMs) << "the published media is shorter than the lesson";

  // While the media plays, a stroke is never drawn before its time in the
  // media, and is drawn once its time has passed (a margin for a busy
  // machine); the page change takes the first page's strokes away.
  constexpr double kMargin = 1500;
  auto checkPlay = [&](const std::vector<TSample>& samples, double from, const std::string& label) {
    std::size_t probed = 0;
    for (std::size_t i = 0; i < probes.size(); ++i) {
      const TStrokeProbe& p = probes[i];
      const bool onFirstPage = i < 2;
      for (const TSample& s : samples) {
        // The replay is still being opened there.
        if (!OpenedPlaying(s.Query, from) || s.Probes.empty()) continue;
        ASSERT_EQ(s.Probes.size(), probes.size()) << label << " at " << s.M0 << " (" << s.Query << ")";
        ++probed;
        const bool drawn = Drawn(s.Probes[i]);
        if (s.M1 < p.FirstMs - 200) EXPECT_FALSE(drawn) << label << ": " << p.Name << " drawn at media " << s.M1;
        if (s.M0 > p.LastMs + kMargin && (!onFirstPage || s.M1 < changeMs - 200))
          EXPECT_TRUE(drawn) << label << ": " << p.Name << " missing at media " << s.M0;
        if (onFirstPage && s.M0 > changeMs + kMargin)
          EXPECT_FALSE(drawn) << label << ": " << p.Name << " still drawn at media " << s.M0 << " after the page change";
      }
    }
    // Most samples saw the replay running from the media's time.
    EXPECT_GE(probed, samples.size() * probes.size() / 2) << label;
  };
  checkPlay(run.Steps[0], 0, "playing from the start");
  EXPECT_GE(run.Steps[0].back().M0, third.LastMs + 800) << "the media did not play";

  // Paused seeks show the state at the new time.
  struct TStill {
    std::size_t Step;
    double At;
    std::array<bool, 3> Shown;
  };
  for (const TStill& still : {TStill{1, between, {true, false, false}}, TStill{2, afterSecond, {true, true, false}},
                              TStill{3, before, {false, false, false}}, TStill{4, onNewPage, {false, false, true}}}) {
    ASSERT_FALSE(run.Steps[still.Step].empty());
    const TSample& s = run.Steps[still.Step].back();
    // An AAC track may begin a frame or so after 0.
    EXPECT_NEAR(s.M0, still.At, 150);
    EXPECT_EQ(s.Query, "?jumpTime=" + std::to_string(std::lround(s.M0)) + "&pause=true");
    ASSERT_EQ(s.Probes.size(), probes.size());
    for (std::size_t i = 0; i < probes.size(); ++i)
      EXPECT_EQ(Drawn(s.Probes[i]), still.Shown[i]) << probes[i].Name << " after the seek to " << still.At;
  }

  checkPlay(run.Steps[6], between, "playing after a seek back");
  const TSample& end = run.Steps[6].back();
  ASSERT_EQ(end.Probes.size(), probes.size());
  EXPECT_TRUE(!Drawn(end.Probes[0]) && !Drawn(end.Probes[1])) << "the page change came again";

  bool reopened = false;
  for (const TSample& s : run.Steps[8]) reopened = reopened || OpenedPlaying(s.Query, 1000);
  EXPECT_TRUE(reopened) << "the replay was never brought back to the media's time";
  EXPECT_TRUE(fs::file_size(shot) > 0);
  std::printf("screenshot of the published lesson: %s\n", shot.c_str());
}

}  // namespace
}  // namespace veltra::test
