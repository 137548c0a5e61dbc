// The note numbers of a 4.1.17 lesson: its drawn objects name their note
// from 0, so a lesson of one note whose strokes carry note 0 shows them; a
// number that names no note, however far out, draws nothing and holds
// nothing up.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <climits>

#include "player-open/PlayerFixture.h"
#include "player/engine41/play411710/Replay411710.h"
#include "support/ContentsFixtures.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;
using namespace old41;
using player41::TContents411710;

constexpr int kNoNote = TContents411710::kNoNote;

TEST(NoteNumbers411710, EveryNumberGivesANoteOrNone) {
  struct Case {
    int32_t Number;
    bool OneBased;
    int Note;
  };
  const Case cases[] = {
      {0, false, 0},
      {1, false, 1},
      {-1, false, kNoNote},
      {INT_MIN, false, kNoNote},
      {INT_MAX, false, INT_MAX},
      {0, true, kNoNote},
      {1, true, 0},
      {2, true, 1},
      {INT_MIN, true, kNoNote},
      {INT_MIN + 1, true, kNoNote},
      {INT_MAX, true, INT_MAX - 1},
  };
  for (const Case& c : cases) {
    TContents411710 doc;
    doc.OneBasedNotes = c.OneBased;
    EXPECT_EQ(doc.NoteOf(c.Number), c.Note) << c.Number << (c.OneBased ? " from 1" : " from 0");
  }
  // Note changes count from 1 in every file.
  EXPECT_EQ(TContents411710::NoteOfChange(1), 0);
  EXPECT_EQ(TContents411710::NoteOfChange(0), kNoNote);
  EXPECT_EQ(TContents411710::NoteOfChange(INT_MIN), kNoNote);
  EXPECT_EQ(TContents411710::NoteOfChange(INT_MAX), INT_MAX - 1);
}

// Objects, states and events whose note numbers lie at the ends of the
// range are played past without drawing, deleting or zooming anything; the
// lesson's own drawing shows, and a jump to the end shows the same. In a
// file that counts from 0 and in one that counts from 1 alike.
TEST(NoteNumbers411710, OutlandishNumbersArePlayedPast) {
  for (const bool oneBased : {false, true}) {
    SCOPED_TRACE(oneBased ? "from 1" : "from 0");
    const int first = oneBased ? 1 : 0;
    Replay17 r("outlandish");
    r.folder.Shape(0, Line17(1, 1.0, 20, 20, 120, 20, first), 10);
    r.folder.Shape(0, Line17(2, 1.5, 20, 100, 120, 100, INT_MIN), 20);
    r.folder.Stroke(0, Pen17(3, 2.0, INT_MAX), 30, OldContentsFolder::Line(2.0, 20, 200, 220, 200, 4, 0.2));
    r.folder.Event(0, Event17(kDelAll, 4, 2.5, INT_MIN));
    OldShape zoom = Event17(kZoom, 5, 2.6, INT_MAX);
    zoom.BGScale = 2.0f;
    r.folder.Event(0, zoom);
    r.folder.Event(0, Event17(kScroll, 6, 2.7, INT_MIN));
    r.folder.NoteChange(0, 7, 3.0, INT_MIN).NoteChange(0, 8, 3.1, INT_MAX).NoteChange(0, 9, 3.2, 0);
    r.folder.Shape(0, Line17(10, 4.0, 20, 60, 120, 60, first), 100);
    r.Load({"n1"});
    EXPECT_EQ(r.doc.OneBasedNotes, oneBased);
    r.PlayAt(5.0);
    EXPECT_EQ(r.doc.EventCursor, static_cast<int>(r.doc.RecHeaderLists.size()));
    EXPECT_EQ(r.doc.CurrNote, 0);
    EXPECT_EQ(r.doc.NoteZoom, 1.0f);
    EXPECT_TRUE(Near41(r.Px(70, 20), kRed17));
    EXPECT_TRUE(Near41(r.Px(70, 60), kRed17));
    EXPECT_EQ(r.Px(70, 100), kOldWhite);
    EXPECT_EQ(r.Px(120, 200), kOldWhite);

    platform::TBitmap32 played;
    played.Assign(r.doc.Canvas.NoteBmp);
    r.JumpTo(5.0);
    EXPECT_EQ(DifferentPixels(played, r.doc.Canvas.NoteBmp), 0);
  }
}

// The window: a one-note 4.1.17 lesson whose two strokes carry note 0
// shows them in the note view as it plays, waits at its blank start after
// its end, and shows them again when the play button is clicked.
class OneNoteLesson411710 : public PlayerTest {
 protected:
  fs::path PackLesson() {
    OldContentsFolder f("one-note", OldFormat::F411710);
    f.Stroke(0, Pen17(1, 0.2, 0, 0x0000FF, 10), 10, OldContentsFolder::Line(0.2, 40, 100, 360, 100, 8, 0.3));
    f.Stroke(0, Pen17(2, 0.6, 0, 0x0000FF, 10), 20, OldContentsFolder::Line(0.6, 40, 200, 360, 200, 8, 0.3));
    f.Write({"n1"});
    return PackContents("one-note-411710.vlt", f.ContentsFiles(f.Header(1), LessonMedia(1, 4.0)));
  }
  // The note view as the screen shows it, at a point of the note.
  uint32_t ViewPixel(int noteX, int noteY) const {
    const auto& r = window->Contents411710.Canvas.DrawRect;
    const QImage shown = window->pbBig->grab().toImage();
    const int x = r.Left + noteX * r.Width() / kOldNoteW, y = r.Top + noteY * r.Height() / kOldNoteH;
    return shown.pixel(x, y);
  }
  bool StrokesShown() const {
    return Near41(ViewPixel(200, 100), kRed17, 40) && Near41(ViewPixel(200, 200), kRed17, 40);
  }
};

TEST_F(OneNoteLesson411710, StrokesOfNoteZeroShowInTheView) {
  auto& w = Start({PackLesson().u16string()});
  const auto state = [&] { return w.Media() ? w.Media()->PlayState() : 0; };
  ASSERT_TRUE(WaitUntil([&] { return player::ContentsVersion == 2 && state() == 3; }, 20000))
      << "the lesson does not play";
  EXPECT_FALSE(w.Contents411710.OneBasedNotes);
  ASSERT_TRUE(WaitUntil([&] { return StrokesShown(); }, 15000)) << "the note stays blank";
  EXPECT_EQ(w.CurrNote(), 0);

  // At its end the lesson waits at its start, the note blank again.
  ASSERT_TRUE(WaitUntil([&] { return state() == 1 && w.btnPlay->isEnabled(); }, 15000));
  EXPECT_TRUE(Near41(ViewPixel(200, 100), kOldWhite, 40));

  QTest::mouseClick(w.btnPlay, Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return state() == 3; }, 5000)) << "play does nothing";
  EXPECT_TRUE(WaitUntil([&] { return StrokesShown(); }, 15000)) << "the strokes are not replayed";
  w.StopTimers();
}

}  // namespace
}  // namespace veltra::test
