// A lesson's web replay opened on its own in headless Chromium while the
// browser is kept from running it on time (its main thread held busy, as a
// loaded machine holds it, or its first script slow to come): however late
// the replay's timers and scripts run, the drawing keeps the lesson's order. Each stroke comes after the one
// before it and never before its time, the page change clears the first page's strokes after the last of
// them, and no stroke of that page is drawn on the next one.
#include <QColor>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/html5/Html5Lesson.h"
#include "support/Browser.h"

namespace veltra::test {
namespace late_replay_test {

const std::u16string kFirstPage = u"w_250101090000001";
const std::u16string kSecondPage = u"w_250101090000002";

// One thing drawn in the lesson, told apart in the browser by its colour.
struct TDrawn {
  const char* Name;
  TColor Color;
  TMyPoint At;     // a point of its ink
  double FirstMs;  // when its first ink is due in the lesson
  bool OnFirstPage;
};

// How the replay is made late: the page's main thread held busy "For" ms
// (none when 0), "At" ms after the page asked for the script "After" (after
// the page's start when empty); the server's answer for the script "Slow"
// held back "SlowFor" ms.
struct TLateness {
  const char* Name;
  const char* Page;
  const char* After;
  int At, For;
  const char* Slow;
  int SlowFor;
};

void PrintTo(const TLateness& s, std::ostream* os) {
  *os << s.Name;
}

struct TOp {
  double T;
  std::string Op, Style;
};

// "#rrggbb", as the browser gives a canvas's colour back.
std::string CssColour(TColor c) {
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                static_cast<int>((c >> 16) & 0xFF))
      .name()
      .toStdString();
}

class LateReplay : public Html5Lesson, public ::testing::WithParamInterface<TLateness> {
 protected:
  // Two strokes on the first page, a page change at 1.8 s, a stroke and a
  // filled rectangle on the second; a point every 20 ms, as a hand draws.
  std::vector<TDrawn> Record() {
    Visit(TEventKind::ekStartRec, 0, kFirstPage);
    std::vector<TDrawn> drawn;
    const auto stroke = [&](const char* name, TColor colour, TMyPoint from, TMyPoint step, int moves,
                            float start, const std::u16string& page) {
      const TMyPoint to{from.X + step.X * moves, from.Y + step.Y * moves};
      TEventDetail& D = Object(
          {TEventKind::ekFree,
           start,
           page,
           {std::min(from.X, to.X), std::min(from.Y, to.Y), std::abs(to.X - from.X), std::abs(to.Y - from.Y)},
           from,
           to,
           colour,
           5});
      std::vector<TLessonPoint> points{{TMouseBtn::mobDown, start, from}};
      for (int i = 1; i <= moves; ++i)
        points.push_back({TMouseBtn::mobMove, start + 0.02f * i, {from.X + step.X * i, from.Y + step.Y * i}});
      points.push_back({TMouseBtn::mobUp, start + 0.02f * moves, to});
      PenPoints(D.EventID, points);
      drawn.push_back({name, colour, from, start * 1000.0, page == kFirstPage});
    };
    stroke("the first stroke", 0x0000FF, {100, 100}, {6, 2}, 16, 0.25f, kFirstPage);
    stroke("the second stroke", 0x00A000, {100, 320}, {7, -2}, 30, 0.9f, kFirstPage);
    Visit(TEventKind::ekNoteChange, 1.8f, kSecondPage);
    stroke("the stroke on the new page", 0xFF0000, {450, 200}, {5, 5}, 16, 2.1f, kSecondPage);
    Object({TEventKind::ekFillRect, 2.7f, kSecondPage, {650, 450, 60, 40}, {650, 450}, {710, 490}, 0xFF00FF});
    drawn.push_back({"the rectangle on the new page", 0xFF00FF, {680, 470}, 2700, false});
    return drawn;
  }

  // The replay's files and its pages' pictures, as a lesson unpacked.
  static fs::path Unpacked() {
    const fs::path folder = FreshDir("late-lesson");
    html5::WriteHtml5(Build(), folder);
    QImage white(800, 600, QImage::Format_RGB32);
    white.fill(Qt::white);
    for (const std::u16string& page : {kFirstPage, kSecondPage})
      EXPECT_TRUE(white.save(QString::fromStdString((folder / fs::path(page + u".jpg")).string())));
    return folder;
  }
};

TEST_P(LateReplay, KeepsTheLessonsOrderAndNoStrokeOutlivesItsPage) {
  if (const std::string missing = MissingBrowserTools(); !missing.empty())
    VELTRA_MISSING(missing << " missing (scripts/setup-deps.sh installs them): the web replay cannot be "
                              "played in a browser here");
  ASSERT_EQ(EnsureDriver(), "");
  const TLateness& late = GetParam();
  const std::vector<TDrawn> drawn = Record();
  const fs::path lesson = Unpacked();

  QJsonArray probes;
  for (const TDrawn& d : drawn) probes.append(QJsonObject{{"x", d.At.X}, {"y", d.At.Y}});
  const QJsonObject config{
      {"root", QString::fromStdString(lesson.string())},
      {"page", late.Page},
      {"query", "jumpTime=0&pause=false"},
      {"chromium", QString::fromStdString(ChromiumPath())},
      {"probes", probes},
      {"radius", 3},
      // Until the last thing of the lesson is drawn; only a replay that
      // never gets there takes this long.
      {"duration", 60000},
      {"untilDrawn", static_cast<int>(drawn.size()) - 1},
      {"interval", 100},
      {"inkLog", true},
      {"starve", late.For ? QJsonArray{QJsonObject{{"after", late.After}, {"at", late.At}, {"for", late.For}}}
                          : QJsonArray{}},
      {"slow", late.SlowFor ? QJsonObject{{QString("/") + late.Slow, late.SlowFor}} : QJsonObject{}}};
  const QJsonObject result = RunBrowserScript("replay.mjs", config, 180000);
  for (const QJsonValue v : result["errors"].toArray()) {
    const std::string e = v.toString().toStdString();
    // The iPhone page plays a video and reports to its host, both absent
    // here: its own errors are all that count.
    if (std::string_view(late.Page) == "main_ios.html" &&
        (!e.starts_with("pageerror") || e.find("no supported sources") != std::string::npos))
      continue;
    ADD_FAILURE() << "the page reported: " << e;
  }

  // The browser was starved as asked.
  if (late.For) {
    const QJsonArray starved = result["starved"].toArray();
    ASSERT_FALSE(starved.isEmpty()) << "the page was never kept busy";
    EXPECT_GE(starved[0]["to"].toDouble() - starved[0]["from"].toDouble(), late.For);
  }

  std::vector<TOp> ops;
  for (const QJsonValue v : result["inkLog"].toArray())
    ops.push_back({v["t"].toDouble(), v["op"].toString().toStdString(), v["style"].toString().toStdString()});

  // Where each one's ink came first and last in what the page did, and the
  // last clearing of the whole layer: the page change.
  std::vector<std::optional<std::size_t>> first(drawn.size()), last(drawn.size());
  std::optional<std::size_t> pageChange;
  for (std::size_t i = 0; i < ops.size(); ++i) {
    if (ops[i].Op == "clear") pageChange = i;
    if (ops[i].Op != "ink") continue;
    std::optional<std::size_t> which;
    for (std::size_t k = 0; k < drawn.size(); ++k)
      if (ops[i].Style == CssColour(drawn[k].Color)) which = k;
    if (!which) {
      ADD_FAILURE() << "ink of an unknown colour " << ops[i].Style << " at " << ops[i].T << " ms";
      continue;
    }
    const TDrawn& d = drawn[*which];
    // The page's clock starts when it is asked for, as the test's does.
    EXPECT_GE(ops[i].T, d.FirstMs - 1) << d.Name << " is drawn before its time";
    if (!first[*which]) first[*which] = i;
    last[*which] = i;
  }
  for (std::size_t k = 0; k < drawn.size(); ++k) ASSERT_TRUE(first[k]) << drawn[k].Name << " was never drawn";
  for (std::size_t k = 0; k + 1 < drawn.size(); ++k)
    EXPECT_LT(*last[k], *first[k + 1])
        << drawn[k + 1].Name << " came before " << drawn[k].Name << " was done";
  ASSERT_TRUE(pageChange) << "the page never changed";
  for (std::size_t k = 0; k < drawn.size(); ++k) {
    if (drawn[k].OnFirstPage) {
      EXPECT_LT(*last[k], *pageChange)
          << drawn[k].Name << " is drawn after the page change, at " << ops[*last[k]].T
          << " ms (the change at " << ops[*pageChange].T << " ms)";
    } else {
      EXPECT_GT(*first[k], *pageChange) << drawn[k].Name << " is drawn before its page came";
    }
  }

  // What the user sees at the end: the new page with its own drawing only.
  const QJsonArray samples = result["samples"].toArray();
  ASSERT_FALSE(samples.isEmpty());
  const QJsonArray seen = samples.last()["probes"].toArray();
  ASSERT_EQ(seen.size(), static_cast<qsizetype>(drawn.size()));
  for (std::size_t k = 0; k < drawn.size(); ++k) {
    const QJsonArray px = seen[static_cast<qsizetype>(k)].toArray();
    EXPECT_EQ(Drawn({px[0].toInt(), px[1].toInt(), px[2].toInt(), px[3].toInt()}), !drawn[k].OnFirstPage)
        << drawn[k].Name << " at the end";
  }
}

// Busy while the first page's script arrives, so that its strokes' timers
// are set long after the page's own; busy across the page change itself,
// with both scripts in place; the first page's script slower to come than
// the second page's, which the page asks for meanwhile. The iPhone page
// shares the replay's timing with the browsers' page.
INSTANTIATE_TEST_SUITE_P(
    Browsers, LateReplay,
    ::testing::Values(TLateness{"BusyWhileTheFirstScriptLoads", "main.php", "0.js", 0, 700, "", 0},
                      TLateness{"BusyAcrossThePageChange", "main.php", "", 1000, 1400, "", 0},
                      TLateness{"FirstScriptSlowerThanTheSecond", "main.php", "", 0, 0, "0.js", 2500},
                      TLateness{"IPhonePageBusyWhileTheFirstScriptLoads", "main_ios.html", "0.js", 0, 700, "",
                                0}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace late_replay_test
}  // namespace veltra::test
