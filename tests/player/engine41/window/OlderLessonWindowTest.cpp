// A whole contents file of each older version (4.1.18 and 4.1.17) opened in
// the player window and replayed on the real media-player control (no sound
// output): the drawing shows in the note view once the media has passed its
// time, the seek bar moved with the mouse rebuilds the note of the position
// it is let go at, the play button pauses and plays on, and the note list
// gets a picture of each note holding that note's drawing only.
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QProcess>
#include <QTreeWidget>
#include <QtTest/QTest>
#include <set>

#include "player-open/PlayerFixture.h"
#include "player/engine41/Contents41Fixture.h"
#include "player/uPub.h"
#include "support/ContentsFixtures.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;
using namespace old41;

constexpr auto kPlaying = platform::TPlayState::psPlaying;
constexpr auto kPaused = platform::TPlayState::psPaused;
constexpr uint32_t kRedArgb = 0xFFFF0000, kBlueArgb = 0xFF0000FF, kWhiteArgb = 0xFFFFFFFF;
// When the drawing of the lesson happens (the media lasts 8 s; the seek bar
// counts whole seconds).
constexpr double kRedAt = 1.0, kGreenAt = 1.5, kNoteTwoAt = 3.0, kBlueAt = 4.0;
constexpr uint32_t kGreenArgb = 0xFF00FF00;

// A sound of 8 s that seeks to the sample (plain PCM; the player finds the
// media by its name, not by its kind).
const std::string& SeekableSound() {
  static const std::string bytes = [] {
    const fs::path file = FreshDir("window-sound") / "sound.wav";
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=8",
                            QString::fromStdString(file.string())});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) return std::string();
    return ReadFile(file);
  }();
  return bytes;
}

struct Case {
  const char* Name;
  OldFormat Format;
  std::uint8_t Version;
};

class OlderLessonWindow : public PlayerTest, public ::testing::WithParamInterface<Case> {
 protected:
  // Note n1 from the start with a red block on its left half at 1 s (and,
  // in 4.1.18, a green one of pen user 1 on its upper right at 1.5 s); note
  // n2 from 3 s with a blue block on its right half at 4 s. leaveOut: files
  // the contents go without.
  fs::path PackLesson(const std::set<std::string>& leaveOut = {}, bool withMedia = true) {
    EXPECT_FALSE(SeekableSound().empty()) << "ffmpeg makes the lesson's sound";
    OldContentsFolder f(std::string("window-") + GetParam().Name, GetParam().Format);
    f.NoteChange(0, 1, 0.0, 1);
    // 4.1.17 numbers the notes of drawn objects from 0, 4.1.18 from 1.
    const int first = GetParam().Format == OldFormat::F411710 ? 0 : 1;
    OldShape red;
    red.Kind = kFillRect;
    red.EventID = 2;
    red.MediaPos = kRedAt;
    red.NoteIndex = first;
    red.X0 = 20, red.Y0 = 20, red.X1 = 180, red.Y1 = 280;
    red.PenColor = 0x0000FF;
    f.Shape(0, red, 102);
    f.NoteChange(0, 3, kNoteTwoAt, 2);
    OldShape blue = red;
    blue.EventID = 4;
    blue.MediaPos = kBlueAt;
    blue.NoteIndex = first + 1;
    blue.X0 = 220, blue.X1 = 380;
    blue.PenColor = 0xFF0000;
    f.Shape(0, blue, 104);
    if (HasPenUsers()) {
      OldShape green = red;
      green.EventID = 5;
      green.MediaPos = kGreenAt;
      green.X0 = 220, green.Y0 = 20, green.X1 = 380, green.Y1 = 120;
      green.PenColor = 0x00FF00;
      f.Shape(1, green, 105);
    }
    f.Write({"n1", "n2"}, true, leaveOut);
    Files files = f.ContentsFiles(f.Header(), SeekableSound());
    if (!withMedia) files.erase(f.Header().MediaKind == 2 ? "$Video.wmv" : "$Audio.wma");
    return PackContents(std::string("lesson-") + GetParam().Name + ".vlt", files);
  }

  const player41::TCanvas41& Canvas() {
    return GetParam().Version == 1 ? window->Contents41181.Canvas : window->Contents411710.Canvas;
  }
  // The note view as the screen shows it, at a point of the note (note pixels).
  uint32_t ViewPixel(int noteX, int noteY) {
    const player41::TCanvas41& c = Canvas();
    const TRect& r = c.DrawRect;
    const QImage shown = window->pbBig->grab().toImage();
    const double sx = double(r.Width()) / kOldNoteW, sy = double(r.Height()) / kOldNoteH;
    const int x = r.Left + int(noteX * sx), y = r.Top + int(noteY * sy);
    return shown.pixel(x, y);
  }
  bool HasPenUsers() const { return GetParam().Format == OldFormat::F41181; }
  bool RedShown() { return Near41(ViewPixel(100, 150), kRedArgb, 40); }
  bool GreenShown() { return Near41(ViewPixel(300, 70), kGreenArgb, 40); }
  bool BlueShown() { return Near41(ViewPixel(300, 150), kBlueArgb, 40); }

  player::TVorskTracker& Bar() { return *window->jtMediaTracker; }
  // A press and release of the mouse on the seek bar where it stands for pos.
  void SeekWithMouse(double pos) {
    const double span = Bar().TumbMax() - Bar().TumbMin();
    const int x = Bar().TumbMin() + int(std::lround(pos / Bar().Maximum() * span));
    const QPointF at(x, Bar().height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, Bar().mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&Bar(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, Bar().mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&Bar(), &release);
    QApplication::processEvents();
  }
  void ClickPlay() {
    QTest::mouseClick(window->btnPlay, Qt::LeftButton);
    QApplication::processEvents();
  }
  double Position() { return window->MediaPlayer->currentPosition(); }
};

TEST_P(OlderLessonWindow, ReplaysItsDrawingInTheViewAtItsTimesAndAfterSeeking) {
  auto& w = Start();
  w.resize(1008, 730);
  const fs::path file = PackLesson();
  w.OpenFile(file.u16string());
  ASSERT_TRUE(platform::TDialogScript::Shown().empty());
  ASSERT_EQ(player::ContentsVersion, GetParam().Version);
  ASSERT_TRUE(w.Replay()->Loaded());
  ASSERT_EQ(player::NoteFileList.size(), 2u);
  ASSERT_TRUE(WaitMediaOpen());
  // The ready media plays on its own, the pen user's timer beside the main
  // one; the play button pauses it once the red and green blocks are due.
  ASSERT_TRUE(
      WaitUntil([&] { return w.MediaPlayer->playState() == kPlaying && w.TrackTimerRunning(0); }, 15000));
  EXPECT_EQ(w.TrackTimerRunning(1), HasPenUsers());
  EXPECT_FALSE(w.TrackTimerRunning(2));
  ASSERT_TRUE(WaitUntil([&] { return Position() >= kGreenAt + 0.5; }, 15000));
  ClickPlay();
  ASSERT_TRUE(WaitUntil([&] { return w.MediaPlayer->playState() == kPaused; }, 5000));
  // What the pause found: the steps have caught up with the clock.
  QTest::qWait(100);
  const double paused = Position();
  if (paused < kNoteTwoAt) {
    EXPECT_TRUE(RedShown()) << "at " << paused;
    EXPECT_EQ(GreenShown(), HasPenUsers()) << "at " << paused;
    EXPECT_EQ(w.CurrNote(), 0);
  } else if (paused >= kBlueAt + 0.2) {
    EXPECT_TRUE(BlueShown()) << "at " << paused;
    EXPECT_EQ(w.CurrNote(), 1);
  }

  // The seek bar, position by position: before the red block, after it, on
  // the second note before and after the blue one.
  struct Seek {
    double Pos;
    int Note;
    bool Red, Blue, Green;
  };
  for (const Seek& s :
       {Seek{0, 0, false, false, false}, Seek{2, 0, true, false, true}, Seek{3, 1, false, false, false},
        Seek{5, 1, false, true, false}, Seek{2, 0, true, false, true}}) {
    SCOPED_TRACE(s.Pos);
    SeekWithMouse(s.Pos);
    ASSERT_NEAR(Position(), s.Pos, 0.1);
    EXPECT_EQ(w.CurrNote(), s.Note);
    EXPECT_EQ(RedShown(), s.Red);
    EXPECT_EQ(BlueShown(), s.Blue);
    EXPECT_EQ(GreenShown(), s.Green && HasPenUsers());
    if (!s.Red && !s.Blue) {
      EXPECT_TRUE(Near41(ViewPixel(100, 150), kWhiteArgb, 40));
    }
  }

  // Play goes on from the last seek (2 s) and draws the second note when
  // its time comes.
  ClickPlay();
  ASSERT_TRUE(WaitUntil([&] { return w.MediaPlayer->playState() == kPlaying; }, 5000));
  ASSERT_TRUE(WaitUntil([&] { return Position() >= kBlueAt + 0.3 || w.MediaPlayer->playState() != kPlaying; },
                        10000));
  ClickPlay();
  QTest::qWait(100);
  if (w.MediaPlayer->playState() == kPaused && Position() >= kBlueAt + 0.3) {
    EXPECT_EQ(w.CurrNote(), 1);
    EXPECT_TRUE(BlueShown());
    EXPECT_FALSE(RedShown());
  }
  w.StopTimers();
}

TEST_P(OlderLessonWindow, WithoutItsMediaTheLessonLastsUntilItsLastDrawing) {
  auto& w = Start();
  w.resize(1008, 730);
  w.OpenFile(PackLesson({}, false).u16string());
  ASSERT_TRUE(w.Replay()->Loaded());
  // The lesson's own clock stands in for the lost media, told by a message.
  ASSERT_TRUE(WaitUntil([&] { return w.Media()->PlayState() == static_cast<int>(kPlaying); }, 15000));
  EXPECT_FALSE(platform::TDialogScript::Shown().empty());
  EXPECT_GT(w.Media()->Duration(), kBlueAt);
  // It plays on to the second note's drawing instead of ending before it.
  ASSERT_TRUE(WaitUntil([&] { return BlueShown(); }, 15000)) << "ended at " << w.Media()->Position();
  EXPECT_EQ(w.CurrNote(), 1);
  w.StopTimers();
}

TEST_P(OlderLessonWindow, AFileMissingARecordOfTheMainWriterFailsTheOpenAndLeavesNothingOpen) {
  auto& w = Start();
  w.OpenFile(PackLesson({"RecHeader.evt"}).u16string());
  const auto shown = platform::TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Style, platform::MB_ICONERROR);
  EXPECT_EQ(player::ContentsVersion, 0);
  EXPECT_TRUE(player::ContentsFile.empty());
  EXPECT_TRUE(player::NoteFileList.empty());
  EXPECT_FALSE(w.Contents41181.Loaded || w.Contents411710.Loaded);
  EXPECT_TRUE(w.Contents41181.DrawObjLists[0].empty() && w.Contents411710.DrawObjLists.empty());
}

TEST_P(OlderLessonWindow, NoteListShowsEachNoteWithItsOwnDrawing) {
  auto& w = Start();
  w.resize(1008, 730);
  w.OpenFile(PackLesson().u16string());
  ASSERT_EQ(player::ContentsVersion, GetParam().Version);
  ASSERT_TRUE(WaitMediaOpen());
  w.StartNoteListThread();
  ASSERT_TRUE(
      WaitUntil([&] { return player::CacheNoteList.size() == 2 && !w.NoteListPassRunning(); }, 30000));
  ASSERT_EQ(w.lvNotes->topLevelItemCount(), 2);
  for (int i = 0; i < 2; ++i) EXPECT_FALSE(w.lvNotes->topLevelItem(i)->icon(0).isNull()) << i;
  // The pictures themselves: note 1 red on the left only, note 2 blue on the right only.
  platform::TBitmap32 n1, n2;
  ASSERT_TRUE(n1.LoadFromFile(fs::path(player::CacheFolder) / fs::path(player::CacheNoteList[0])));
  ASSERT_TRUE(n2.LoadFromFile(fs::path(player::CacheFolder) / fs::path(player::CacheNoteList[1])));
  EXPECT_TRUE(Near41(n1.PixelS(100, 150), kRedArgb, 40));
  EXPECT_TRUE(Near41(n1.PixelS(300, 150), kWhiteArgb, 40));
  EXPECT_TRUE(Near41(n2.PixelS(100, 150), kWhiteArgb, 40));
  EXPECT_TRUE(Near41(n2.PixelS(300, 150), kBlueArgb, 40));
  // The captions carry the notes' times.
  EXPECT_TRUE(w.lvNotes->topLevelItem(1)->text(0).endsWith(QStringLiteral("2 / 2")));
  EXPECT_NE(w.lvNotes->topLevelItem(1)->text(0), QStringLiteral(" 2 / 2")) << "the second note has a time";
  w.StopTimers();
}

INSTANTIATE_TEST_SUITE_P(Formats, OlderLessonWindow,
                         ::testing::Values(Case{"41181", OldFormat::F41181, 1},
                                           Case{"411710", OldFormat::F411710, 2}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace veltra::test
