// The note views as a viewer sees them: a recorded lesson opened in the
// player window plays on the media clock, and each stroke shows in the view
// that holds the notes at its time, at its place scaled to that view, also
// after the views are swapped and the window is resized. The transport
// buttons are pressed with the mouse.
#include "platform/MediaPlayer.h"
#include "player-open/PlayerFixture.h"
#include "player/uFullScreen.h"
#include "player/uLogo.h"
#include "player/uPlayerMain.h"
#include "support/ContentsFixtures.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QTest>

#include <cstdlib>
#include <optional>

#include <gtest/gtest.h>

namespace veltra::test {
namespace {

constexpr int kNoteW = 1024, kNoteH = 768;

// Three strokes of a lesson, far apart on the note.
const LessonStroke kStrokes[] = {
    {1.0f, 100, 150, 400, 150},
    {5.0f, 600, 400, 900, 400},
    {9.0f, 200, 600, 500, 600},
};

// Where a note point lies in a view of that size: the note fitted into it
// keeping its shape and centred.
QPoint ViewPoint(QSize view, int x, int y) {
  const double k = std::min(view.width() / double(kNoteW), view.height() / double(kNoteH));
  const double dw = kNoteW * k, dh = kNoteH * k;
  const double left = (view.width() - dw) / 2, top = (view.height() - dh) / 2;
  return QPoint(int(left + x * k), int(top + y * k));
}

bool Reddish(QRgb c) { return qRed(c) > 180 && qGreen(c) < 110 && qBlue(c) < 110; }

// The middle of the stroke, and the pixels around it (a scaled stroke of
// width 8 may be 3 pixels thin).
bool StrokeShows(const QImage& shot, const LessonStroke& s) {
  const QPoint c = ViewPoint(shot.size(), (s.X0 + s.X1) / 2, (s.Y0 + s.Y1) / 2);
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) {
      const QPoint p = c + QPoint(dx, dy);
      if (shot.rect().contains(p) && Reddish(shot.pixel(p))) return true;
    }
  return false;
}

class ViewsTest : public PlayerTest {
 protected:
  std::filesystem::path Lesson(std::uint8_t mediaKind) {
    Lesson43 lesson;
    lesson.NoteWidth = kNoteW;
    lesson.NoteHeight = kNoteH;
    lesson.MediaKind = mediaKind;
    lesson.Seconds = 12;
    lesson.Strokes.assign(std::begin(kStrokes), std::end(kStrokes));
    return PackContents(mediaKind == 2 ? "views-video.vlt" : "views-audio.vlt", Lesson43Files(lesson));
  }

  // Opens the lesson as a user's double click on its file would and waits
  // until it plays.
  player::TfrmPlayerMain& OpenPlaying(const std::filesystem::path& file) {
    auto& w = Start();
    w.OpenFile(file.u16string());
    EXPECT_TRUE(WaitMediaOpen());
    EXPECT_TRUE(WaitUntil([&] { return w.Media()->PlayState() == 3; }, 15000));
    return w;
  }

  // Watches the view until the media reaches `until`: a stroke must never
  // show before its time, and must show once its time is half a second
  // past. The check is made against the clock read after each look, so a
  // slow machine only makes the looks rarer, never a stroke early.
  void Watch(player::TfrmPlayerMain& w, QWidget* view, double until, const char* phase) {
    std::vector<bool> seen(std::size(kStrokes), false);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    for (;;) {
      const double before = w.Media()->Position();
      QApplication::processEvents();
      const QImage shot = view->grab().toImage();
      const double after = w.Media()->Position();
      for (std::size_t i = 0; i < std::size(kStrokes); ++i) {
        const bool shows = StrokeShows(shot, kStrokes[i]);
        if (shows) {
          EXPECT_GE(after, kStrokes[i].Start) << phase << ": stroke " << i << " shown early";
          seen[i] = true;
        } else if (before >= kStrokes[i].Start + 0.5) {
          ADD_FAILURE() << phase << ": stroke " << i << " missing at " << before << " s";
          return;
        }
      }
      if (after >= until || w.Media()->PlayState() != 3) break;
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << phase << ": the media did not reach " << until << " s";
        return;
      }
      QTest::qWait(15);
    }
  }

  static void Click(QWidget* w) {
    ASSERT_TRUE(w->isVisible() && w->isEnabled()) << w->objectName().toStdString();
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
  }
};

TEST_F(ViewsTest, StrokesFollowTheMediaClockInEveryViewLayout) {
  auto& w = OpenPlaying(Lesson(2));
  ASSERT_EQ(w.ViewMode(), player::TViewMode::vmNormal);
  ASSERT_EQ(w.NoteViewBox(), w.pbBig);
  const int wide = w.pbBig->width();
  Watch(w, w.pbBig, 2.5, "large view");

  // The notes go to the small view; the video takes the large one.
  Click(w.btnSwap);
  ASSERT_EQ(w.ViewMode(), player::TViewMode::vmSwap);
  ASSERT_EQ(w.NoteViewBox(), w.pbSmall);
  ASSERT_TRUE(WaitUntil([&] { return w.Media()->PlayState() == 3; }, 10000)) << "a swap pauses only for a moment";
  Watch(w, w.pbSmall, 6.5, "small view");

  // Back, in a larger window: the large view at its new size.
  Click(w.btnSwap);
  w.resize(w.width() + 300, w.height() + 120);
  ASSERT_TRUE(WaitUntil([&] { return w.Media()->PlayState() == 3 && w.pbBig->width() > wide + 200; }, 10000))
      << w.Media()->PlayState() << " " << w.Media()->Position() << " " << w.pbBig->width() << " " << wide;
  Watch(w, w.pbBig, 10.0, "resized large view");
  const QImage last = w.pbBig->grab().toImage();
  for (const auto& s : kStrokes) EXPECT_TRUE(StrokeShows(last, s)) << "stroke at " << s.Start;
}

TEST_F(ViewsTest, AnAudioLessonKeepsItsNotesLargeAndTheSwapButtonOff) {
  auto& w = OpenPlaying(Lesson(1));
  EXPECT_FALSE(w.btnSwap->isEnabled());
  EXPECT_FALSE(w.btnEntireVideo->isEnabled());
  // The left pane of an audio lesson is narrower than designed beside a
  // large note view, but wide enough for its texts.
  EXPECT_LT(w.pnlLeft->width(), player::kDesignedLeftPaneWidth);
  EXPECT_EQ(w.pnlLeft->width(), w.LeftPaneWidth(173));
  Watch(w, w.pbBig, 2.0, "audio");
}

TEST_F(ViewsTest, PlayPauseAndStopAnswerTheMouse) {
  auto& w = OpenPlaying(Lesson(1));
  ASSERT_TRUE(WaitUntil([&] { return w.Media()->Position() > 1.6; }, 15000));
  Click(w.btnPlay);
  ASSERT_TRUE(WaitUntil([&] { return w.Media()->PlayState() == 2; }, 5000)) << "pause";
  const double paused = w.Media()->Position();
  QTest::qWait(400);
  EXPECT_NEAR(w.Media()->Position(), paused, 0.05);
  // The stroke drawn before the pause stays in view.
  EXPECT_TRUE(StrokeShows(w.pbBig->grab().toImage(), kStrokes[0]));

  Click(w.btnPlay);
  ASSERT_TRUE(WaitUntil([&] { return w.Media()->PlayState() == 3; }, 5000)) << "play again";
  ASSERT_TRUE(WaitUntil([&] { return w.Media()->Position() > paused + 0.2; }, 5000));

  Click(w.btnStop);
  ASSERT_TRUE(WaitUntil([&] { return w.Media()->PlayState() == 1; }, 5000)) << "stop";
  QApplication::processEvents();
  EXPECT_NEAR(w.Media()->Position(), 0, 0.05);
  // Back at the start: the note is clean and play is offered again.
  EXPECT_FALSE(StrokeShows(w.pbBig->grab().toImage(), kStrokes[0]));
  EXPECT_TRUE(w.btnPlay->isEnabled());
  Click(w.btnPlay);
  EXPECT_TRUE(WaitUntil([&] { return w.Media()->PlayState() == 3; }, 5000)) << "play after stop";
}

TEST_F(ViewsTest, AClickOnThePositionBarWhileStoppedMovesTimeAndDrawing) {
  auto& w = OpenPlaying(Lesson(1));
  Click(w.btnStop);
  ASSERT_TRUE(WaitUntil([&] { return w.Media()->PlayState() == 1; }, 5000));
  QApplication::processEvents();
  // Two thirds along the bar: past the second stroke, before the third.
  auto* bar = w.jtMediaTracker;
  const QPoint at(bar->width() * 2 / 3, bar->height() / 2);
  QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, at);
  ASSERT_TRUE(WaitUntil([&] { return w.Media()->Position() > 6; }, 5000));
  EXPECT_NE(w.lblTime->text(), QStringLiteral("0:00:00"));
  EXPECT_NE(w.lblTime->text(), QStringLiteral("00:00"));
  const QImage shot = w.pbBig->grab().toImage();
  EXPECT_TRUE(StrokeShows(shot, kStrokes[0]));
  EXPECT_TRUE(StrokeShows(shot, kStrokes[1]));
  EXPECT_FALSE(StrokeShows(shot, kStrokes[2]));
}

TEST_F(ViewsTest, EscapeLeavesTheNoteFullScreen) {
  auto& w = OpenPlaying(Lesson(1));
  ASSERT_TRUE(WaitUntil([&] { return w.Media()->Position() > 1.6; }, 15000));
  Click(w.btnEntireNote);
  ASSERT_EQ(w.ViewMode(), player::TViewMode::vmEntireNote);
  ASSERT_NE(w.FullScreen(), nullptr);
  QWidget* full = w.FullScreen()->findChild<QWidget*>(QStringLiteral("pbBig"));
  ASSERT_NE(full, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return StrokeShows(full->grab().toImage(), kStrokes[0]); }, 5000));
  QTest::keyClick(w.FullScreen(), Qt::Key_Escape);
  ASSERT_TRUE(WaitUntil([&] { return w.ViewMode() == player::TViewMode::vmNormal && !w.FullScreen(); }, 5000));
  EXPECT_TRUE(WaitUntil([&] { return StrokeShows(w.pbBig->grab().toImage(), kStrokes[0]); }, 5000));
}

// Environment variables set for one test and put back after it.
class TScopedEnv {
 public:
  void Set(const char* name, const std::string& value) {
    const char* old = std::getenv(name);
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    setenv(name, value.c_str(), 1);
  }
  void Unset(const char* name) {
    const char* old = std::getenv(name);
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    unsetenv(name);
  }
  ~TScopedEnv() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second)
        setenv(it->first.c_str(), it->second->c_str(), 1);
      else
        unsetenv(it->first.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(ViewsTest, WithoutAnySoundTheLessonPlaysOnAndTheUserIsToldOnce) {
  // A machine with no sound server and no sound card: the player chooses
  // its sound output itself.
  const auto nothing = FreshDir("no-sound");
  std::filesystem::create_directories(nothing / "runtime");
  std::filesystem::permissions(nothing / "runtime", std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
  WriteFile(nothing / "alsa.conf", "");
  TScopedEnv env;
  env.Unset("VELTRA_MEDIA_AO");
  env.Set("PULSE_SERVER", "unix:" + (nothing / "no-pulse" / "native").string());
  env.Set("XDG_RUNTIME_DIR", (nothing / "runtime").string());
  env.Set("PIPEWIRE_REMOTE", (nothing / "no-pipewire").string());
  env.Set("ALSA_CONFIG_PATH", (nothing / "alsa.conf").string());
  env.Set("JACK_NO_START_SERVER", "1");
  env.Set("SDL_AUDIODRIVER", "veltra-no-sdl");

  auto& w = OpenPlaying(Lesson(1));
  Watch(w, w.pbBig, 2.0, "silent output");
  const auto shown = platform::TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Caption, u"VeltraPlayer");
  EXPECT_FALSE(shown[0].Text.empty());
}

TEST(Logo, SitsAtItsPlaceOnTheNote) {
  struct Case {
    int Place;
    QPoint At;
  };
  // A 100 x 50 logo on a 1024 x 768 note.
  const Case cases[] = {{1, {10, 10}},   {2, {462, 10}},   {3, {914, 10}},   {4, {10, 359}},  {5, {462, 359}},
                        {6, {914, 359}}, {7, {10, 708}},   {8, {462, 708}},  {9, {914, 708}}};
  for (const auto& c : cases) {
    const auto at = player::LogoPlace(c.Place, 1024, 768, 100, 50);
    ASSERT_TRUE(at) << c.Place;
    EXPECT_EQ(*at, c.At) << c.Place;
  }
  EXPECT_FALSE(player::LogoPlace(0, 1024, 768, 100, 50));
  EXPECT_FALSE(player::LogoPlace(10, 1024, 768, 100, 50));
}

TEST(Logo, IsDrawnWithItsTransparency) {
  const auto dir = FreshDir("logo");
  platform::TBitmap32 logo(100, 50);
  logo.Clear(0xFF0000FF);  // opaque blue
  ASSERT_TRUE(logo.SaveToFile(dir / "logo.png"));
  platform::TBitmap32 note(1024, 768);
  note.Clear(0xFFFFFFFF);
  player::DrawContentsLogo(note, dir / "logo.png", 5, 128);
  const platform::TColor32 mid = note.PixelS(462 + 50, 359 + 25);
  // Half of the blue over white.
  EXPECT_NEAR(int((mid >> 16) & 0xFF), 127, 3);
  EXPECT_NEAR(int(mid & 0xFF), 255, 1);
  EXPECT_EQ(note.PixelS(461, 359), 0xFFFFFFFFu);
  // A missing file or an unknown place leaves the note alone.
  platform::TBitmap32 clean(64, 64);
  clean.Clear(0xFFFFFFFF);
  player::DrawContentsLogo(clean, dir / "none.png", 5, 255);
  player::DrawContentsLogo(clean, dir / "logo.png", 12, 255);
  EXPECT_EQ(clean.PixelS(32, 32), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace veltra::test
