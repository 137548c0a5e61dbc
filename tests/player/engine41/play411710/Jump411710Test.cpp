// A jump leaves the 4.1.17 replay exactly as playing up to the position
// does: the note, the cursor, a stroke under way and every pixel of
// NoteBmp; and playing on from there goes on alike.
#include <gtest/gtest.h>

#include "Replay411710.h"

namespace veltra::test {
namespace {

using namespace old41;

// Two notes; strokes, a light stroke, a figure moved, a deletion, entries
// sharing one time, and drawing on the first note again after coming back.
void BuildLesson(OldContentsFolder& f) {
  f.Stroke(0, Pen17(1, 1.0), 10, OldContentsFolder::Line(1.0, 20, 20, 220, 30, 6, 0.5));
  f.Stroke(0, Pen17(2, 2.0, 0, 0xFF0000, 14, true), 20,
           OldContentsFolder::Line(2.0, 30, 50, 260, 50, 5, 0.4));
  f.Shape(0, Line17(3, 3.0, 40, 120, 200, 160, 0, 0x00FF00, 5), 30);
  OldShape moved = Line17(3, 4.0, 60, 200, 220, 240, 0, 0x00FF00, 5);
  moved.SubKind = kMove;
  f.Modified(0, moved, 31);
  // Two at one time.
  OldShape box = Line17(4, 5.0, 250, 100, 330, 160, 0, 0x0080FF, 3);
  box.Kind = kFillRect;
  f.Shape(0, box, 40);
  f.Shape(0, Line17(5, 5.0, 250, 200, 380, 280, 0, 0xFF00FF, 4), 50);
  OldShape del = Event17(kDel, 6, 6.0);
  del.SubEventID = 1;
  f.Event(0, del);
  f.NoteChange(0, 7, 7.0, 2);
  f.Stroke(0, Pen17(8, 8.0, 1, 0x0000FF, 8), 80, OldContentsFolder::Line(8.0, 50, 50, 350, 250, 8, 1.0));
  OldShape brush = Pen17(9, 9.5, 1, 0x00AA00, 10);
  brush.Kind = kBrush;
  f.Stroke(0, brush, 90, OldContentsFolder::Line(9.5, 50, 250, 350, 50, 6, 0.5, 9.0f));
  f.NoteChange(0, 10, 11.0, 1);
  f.Stroke(0, Pen17(11, 12.0, 0, 0x000000, 4), 110, OldContentsFolder::Line(12.0, 300, 20, 380, 120, 5, 0.4));
}

TEST(Jump411710, JumpEqualsPlay) {
  // Between entries, at an entry, inside strokes (pen, light, brush), after
  // the first note's last drawing, on the second note, back on the first.
  const double positions[] = {0.5, 1.0, 1.25, 2.2, 3.0, 4.5, 5.0, 6.0, 6.5, 7.0, 8.4, 9.7, 10.5, 12.2, 20.0};
  for (const double P : positions) {
    Replay17 played("jump-play");
    BuildLesson(played.folder);
    played.Load();
    played.PlayRising(P);

    Replay17 jumped("jump-jump");
    BuildLesson(jumped.folder);
    jumped.Load();
    // Somewhere else first: the jump must not depend on where it comes from.
    jumped.PlayRising(P > 6 ? 3.1 : 9.9);
    jumped.JumpTo(P);

    EXPECT_EQ(jumped.doc.CurrNote, played.doc.CurrNote) << P;
    EXPECT_EQ(jumped.doc.EventCursor, played.doc.EventCursor) << P;
    EXPECT_EQ(jumped.player.Draw().PenDown(0), played.player.Draw().PenDown(0)) << P;
    // Inside the pen, light and brush strokes (from their down points on) a stroke is under way.
    const bool inside = P == 1.0 || P == 1.25 || P == 2.2 || P == 8.4 || P == 9.7 || P == 12.2;
    EXPECT_EQ(played.player.Draw().PenDown(0), inside) << P;
    EXPECT_EQ(DifferentPixels(jumped.doc.Canvas.NoteBmp, played.doc.Canvas.NoteBmp), 0) << P;

    // Playing on from there goes on alike.
    played.PlayRising(P + 2.0);
    jumped.clock.Pos = P;
    jumped.PlayRising(P + 2.0);
    EXPECT_EQ(jumped.doc.CurrNote, played.doc.CurrNote) << P << " on";
    EXPECT_EQ(jumped.doc.EventCursor, played.doc.EventCursor) << P << " on";
    EXPECT_EQ(DifferentPixels(jumped.doc.Canvas.NoteBmp, played.doc.Canvas.NoteBmp), 0) << P << " on";
  }
}

// The marks of a later jump do not survive an earlier one: objects deleted
// after the position show again, strokes drawn after it are drawn again.
TEST(Jump411710, JumpingBackClearsEveryMark) {
  Replay17 r("back");
  BuildLesson(r.folder);
  r.Load();
  r.PlayRising(20.0);
  r.JumpTo(5.5);
  EXPECT_EQ(r.doc.CurrNote, 0);
  EXPECT_TRUE(Near41(r.Px(120, 25), kRed17, 40));  // stroke 1, deleted at 6.0 only
  for (const auto& d : r.doc.RecDetailLists) {
    EXPECT_EQ(d.Drawed, d.MediaPos <= 5.5) << d.DetailID;
    EXPECT_FALSE(d.Deleted) << d.DetailID;
  }
  r.PlayRising(6.0);
  EXPECT_EQ(r.Px(120, 25), kOldWhite);
}

}  // namespace
}  // namespace veltra::test
