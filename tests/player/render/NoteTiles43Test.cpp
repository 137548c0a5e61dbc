// A 4.3 note redrawn through the kept tile picture is the note the whole
// redraw paints, pixel for pixel: after jumps back and forth on a note,
// to another note and back, after playing on (a snapshot after an edit
// included), and on a note whose image makes the replay paint it whole. A
// small step paints only the tiles under what changed.
#include "NoteTilesLesson.h"

#include "player/uPlay43.h"

namespace veltra::test {
namespace {

using namespace player43;
using namespace notetiles;

// Two replays of one lesson: one keeps its note in tiles, the other paints
// every redraw whole.
struct Pair {
  explicit Pair(const Lesson& lesson) {
    for (Side* s : {&tiled, &whole}) {
      lesson.folder.Configure(s->doc);
      EXPECT_TRUE(s->doc.LoadContents());
    }
    tiled.player.KeepNotePicture = true;
    whole.player.KeepNotePicture = false;
  }
  struct Side {
    TContents43 doc;
    FakeClock clock;
    TPlayer43 player{doc, clock};
  };
  void Jump(double pos) {
    for (Side* s : {&tiled, &whole}) {
      s->clock.State = kMediaPaused;
      s->clock.Pos = pos;
      s->player.JumpContents();
    }
  }
  // Plays on from the current position to `to` in steps of a twentieth of a second.
  void PlayOn(double from, double to) {
    for (Side* s : {&tiled, &whole}) {
      s->clock.State = kMediaPlaying;
      for (double p = from; p <= to; p += 0.05) {
        s->clock.Pos = p;
        for (int k = 0; k < 3; ++k)
          for (int t = 0; t < kTrackCount; ++t) s->player.PlayStep(t);
      }
      s->clock.State = kMediaPaused;
    }
  }
  Side tiled, whole;
};

TEST(NoteTiles43, JumpsBackAndForthShowTheWholeRedrawsNote) {
  const Lesson lesson("tiles-jumps");
  Pair pair(lesson);
  // Within the first note forth and back across the eraser and the
  // snapshot, to the second note, and back to the first after it. The first
  // redraw of a note paints it whole (every tile would be painted anyway);
  // the next ones on that note go through the tiles, which still show the
  // first note when the replay comes back to it from the second.
  const struct {
    double Pos;
    bool Tiled;
  } cases[] = {{3.3, false},
               {9.5, true},
               {6.2, true},
               {14.1, true},
               {lesson.snapshot - 0.5, true},
               {lesson.snapshot + 0.5, true},
               {15.5, true},
               {2.1, true},
               {lesson.snapshot + 3.5, true},
               {lesson.secondNote + 1.5, false},
               {lesson.backToFirst + 1.5, true},
               {lesson.snapshot + 1.5, true},
               {0.7, true},
               {lesson.end, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Pos);
    pair.Jump(c.Pos);
    EXPECT_EQ(pair.tiled.player.LastRedraw().Tiled, c.Tiled);
    ASSERT_EQ(pair.tiled.doc.NoteBmp.Width(), kW);
    EXPECT_EQ(Differences(pair.tiled.doc.NoteBmp, pair.whole.doc.NoteBmp), 0);
    EXPECT_EQ(Differences(pair.tiled.doc.BackBmp, pair.whole.doc.BackBmp), 0);
    EXPECT_EQ(Differences(pair.tiled.doc.ViewBackBmp, pair.whole.doc.ViewBackBmp), 0);
    EXPECT_EQ(pair.tiled.doc.CurrNoteFile, pair.whole.doc.CurrNoteFile);
    EXPECT_EQ(pair.tiled.doc.MasterCursor, pair.whole.doc.MasterCursor);
  }
}

TEST(NoteTiles43, PlayingOnAndJumpingAgainShowTheWholeRedrawsNote) {
  const Lesson lesson("tiles-play");
  Pair pair(lesson);
  pair.Jump(4.5);
  // Play over the eraser and the snapshot (drawn through the tiles in play).
  pair.PlayOn(4.5, lesson.snapshot + 2.2);
  EXPECT_EQ(Differences(pair.tiled.doc.NoteBmp, pair.whole.doc.NoteBmp), 0);
  for (const double pos : {lesson.snapshot + 1.1, 5.0, lesson.snapshot + 2.6}) {
    SCOPED_TRACE(pos);
    pair.Jump(pos);
    EXPECT_EQ(Differences(pair.tiled.doc.NoteBmp, pair.whole.doc.NoteBmp), 0);
  }
  // On into the second note and back to the first.
  pair.PlayOn(lesson.snapshot + 2.6, lesson.end);
  EXPECT_EQ(Differences(pair.tiled.doc.NoteBmp, pair.whole.doc.NoteBmp), 0);
  pair.Jump(lesson.end);
  EXPECT_EQ(Differences(pair.tiled.doc.NoteBmp, pair.whole.doc.NoteBmp), 0);
}

TEST(NoteTiles43, ASmallStepPaintsOnlyTheTilesUnderWhatChanged) {
  const Lesson lesson("tiles-step");
  Pair pair(lesson);
  pair.Jump(3.5);
  EXPECT_FALSE(pair.tiled.player.LastRedraw().Tiled) << "the note's first redraw paints it whole";
  pair.Jump(3.5);
  EXPECT_EQ(pair.tiled.player.LastRedraw().TilesPainted, kTiles);
  EXPECT_EQ(Differences(pair.tiled.doc.NoteBmp, pair.whole.doc.NoteBmp), 0);
  // One more stroke, in the top right corner.
  pair.Jump(4.5);
  const TPlayer43::TRedrawStats step = pair.tiled.player.LastRedraw();
  EXPECT_TRUE(step.Tiled);
  EXPECT_GE(step.TilesPainted, 1);
  EXPECT_LE(step.TilesPainted, 2);
  EXPECT_EQ(step.ObjectsRecorded, 1);
  EXPECT_EQ(Differences(pair.tiled.doc.NoteBmp, pair.whole.doc.NoteBmp), 0);
  // Back again: the same tiles, nothing recorded.
  pair.Jump(3.5);
  EXPECT_EQ(pair.tiled.player.LastRedraw().TilesPainted, step.TilesPainted);
  EXPECT_EQ(pair.tiled.player.LastRedraw().ObjectsRecorded, 0);
  EXPECT_EQ(Differences(pair.tiled.doc.NoteBmp, pair.whole.doc.NoteBmp), 0);
  // The same position again paints nothing.
  pair.Jump(3.5);
  EXPECT_EQ(pair.tiled.player.LastRedraw().TilesPainted, 0);
  EXPECT_EQ(Differences(pair.tiled.doc.NoteBmp, pair.whole.doc.NoteBmp), 0);
}

TEST(NoteTiles43, ANoteWithAnImageIsPaintedWholeAndTheSame) {
  const Lesson lesson("tiles-image", true);
  Pair pair(lesson);
  for (const double pos : {5.5, lesson.snapshot + 1.5, 3.0, lesson.secondNote + 1.5}) {
    SCOPED_TRACE(pos);
    pair.Jump(pos);
    // The image is due from its time on: from then the note is painted whole.
    const bool imageDue = pos > 14 && pos < lesson.secondNote;
    if (imageDue) {
      EXPECT_FALSE(pair.tiled.player.LastRedraw().Tiled);
    }
    EXPECT_EQ(Differences(pair.tiled.doc.NoteBmp, pair.whole.doc.NoteBmp), 0);
    EXPECT_EQ(Differences(pair.tiled.doc.BackBmp, pair.whole.doc.BackBmp), 0);
  }
}

}  // namespace
}  // namespace veltra::test
