// The whole road of a lesson: the board records with the synthetic
// microphone while strokes are drawn at known moments, stops and saves the
// contents file; the player opens it and replays it on the real media clock
// (headless output). Each stroke must be drawn on the note only once the
// clock has passed its moment, and at the first step of the replay that
// finds it due; a jump back and forth must leave the picture that playing
// through left.
//
// The replay reads the media clock before every point it draws, so the test
// looks at the replay at each of those readings: what was drawn since the
// previous reading was drawn on that reading's clock. The checks then hold
// however slowly the machine runs the replay's steps.
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "board/canvas/PaintBox.h"
#include "board/uCanvas.h"
#include "board/uVideoCap.h"
#include "platform/VideoPreview.h"
#include "player-open/PlayerFixture.h"
#include "player-open/WatchedMedia.h"
#include "player/uPub.h"
#include "shared/uEvent_43.h"
#include "shared/uTypes.h"
#include "support/BoardParts.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;

void Pump(int ms) {
  WaitUntil([] { return false; }, ms);
}

int IndexOf(const std::vector<std::u16string>& list, std::u16string_view name) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i] == name) return static_cast<int>(i);
  return -1;
}

// A colour is near another when every channel is within tol (anti-aliasing).
bool Near(QRgb a, QRgb b, int tol) {
  for (int s = 0; s < 32; s += 8)
    if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > tol) return false;
  return true;
}

int DifferentPixels(const QImage& a, const QImage& b) {
  EXPECT_EQ(a.size(), b.size());
  if (a.size() != b.size()) return a.width() * a.height();
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += !Near(a.pixel(x, y), b.pixel(x, y), 40);
  return n;
}

// A stroke as the board stamped it: its moment on the recording and the
// points it went through on the note.
struct TStrokeMark {
  std::uint16_t EventID = 0;
  double MediaPos = 0;
  std::vector<QPoint> Points;
};

// What the test saw of a stroke during the replay: the clock reading on
// which its first point was drawn and the replay's step that drew it, the
// step in which a clock reading first reached its moment, and whether the
// note was seen without and with it.
struct TStrokeWatch {
  std::optional<double> DrawnAt;
  std::int64_t DrawnInStep = -1;
  std::int64_t DueInStep = -1;
  bool SeenAbsent = false, SeenShown = false;
};

class LessonRoad : public PlayerTest {
 protected:
  void SetUp() override {
    // The synthetic devices must be there before the board lists devices.
    setenv("VELTRA_TEST_DEVICES", "1", 1);
    PlayerTest::SetUp();
    ResetGlobals();
    boardSettings = FreshDir("board-settings");
    boardProgram = FreshDir("board-program");
    for (const char* folder : {"Audio Profiles", "Video Profiles"})
      fs::copy(BinDir() / folder, boardProgram / folder, fs::copy_options::recursive);
    lessons = FreshDir("lessons");
  }
  void TearDown() override {
    board.reset();
    if (window) window->SetMediaControl(nullptr);
    PlayerTest::TearDown();
  }

  void Mouse(QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QWidget* pb = PagePaintBox(*board);
    QMouseEvent event(type, QPointF(p), QPointF(pb->mapToGlobal(p)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(pb, &event);
  }

  // A short pen stroke; its moment and note points are read back from what
  // the board stamped.
  TStrokeMark Stroke(QPoint from) {
    Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= 3; ++i) Mouse(QEvent::MouseMove, from + QPoint(20 * i, 5 * i), Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, from + QPoint(60, 15), Qt::LeftButton, Qt::NoButton);
    const TEventMaster& m = *MasterLists[0].back();
    EXPECT_EQ(m.Kind, TEventKind::ekFree);
    TStrokeMark mark;
    mark.EventID = m.EventID;
    mark.MediaPos = m.MediaPos;
    for (const TFreePenPoints& p : FreePenLists[0])
      if (p.EventID == m.EventID) mark.Points.emplace_back(p.oP.X, p.oP.Y);
    EXPECT_FALSE(mark.Points.empty());
    return mark;
  }

  // Records a lesson of about three seconds with three strokes and returns
  // the saved contents file; the board is closed afterwards, as after a lesson.
  fs::path RecordLesson(std::vector<TStrokeMark>& marks) {
    board = std::make_unique<TfrmCanvas>(std::vector<std::u16string>{}, TCanvasEnvironment{boardSettings, boardProgram});
    board->show();
    AppInfo.ContentsType = 1;
    AppInfo.ConfirmRec = false;
    AppInfo.AskRecName = false;
    AppInfo.RecFolder = lessons.u16string();
    AppInfo.AudioProfile = u"Profile 32K Stereo.prx";
    AppInfo.AudioDevice = IndexOf(AudioDeviceList, platform::kTestMicrophoneName);
    EXPECT_GE(AppInfo.AudioDevice, 0);

    board->btnRecClick();
    EXPECT_EQ(board->RecState(), TRecState::rcRecording);
    for (int i = 0; i < 3; ++i) {
      Pump(700);
      marks.push_back(Stroke(QPoint(80 + 150 * i, 120 + 40 * i)));
    }
    Pump(700);
    board->btnStopClick();
    EXPECT_EQ(board->RecState(), TRecState::rcStop);
    const fs::path file(ContentsFileName);
    board.reset();
    platform::TDialogScript::Begin();
    return file;
  }

  // True when the stroke shows on the note: one of its points differs from
  // the blank note.
  bool Shows(const TStrokeMark& s, const QImage& blank) const {
    const platform::TBitmap32& bmp = window->Contents43.NoteBmp;
    for (const QPoint& p : s.Points) {
      if (p.x() < 0 || p.y() < 0 || p.x() >= bmp.Width() || p.y() >= bmp.Height()) continue;
      if (!Near(bmp.Image().pixel(p), blank.pixel(p), 40)) return true;
    }
    return false;
  }

  // The replay's own mark on the stroke's first point in the player's
  // document: drawn or not.
  bool FirstPointDrawn(const TStrokeMark& s) const {
    for (const auto& p : window->Contents43.FreePenLists[0])
      if (p->EventID == s.EventID) return p->Drawed;
    return false;
  }

  // A reading of the media clock by the window, before it is used. Whatever
  // the replay drew since the previous reading, it drew on that reading.
  void Look(double reading) {
    if (!watching) return;
    const std::int64_t step = window->StepsRun[0];
    if (blank.isNull()) {
      // The note as it is before the replay draws any of the strokes.
      bool anyDrawn = false;
      for (const auto& s : strokes) anyDrawn = anyDrawn || FirstPointDrawn(s);
      if (window->Contents43.Loaded && !anyDrawn &&
          window->MediaPlayer->playState() == platform::TPlayState::psPlaying)
        blank = window->Contents43.NoteBmp.Image().copy();
    } else {
      ++readings;
      for (std::size_t i = 0; i < strokes.size(); ++i) {
        TStrokeWatch& w = watch[i];
        if (!w.DrawnAt && FirstPointDrawn(strokes[i])) {
          w.DrawnAt = lastReading;
          w.DrawnInStep = lastReadingStep;
        }
        if (Shows(strokes[i], blank)) {
          w.SeenShown = true;
          EXPECT_TRUE(w.DrawnAt.has_value()) << "stroke " << i << " shows before the replay drew it";
        } else if (!w.DrawnAt) {
          w.SeenAbsent = true;
        }
        if (w.DueInStep < 0 && lastReading >= strokes[i].MediaPos) w.DueInStep = lastReadingStep;
      }
    }
    lastReading = reading;
    lastReadingStep = step;
  }

  double Position() const { return window->MediaPlayer->currentPosition(); }

  fs::path boardSettings, boardProgram, lessons;
  std::unique_ptr<TfrmCanvas> board;
  // What the test watches during the replay.
  std::vector<TStrokeMark> strokes;
  std::vector<TStrokeWatch> watch;
  bool watching = false;
  QImage blank;
  double lastReading = 0;
  std::int64_t lastReadingStep = -1;
  int readings = 0;
};

TEST_F(LessonRoad, StrokesReplayInStepWithTheRecordedSoundAndJumpsKeepThePicture) {
  const fs::path file = RecordLesson(strokes);
  ASSERT_TRUE(fs::is_regular_file(file)) << file;
  ASSERT_EQ(strokes.size(), 3u);
  for (std::size_t i = 0; i < strokes.size(); ++i) {
    EXPECT_GT(strokes[i].MediaPos, 0.4 + 0.7 * i) << i;
    if (i > 0) {
      EXPECT_GT(strokes[i].MediaPos - strokes[i - 1].MediaPos, 0.5) << i;
    }
  }

  auto& w = Start();
  TWatchedMedia media(w.MediaPlayer, [this](double reading) { Look(reading); });
  w.SetMediaControl(&media);
  watch.assign(strokes.size(), {});
  watching = true;
  w.OpenFile(file.u16string());
  EXPECT_TRUE(platform::TDialogScript::Shown().empty());
  ASSERT_EQ(player::ContentsVersion, static_cast<std::uint8_t>(player::TContentsKind::V43));
  ASSERT_TRUE(WaitMediaOpen());
  ASSERT_TRUE(w.Contents43.Loaded);
  // The opened lesson starts playing by itself.
  ASSERT_TRUE(WaitUntil([&] { return w.MediaPlayer->playState() == platform::TPlayState::psPlaying; }, 15000));

  // Play through; the test looks at every reading of the clock. It stops
  // looking once the clock is past the last stroke and the replay has had
  // the steps it is allowed for every stroke: the step in which its moment
  // was first read and the next one. On a slow machine the clock moves on
  // while the steps wait their turn.
  const double last = strokes.back().MediaPos;
  const auto stepsDone = [&] {
    for (const TStrokeWatch& sw : watch)
      if (sw.DueInStep < 0 || w.StepsRun[0] <= sw.DueInStep + 1) return false;
    return true;
  };
  ASSERT_TRUE(WaitUntil([&] { return Position() > last + 0.25 && stepsDone(); }, 30000));
  watching = false;
  ASSERT_FALSE(blank.isNull()) << "the replay never read the clock while playing";
  for (std::size_t i = 0; i < strokes.size(); ++i) {
    const TStrokeWatch& sw = watch[i];
    ASSERT_TRUE(sw.DrawnAt.has_value()) << "stroke " << i << " was never drawn";
    // Not early: the clock the replay drew it on had reached its moment.
    EXPECT_GE(*sw.DrawnAt, strokes[i].MediaPos) << "stroke " << i << " was drawn early";
    // Not late: drawn by the step in which the clock was first seen past
    // its moment, or by the next one when that reading came after the step
    // had looked.
    ASSERT_GE(sw.DueInStep, 0) << i;
    EXPECT_LE(sw.DrawnInStep, sw.DueInStep + 1) << "stroke " << i << " was drawn late";
    EXPECT_TRUE(sw.SeenAbsent) << i;
    EXPECT_TRUE(sw.SeenShown) << i;
  }
  EXPECT_GT(readings, 50);
  for (const auto& s : strokes) EXPECT_TRUE(Shows(s, blank));

  // Pause there and keep the picture that playing through gave.
  w.btnPlayClick();
  ASSERT_TRUE(WaitUntil([&] { return w.MediaPlayer->playState() == platform::TPlayState::psPaused; }, 15000));
  Pump(50);
  const double stopAt = Position();
  const QImage played = w.Contents43.NoteBmp.Image().copy();

  // Back to between the first and second strokes, then forth again.
  player::WasIdle = true;
  const double between = (strokes[0].MediaPos + strokes[1].MediaPos) / 2;
  w.JumpContents(between, false);
  EXPECT_NEAR(Position(), between, 0.01);
  EXPECT_TRUE(Shows(strokes[0], blank));
  EXPECT_FALSE(Shows(strokes[1], blank));
  EXPECT_FALSE(Shows(strokes[2], blank));
  w.JumpContents(stopAt, false);
  EXPECT_NEAR(Position(), stopAt, 0.01);
  for (const auto& s : strokes) EXPECT_TRUE(Shows(s, blank));
  EXPECT_LT(DifferentPixels(played, w.Contents43.NoteBmp.Image()), 60);
  EXPECT_EQ(w.MediaPlayer->playState(), platform::TPlayState::psPaused);
  w.StopTimers();
}

}  // namespace
}  // namespace veltra::test
