// A lesson recorded on the board as a teacher records one (strokes drawn
// with the mouse before and during the recording, a new page half-way),
// saved as a contents file, and its web replay played in headless Chromium
// from a server on loopback: each stroke appears on the page's drawing
// layer only once its time in the media has come, the page change clears
// the first page's strokes, and a replay opened paused at a moment shows the
// lesson as it stood then. A replay that cannot be written leaves the lesson
// saved and says so.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <array>
#include <map>
#include <set>

#include "Html5Lesson.h"
#include "board/recording/RecordingFixture.h"
#include "platform/Archive.h"
#include "support/Browser.h"

namespace veltra::test {
namespace {

struct TSample {
  double T = 0;
  std::vector<std::array<int, 4>> Probes;  // r, g, b, a
  // When the page first set a timer of each delay (page time, ms); only
  // when asked for.
  std::map<int, double> TimersSet;
  // When each of the page's scripts had arrived (page time, ms).
  std::map<std::string, double> Scripts;
};

struct TInk {
  double T = 0;
  std::string Op;  // "ink", "clear" (the whole layer), "erase", "copy"
};

struct TReplayRun {
  std::vector<TSample> Samples;
  std::vector<TInk> InkLog;  // what was done to the drawing layer, in order
  std::vector<std::string> Errors;
  std::map<std::string, int> Status;  // path -> HTTP status
};

class Html5BrowserLesson : public RecordingTest {
 protected:
  // Plays the page of the unpacked lesson and samples the probes.
  // With untilDrawn, sampling ends once that probe shows ink (durationMs
  // is then only the limit); `extra` holds further settings of replay.mjs.
  TReplayRun Play(const fs::path& lesson, const std::string& query, const std::vector<TStrokeProbe>& probes,
                  int durationMs, const std::string& page = "main.php", bool timers = false,
                  int untilDrawn = -1, const QJsonObject& extra = {}) {
    QJsonArray points;
    for (const TStrokeProbe& p : probes) points.append(QJsonObject{{"x", p.At.X}, {"y", p.At.Y}});
    QJsonObject config{{"root", QString::fromStdString(lesson.string())},
                       {"page", QString::fromStdString(page)},
                       {"query", QString::fromStdString(query)},
                       {"chromium", QString::fromStdString(ChromiumPath())},
                       {"probes", points},
                       {"radius", 3},
                       {"duration", durationMs},
                       {"interval", 100},
                       {"timers", timers}};
    if (untilDrawn >= 0) config["untilDrawn"] = untilDrawn;
    for (auto it = extra.begin(); it != extra.end(); ++it) config[it.key()] = it.value();
    TReplayRun run;
    const QJsonObject result = RunBrowserScript("replay.mjs", config, durationMs + 120000);
    for (const QJsonValue s : result["samples"].toArray()) {
      TSample sample;
      sample.T = s["t"].toDouble();
      const QJsonObject set = s["timers"].toObject();
      for (auto it = set.begin(); it != set.end(); ++it)
        sample.TimersSet[it.key().toInt()] = it.value().toDouble();
      const QJsonObject scripts = s["scripts"].toObject();
      for (auto it = scripts.begin(); it != scripts.end(); ++it)
        sample.Scripts[it.key().toStdString()] = it.value().toDouble();
      for (const QJsonValue p : s["probes"].toArray()) {
        const QJsonArray c = p.toArray();
        sample.Probes.push_back({c[0].toInt(), c[1].toInt(), c[2].toInt(), c[3].toInt()});
      }
      run.Samples.push_back(std::move(sample));
    }
    for (const QJsonValue e : result["errors"].toArray()) run.Errors.push_back(e.toString().toStdString());
    for (const QJsonValue i : result["inkLog"].toArray())
      run.InkLog.push_back({i["t"].toDouble(), i["op"].toString().toStdString()});
    for (const QJsonValue r : result["requests"].toArray()) {
      const QString url = r["url"].toString();
      run.Status[QUrl(url).path().toStdString()] = r["status"].toInt();
    }
    return run;
  }
};

TEST_F(Html5BrowserLesson, TheReplayDrawsEachStrokeWhenItsTimeInTheMediaHasCome) {
  const std::string chromium = ChromiumPath();
  if (chromium.empty())
    VELTRA_MISSING(
        "chromium is not installed (scripts/setup-deps.sh installs it): the web replay cannot be "
        "played in a browser here");
  const std::string driver = EnsureDriver();
  ASSERT_EQ(driver, "");

  TfrmCanvas& b = StartRecordingBoard(1);
  const TStrokeProbe before = HandStroke("drawn before the recording", {120, 160}, {6, 2}, 12);
  b.btnRecClick();
  ASSERT_EQ(b.RecState(), TRecState::rcRecording);
  PumpRecording(800);
  const TStrokeProbe first = HandStroke("first", {320, 160}, {6, 3}, 16);
  PumpRecording(900);
  const TStrokeProbe second = HandStroke("second", {320, 320}, {7, -2}, 16);
  PumpRecording(700);
  b.LoadNote(1);  // a new page
  const TEventMaster* change = nullptr;
  for (const auto& m : MasterLists[0])
    if (m->Kind == TEventKind::ekNoteChange && m->MediaPos > 0) change = m.get();
  ASSERT_NE(change, nullptr) << "the new page was not recorded";
  const double changeMs = change->MediaPos * 1000.0;
  PumpRecording(700);
  const TStrokeProbe third = HandStroke("on the new page", {520, 240}, {5, 5}, 16);
  PumpRecording(400);
  b.btnStopClick();
  ASSERT_EQ(b.RecState(), TRecState::rcStop);
  ASSERT_TRUE(fs::is_regular_file(fs::path(ContentsFileName)));
  EXPECT_TRUE(platform::TDialogScript::Shown().empty() || !WasShown(u"web replay"));

  ASSERT_LT(first.FirstMs, second.FirstMs);
  ASSERT_LT(second.LastMs, changeMs);
  ASSERT_LT(changeMs, third.FirstMs);

  const fs::path lesson = FreshDir("lesson");
  const platform::TZipResult unpacked = platform::ExtractAll(fs::path(ContentsFileName), lesson);
  ASSERT_TRUE(unpacked.Ok()) << unpacked.Error;
  const std::string changeScript = std::to_string(html5::PageTime(change->MediaPos)) + ".js";
  for (const std::string name : {"main.php", "main_ios.html", "0.js", changeScript.c_str()})
    EXPECT_TRUE(fs::is_regular_file(lesson / name)) << name << " is not in the contents file";

  const std::vector<TStrokeProbe> probes{before, first, second, third};
  // Sampled until the last stroke shows and a while after, however late a
  // busy machine gets the page going.
  const TReplayRun run = Play(lesson, "jumpTime=0&pause=false", probes, 60000, "main.php", false, 3,
                              QJsonObject{{"afterDrawn", 4500}, {"inkLog", true}});
  ASSERT_FALSE(run.Samples.empty());
  for (const std::string& e : run.Errors) ADD_FAILURE() << "the page reported: " << e;
  EXPECT_EQ(run.Status.count("/main.php") ? run.Status.at("/main.php") : 0, 200);
  EXPECT_EQ(run.Status.count("/0.js") ? run.Status.at("/0.js") : 0, 200);
  EXPECT_EQ(run.Status.count("/" + changeScript) ? run.Status.at("/" + changeScript) : 0, 200);

  // Drawing can only come late, never early: the page's clock starts before
  // any of its scripts runs. Late is allowed up to a margin for a busy
  // machine, counted from when the first page's script arrived: nothing can
  // be drawn before, and a busy machine may take seconds to load the page.
  constexpr double kMargin = 3000;
  double started = -1;
  for (const TSample& s : run.Samples)
    if (const auto arrived = s.Scripts.find("0.js"); arrived != s.Scripts.end() && started < 0)
      started = arrived->second;
  ASSERT_GE(started, 0) << "the first page's script never arrived";
  for (std::size_t i = 0; i < probes.size(); ++i) {
    const TStrokeProbe& p = probes[i];
    const bool onFirstPage = i < 3;
    const double shownFrom = i == 0 ? 0 : p.FirstMs;
    double drawnAt = -1;
    for (const TSample& s : run.Samples) {
      ASSERT_EQ(s.Probes.size(), probes.size());
      const bool drawn = Drawn(s.Probes[i]);
      if (s.T < shownFrom) {
        EXPECT_FALSE(drawn) << p.Name << " is drawn at " << s.T << " ms, before its time";
      }
      if (onFirstPage && s.T > std::max(changeMs, started) + kMargin) {
        EXPECT_FALSE(drawn) << p.Name << " is still drawn at " << s.T << " ms, after the page change";
      }
      if (drawn && drawnAt < 0) {
        drawnAt = s.T;
        const TColor c = p.Color;
        EXPECT_NEAR(s.Probes[i][0], static_cast<int>(c & 0xFF), 40) << p.Name;
        EXPECT_NEAR(s.Probes[i][1], static_cast<int>((c >> 8) & 0xFF), 40) << p.Name;
        EXPECT_NEAR(s.Probes[i][2], static_cast<int>((c >> 16) & 0xFF), 40) << p.Name;
      }
    }
    if (drawnAt < 0 && onFirstPage) {
      // A page that a busy machine runs late, or samples far apart, may
      // miss a stroke that the page change soon takes away: then its ink
      // must still have gone onto the layer in its time, before the page
      // change cleared it (the replay's clock runs nothing before its time).
      // The log is in the order done: the page change's clear is the first
      // clear after any ink (the first page's own opening clears the empty
      // layer, and a page that came late does that after the change's time
      // too), and the ink goes before it, however close their times.
      std::size_t change = run.InkLog.size();
      bool inked = false;
      for (std::size_t k = 0; k < run.InkLog.size() && change == run.InkLog.size(); ++k) {
        if (run.InkLog[k].Op == "ink") inked = true;
        if (run.InkLog[k].Op == "clear" && inked) change = k;
      }
      for (std::size_t k = 0; k < change && drawnAt < 0; ++k)
        if (run.InkLog[k].Op == "ink" && run.InkLog[k].T >= shownFrom) drawnAt = run.InkLog[k].T;
    }
    if (drawnAt < 0) {
      std::string log;
      for (const TInk& ink : run.InkLog) log += " " + ink.Op + "@" + std::to_string(static_cast<int>(ink.T));
      ADD_FAILURE() << "the first page's script arrived at " << started << " ms, the page change is at "
                    << changeMs << " ms; samples from " << run.Samples.front().T << " to "
                    << run.Samples.back().T << " ms; the drawing layer:" << log;
    }
    ASSERT_GE(drawnAt, 0) << p.Name << " was never drawn";
    EXPECT_LE(drawnAt, std::max(p.LastMs, started) + kMargin)
        << p.Name << " came too late (the page's first script arrived at " << started << " ms)";
  }
  EXPECT_TRUE(Drawn(run.Samples.back().Probes[3])) << "the last stroke stays on its page";
  EXPECT_GT(run.Samples.back().T, std::max(changeMs, started) + kMargin)
      << "not sampled after the page change";

  // Opened paused between the two strokes: the first stands, the second
  // waits; opened paused on the new page: only its stroke. A paused page
  // draws what it shows at once, as soon as the browser runs it.
  const int between = static_cast<int>((first.LastMs + second.FirstMs) / 2);
  const TReplayRun still = Play(lesson, "jumpTime=" + std::to_string(between) + "&pause=true", probes, 60000,
                                "main.php", false, 1);
  ASSERT_FALSE(still.Samples.empty());
  EXPECT_TRUE(still.Errors.empty());
  const TSample& shown = still.Samples.back();
  EXPECT_TRUE(Drawn(shown.Probes[0]));
  EXPECT_TRUE(Drawn(shown.Probes[1]));
  EXPECT_FALSE(Drawn(shown.Probes[2]));
  EXPECT_FALSE(Drawn(shown.Probes[3]));

  const int late = static_cast<int>(third.LastMs) + 100;
  const TReplayRun end =
      Play(lesson, "jumpTime=" + std::to_string(late) + "&pause=true", probes, 60000, "main.php", false, 3);
  ASSERT_FALSE(end.Samples.empty());
  EXPECT_TRUE(end.Errors.empty());
  EXPECT_FALSE(Drawn(end.Samples.back().Probes[1]));
  EXPECT_TRUE(Drawn(end.Samples.back().Probes[3]));

  // The page of iPhone and iPad hosts draws the same lesson on its own
  // canvases (its video, which a host serves, is not there). Opened paused,
  // it draws what it shows as soon as its script has run, however late a
  // busy machine gets it there, and nothing after: the video's start at
  // three seconds and its moves after (as its hosts expect), which find no
  // video here, draw nothing. So it is sampled until the first stroke shows
  // and a while after, and the second stroke shows in no sample.
  const TReplayRun ios = Play(lesson, "jumpTime=" + std::to_string(between) + "&pause=true", probes, 60000,
                              "main_ios.html", false, 1, QJsonObject{{"afterDrawn", 5000}});
  ASSERT_FALSE(ios.Samples.empty());
  for (const std::string& e : ios.Errors)
    if (e.starts_with("pageerror") && e.find("no supported sources") == std::string::npos)
      ADD_FAILURE() << "main_ios.html reported: " << e;
  EXPECT_EQ(ios.Status.count("/jquery.min.js") ? ios.Status.at("/jquery.min.js") : 0, 200);
  const TSample& last = ios.Samples.back();
  ASSERT_EQ(last.Probes.size(), probes.size()) << "main_ios.html shows no drawing layer";
  EXPECT_TRUE(Drawn(last.Probes[1])) << "sampled until " << last.T << " ms";
  for (const TSample& sample : ios.Samples)
    if (sample.Probes.size() == probes.size())
      EXPECT_FALSE(Drawn(sample.Probes[2])) << "the later stroke is drawn at " << sample.T << " ms";
}

// The replay is written into the folder being packed; a file in its way
// makes the writing fail. The lesson must still be saved, whole.
class Html5SaveLesson : public RecordingTest {};

TEST_F(Html5SaveLesson, AReplayThatCannotBeWrittenLeavesTheLessonSavedAndSaysSo) {
  TfrmCanvas& b = StartRecordingBoard(1);
  b.btnRecClick();
  ASSERT_EQ(b.RecState(), TRecState::rcRecording);
  Pump(600);
  Stroke({200, 200});
  Pump(400);

  // Once the save has written the records, a folder takes the page's name.
  const fs::path folder = SaveArea.empty() ? fs::path(TempPath) / "$tmp_Veltra4_save" : fs::path(SaveArea);
  QTimer blocker;
  blocker.setInterval(0);
  QObject::connect(&blocker, &QTimer::timeout, [&] {
    std::error_code ec;
    if (fs::exists(folder / "EM_0.dat", ec)) {
      fs::create_directory(folder / "main.php", ec);
      blocker.stop();
    }
  });
  blocker.start();
  b.btnStopClick();
  blocker.stop();
  ASSERT_EQ(b.RecState(), TRecState::rcStop);

  EXPECT_TRUE(WasShown(u"web replay could not be written"));
  EXPECT_FALSE(WasShown(u"could not be saved"));
  ASSERT_TRUE(fs::is_regular_file(fs::path(ContentsFileName)));
  const platform::TZipListing listing = platform::ListMembers(fs::path(ContentsFileName));
  ASSERT_TRUE(listing.Ok()) << listing.Error;
  std::set<std::string> members;
  for (const auto& m : listing.Members) members.insert(m.Name);
  for (const char* kept : {"VLT.dat", "EM_0.dat", "FreePts_0.dat", "$Audio.wma"})
    EXPECT_TRUE(members.count(kept)) << kept << " is missing";
  // No half replay: the scripts written before the failure went too.
  EXPECT_FALSE(members.count("0.js"));
  EXPECT_FALSE(members.count("main_ios.html"));
}

}  // namespace
}  // namespace veltra::test
