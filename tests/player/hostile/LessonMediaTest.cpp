// A lesson whose sound or video is missing, damaged or cannot be played:
// which files count as playable, the length and the clock the lesson then
// plays on, and the player window, which tells the user and still replays
// the drawing.
#include <gtest/gtest.h>

#include <QLabel>
#include <chrono>
#include <cmath>
#include <limits>

#include "platform/Dialogs.h"
#include "platform/MediaPlayer.h"
#include "player-open/PlayerFixture.h"
#include "player/transport/TransportFixture.h"
#include "player/uLang.h"
#include "player/uLessonMedia.h"
#include "support/ContentsFixtures.h"
#include "support/TestSupport.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;
using player::TLessonClock;
using player::TLessonMediaState;

// These names serve two separate scales that both arrive as plain ints: kOpen is compared with
// OpenState, all the others with PlayState. A play state of 0, which a clock has before it is
// opened, has no name here.
constexpr int kStopped = 1, kPaused = 2, kPlaying = 3, kEnded = 8, kReady = 10, kOpen = 13;

// ---------------------------------------------------------------- which media plays

TEST(LessonMedia, FindsTheFileOfItsKindAndTellsWhetherItPlays) {
  const std::string wma = SampleWma();
  struct Case {
    const char* name;
    std::uint8_t kind;
    Files files;
    TLessonMediaState want;
    const char* file;  // expected file name, empty for none
  };
  // The kind selects the file name that is looked for, the content decides whether it plays: sound
  // bytes inside $Video.wmv count as playable for kind 2, while $Audio.wma is not even considered
  // there. A damaged file is still reported by name; only Missing leaves the name empty.
  const Case cases[] = {
      {"audio", 1, {{"$Audio.wma", wma}}, TLessonMediaState::Playable, "$Audio.wma"},
      {"audio in capitals", 1, {{"$AUDIO.WMA", wma}}, TLessonMediaState::Playable, "$AUDIO.WMA"},
      {"mp3 in place of wma", 1, {{"$Audio.mp3", SampleMp3()}}, TLessonMediaState::Playable, "$Audio.mp3"},
      {"video", 2, {{"$Video.wmv", SampleWmv()}}, TLessonMediaState::Playable, "$Video.wmv"},
      {"video lesson with sound alone", 2, {{"$Video.wmv", wma}}, TLessonMediaState::Playable, "$Video.wmv"},
      {"no media", 1, {{"Notes.inx", "n1.jpg\r\n"}}, TLessonMediaState::Missing, ""},
      {"media of the other kind only", 2, {{"$Audio.wma", wma}}, TLessonMediaState::Missing, ""},
      {"a kind without media", 7, {{"$Audio.wma", wma}}, TLessonMediaState::Missing, ""},
      {"garbage", 1, {{"$Audio.wma", "this is not a sound"}}, TLessonMediaState::Damaged, "$Audio.wma"},
      {"empty", 1, {{"$Audio.wma", ""}}, TLessonMediaState::Damaged, "$Audio.wma"},
      {"header cut off", 1, {{"$Audio.wma", wma.substr(0, 64)}}, TLessonMediaState::Damaged, "$Audio.wma"},
      {"picture as video",
       2,
       {{"$Video.wmv", std::string(4096, '\x7f')}},
       TLessonMediaState::Damaged,
       "$Video.wmv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row gets its own folder, so a file from an earlier row cannot be found by a later one.
    // The number is the row's index, taken from its address, which works only while the loop binds
    // c by reference.
    const fs::path folder = FreshDir(std::string("media-") + std::to_string(&c - cases));
    for (const auto& [name, bytes] : c.files) WriteFile(folder / name, bytes);
    const player::TLessonMedia media = player::FindLessonMedia(folder, c.kind);
    EXPECT_EQ(media.State, c.want);
    // The name comes back as it is spelled on disk, so the capitals row expects $AUDIO.WMA and not
    // the usual spelling.
    EXPECT_EQ(media.File.filename().string(), c.file);
  }
}

// The latest event here is the pen point at 7.25 s in list 2, not the master event at 1.5 s, and
// the lesson runs one second past it: 7.25 + 1 = 8.25. A recorded length of 20 is longer and wins.
TEST(LessonMedia, LengthIsTheLastEventOrTheRecordedMediaWhicheverIsLonger) {
  player43::TContents43 doc;
  auto master = std::make_unique<TEventMaster>();
  master->MediaPos = 1.5f;
  doc.MasterLists[0].push_back(std::move(master));
  auto point = std::make_unique<player43::TPenPoint43>();
  point->MediaPos = 7.25f;
  doc.FreePenLists[2].push_back(std::move(point));
  EXPECT_DOUBLE_EQ(player::LessonLength43(doc, 0), 8.25);
  EXPECT_DOUBLE_EQ(player::LessonLength43(doc, 20), 20);
  // A recorded length that is not a number, infinite, negative or absurdly large counts as absent,
  // so the result falls back to the 8.25 that the events give.
  for (double ignored : {std::nan(""), std::numeric_limits<double>::infinity(), -1.0, 1e9})
    EXPECT_DOUBLE_EQ(player::LessonLength43(doc, ignored), 8.25) << ignored;
  // The board header's media length as the player keeps the header.
  const auto bits = std::bit_cast<std::uint64_t>(123.5);
  // The header holds the double as two 32-bit halves, low half first. For 123.5 the high half is
  // 0x405EE000 and the low half 0, so swapped halves would give a different value.
  EXPECT_DOUBLE_EQ(player::HeaderMediaDuration(static_cast<std::int32_t>(bits & 0xFFFFFFFFu),
                                               static_cast<std::int32_t>(bits >> 32)),
                   123.5);
}

// ---------------------------------------------------------------- the lesson's own clock

struct ClockEvents {
  std::vector<int> Open, Play;
  int Ends = 0;
  // The handlers keep a bare pointer to this object, so it must not be moved or copied away while
  // the clock can still report.
  void Attach(TLessonClock& clock) {
    clock.OnOpenStateChange = [this](int s) { Open.push_back(s); };
    clock.OnPlayStateChange = [this](int s) { Play.push_back(s); };
    clock.OnEndOfStream = [this] { ++Ends; };
  }
};

// Delivers what is already queued; the second pass picks up anything that a handler posted during
// the first. It does not wait for time to pass, which is what WaitUntil is for.
void Settle() {
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
}

TEST(LessonClock, RunsLikeTheMediaPlayerOnItsTimeSource) {
  auto now = std::chrono::steady_clock::time_point{};
  // The clock reads time through this reference, so it advances only when the test adds to now.
  // That is what makes exact comparisons of positions possible.
  TLessonClock clock(10, [&now] { return now; });
  ClockEvents events;
  events.Attach(clock);
  EXPECT_EQ(clock.Duration(), 0) << "nothing is open yet";
  // Play before Open is dropped, not remembered: the state stays 0, and opening later reports
  // kReady with no kPlaying after it.
  clock.Play();
  EXPECT_EQ(clock.PlayState(), 0);
  clock.Open();
  EXPECT_EQ(clock.OpenState(), kOpen);
  EXPECT_TRUE(events.Open.empty()) << "events come from the event loop, after the call";
  Settle();
  EXPECT_EQ(events.Open, std::vector<int>{kOpen});
  EXPECT_EQ(events.Play, std::vector<int>{kReady});
  EXPECT_EQ(clock.DurationString(), QStringLiteral("00:10"));

  clock.Play();
  now += std::chrono::milliseconds(2500);
  EXPECT_DOUBLE_EQ(clock.Position(), 2.5);
  // The text drops the fraction, so 2.5 s reads as 00:02.
  EXPECT_EQ(clock.PositionString(), QStringLiteral("00:02"));
  clock.Pause();
  now += std::chrono::seconds(3);
  EXPECT_DOUBLE_EQ(clock.Position(), 2.5) << "a paused clock stands";
  // A position past the end is cut to the duration, 10, and one that is not a number leaves the
  // position where it was.
  clock.SetPosition(100);
  EXPECT_DOUBLE_EQ(clock.Position(), 10);
  clock.SetPosition(std::nan(""));
  EXPECT_DOUBLE_EQ(clock.Position(), 10);
  // Play counts from the position set here: 4 plus one second is 5, and the three seconds spent
  // paused do not enter.
  clock.SetPosition(4);
  clock.Play();
  now += std::chrono::seconds(1);
  EXPECT_DOUBLE_EQ(clock.Position(), 5);
  clock.Stop();
  EXPECT_DOUBLE_EQ(clock.Position(), 0);
  Settle();
  // Setting a position adds no entry, and Stop goes directly to kStopped. kEnded appears only when
  // a clock runs out by itself, as the next test shows.
  EXPECT_EQ(events.Play, (std::vector<int>{kReady, kPlaying, kPaused, kPlaying, kStopped}));
}

TEST(LessonClock, ReachesItsEndAndStopsAtTheStart) {
  // Without a time source the clock runs on real time, hence the very short length.
  TLessonClock clock(0.15);
  ClockEvents events;
  events.Attach(clock);
  clock.Open();
  Settle();
  clock.Play();
  ASSERT_TRUE(WaitUntil([&] { return clock.PlayState() == kStopped; }, 5000));
  // The state changes before its report is delivered, so the loop above can finish with reports
  // still queued.
  Settle();
  EXPECT_EQ(events.Play, (std::vector<int>{kReady, kPlaying, kEnded, kStopped}));
  EXPECT_EQ(events.Ends, 1);
  EXPECT_DOUBLE_EQ(clock.Position(), 0);
  // Played again, it runs from the start.
  clock.Play();
  // The bound lies under the length of 0.15, so a clock still standing at its end would fail,
  // while a little real time may pass between the two calls.
  EXPECT_LT(clock.Position(), 0.1);
}

TEST(LessonClock, ReportsNothingOnceDestroyed) {
  ClockEvents events;
  {
    // The clock dies at the end of this scope with its open report still queued. The event record
    // lives outside it, so a late report would be seen.
    TLessonClock clock(5);
    events.Attach(clock);
    clock.Open();
  }
  Settle();
  EXPECT_TRUE(events.Open.empty());
  EXPECT_TRUE(events.Play.empty());
}

// ---------------------------------------------------------------- the player window

// A lesson of 400 x 300 notes with one red stroke across the middle at 0.3 s.
Files StrokeLesson() {
  Lesson43 lesson;
  lesson.NoteWidth = 400;
  lesson.NoteHeight = 300;
  lesson.Seconds = 2;
  // The colour has red in its low byte, unlike the ARGB pixels that Red reads. The stroke runs
  // along y = 150, so (200, 150) lies on it and (200, 100) is clear of it.
  lesson.Strokes.push_back(LessonStroke{0.3f, 50, 150, 350, 150, 0.3f, 8, "n1", 0x0000FF, 8});
  return Lesson43Files(lesson);
}

bool Red(std::uint32_t argb) {
  // The limits accept an inexact red but not white, whose green and blue are far above 80. Alpha
  // is ignored.
  return ((argb >> 16) & 0xFF) > 200 && ((argb >> 8) & 0xFF) < 80 && (argb & 0xFF) < 80;
}

struct WithoutMediaCase {
  // Becomes part of the test's name and of the contents file's name, so it must be unique and hold
  // only letters, digits or underscores.
  const char* Name;
  std::function<void(Files&)> Damage;
  int Message;
};

class LessonWithoutMedia : public PlayerTest, public ::testing::WithParamInterface<WithoutMediaCase> {};

TEST_P(LessonWithoutMedia, IsToldAndStillReplaysItsDrawing) {
  auto& w = Start();
  Files files = StrokeLesson();
  GetParam().Damage(files);
  const fs::path file = PackContents(std::string("nomedia-") + GetParam().Name + ".vlt", files);
  w.OpenFile(file.u16string());
  ASSERT_EQ(player::ContentsFile, file.u16string()) << "the lesson opens";

  // Told once, in the player's own words.
  ASSERT_TRUE(WaitUntil([] { return !platform::TDialogScript::Shown().empty(); }, 10000));
  const auto shown = platform::TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Text, player::Lang(u"Messages", GetParam().Message));
  // Without this check, a text missing from the language table could match an equally empty
  // message.
  EXPECT_FALSE(shown[0].Text.empty());
  EXPECT_EQ(shown[0].Caption, u"VeltraPlayer");
  // The mask keeps only the icon bits of the style, so the choice of buttons does not matter.
  EXPECT_EQ(shown[0].Style & 0xF0, platform::MB_ICONWARNING);

  // The lesson plays on its own clock over its length, and the drawing appears.
  ASSERT_NE(w.LessonClock(), nullptr);
  EXPECT_EQ(w.Media(), w.LessonClock());
  ASSERT_TRUE(WaitUntil([&] { return w.Media()->PlayState() == kPlaying; }, 10000));
  EXPECT_EQ(w.lblTotalTime->text(), QStringLiteral("00:02"));
  EXPECT_TRUE(w.btnPlay->isEnabled());
  EXPECT_TRUE(WaitUntil([&] { return Red(w.Contents43.NoteBmp.PixelS(200, 150)); }, 10000))
      << "the stroke is replayed";
  EXPECT_FALSE(Red(w.Contents43.NoteBmp.PixelS(200, 100)));
  // It ends as a lesson with media ends: stopped at the start.
  ASSERT_TRUE(WaitUntil([&] { return w.Media()->PlayState() == kStopped; }, 10000));
  EXPECT_EQ(platform::TDialogScript::Shown().size(), 1u) << "told once";

  // The next lesson with its media plays through the media player again.
  w.OpenFile(PackContents(std::string("withmedia-") + GetParam().Name + ".vlt", StrokeLesson()).u16string());
  // The clock is gone as soon as OpenFile returns, before the new media has opened.
  EXPECT_EQ(w.LessonClock(), nullptr);
  ASSERT_TRUE(WaitMediaOpen());
  EXPECT_NE(w.Media(), nullptr);
  EXPECT_EQ(w.Media()->Duration(), w.MediaPlayer->duration());
  EXPECT_EQ(platform::TDialogScript::Shown().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Media, LessonWithoutMedia,
    ::testing::Values(
        WithoutMediaCase{"Missing", [](Files& f) { f.erase("$Audio.wma"); }, 108},
        WithoutMediaCase{"Garbage", [](Files& f) { f["$Audio.wma"] = "this is not a sound"; }, 109},
        WithoutMediaCase{"HeaderCutOff", [](Files& f) { f["$Audio.wma"] = f["$Audio.wma"].substr(0, 64); },
                         109}),
    [](const auto& info) { return std::string(info.param.Name); });

class LessonMediaFailure : public PlayerTest {};

TEST_F(LessonMediaFailure, MediaTheEngineCannotPlayIsToldWhenItsOpenFails) {
  // A file the media player is handed although it holds no media (as a web
  // lesson's address may): its open fails in the engine, later.
  auto& w = Start();
  w.OpenFile(PackContents("engine-refuses.vlt", StrokeLesson()).u16string());
  ASSERT_TRUE(WaitMediaOpen());
  const fs::path garbage = FreshDir("engine-refuses") / "noise.wma";
  WriteFile(garbage, std::string(20000, '\x55'));
  // Handing the file over directly bypasses the check made when a lesson opens. The call itself
  // succeeds, and the failure shows only afterwards.
  ASSERT_TRUE(w.MediaPlayer->SetURL(QString::fromStdString(garbage.string())));
  ASSERT_TRUE(WaitUntil([] { return !platform::TDialogScript::Shown().empty(); }, 15000));
  EXPECT_TRUE(w.MediaPlayer->OpenFailed());
  EXPECT_EQ(platform::TDialogScript::Shown()[0].Text, player::Lang(u"Messages", 109));
  ASSERT_NE(w.LessonClock(), nullptr);
  EXPECT_TRUE(WaitUntil([&] { return w.Media()->PlayState() == kPlaying; }, 10000));
  // Closing the media is no failure.
  w.MediaPlayer->close();
  // Closing also clears the failure recorded above.
  EXPECT_FALSE(w.MediaPlayer->OpenFailed());
}

// A control a test or a caller has put in place of the media player plays
// by its own means: the window neither tells nor replaces it.
class LessonWithoutMediaUnderOtherControl : public TransportTest {};

TEST_F(LessonWithoutMediaUnderOtherControl, IsLeftToThatControl) {
  Files files = StrokeLesson();
  files.erase("$Audio.wma");
  W().OpenFile(PackContents("other-control.vlt", files).u16string());
  // The condition is never true, so this simply gives a late message 300 ms to appear; the result
  // is of no interest.
  WaitUntil([] { return false; }, 300);
  EXPECT_TRUE(platform::TDialogScript::Shown().empty());
  EXPECT_EQ(W().LessonClock(), nullptr);
  EXPECT_EQ(W().Media(), &media);
}

}  // namespace
}  // namespace veltra::test
