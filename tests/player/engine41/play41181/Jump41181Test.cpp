#include "Replay41181.h"

namespace veltra::test {
namespace {

using namespace player41;
using namespace old41;

// Two notes, two writers, strokes, a light stroke, a move, a batch and a
// deletion; the main writer leaves note 1 at 7 s and comes back at 10 s.
void Lesson(OldContentsFolder& f) {
  f.Event(0, Kind41(kBackground, 1, 0));
  f.Stroke(0, Kind41(kFree, 2, 1.0), 1, OldContentsFolder::Line(1.0, 20, 40, 200, 60, 6, 0.5));
  OldShape light = Kind41(kFree, 3, 2.0);
  light.Trans = true;
  light.PenColor = kBlueRef41;
  light.PenWidth = 10;
  f.Stroke(0, light, 2, OldContentsFolder::Line(2.0, 20, 80, 200, 90, 10, 0.5));
  f.Shape(0, Line41(4, 3.0, 20, 120, 200, 120), 3);
  OldShape moved = Line41(4, 4.0, 40, 140, 220, 140);
  moved.SubKind = kMove;
  f.Modified(0, moved, 4);
  OldShape a = Kind41(kFillRect, 5, 5.0), b = Kind41(kRect, 6, 5.0);
  a.X0 = 250, a.Y0 = 20, a.X1 = 300, a.Y1 = 60;
  b.X0 = 250, b.Y0 = 80, b.X1 = 300, b.Y1 = 120;
  f.Shape(0, a, 5).Shape(0, b, 6);
  OldShape del = Kind41(kDel, 7, 6.0);
  del.SubEventID = 5;
  f.Event(0, del);
  f.NoteChange(0, 8, 7.0, 2);
  OldShape onTwo = Kind41(kFree, 9, 8.0, 2);
  onTwo.PenColor = kGreenRef41;
  f.Stroke(0, onTwo, 7, OldContentsFolder::Line(8.0, 30, 30, 330, 200, 8, 0.5));
  f.Shape(0, Line41(10, 9.0, 30, 250, 330, 250, 2), 8);
  f.NoteChange(0, 11, 10.0, 1);
  f.Shape(0, Line41(12, 11.0, 20, 260, 380, 260), 9);
  // The second writer writes over the move on note 1.
  OldShape second = Kind41(kFree, 1, 3.5);
  second.PenColor = kGreenRef41;
  second.PenWidth = 6;
  f.Stroke(1, second, 1, OldContentsFolder::Line(3.5, 20, 200, 380, 210, 12, 1.0));
}

void ExpectSame(Replay41181& played, Replay41181& jumped, double at) {
  EXPECT_EQ(jumped.doc.CurrNoteName, played.doc.CurrNoteName) << "at " << at;
  EXPECT_EQ(jumped.doc.CurrNote, played.doc.CurrNote) << "at " << at;
  for (int w = 0; w < kWriterCount; ++w)
    EXPECT_EQ(jumped.doc.EventCursor[w], played.doc.EventCursor[w]) << "writer " << w << " at " << at;
  EXPECT_EQ(DifferingPixels41(jumped.doc.Canvas.NoteBmp, played.doc.Canvas.NoteBmp), 0) << "at " << at;
}

class JumpEqualsPlay41181 : public ::testing::TestWithParam<double> {};

TEST_P(JumpEqualsPlay41181, GivesTheNoteCursorsAndPictureOfPlaying) {
  const double at = GetParam();
  Replay41181 played("jp-play"), jumped("jp-jump");
  Lesson(played.folder);
  Lesson(jumped.folder);
  played.Load();
  jumped.Load();
  played.PlayTo(at);
  // The jump comes from elsewhere in the lesson, with drawing of its own done.
  jumped.PlayTo(12.0, 0.25);
  jumped.clock.Pos = at;
  jumped.player.JumpContents();
  ExpectSame(played, jumped, at);
  // Both go on alike.
  played.PlayTo(at + 1.2);
  jumped.PlayTo(at + 1.2);
  ExpectSame(played, jumped, at + 1.2);
}

// Between entries, at one, inside a stroke, inside the light stroke, inside
// the second writer's stroke, at the move, the batch and the deletion,
// before and after the drawing of note 2, back on note 1.
INSTANTIATE_TEST_SUITE_P(Positions, JumpEqualsPlay41181,
                         ::testing::Values(0.5, 1.0, 1.25, 1.5, 2.2, 3.0, 3.7, 4.0, 4.3, 5.0, 6.0, 6.5, 7.5,
                                           8.25, 9.5, 10.5, 12.0));

TEST(Jump41181, TheLogoLiesUnderTheDrawingAsInPlay) {
  const auto lesson = [](OldContentsFolder& f) {
    f.Event(0, Kind41(kBackground, 1, 0));
    f.Shape(0, Line41(2, 1.0, 0, 10, 200, 10), 1);
    f.NoteChange(0, 3, 2.0, 2).NoteChange(0, 4, 3.5, 1);
    OldShape moved = Line41(2, 4.0, 0, 12, 200, 12);
    moved.SubKind = kMove;
    f.Modified(0, moved, 2);
  };
  const auto logo = [](platform::TBitmap32& b) { b.FillRectS(0, 0, 30, 30, 0xFF00FF00); };
  for (double at : {1.5, 3.7, 4.5}) {
    Replay41181 played("logo-play"), jumped("logo-jump");
    lesson(played.folder);
    lesson(jumped.folder);
    played.player.DrawLogo = logo;
    jumped.player.DrawLogo = logo;
    played.Load();
    jumped.Load();
    played.PlayTo(at);
    jumped.clock.Pos = at;
    jumped.player.JumpContents();
    ExpectSame(played, jumped, at);
    EXPECT_TRUE(Near41(played.Px(20, 20), 0xFF00FF00)) << at;
    EXPECT_TRUE(Near41(played.Px(20, at < 4 ? 10 : 12), kRed41)) << at;
  }
}

TEST(Jump41181, TheMoveAndTheDeletionShowAsPlayed) {
  Replay41181 r("jump-move");
  Lesson(r.folder);
  r.Load();
  r.PlayTo(6.5);
  // The line stands at its new place only; the deleted rectangle is gone.
  EXPECT_EQ(r.Px(120, 120), kOldWhite);
  EXPECT_TRUE(Near41(r.Px(120, 140), kRed41));
  EXPECT_EQ(r.Px(275, 40), kOldWhite);
  EXPECT_TRUE(Near41(r.Px(250, 100), kRed41, 60));
  r.clock.Pos = 3.5;
  r.player.JumpContents();
  EXPECT_TRUE(Near41(r.Px(120, 120), kRed41));
  EXPECT_EQ(r.Px(120, 140), kOldWhite);
}

TEST(Jump41181, InsideAStrokeTheStrokeGoesOnFromItsDuePoints) {
  Replay41181 r("jump-inside");
  Lesson(r.folder);
  r.Load();
  r.clock.Pos = 1.25;
  r.player.JumpContents();
  EXPECT_TRUE(r.player.Draw().PenDown(0));
  EXPECT_EQ(r.doc.EventCursor[0], 1);
  int drawn = 0;
  for (const auto& p : r.doc.RecPointsLists[0]) drawn += p->Drawed;
  EXPECT_EQ(drawn, 3);
}

}  // namespace
}  // namespace veltra::test
