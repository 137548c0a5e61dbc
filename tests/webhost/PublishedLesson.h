// A lesson recorded on the board as a teacher records one, published with
// the real `Veltra --publish`, and its index.html driven in headless
// Chromium (tests/board/html5/browser/webhost.mjs) while the media plays and
// is seeked: what the replay's drawing shows at the probed points against
// the media's own clock.
#pragma once

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>
#include <array>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "board/recording/RecordingFixture.h"
#include "support/Browser.h"
#include "support/Ci.h"
#include "support/TestSupport.h"

namespace veltra::test {

struct TPublishRun {
  int ExitCode = -1;
  std::string Out, Err;
};

// The real program, as a teacher runs it from a terminal.
inline TPublishRun Publish(const std::filesystem::path& lesson, const std::filesystem::path& folder) {
  QProcess veltra;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  veltra.setProcessEnvironment(env);
  veltra.start(
      QString::fromStdString((BinDir() / "Veltra").string()),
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

struct TSample {
  double M0 = 0, M1 = 0;
  std::string Query;
  std::vector<std::array<int, 4>> Probes;
  std::string Ready;  // the replay document's readyState
};

struct TBrowserRun {
  std::vector<std::vector<TSample>> Steps;
  // Where each seek step put the media, in ms (-1 for the other steps).
  std::vector<double> Landed;
  std::vector<std::string> Errors;
  std::vector<std::pair<std::string, int>> Requests;  // the address's path, the status
  double Duration = 0;
};

// The replay was opened running at the time (or after it, re-opened to
// follow the media), and not later than the media stands now (`now`, ms):
// one opened later is from before a seek back, still shown until the
// replay the seek opens has loaded.
inline bool OpenedPlaying(const std::string& query, double from,
                          double now = std::numeric_limits<double>::infinity()) {
  const QUrlQuery q(QString::fromStdString(query.empty() ? query : query.substr(1)));
  const double at = q.queryItemValue("jumpTime").toDouble();
  return q.queryItemValue("pause") == "false" && at >= from - 100 && at <= now + 100;
}

// While the media plays, a stroke is never drawn before its time in the
// media, and is drawn once its time has passed (a margin for a busy
// machine, counted from when the replay opened there had loaded, or from
// the stroke's time if later); the page change takes the first page's
// strokes away, within the same margin. The strokes are those of RecordLesson, the samples those
// of one play step begun at media time `from`.
inline void CheckPlay(const std::vector<TSample>& samples, double from, const std::string& label,
                      const std::vector<TStrokeProbe>& probes, double changeMs) {
  constexpr double kMargin = 1500;
  std::size_t probed = 0;
  for (std::size_t i = 0; i < probes.size(); ++i) {
    const TStrokeProbe& p = probes[i];
    const bool onFirstPage = i < 2;
    // Where the media stood when each replay opened had loaded.
    std::map<std::string, double> loadedAt;
    for (const TSample& s : samples) {
      // The replay is still being opened there.
      if (!OpenedPlaying(s.Query, from, s.M1) || s.Probes.empty()) continue;
      ASSERT_EQ(s.Probes.size(), probes.size()) << label << " at " << s.M0 << " (" << s.Query << ")";
      ++probed;
      if (s.Ready == "complete") loadedAt.emplace(s.Query, s.M0);
      const auto loaded = loadedAt.find(s.Query);
      const bool drawn = Drawn(s.Probes[i]);
      if (s.M1 < p.FirstMs - 200) {
        EXPECT_FALSE(drawn) << label << ": " << p.Name << " drawn at media " << s.M1 << " (" << s.Query
                            << ")";
      }
      if (loaded != loadedAt.end() && s.M0 > std::max(p.LastMs, loaded->second) + kMargin &&
          (!onFirstPage || s.M1 < changeMs - 200)) {
        EXPECT_TRUE(drawn) << label << ": " << p.Name << " missing at media " << s.M0 << " (" << s.Query
                           << ")";
      }
      if (onFirstPage && loaded != loadedAt.end() && s.M0 > std::max(changeMs, loaded->second) + kMargin) {
        EXPECT_FALSE(drawn) << label << ": " << p.Name << " still drawn at media " << s.M0
                            << " after the page change (" << s.Query << ")";
      }
    }
  }
  // Most samples from the first that saw the replay running from the
  // media's time saw it so (a busy machine may take long to open it).
  std::size_t first = 0;
  while (first < samples.size() &&
         (!OpenedPlaying(samples[first].Query, from, samples[first].M1) || samples[first].Probes.empty()))
    ++first;
  EXPECT_GT(probed, 0u) << label;
  EXPECT_GE(probed, (samples.size() - first) * probes.size() / 2) << label;
}

// Three strokes drawn with the mouse while the board records sound, the
// last one on a new page.
struct TRecordedLesson {
  std::filesystem::path File;
  std::vector<TStrokeProbe> Strokes;
  double ChangeMs = 0;  // when the new page came
};

class PublishedLessonTest : public RecordingTest {
 protected:
  // Records the lesson; a fatal failure when the board did not.
  TRecordedLesson RecordLesson() {
    TRecordedLesson lesson;
    TfrmCanvas& b = StartRecordingBoard(1);
    b.btnRecClick();
    EXPECT_EQ(b.RecState(), TRecState::rcRecording);
    Pump(1200);
    lesson.Strokes.push_back(HandStroke("first", {320, 160}, {6, 3}, 16));
    Pump(1500);
    lesson.Strokes.push_back(HandStroke("second", {320, 320}, {7, -2}, 16));
    Pump(1000);
    b.LoadNote(1);
    const TEventMaster* change = nullptr;
    for (const auto& m : MasterLists[0])
      if (m->Kind == TEventKind::ekNoteChange && m->MediaPos > 0) change = m.get();
    EXPECT_NE(change, nullptr) << "the new page was not recorded";
    if (change) lesson.ChangeMs = change->MediaPos * 1000.0;
    Pump(1000);
    lesson.Strokes.push_back(HandStroke("on the new page", {520, 240}, {5, 5}, 16));
    Pump(1500);
    b.btnStopClick();
    EXPECT_EQ(b.RecState(), TRecState::rcStop);
    lesson.File = std::filesystem::path(ContentsFileName);
    EXPECT_TRUE(std::filesystem::is_regular_file(lesson.File));
    EXPECT_LT(lesson.Strokes[1].LastMs, lesson.ChangeMs);
    EXPECT_LT(lesson.ChangeMs, lesson.Strokes[2].FirstMs);
    return lesson;
  }

  // Drives index.html: of the folder served by webhost.mjs's own server
  // (site: the folder), or at an address another server answers (site: a
  // URL starting with http).
  TBrowserRun Drive(const std::string& site, const std::vector<TStrokeProbe>& probes, const QJsonArray& steps,
                    const std::filesystem::path& screenshot) {
    QJsonArray points;
    for (const TStrokeProbe& p : probes) points.append(QJsonObject{{"x", p.At.X}, {"y", p.At.Y}});
    QJsonObject config{{"chromium", QString::fromStdString(ChromiumPath())},
                       {"probes", points},
                       {"radius", 3},
                       {"steps", steps},
                       {"screenshot", QString::fromStdString(screenshot.string())}};
    config[site.starts_with("http") ? "url" : "root"] = QString::fromStdString(site);
    TBrowserRun run;
    const QJsonObject result = RunBrowserScript("webhost.mjs", config, 240000);
    for (const QJsonValue step : result["steps"].toArray()) {
      std::vector<TSample> samples;
      for (const QJsonValue s : step["samples"].toArray()) {
        TSample sample{s["m0"].toDouble(),
                       s["m1"].toDouble(),
                       s["query"].toString().toStdString(),
                       {},
                       s["ready"].toString().toStdString()};
        for (const QJsonValue p : s["probes"].toArray()) {
          const QJsonArray c = p.toArray();
          sample.Probes.push_back({c[0].toInt(), c[1].toInt(), c[2].toInt(), c[3].toInt()});
        }
        samples.push_back(std::move(sample));
      }
      run.Steps.push_back(std::move(samples));
      run.Landed.push_back(step["landed"].toDouble(-1));
    }
    for (const QJsonValue e : result["errors"].toArray()) run.Errors.push_back(e.toString().toStdString());
    for (const QJsonValue r : result["requests"].toArray())
      run.Requests.emplace_back(QUrl(r["url"].toString()).path().toStdString(), r["status"].toInt());
    run.Duration = result["duration"].toDouble();
    return run;
  }
};

}  // namespace veltra::test
