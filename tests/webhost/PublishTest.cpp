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
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "board/html5/Html5Export.h"
#include "platform/Archive.h"
#include "support/ContentsFixtures.h"
#include "webhost/PublishedLesson.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;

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
  if (existed) {
    EXPECT_EQ(FolderNames(folder), before);
  }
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
  const std::set<std::string> expected{"main.php",   "main.html", "main_ios.html", "0.js",
                                       "1500.js",    "n1.jpg",    "$Video.mp4",    "index.html",
                                       "h5utils.js", "range.css", "jquery.min.js", "jquery.jswipe-0.1.2.js",
                                       "replayclock.js"};
  EXPECT_EQ(names, expected);
  EXPECT_EQ(Streams(dir / "web" / "$Video.mp4"), c.Streams);
  // The host files are ours, shipped beside the program.
  for (const char* host :
       {"index.html", "h5utils.js", "range.css", "jquery.min.js", "jquery.jswipe-0.1.2.js", "replayclock.js"})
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
  // The same page under a name every server sends as HTML, for the index,
  // which keeps its drawing to the media's clock.
  // (This page has no head: the script comes first.)
  EXPECT_EQ(ReadText(dir / "web" / "main.html"),
            "<script src=\"replayclock.js\"></script>" + ReplayLesson(c.MediaKind, 3)["main.php"]);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PublishedMedia,
                         ::testing::Values(TMediaCase{"sound", 1, {"audio:aac"}},
                                           TMediaCase{"video", 2, {"video:h264", "audio:aac"}}),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------- in a browser

class PublishedLessonInBrowser : public PublishedLessonTest {};

TEST_F(PublishedLessonInBrowser, TheDrawingFollowsTheMediaThroughPlayAndSeeks) {
  if (const std::string missing = MissingBrowserTools(); !missing.empty()) {
    VELTRA_MISSING(missing << " missing (scripts/setup-deps.sh installs them): the published lesson "
                              "cannot be played in a browser here");
  }
  ASSERT_EQ(EnsureDriver(), "");

  // A lesson as a teacher records one: strokes with the mouse, a new page
  // half-way.
  const TRecordedLesson recorded = RecordLesson();
  ASSERT_FALSE(HasFailure());
  const fs::path lesson = recorded.File;
  const TStrokeProbe& first = recorded.Strokes[0];
  const TStrokeProbe& second = recorded.Strokes[1];
  const TStrokeProbe& third = recorded.Strokes[2];
  const double changeMs = recorded.ChangeMs;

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
  // Judged at its end, once the replay opened there has shown its drawing
  // a while, however late a busy browser opened it.
  steps.append(QJsonObject{{"do", "play"}, {"until", changeMs + 1800}, {"settled", 1500}});
  // The drawing keeps to the media's clock when that clock runs faster or
  // slower than the computer's, as it does on a busy computer.
  steps.append(QJsonObject{{"do", "seek"}, {"to", 0}, {"paused", true}});
  steps.append(QJsonObject{{"do", "play"}, {"until", third.LastMs + 800}, {"rate", 3}});
  steps.append(QJsonObject{{"do", "seek"}, {"to", 0}, {"paused", true}});
  steps.append(QJsonObject{{"do", "play"}, {"until", first.LastMs + 1700}, {"rate", 0.5}});
  const fs::path shot = FreshDir("webhost-shot") / "index.png";
  const TBrowserRun run = Drive(folder.string(), probes, steps, shot);
  ASSERT_EQ(run.Steps.size(), 11u);

  for (const std::string& e : run.Errors) ADD_FAILURE() << "the page reported: " << e;
  std::set<std::string> asked;
  for (const auto& [path, status] : run.Requests) {
    asked.insert(path);
    EXPECT_TRUE(status == 200 || status == 206 || status == 304) << path << " answered " << status;
  }
  for (const char* path : {"/index.html", "/main.html", "/$Video.mp4", "/0.js"})
    EXPECT_TRUE(asked.count(path)) << path << " was never asked for";
  EXPECT_GT(run.Duration, third.LastMs) << "the published media is shorter than the lesson";

  CheckPlay(run.Steps[0], 0, "playing from the start", probes, changeMs);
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

  CheckPlay(run.Steps[6], between, "playing after a seek back", probes, changeMs);
  const TSample& end = run.Steps[6].back();
  ASSERT_EQ(end.Probes.size(), probes.size());
  EXPECT_TRUE(!Drawn(end.Probes[0]) && !Drawn(end.Probes[1])) << "the page change came again";

  CheckPlay(run.Steps[8], 0, "playing three times as fast", probes, changeMs);
  EXPECT_GE(run.Steps[8].back().M0, third.LastMs + 800) << "the media did not play";
  CheckPlay(run.Steps[10], 0, "playing at half speed", probes, changeMs);
  EXPECT_GE(run.Steps[10].back().M0, first.LastMs + 1700) << "the media did not play";
  EXPECT_TRUE(fs::file_size(shot) > 0);
  std::printf("screenshot of the published lesson: %s\n", shot.c_str());
}

}  // namespace
}  // namespace veltra::test
