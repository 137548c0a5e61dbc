// The notes on the whole screen as a viewer uses them: a recorded lesson
// goes full screen from the window's button, the note fills the width of
// the screen (portrait) or stands centred (landscape), the tool bar comes up
// when the pointer reaches the bottom edge and drives the player with its
// buttons and bars, and the shortcut keys work in the view and on the bar.
// Everything is driven with mouse and key events on the shown windows.
#include "platform/MediaPlayer.h"
#include "platform/Resources.h"
#include "player-open/PlayerFixture.h"
#include "player/uFullScreen.h"
#include "player/uPlayerMain.h"
#include "player/uToolFrontForm.h"
#include "shared/PngImageButton.h"
#include "support/ContentsFixtures.h"
#include "support/PulseSound.h"
#include "support/TestSupport.h"
#include "support/XServer.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace veltra::test {
namespace {

using player::TViewMode;

constexpr int kPlaying = 3, kPaused = 2, kStopped = 1;

bool Reddish(QRgb c) { return qRed(c) > 180 && qGreen(c) < 110 && qBlue(c) < 110; }
bool White(QRgb c) { return qRed(c) > 235 && qGreen(c) > 235 && qBlue(c) > 235; }
bool Black(QRgb c) { return qRed(c) < 20 && qGreen(c) < 20 && qBlue(c) < 20; }

// A red pixel within two pixels of the point.
bool RedNear(const QImage& shot, QPoint c) {
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx)
      if (shot.rect().contains(c + QPoint(dx, dy)) && Reddish(shot.pixel(c + QPoint(dx, dy)))) return true;
  return false;
}

class FullScreenTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    // The hints the bar shares with the window.
    WriteFile(program / "Language" / "Player" / "ENU.lng",
              ReadFile(program / "Language" / "Player" / "ENU.lng") +
                  "[Hint]\r\n300=Start the repeat here\r\n303=Play\r\n304=Pause\r\n305=Stop\r\n"
                  "306=Previous note\r\n307=Next note\r\n");
  }

  std::filesystem::path Lesson(const std::string& name, int noteW, int noteH, double seconds,
                               std::vector<LessonStroke> strokes = {},
                               std::vector<std::string> notes = {"n1"},
                               std::vector<LessonNoteChange> changes = {}) {
    Lesson43 lesson;
    lesson.NoteWidth = noteW;
    lesson.NoteHeight = noteH;
    lesson.MediaKind = 1;
    lesson.Seconds = seconds;
    lesson.Strokes = std::move(strokes);
    lesson.Notes = std::move(notes);
    lesson.NoteChanges = std::move(changes);
    return PackContents(name, Lesson43Files(lesson));
  }

  // Opens the lesson as a double click on its file would and waits until
  // it plays.
  player::TfrmPlayerMain& OpenPlaying(const std::filesystem::path& file) {
    auto& w = Start();
    w.OpenFile(file.u16string());
    EXPECT_TRUE(WaitMediaOpen());
    EXPECT_TRUE(WaitUntil([&] { return w.Media()->PlayState() == kPlaying; }, 15000));
    return w;
  }

  static void Click(QWidget* w) {
    ASSERT_TRUE(w->isVisible() && w->isEnabled()) << w->objectName().toStdString();
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
  }

  player::TfrmFullScreen& EnterFullScreen(player::TfrmPlayerMain& w) {
    Click(w.btnEntireNote);
    EXPECT_EQ(w.ViewMode(), TViewMode::vmEntireNote);
    EXPECT_TRUE(w.FullScreen() && w.FullScreen()->isVisible());
    // A layout change pauses for a moment only.
    EXPECT_TRUE(WaitUntil([&] { return w.Media()->PlayState() == kPlaying; }, 10000));
    return *w.FullScreen();
  }

  // The pointer moved, without a button, to height y of the full-screen
  // window: the move reaches the note's paint box under it. (The offscreen
  // platform would give a move made with the cursor to the main window,
  // which lies at the same place.)
  static void PointerAt(player::TfrmFullScreen& full, int y) {
    QWidget* under = full.pbBig;
    const QPoint local = under->mapFrom(&full, QPoint(full.width() / 2, y));
    QMouseEvent move(QEvent::MouseMove, local, under->mapToGlobal(local), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(under, &move);
    QApplication::processEvents();
  }

  player::TfrmToolFrontForm& BringUpToolBar(player::TfrmPlayerMain& w) {
    player::TfrmFullScreen& full = *w.FullScreen();
    PointerAt(full, full.height() - 5);
    player::TfrmToolFrontForm& bar = w.ToolFront();
    EXPECT_TRUE(bar.isVisible()) << "the tool bar comes up at the bottom edge";
    return bar;
  }

  // Puts the media at a position, paused or playing (the way there is not
  // what is tested).
  static void GoTo(player::TfrmPlayerMain& w, double pos, bool playing) {
    if (w.Media()->PlayState() != kPaused) {
      w.Media()->Pause();
      ASSERT_TRUE(WaitUntil([&] { return w.Media()->PlayState() == kPaused; }, 5000));
    }
    player::WasIdle = true;
    w.JumpContents(pos, false);
    ASSERT_TRUE(WaitUntil([&] { return std::abs(w.Media()->Position() - pos) < 0.3; }, 5000));
    if (playing) {
      w.Media()->Play();
      ASSERT_TRUE(WaitUntil([&] { return w.Media()->PlayState() == kPlaying; }, 5000));
    }
  }

  // The tool bar shows what the window shows.
  static void ExpectMirrored(const player::TfrmPlayerMain& w, const player::TfrmToolFrontForm& bar,
                             const char* when) {
    const std::pair<TPngImageButton*, TPngImageButton*> twins[] = {
        {bar.btnPlay, w.btnPlay}, {bar.btnStop, w.btnStop}, {bar.btnPrev, w.btnPrev},
        {bar.btnNext, w.btnNext}, {bar.btnSelStart, w.btnSelStart}, {bar.btnSelEnd, w.btnSelEnd},
        {bar.btnSelClear, w.btnSelClear}, {bar.btnMute, w.btnMute}};
    for (const auto& [mine, theirs] : twins) {
      const std::string name = mine->objectName().toStdString();
      EXPECT_EQ(mine->isEnabled(), theirs->isEnabled()) << when << ": " << name;
      EXPECT_EQ(mine->Hint(), theirs->Hint()) << when << ": " << name;
    }
    EXPECT_EQ(bar.btnPlay->PngNormal(), w.btnPlay->PngNormal()) << when;
    EXPECT_EQ(bar.btnMute->PngNormal(), w.btnMute->PngNormal()) << when;
    EXPECT_EQ(bar.jtMediaTracker->Maximum(), w.jtMediaTracker->Maximum()) << when;
    EXPECT_EQ(bar.jtMediaTracker->Value(), w.jtMediaTracker->Value()) << when;
    EXPECT_EQ(bar.jtMediaTracker->SelStart(), w.jtMediaTracker->SelStart()) << when;
    EXPECT_EQ(bar.jtMediaTracker->SelEnd(), w.jtMediaTracker->SelEnd()) << when;
    EXPECT_EQ(bar.jtMediaTracker->isEnabled(), w.jtMediaTracker->isEnabled()) << when;
    EXPECT_EQ(bar.jtVolume->Value(), w.jtVolume->Value()) << when;
    EXPECT_EQ(bar.lblTime->text(), w.lblTime->text()) << when;
    EXPECT_EQ(bar.lblTotalTime->text(), w.lblTotalTime->text()) << when;
  }
};

// ---------------------------------------------------------------- the note

TEST_F(FullScreenTest, APortraitNoteFillsTheWidthAndScrolls) {
  // A tall note with a stroke across its lower part.
  const LessonStroke low{0.5f, 50, 1000, 550, 1000};
  auto& w = OpenPlaying(Lesson("portrait.vlt", 600, 1200, 8, {low}));
  w.resize(1000, 700);
  player::TfrmFullScreen& full = EnterFullScreen(w);
  QScrollArea& box = *full.ScrollBox1;
  ASSERT_TRUE(WaitUntil([&] { return box.verticalScrollBar()->isVisible(); }, 5000)) << "a portrait note scrolls";
  const int viewW = box.viewport()->width();
  EXPECT_EQ(full.pbBig->width(), viewW);
  EXPECT_EQ(full.pbBig->height(), static_cast<int>(std::lround(1200.0 * viewW / 600)));
  EXPECT_GT(box.verticalScrollBar()->maximum(), 0);
  const double k = viewW / 600.0;
  const QPoint strokeMid(static_cast<int>(300 * k), static_cast<int>(1000 * k));
  ASSERT_TRUE(WaitUntil([&] { return RedNear(full.pbBig->grab().toImage(), strokeMid); }, 8000))
      << "the stroke is drawn at the full width's scale";
  const QImage page = full.pbBig->grab().toImage();
  EXPECT_TRUE(White(page.pixel(2, 2))) << "the note reaches the left edge";
  EXPECT_TRUE(White(page.pixel(viewW - 3, 2))) << "and the right edge";
  // Scrolled to the stroke, the view shows it.
  box.verticalScrollBar()->setValue(strokeMid.y() - box.viewport()->height() / 2);
  QApplication::processEvents();
  const QImage seen = box.viewport()->grab().toImage();
  EXPECT_TRUE(RedNear(seen, strokeMid - QPoint(0, box.verticalScrollBar()->value())));
  // Scrolled down, the middle of the screen lies far below the window's
  // height on the note: the bar still waits for the screen's bottom edge.
  ASSERT_GT(box.verticalScrollBar()->value(), full.height() / 2);
  PointerAt(full, full.height() / 2);
  EXPECT_FALSE(w.ToolFront().isVisible());
  PointerAt(full, full.height() - 10);
  EXPECT_TRUE(w.ToolFront().isVisible());
  QTest::keyClick(box.viewport(), Qt::Key_Escape);
  EXPECT_TRUE(WaitUntil([&] { return !w.FullScreen(); }, 5000));
}

TEST_F(FullScreenTest, ALandscapeNoteIsFittedAndCentredWithoutAScrollBar) {
  const LessonStroke mid{0.5f, 100, 300, 1100, 300};
  auto& v = OpenPlaying(Lesson("landscape.vlt", 1200, 600, 8, {mid}));
  v.resize(1000, 700);
  player::TfrmFullScreen& wide = EnterFullScreen(v);
  QApplication::processEvents();
  EXPECT_FALSE(wide.ScrollBox1->verticalScrollBar()->isVisible());
  const QSize area = wide.ScrollBox1->viewport()->size();
  const double s = std::min(area.width() / 1200.0, area.height() / 600.0);
  const int drawH = static_cast<int>(std::lround(600 * s));
  const int top = (area.height() - drawH) / 2;
  ASSERT_GT(top, 20) << "the note is wider than the window: bands above and below";
  ASSERT_TRUE(WaitUntil(
      [&] {
        return RedNear(wide.pbBig->grab().toImage(),
                       QPoint(area.width() / 2, top + static_cast<int>(300 * s)));
      },
      8000));
  const QImage shot = wide.pbBig->grab().toImage();
  EXPECT_TRUE(Black(shot.pixel(area.width() / 2, top / 2))) << "black above the note";
  EXPECT_TRUE(Black(shot.pixel(area.width() / 2, area.height() - top / 2))) << "black below the note";
  EXPECT_TRUE(White(shot.pixel(area.width() / 2, top + 5))) << "the note's top edge";
  EXPECT_TRUE(White(shot.pixel(area.width() / 2, top + drawH - 5))) << "the note's bottom edge";
}

// ---------------------------------------------------------------- the keys

TEST_F(FullScreenTest, TheJumpKeysWorkInTheViewAndOnTheToolBar) {
  auto& w = OpenPlaying(Lesson("long.vlt", 1024, 768, 120));
  ASSERT_NEAR(w.jtMediaTracker->Maximum(), 120, 1);
  player::TfrmFullScreen& full = EnterFullScreen(w);
  player::TfrmToolFrontForm& bar = BringUpToolBar(w);
  struct TCase {
    double from;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    bool playing;
    double to;  // -1: no jump
  };
  // Jump lengths as set by default: 10 s, Ctrl 60 s, Shift 300 s.
  const TCase cases[] = {
      {5, Qt::Key_Left, Qt::NoModifier, false, 0},
      {100, Qt::Key_Left, Qt::NoModifier, false, 90},
      {100, Qt::Key_Left, Qt::ControlModifier, false, 40},
      {100, Qt::Key_Left, Qt::ShiftModifier, false, 0},
      {100, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier, false, 90},
      {50, Qt::Key_Right, Qt::NoModifier, false, 60},
      {50, Qt::Key_Right, Qt::ControlModifier, false, 110},
      {100, Qt::Key_Right, Qt::ControlModifier, false, -1},
      {50, Qt::Key_Left, Qt::NoModifier, true, 40},
      {115, Qt::Key_Right, Qt::NoModifier, true, -1},
  };
  for (const bool onBar : {false, true}) {
    // The view's keys arrive where its focus is: the scroll box.
    QWidget* target = onBar ? static_cast<QWidget*>(&bar) : full.ScrollBox1;
    for (const TCase& c : cases) {
      const std::string what = std::string(onBar ? "tool bar " : "view ") + std::to_string(c.from) + " s, key " +
                               std::to_string(c.key) + " mods " + std::to_string(c.mods.toInt());
      GoTo(w, c.from, c.playing);
      const double before = w.Media()->Position();
      QTest::keyClick(target, c.key, c.mods);
      if (c.to < 0) {
        // Nothing happens: no jump and, while playing, no pause.
        EXPECT_GE(w.Media()->Position(), before - 0.05) << what;
        EXPECT_NEAR(w.jtMediaTracker->Value(), before, 1.0) << what;
        EXPECT_EQ(w.Media()->PlayState(), c.playing ? kPlaying : kPaused) << what;
        continue;
      }
      EXPECT_NEAR(w.jtMediaTracker->Value(), c.to, 0.01) << what;
      EXPECT_NEAR(bar.jtMediaTracker->Value(), c.to, 0.01) << what << ": the tool bar's seek bar too";
      if (c.playing) {
        EXPECT_TRUE(WaitUntil([&] { return w.Media()->PlayState() == kPlaying; }, 5000)) << what << ": plays on";
        EXPECT_NEAR(w.Media()->Position(), c.to, 0.6) << what;
      } else {
        EXPECT_TRUE(WaitUntil([&] { return std::abs(w.Media()->Position() - c.to) < 0.05; }, 5000))
            << what << ": the media is at " << w.Media()->Position();
        QTest::qWait(150);
        EXPECT_EQ(w.Media()->PlayState(), kPaused) << what << ": stays paused";
      }
    }
  }
  ASSERT_EQ(w.ViewMode(), TViewMode::vmEntireNote);

  // Space pauses and plays, from the view and from the bar; the bar shows
  // the picture and hint of what a click would do next.
  GoTo(w, 20, true);
  const QImage pausePicture = platform::LoadPngResource(u"pause_normal");
  const QImage playPicture = platform::LoadPngResource(u"play_normal");
  // (The control's state is read before its news of the change arrives.)
  const auto shows = [&](const QImage& picture) {
    return WaitUntil([&] { return bar.btnPlay->PngNormal() == picture; }, 5000);
  };
  EXPECT_TRUE(shows(pausePicture));
  QTest::keyClick(full.ScrollBox1, Qt::Key_Space);
  ASSERT_TRUE(WaitUntil([&] { return w.Media()->PlayState() == kPaused; }, 5000));
  EXPECT_TRUE(shows(playPicture));
  EXPECT_EQ(bar.btnPlay->Hint(), QStringLiteral("Play"));
  QTest::keyClick(&bar, Qt::Key_Space);
  ASSERT_TRUE(WaitUntil([&] { return w.Media()->PlayState() == kPlaying; }, 5000));
  EXPECT_TRUE(shows(pausePicture));
  EXPECT_EQ(bar.btnPlay->Hint(), QStringLiteral("Pause"));
  ExpectMirrored(w, bar, "after Space");

  // The repeat range from the keys, on the bar's seek bar as on the window's.
  GoTo(w, 30, false);
  QTest::keyClick(full.ScrollBox1, '[');
  EXPECT_NEAR(bar.jtMediaTracker->SelStart(), 30, 0.3);
  EXPECT_FALSE(bar.btnPlay->isEnabled()) << "play waits for the range's end";
  GoTo(w, 40, false);
  QTest::keyClick(&bar, ']');
  EXPECT_NEAR(bar.jtMediaTracker->SelEnd(), 40, 0.3);
  EXPECT_TRUE(bar.btnPlay->isEnabled());
  EXPECT_FALSE(bar.jtMediaTracker->isEnabled()) << "the seek bar rests while a range is set";
  ExpectMirrored(w, bar, "range set");
  QTest::keyClick(full.ScrollBox1, '\\');
  EXPECT_EQ(bar.jtMediaTracker->SelStart(), -1);
  EXPECT_EQ(bar.jtMediaTracker->SelEnd(), -1);
  EXPECT_TRUE(bar.jtMediaTracker->isEnabled());
  ExpectMirrored(w, bar, "range cleared");

  // The keys the view does not have do nothing there: C would swap the
  // window's views, F5 open the settings.
  QTest::keyClick(full.ScrollBox1, Qt::Key_C);
  QTest::keyClick(full.ScrollBox1, Qt::Key_F5);
  EXPECT_EQ(w.ViewMode(), TViewMode::vmEntireNote);
  EXPECT_TRUE(platform::TDialogScript::Shown().empty());

  // S stops; a stop ends the full screen and takes the bar with it.
  QTest::keyClick(&bar, Qt::Key_S);
  ASSERT_TRUE(WaitUntil([&] { return w.Media()->PlayState() == kStopped; }, 5000));
  EXPECT_TRUE(WaitUntil([&] { return w.ViewMode() == TViewMode::vmNormal && !w.FullScreen(); }, 5000));
  EXPECT_FALSE(bar.isVisible());
}

TEST_F(FullScreenTest, EscapeLeavesOnlyWithShortcutsOnAndTheRestoreButtonAlways) {
  auto& w = OpenPlaying(Lesson("escape.vlt", 1024, 768, 30));
  struct TCase {
    bool shortcuts;
    bool leaves;
  };
  for (const TCase c : {TCase{true, true}, TCase{false, false}}) {
    player::UseShortKey = c.shortcuts;
    player::TfrmFullScreen& full = EnterFullScreen(w);
    player::TfrmToolFrontForm& bar = BringUpToolBar(w);
    // Escape on the bar never leaves.
    QTest::keyClick(&bar, Qt::Key_Escape);
    QTest::qWait(100);
    EXPECT_EQ(w.ViewMode(), TViewMode::vmEntireNote);
    if (!c.shortcuts) {
      // Without shortcuts no key does anything, neither in the view nor on the bar.
      GoTo(w, 15, false);
      QTest::keyClick(full.ScrollBox1, Qt::Key_Left);
      QTest::keyClick(&bar, Qt::Key_Right);
      QTest::keyClick(full.ScrollBox1, Qt::Key_Space);
      QTest::keyClick(&bar, Qt::Key_Space);
      QTest::qWait(150);
      EXPECT_NEAR(w.Media()->Position(), 15, 0.05);
      EXPECT_EQ(w.Media()->PlayState(), kPaused);
    }
    QTest::keyClick(full.ScrollBox1, Qt::Key_Escape);
    QTest::qWait(200);
    if (c.leaves) {
      EXPECT_TRUE(WaitUntil([&] { return w.ViewMode() == TViewMode::vmNormal && !w.FullScreen(); }, 5000));
      EXPECT_FALSE(bar.isVisible()) << "the bar goes with the view";
      continue;
    }
    EXPECT_EQ(w.ViewMode(), TViewMode::vmEntireNote) << "Escape without shortcuts stays";
    ASSERT_TRUE(w.FullScreen() && w.FullScreen()->isVisible());
    // The restore button is the way back.
    BringUpToolBar(w);
    Click(bar.btnRestore);
    EXPECT_TRUE(WaitUntil([&] { return w.ViewMode() == TViewMode::vmNormal && !w.FullScreen(); }, 5000));
    EXPECT_FALSE(bar.isVisible());
  }
}

// ---------------------------------------------------------------- the tool bar

TEST_F(FullScreenTest, TheToolBarFollowsThePointerAndDrivesThePlayer) {
  // Three notes, changed at 4 and 8 seconds.
  auto& w = OpenPlaying(Lesson("notes.vlt", 1024, 768, 14, {}, {"n1", "n2", "n3"},
                               {{4.0f, "n2"}, {8.0f, "n3"}}));
  w.setGeometry(0, 0, 1920, 1000);
  player::TfrmFullScreen& full = EnterFullScreen(w);
  ASSERT_EQ(full.width(), 1920);
  player::TfrmToolFrontForm& bar = w.ToolFront();
  EXPECT_FALSE(bar.isVisible()) << "hidden until the pointer reaches the bottom";

  // The bottom band of 62 pixels shows the bar at its place; above it the
  // bar goes.
  PointerAt(full, full.height() - 63);
  EXPECT_FALSE(bar.isVisible());
  PointerAt(full, full.height() - 62);
  ASSERT_TRUE(bar.isVisible());
  EXPECT_EQ(bar.pos(), full.mapToGlobal(QPoint(499, full.height() - 62)));
  EXPECT_EQ(bar.size(), QSize(877, 62));
  PointerAt(full, full.height() / 2);
  EXPECT_FALSE(bar.isVisible());
  BringUpToolBar(w);

  // Its shape is its picture's: the corner's colour is cut away.
  EXPECT_FALSE(bar.mask().contains(QPoint(0, 0)));
  EXPECT_TRUE(bar.mask().contains(QPoint(438, 30)));
  EXPECT_TRUE(bar.mask().contains(QPoint(2, 57))) << "the seek bar's row is whole";
  // Every button has its pictures and the hints of the window's buttons.
  for (TPngImageButton* b : {bar.btnPlay, bar.btnStop, bar.btnPrev, bar.btnNext, bar.btnSelStart, bar.btnSelEnd,
                             bar.btnSelClear, bar.btnRestore, bar.btnMute})
    EXPECT_FALSE(b->PngNormal().isNull()) << b->objectName().toStdString();
  EXPECT_EQ(bar.btnRestore->PngNormal(), platform::LoadPngResource(u"restore_normal"));
  EXPECT_EQ(bar.btnSelStart->PngNormal(), platform::LoadPngResource(u"selstart_normal"));
  EXPECT_EQ(bar.btnNext->Hint(), QStringLiteral("Next note"));
  ExpectMirrored(w, bar, "shown while playing");

  // Play and pause.
  Click(bar.btnPlay);
  ASSERT_TRUE(WaitUntil([&] { return w.Media()->PlayState() == kPaused; }, 5000));
  EXPECT_TRUE(WaitUntil([&] { return bar.btnPlay->Hint() == QStringLiteral("Play"); }, 5000));
  ExpectMirrored(w, bar, "paused from the bar");

  // Next and previous note.
  Click(bar.btnNext);
  EXPECT_TRUE(WaitUntil([&] { return w.CurrNote() == 1; }, 5000));
  EXPECT_NEAR(w.Media()->Position(), 4, 0.3);
  Click(bar.btnNext);
  EXPECT_TRUE(WaitUntil([&] { return w.CurrNote() == 2; }, 5000));
  Click(bar.btnPrev);
  EXPECT_TRUE(WaitUntil([&] { return w.CurrNote() == 1; }, 5000));
  EXPECT_EQ(w.Media()->PlayState(), kPaused) << "a paused lesson stays paused";
  ExpectMirrored(w, bar, "after the note buttons");

  // The seek bar: a click three quarters along jumps there.
  player::TVorskTracker& seek = *bar.jtMediaTracker;
  const QPoint at(seek.TumbMin() + (seek.TumbMax() - seek.TumbMin()) * 3 / 4, seek.height() / 2);
  QTest::mousePress(&seek, Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseRelease(&seek, Qt::LeftButton, Qt::NoModifier, at);
  EXPECT_NEAR(w.Media()->Position(), seek.Value(), 0.3);
  EXPECT_NEAR(seek.Value(), 14 * 0.75, 0.8);
  EXPECT_TRUE(WaitUntil([&] { return w.CurrNote() == 2; }, 5000)) << "the note of that time";
  EXPECT_EQ(w.Media()->PlayState(), kPaused);
  ExpectMirrored(w, bar, "after the seek bar");

  // The repeat range from the bar's buttons.
  GoTo(w, 5, false);
  Click(bar.btnSelStart);
  EXPECT_NEAR(w.jtMediaTracker->SelStart(), 5, 0.3);
  EXPECT_FALSE(bar.btnPlay->isEnabled());
  GoTo(w, 9, false);
  Click(bar.btnSelEnd);
  EXPECT_NEAR(w.jtMediaTracker->SelEnd(), 9, 0.3);
  ExpectMirrored(w, bar, "range from the bar");
  Click(bar.btnSelClear);
  EXPECT_EQ(w.jtMediaTracker->SelStart(), -1);
  ExpectMirrored(w, bar, "range cleared from the bar");

  // Playing from the bar; the time label follows the window's.
  Click(bar.btnPlay);
  ASSERT_TRUE(WaitUntil([&] { return w.Media()->PlayState() == kPlaying; }, 5000));
  ASSERT_TRUE(WaitUntil([&] { return w.Media()->Position() > 10.2; }, 8000));
  ExpectMirrored(w, bar, "playing again");

  // Stop ends the full screen.
  Click(bar.btnStop);
  ASSERT_TRUE(WaitUntil([&] { return w.Media()->PlayState() == kStopped; }, 5000));
  EXPECT_TRUE(WaitUntil([&] { return w.ViewMode() == TViewMode::vmNormal && !w.FullScreen(); }, 5000));
  EXPECT_FALSE(bar.isVisible());
}

TEST_F(FullScreenTest, TheVideoFullScreenHasTheSameToolBar) {
  Lesson43 lesson;
  lesson.MediaKind = 2;
  lesson.Seconds = 20;
  auto& w = OpenPlaying(PackContents("video.vlt", Lesson43Files(lesson)));
  w.setGeometry(0, 0, 1400, 900);
  Click(w.btnEntireVideo);
  ASSERT_EQ(w.ViewMode(), TViewMode::vmEntireVideo);
  // The change of view pauses for a moment and plays on.
  ASSERT_TRUE(WaitUntil([&] { return !player::PausedBySwap && w.Media()->PlayState() == kPlaying; }, 10000));
  QWidget& video = *w.MediaPlayer;
  ASSERT_TRUE(WaitUntil([&] { return video.isVisible() && video.height() == w.height(); }, 5000));
  const auto pointerAt = [&](int y) {
    const QPoint local = video.mapFrom(&w, QPoint(w.width() / 2, y));
    QMouseEvent move(QEvent::MouseMove, local, video.mapToGlobal(local), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&video, &move);
  };
  player::TfrmToolFrontForm& bar = w.ToolFront();
  pointerAt(w.height() / 2);
  EXPECT_FALSE(bar.isVisible());
  pointerAt(w.height() - 30);
  ASSERT_TRUE(bar.isVisible());
  // The video fills the screen; one narrower than the bar keeps the bar's
  // left end on it.
  EXPECT_EQ(bar.pos(), w.mapToGlobal(QPoint(std::max((w.width() - 921) / 2, 0), w.height() - 62)));
  ExpectMirrored(w, bar, "over the video");
  Click(bar.btnPlay);
  ASSERT_TRUE(WaitUntil([&] { return w.Media()->PlayState() == kPaused; }, 5000));
  EXPECT_TRUE(WaitUntil([&] { return bar.btnPlay->Hint() == QStringLiteral("Play"); }, 5000));
  // The restore button gives the window its bars back.
  Click(bar.btnRestore);
  EXPECT_EQ(w.ViewMode(), TViewMode::vmNormal);
  EXPECT_FALSE(bar.isVisible());
  EXPECT_TRUE(w.pnlBar->isVisible());
  EXPECT_EQ(w.Media()->PlayState(), kPaused);
}

// ---------------------------------------------------------------- the volume

constexpr const char* kSink = TPulseServer::kSink;

class FullScreenVolume : public FullScreenTest {
 protected:
  void SetUp() override {
    FullScreenTest::SetUp();
    std::string why;
    if (!server.Start(why)) VELTRA_MISSING(why);
  }
  void TearDown() override {
    FullScreenTest::TearDown();
    server.Stop();
  }
  TPulseServer server;
};

TEST_F(FullScreenVolume, TheToolBarsVolumeAndMuteWorkOnTheSinkLikeTheWindows) {
  ASSERT_TRUE(Pactl({"set-sink-volume", kSink, "45%"}));
  ASSERT_TRUE(Pactl({"set-sink-mute", kSink, "0"}));
  auto& w = OpenPlaying(Lesson("volume.vlt", 1024, 768, 30));
  player::TfrmFullScreen& full = EnterFullScreen(w);
  player::TfrmToolFrontForm& bar = BringUpToolBar(w);
  EXPECT_EQ(bar.jtVolume->Value(), 45);
  EXPECT_TRUE(bar.jtVolume->isEnabled());

  // Changes made by another program reach both bars.
  for (const int percent : {20, 85}) {
    ASSERT_TRUE(Pactl({"set-sink-volume", kSink, QString("%1%").arg(percent)}));
    EXPECT_TRUE(WaitUntil([&] { return bar.jtVolume->Value() == percent && w.jtVolume->Value() == percent; }))
        << "the bars show " << bar.jtVolume->Value() << " and " << w.jtVolume->Value() << ", the sink " << percent;
  }

  // The bar moved with the mouse sets the sink and the window's bar.
  player::TVorskTracker& vol = *bar.jtVolume;
  for (const double fraction : {0.3, 0.7}) {
    const QPoint at(vol.TumbMin() + static_cast<int>(fraction * (vol.TumbMax() - vol.TumbMin())), vol.height() / 2);
    QTest::mousePress(&vol, Qt::LeftButton, {}, at);
    QTest::mouseRelease(&vol, Qt::LeftButton, {}, at);
    const int shown = static_cast<int>(vol.Value());
    EXPECT_NEAR(shown, fraction * 100, 6);
    EXPECT_EQ(SinkPercent(), shown);
    EXPECT_EQ(w.jtVolume->Value(), shown);
    QTest::qWait(150);
    EXPECT_EQ(vol.Value(), shown) << "the server's news of the change keeps it";
  }

  // Up and Down in the view and on the bar step both bars and the sink.
  ASSERT_TRUE(Pactl({"set-sink-volume", kSink, "50%"}));
  ASSERT_TRUE(WaitUntil([&] { return bar.jtVolume->Value() == 50; }));
  QTest::keyClick(full.ScrollBox1, Qt::Key_Up);
  EXPECT_EQ(bar.jtVolume->Value(), 60);
  EXPECT_EQ(SinkPercent(), 60);
  QTest::keyClick(&bar, Qt::Key_Down);
  QTest::keyClick(&bar, Qt::Key_Down);
  EXPECT_EQ(bar.jtVolume->Value(), 40);
  EXPECT_EQ(w.jtVolume->Value(), 40);
  EXPECT_EQ(SinkPercent(), 40);
  EXPECT_EQ(full.ScrollBox1->verticalScrollBar()->value(), 0) << "the arrows do not scroll the view";

  // Mute from the bar's button, from the M key, and from outside.
  const QImage off = platform::LoadPngResource(u"VOLUME_OFF"), on = platform::LoadPngResource(u"VOLUME_ON");
  Click(bar.btnMute);
  EXPECT_EQ(SinkMuted(), true);
  EXPECT_EQ(bar.btnMute->PngNormal(), off);
  EXPECT_EQ(w.btnMute->PngNormal(), off);
  QTest::keyClick(full.ScrollBox1, Qt::Key_M);
  EXPECT_EQ(SinkMuted(), false);
  EXPECT_EQ(bar.btnMute->PngNormal(), on);
  ASSERT_TRUE(Pactl({"set-sink-mute", kSink, "1"}));
  EXPECT_TRUE(WaitUntil([&] { return bar.btnMute->PngNormal() == off && w.btnMute->PngNormal() == off; }));
  QTest::keyClick(&bar, Qt::Key_M);
  EXPECT_EQ(SinkMuted(), false);
  EXPECT_TRUE(WaitUntil([&] { return bar.btnMute->PngNormal() == on && w.btnMute->PngNormal() == on; }));
  ExpectMirrored(w, bar, "after the volume");
}

// ---------------------------------------------------------------- on a real X server

// What the screen shows: the note centred over the whole window, and the
// tool bar over its bottom edge when the pointer goes there, its cut-away
// corners showing the note view beneath.
TEST_F(FullScreenTest, OnAnXServerTheViewAndItsToolBarAreWhatTheScreenShows) {
  if (!OnPrivateXServer()) {
    RunOnPrivateXServer("FullScreenTest.OnAnXServerTheViewAndItsToolBarAreWhatTheScreenShows",
                        {QSize(1920, 1080), {}});
    return;
  }
  const LessonStroke stroke{0.3f, 200, 384, 824, 384};
  auto& w = OpenPlaying(Lesson("screen.vlt", 1024, 768, 20, {stroke}));
  ASSERT_EQ(w.geometry(), QRect(0, 0, 1920, 1080)) << "the window covers the screen";
  player::TfrmFullScreen& full = EnterFullScreen(w);
  ASSERT_TRUE(WaitUntil([&] { return full.windowHandle() && full.windowHandle()->isExposed(); }));
  QScreen* screen = QGuiApplication::primaryScreen();
  const auto grab = [&] { return screen->grabWindow(0).toImage(); };
  // The note 1024 x 768 fitted into 1920 x 1080: 1440 wide from x 240.
  const QPoint strokeMid(240 + 512 * 1440 / 1024, 384 * 1080 / 768);
  ASSERT_TRUE(WaitUntil([&] { return RedNear(grab(), strokeMid); }, 10000)) << "the stroke on the screen";
  const QImage view = grab();
  view.save(QString::fromStdString((TempDir() / "fullscreen-view.png").string()));
  EXPECT_TRUE(Black(view.pixel(100, 540))) << "black beside the note";
  EXPECT_TRUE(White(view.pixel(260, 540))) << "the note's left part";
  EXPECT_TRUE(Black(view.pixel(1820, 540)));

  // The pointer at the bottom edge, as a user moves it.
  QCursor::setPos(960, 1075);
  player::TfrmToolFrontForm& bar = w.ToolFront();
  ASSERT_TRUE(WaitUntil([&] { return bar.isVisible() && bar.windowHandle()->isExposed(); }, 5000));
  EXPECT_EQ(bar.geometry(), QRect(499, 1018, 877, 62));
  const QImage buttons = bar.grab().toImage();
  const QPoint play = bar.btnPlay->geometry().center();
  ASSERT_TRUE(WaitUntil([&] { return grab().pixel(QPoint(499, 1018) + play) == buttons.pixel(play); }, 5000))
      << "the play button on the screen";
  const QImage shot = grab();
  shot.save(QString::fromStdString((TempDir() / "fullscreen-toolbar.png").string()));
  const QPoint restore = bar.btnRestore->geometry().center();
  EXPECT_EQ(shot.pixel(QPoint(499, 1018) + restore), buttons.pixel(restore));
  // The cut-away corner shows the note beneath, not the bar.
  const QPoint corner(499 + 1, 1018 + 1);
  EXPECT_EQ(shot.pixel(corner), view.pixel(corner)) << std::hex << shot.pixel(corner);
  EXPECT_TRUE(White(view.pixel(corner)));
  const QRgb inside = shot.pixel(499 + 200, 1018 + 10);
  EXPECT_EQ(inside, buttons.pixel(200, 10)) << "the bar's own background";

  // Up again: the bar goes.
  QCursor::setPos(960, 500);
  EXPECT_TRUE(WaitUntil([&] { return !bar.isVisible(); }, 5000));
}

}  // namespace
}  // namespace veltra::test
