/*
 * These tests drive the replay step by step against a fake clock and check the entry cursors, the
 * current note and the pixels after each stage. A test fills the folder, loads it, sets the clock
 * and calls PlayStep, either directly to count steps or through PlayAt, which steps all writers
 * many times at one position. The clock only says what is due; each step takes a limited piece of
 * that, so the number of steps matters as much as the time. Expected colours are red for the
 * default pen and about half red for light strokes.
 */
#include "Replay41181.h"
#include "player/uPub.h"

namespace veltra::test {
namespace {

using namespace player41;
using namespace old41;

TEST(Player41181, OneEntryAndOnePointPerStep) {
  Replay41181 r("onestep");
  r.folder.Event(0, Kind41(kBackground, 1, 0));
  r.folder.Shape(0, Line41(2, 1.0, 10, 10, 100, 10), 1);
  OldShape pen = Kind41(kFree, 3, 2.0);
  // The 22 points run from x 20 to 220 between 2.0 and 2.5 s, the last being the up point.
  r.folder.Stroke(0, pen, 2, OldContentsFolder::Line(2.0, 20, 100, 220, 100, 22, 0.5));
  r.Load();
  // At 1.5 s the background and the line are due and the stroke is not. Two steps are needed for
  // the two entries, so after the first one the line must still be absent.
  r.clock.Pos = 1.5;
  r.player.PlayStep(0);
  EXPECT_EQ(r.doc.EventCursor[0], 1);
  EXPECT_EQ(r.Px(50, 10), kOldWhite);
  r.player.PlayStep(0);
  EXPECT_EQ(r.doc.EventCursor[0], 2);
  EXPECT_TRUE(Near41(r.Px(50, 10), kRed41));
  // The stroke waits for its points' times, then draws one point per step.
  const auto reach = [&r] {
    // Gives the rightmost column on the stroke's row that is red enough, or 0 when there is none.
    // The tolerance of 80 also takes in the softened end of the line.
    int x = 0;
    for (int i = 0; i < 400; ++i)
      if (Near41(r.Px(i, 100), kRed41, 80)) x = i;
    return x;
  };
  for (int i = 0; i < 5; ++i) r.player.PlayStep(0);
  EXPECT_EQ(r.doc.EventCursor[0], 2);
  EXPECT_EQ(reach(), 0);
  // All 22 points are due now, so only the limit of one point per step holds the stroke back. The
  // first 21 steps leave the cursor on the stroke's entry.
  r.clock.Pos = 3.0;
  int before = 0;
  for (int i = 0; i < 21; ++i) {
    r.player.PlayStep(0);
    EXPECT_EQ(r.doc.EventCursor[0], 2) << "point " << i;
    const int now = reach();
    // The smoothed line trails the points: it grows, never in one go.
    EXPECT_GE(now, before);
    // The first two points need not lengthen the visible line yet; from the third on each step
    // must.
    if (i >= 2) {
      EXPECT_GT(now, before) << "point " << i;
    }
    before = now;
  }
  // The 22nd step takes the up point. It ends the entry, moving the cursor to 3, and draws the
  // rest of the line that the smoothing had held back.
  r.player.PlayStep(0);
  EXPECT_EQ(r.doc.EventCursor[0], 3);
  EXPECT_GT(reach(), before);
  EXPECT_GT(reach(), 150);
}

TEST(Player41181, EntriesAtOneTimePlayAsOneBatch) {
  Replay41181 r("batch");
  r.folder.Event(0, Kind41(kBackground, 1, 0));
  OldShape a = Kind41(kFillRect, 2, 3.0), b = Kind41(kFillRect, 3, 3.0);
  a.X0 = 10, a.Y0 = 10, a.X1 = 50, a.Y1 = 50;
  b.X0 = 100, b.Y0 = 10, b.X1 = 150, b.Y1 = 50;
  r.folder.Shape(0, a, 1).Shape(0, b, 2);
  // A note change at the same time is no part of the batch.
  r.folder.NoteChange(0, 4, 3.0, 2);
  r.Load();
  r.clock.Pos = 3.0;
  // The first step plays the background at 0 s, the second both rectangles at 3.0 s, which takes
  // the cursor from 1 straight to 3.
  r.player.PlayStep(0);
  r.player.PlayStep(0);
  EXPECT_EQ(r.doc.EventCursor[0], 3);
  EXPECT_TRUE(Near41(r.Px(30, 30), kRed41));
  EXPECT_TRUE(Near41(r.Px(120, 30), kRed41));
  EXPECT_EQ(r.doc.CurrNoteName, u"n1.jpg");
  r.player.PlayStep(0);
  EXPECT_EQ(r.doc.EventCursor[0], 4);
  EXPECT_EQ(r.doc.CurrNoteName, u"n2.jpg");
}

TEST(Player41181, QuickNoteChangesArePassedAndLeftNotesCached) {
  Replay41181 r("notechange");
  r.folder.Event(0, Kind41(kBackground, 1, 0));
  r.folder.Shape(0, Line41(2, 1.0, 10, 50, 200, 50), 1);
  // Note 2 would only flash: the note change two objects on comes 0.8 s later.
  r.folder.NoteChange(0, 3, 2.0, 2).NoteChange(0, 4, 2.5, 3).NoteChange(0, 5, 2.8, 1);
  r.Load();
  // The change to note 2 is due at 2.2 s but is passed, since the object two places on is the
  // change at 2.8 s.
  r.PlayAt(2.2);
  EXPECT_EQ(r.doc.CurrNoteName, u"n1.jpg");
  // The change to note 3 has no object two places on, so it shows, although the next change
  // follows after only 0.3 s.
  r.PlayAt(2.6);
  EXPECT_EQ(r.doc.CurrNoteName, u"n3.jpg");
  EXPECT_EQ(r.doc.CurrNote, 2);
  EXPECT_EQ(r.Px(100, 50), kOldWhite);
  const auto cached = r.folder.CacheDir() / "n1.jpg.bmp";
  ASSERT_TRUE(fs41::exists(cached));
  // Note 2 was passed without being shown, so there was no picture of it to keep on leaving.
  EXPECT_FALSE(fs41::exists(r.folder.CacheDir() / "n2.jpg.bmp"));
  // Back on note 1 the cached picture shows, not a redraw.
  platform::TBitmap32 marked;
  ASSERT_TRUE(marked.LoadFromFile(cached));
  EXPECT_TRUE(Near41(marked.PixelS(100, 50), kRed41));
  // No record draws this green pixel. It can reach the canvas only through the cached file.
  marked.SetPixelS(5, 5, 0xFF00FF00);
  ASSERT_TRUE(marked.SaveToFile(cached));
  r.PlayAt(3.0);
  EXPECT_EQ(r.doc.CurrNoteName, u"n1.jpg");
  EXPECT_EQ(r.Px(5, 5), 0xFF00FF00u);
  EXPECT_TRUE(Near41(r.Px(100, 50), kRed41));
  // A reset empties the cache.
  r.player.ResetPlay();
  EXPECT_FALSE(fs41::exists(cached));
  EXPECT_EQ(r.doc.EventCursor[0], 0);
}

TEST(Player41181, DeletionsCloseTogetherRedrawOnceAfterTheLast) {
  Replay41181 r("deletes");
  r.folder.Event(0, Kind41(kBackground, 1, 0));
  r.folder.Shape(0, Line41(2, 1.0, 10, 50, 200, 50), 1).Shape(0, Line41(3, 1.5, 10, 100, 200, 100), 2);
  OldShape d1 = Kind41(kDel, 4, 3.0), d2 = Kind41(kDel, 5, 3.05);
  d1.SubEventID = 2;
  d2.SubEventID = 3;
  r.folder.Event(0, d1).Event(0, d2);
  r.folder.Shape(0, Line41(6, 5.0, 10, 150, 200, 150), 3);
  OldShape d3 = Kind41(kDel, 7, 6.0);
  d3.SubEventID = 6;
  r.folder.Event(0, d3);
  r.Load();
  r.PlayAt(2.0);
  ASSERT_EQ(r.doc.EventCursor[0], 3);
  // Everything is due at 10 s, so what each single step shows depends on the order of the entries
  // and not on the clock.
  r.clock.Pos = 10;
  r.player.PlayStep(0);
  // The first of two deletions 0.05 s apart leaves the note for the second.
  EXPECT_TRUE(Near41(r.Px(100, 50), kRed41));
  r.player.PlayStep(0);
  EXPECT_EQ(r.Px(100, 50), kOldWhite);
  EXPECT_EQ(r.Px(100, 100), kOldWhite);
  r.player.PlayStep(0);
  EXPECT_TRUE(Near41(r.Px(100, 150), kRed41));
  r.player.PlayStep(0);
  EXPECT_EQ(r.Px(100, 150), kOldWhite);
  EXPECT_EQ(r.doc.EventCursor[0], 7);
}

TEST(Player41181, AMovedLightStrokeStaysHalfTransparent) {
  Replay41181 r("movedlight");
  r.folder.Event(0, Kind41(kBackground, 1, 0));
  OldShape light = Kind41(kFree, 2, 1.0);
  light.Trans = true;
  light.PenWidth = 12;
  // Many points close together: their segments overlap.
  r.folder.Stroke(0, light, 1, OldContentsFolder::Line(1.0, 20, 60, 300, 60, 40, 1.0));
  OldShape moved = light;
  // The move is a second state of the same object, 2, with its own points under state 2. Those
  // points keep their times from 1.0 to 2.0 s although the move happens at 4.0 s, so the moved
  // stroke must not be timed by them.
  moved.SubKind = kMove;
  moved.MediaPos = 4.0;
  moved.Y0 = moved.Y1 = 160;
  r.folder.Modified(0, moved, 2);
  r.folder.StrokePoints(0, 2, 2, OldContentsFolder::Line(1.0, 20, 160, 300, 160, 40, 1.0));
  r.Load();
  r.PlayAt(3.0);
  // Half red over white leaves green and blue near 128. Were overlapping segments blended one on
  // another, green would drop to about 64 and fall below the range of 101 to 155.
  const auto halfRed = [](uint32_t c) {
    return ((c >> 16) & 0xFF) > 240 && ((c >> 8) & 0xFF) > 100 && ((c >> 8) & 0xFF) < 156;
  };
  EXPECT_TRUE(halfRed(r.Px(150, 60))) << std::hex << r.Px(150, 60);
  r.PlayAt(5.0);
  EXPECT_EQ(r.Px(150, 60), kOldWhite);
  EXPECT_TRUE(halfRed(r.Px(150, 160))) << std::hex << r.Px(150, 160);
  EXPECT_EQ(r.doc.EventCursor[0], 3);
}

TEST(Player41181, RepeatRangeStopsBeforeAnythingIsPlayed) {
  Replay41181 r("range");
  r.folder.Event(0, Kind41(kBackground, 1, 0));
  r.folder.Shape(0, Line41(2, 3.0, 10, 50, 200, 50), 1);
  r.Load();
  // The range ends at 2.5 s and the clock stands at 3.0 s. The step must stop the clock before
  // playing, so not even the background entry at 0 s is passed.
  r.player.SelEnd = 2.5;
  r.clock.Pos = 3.0;
  r.player.PlayStep(0);
  EXPECT_EQ(r.clock.Stops, 1);
  EXPECT_EQ(r.doc.EventCursor[0], 0);
  EXPECT_EQ(r.Px(100, 50), kOldWhite);
  // Without a range the same step plays.
  r.player.SelEnd = -1;
  // The clock is set back to playing by hand after the stop, so that the line's steps run as in a
  // normal play.
  r.clock.State = kMediaPlaying;
  r.PlayAt(3.0, 3);
  EXPECT_TRUE(Near41(r.Px(100, 50), kRed41));
}

TEST(Player41181, NoteTimesAndPositions) {
  Replay41181 r("notetimes");
  r.folder.Event(0, Kind41(kBackground, 1, 0));
  r.folder.NoteChange(0, 2, 65.0, 2);
  // A change without a valid time gives note 3 the dashes and the position -1. Note 4 has no
  // change at all and gives an empty text with -1. Note 2 is entered twice, and its first time, 65
  // s, is the one reported.
  r.folder.NoteChange(0, 3, -1, 3);
  r.folder.NoteChange(0, 4, 130.0, 2);
  r.Load({"n1", "n2", "n3", "n4"});
  EXPECT_EQ(GetNoteTime41181(r.doc, 1), player::MediaTimeToStr(0));
  EXPECT_EQ(GetNoteTime41181(r.doc, 2), player::MediaTimeToStr(65.0));
  EXPECT_EQ(GetNoteTime41181(r.doc, 3), u"--:--");
  EXPECT_EQ(GetNoteTime41181(r.doc, 4), u"");
  EXPECT_EQ(GetNoteMediaPos41181(r.doc, 1), 0.0);
  EXPECT_EQ(GetNoteMediaPos41181(r.doc, 2), 65.0);
  EXPECT_EQ(GetNoteMediaPos41181(r.doc, 3), -1.0);
  EXPECT_EQ(GetNoteMediaPos41181(r.doc, 4), -1.0);
  // Numbers start at 1 here, so list position 1 is note 2. Note 5 is beyond the four listed notes
  // and gives -1.
  EXPECT_FALSE(r.doc.NoteIndexFromZero);
  EXPECT_EQ(r.doc.NoteIndexOfList(1), 2);
  EXPECT_EQ(r.doc.ListIndexOfNote(2), 1);
  EXPECT_EQ(r.doc.ListIndexOfNote(5), -1);
}

TEST(Player41181, AFileNumberingItsNotesFromZeroIsReadSo) {
  Replay41181 r("fromzero");
  OldShape start = Kind41(kBackground, 1, 0, 0);
  // The names are set by hand because the fixture's own naming starts at 1, giving n2.jpg for note
  // 2, while this lesson calls that picture note 1.
  start.BGName = "n1.jpg";
  r.folder.Event(0, start);
  OldShape change = Kind41(kNoteChange, 2, 65.0, 1);
  change.BGName = "n2.jpg";
  r.folder.Event(0, change);
  OldShape line = Line41(3, 70.0, 10, 50, 200, 50, 1);
  line.BGName = "n2.jpg";
  r.folder.Shape(0, line, 1);
  r.Load();
  EXPECT_TRUE(r.doc.NoteIndexFromZero);
  // With numbering from zero, list position and note number are equal; in the test above they
  // differ by one.
  EXPECT_EQ(r.doc.NoteIndexOfList(1), 1);
  EXPECT_EQ(r.doc.ListIndexOfNote(1), 1);
  EXPECT_EQ(GetNoteTime41181(r.doc, r.doc.NoteIndexOfList(1)), player::MediaTimeToStr(65.0));
  EXPECT_EQ(GetNoteMediaPos41181(r.doc, r.doc.NoteIndexOfList(0)), 0.0);
  // The replay goes by the note names whatever the numbers.
  r.PlayAt(71.0);
  EXPECT_EQ(r.doc.CurrNote, 1);
  EXPECT_TRUE(Near41(r.Px(100, 50), kRed41));
}

TEST(Player41181, TheViewFollowsThePlayThroughItsChanges) {
  Replay41181 r("view");
  r.folder.Event(0, Kind41(kBackground, 1, 0));
  r.folder.Shape(0, Line41(2, 1.0, 10, 50, 200, 50), 1);
  OldShape light = Kind41(kFree, 3, 2.0);
  light.Trans = true;
  light.PenWidth = 10;
  r.folder.Stroke(0, light, 2, OldContentsFolder::Line(2.0, 20, 150, 300, 150, 8, 0.7));
  r.Load();
  // The view is twice the note's size: the line at note y 50 is expected at view y 100, and a pen
  // 10 wide becomes 20.
  r.player.SetView(800, 600, false);
  EXPECT_TRUE(r.player.TakeViewChanges().Whole);
  // Two passes are just enough for the background and the line, so the last changed rectangle is
  // the line's. It has to reach at least 20 view pixels above and below it.
  r.PlayAt(1.5, 2);
  const TViewChanges43 line = r.player.TakeViewChanges();
  ASSERT_FALSE(line.Rects.empty());
  EXPECT_LE(line.Rects.back().Top, 100 - 20);
  EXPECT_GE(line.Rects.back().Bottom, 100 + 20);
  EXPECT_TRUE(Near41(r.doc.Canvas.ViewBmp.PixelS(200, 100), kRed41));
  // A light stroke under way shows as the overlay, in view pixels, until its up point.
  r.clock.Pos = 2.3;
  // The stroke's eight points run from 2.0 to 2.7 s, so at 2.3 s it is still unfinished. Until it
  // ends it exists only in the overlay, and the note's own bitmap stays white beneath it.
  for (int i = 0; i < 4; ++i) r.player.PlayStep(0);
  const auto overlay = r.player.LightPenOverlay();
  ASSERT_EQ(overlay.size(), 1u);
  EXPECT_EQ(overlay[0].Width, 20.0f);
  EXPECT_EQ(overlay[0].Points.front().Y, 300.0f);
  EXPECT_EQ(r.Px(60, 150), kOldWhite);
  r.PlayAt(3.0);
  EXPECT_TRUE(r.player.LightPenOverlay().empty());
  EXPECT_NE(r.Px(60, 150), kOldWhite);
}

// With no background entry there is no first note, so the current name stays empty. Loading must
// still succeed, and stepping and jumping must cope with empty lists.
TEST(Player41181, ALessonWithoutRecordsOpensAndPlaysNothing) {
  Replay41181 r("empty");
  r.Load();
  EXPECT_EQ(r.doc.CurrNoteName, u"");
  r.PlayAt(5.0, 3);
  r.player.JumpContents();
  EXPECT_EQ(r.doc.EventCursor[0], 0);
  EXPECT_EQ(r.Px(10, 10), kOldWhite);
}

TEST(Player41181, FurtherPensDrawWithTheMainWritersCode) {
  Replay41181 r("users");
  r.folder.Event(0, Kind41(kBackground, 1, 0));
  // Event and state numbers count per writer, so 1 can be used by all three further writers. None
  // of them has a background of its own: they draw on the note that writer 0 opened.
  r.folder.Shape(1, Line41(1, 1.0, 10, 50, 200, 50), 1);
  OldShape pen = Kind41(kFree, 1, 1.0);
  pen.PenColor = kGreenRef41;
  r.folder.Stroke(2, pen, 1, OldContentsFolder::Line(1.0, 10, 100, 200, 100));
  OldShape light = Kind41(kFree, 1, 1.0);
  light.Trans = true;
  light.PenWidth = 10;
  r.folder.Stroke(3, light, 1, OldContentsFolder::Line(1.0, 10, 150, 200, 150));
  r.Load();
  EXPECT_TRUE(r.player.HasTimeline(1));
  EXPECT_TRUE(r.player.HasTimeline(3));
  r.PlayAt(2.0);
  EXPECT_TRUE(Near41(r.Px(100, 50), kRed41));
  EXPECT_TRUE(Near41(r.Px(100, 100), 0xFF00FF00));
  const uint32_t l = r.Px(100, 150);
  EXPECT_TRUE(((l >> 8) & 0xFF) > 100 && ((l >> 8) & 0xFF) < 156) << std::hex << l;
  for (int w = 1; w <= 3; ++w) EXPECT_EQ(r.doc.EventCursor[w], 1) << "writer " << w;
}

// Each broken input is passed and traced; the good line after it is drawn.
struct BrokenCase {
  // Names the test case and its folder, so it holds letters only, as the test library wants for
  // parameter names.
  const char* Name;
  // A plain function pointer suffices because the lambdas in the table capture nothing.
  void (*Add)(OldContentsFolder&);
  // Files that are not written, for cases where the fault is a missing file and not a bad record.
  std::set<std::string> LeaveOut;
};

// The cases put their entries between 1.0 and 3.0 s, before the good line at 4.0 s. An entry that
// is waited for instead of passed would therefore keep that line from being drawn.
const BrokenCase kBroken[] = {
    {"EntryOfNoObject", [](OldContentsFolder& f) { f.Entry(0, 99, 1.0); }, {}},
    {"OnlySearchOnKinds", [](OldContentsFolder& f) { f.Event(0, Kind41(kMove, 5, 1.0)); }, {}},
    {"StateWithNothingLeft",
     [](OldContentsFolder& f) { f.Shape(0, Line41(5, 1.0, 10, 200, 50, 200), 9).Entry(0, 5, 1.2); },
     {}},
    {"StrokeWithoutUpPoint",
     [](OldContentsFolder& f) {
       auto pts = OldContentsFolder::Line(1.0, 10, 200, 200, 200);
       // The last point of Line is the up point. Without it the stroke has no mark of its end.
       pts.pop_back();
       f.Stroke(0, Kind41(kFree, 5, 1.0), 9, pts);
     },
     {}},
    {"PointStampedFarAhead",
     [](OldContentsFolder& f) {
       auto pts = OldContentsFolder::Line(1.0, 10, 200, 200, 200);
       // The up point claims a time of a million seconds, which the clock does not reach. Waiting
       // for it would hold up everything behind it.
       pts.back().Pos = 1.0e6;
       f.Stroke(0, Kind41(kFree, 5, 1.0), 9, pts);
     },
     {}},
    {"StateOffTheNote", [](OldContentsFolder& f) { f.Shape(0, Line41(5, 1.0, 10, 200, 50, 200, 2), 9); }, {}},
    {"MissingImage",
     [](OldContentsFolder& f) {
       OldShape s = Kind41(kImage, 5, 1.0);
       s.ImageName = "missing.png";
       s.X1 = 50, s.Y1 = 50;
       f.Shape(0, s, 9);
     },
     {}},
    {"ZeroNoteSize",
     [](OldContentsFolder& f) {
       OldShape s = Line41(5, 1.0, 10, 200, 50, 200);
       s.NoteWidth = -1;
       s.NoteHeight = -1;
       f.Shape(0, s, 9);
     },
     {}},
    {"MissingNotePicture",
     [](OldContentsFolder& f) { f.NoteChange(0, 5, 1.0, 2).NoteChange(0, 6, 3.0, 1); },
     {"n2.jpg"}},
    {"NoteNameReachingOut",
     [](OldContentsFolder& f) {
       OldShape s = Kind41(kNoteChange, 5, 1.0);
       // The change must not take effect: the test expects the current name to remain n1.jpg,
       // without the leading path.
       s.BGName = "../n1.jpg";
       f.Event(0, s);
     },
     {}},
};

class Broken41181 : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(Broken41181, IsPassedWithoutStalling) {
  const BrokenCase& c = GetParam();
  Replay41181 r(std::string("broken-") + c.Name);
  r.folder.Event(0, Kind41(kBackground, 1, 0));
  c.Add(r.folder);
  r.folder.Shape(0, Line41(50, 4.0, 10, 100, 300, 100), 50);
  // Load has no way to leave files out, so its steps are done here one by one.
  r.folder.Write({"n1", "n2", "n3"}, true, c.LeaveOut);
  r.Configure();
  ASSERT_TRUE(r.doc.LoadContents());
  r.player.ResetPlay();
  // The 60 passes are the limit on patience: an entry that does not finish within them leaves the
  // cursor short of the number of entries.
  r.PlayAt(5.0, 60);
  EXPECT_EQ(r.doc.EventCursor[0], static_cast<int>(r.doc.RecHeaderLists[0].size()));
  // This also holds for the case that changes to note 2, since it changes back at 3.0 s.
  EXPECT_EQ(r.doc.CurrNoteName, u"n1.jpg");
  EXPECT_TRUE(Near41(r.Px(150, 100), kRed41));
}

INSTANTIATE_TEST_SUITE_P(Inputs, Broken41181, ::testing::ValuesIn(kBroken),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(Player41181, AStrokeWithoutUpPointEndsWithItsLastPoint) {
  Replay41181 r("noup");
  r.folder.Event(0, Kind41(kBackground, 1, 0));
  // A light stroke lands in the note only when it ends: without its up point it must end all the same.
  OldShape light = Kind41(kFree, 5, 1.0);
  light.Trans = true;
  light.PenWidth = 10;
  auto pts = OldContentsFolder::Line(1.0, 10, 200, 300, 200, 8);
  // Of eight points seven remain, and the last lies at x 10 + 290 * 6 / 7, about 259. So the pixel
  // at 150 must be half red and the one at 290 still white.
  pts.pop_back();
  r.folder.Stroke(0, light, 9, pts);
  r.Load();
  r.PlayAt(3.0, 20);
  EXPECT_EQ(r.doc.EventCursor[0], 2);
  EXPECT_FALSE(r.player.Draw().PenDown(0));
  const uint32_t c = r.Px(150, 200);
  EXPECT_TRUE(((c >> 8) & 0xFF) > 100 && ((c >> 8) & 0xFF) < 156) << std::hex << c;
  EXPECT_EQ(r.Px(290, 200), kOldWhite);
}

TEST(Player41181, AStateOffTheNoteDrawsWhenItsNoteShows) {
  Replay41181 r("offnote");
  r.folder.Event(0, Kind41(kBackground, 1, 0));
  r.folder.Shape(0, Line41(2, 1.0, 10, 50, 200, 50, 2), 1);
  r.folder.NoteChange(0, 3, 3.0, 2);
  r.Load();
  r.PlayAt(2.0);
  // The entry is passed although its note is not showing, so the cursor does not wait for the
  // note. The line appears once note 2 is opened at 3.0 s.
  EXPECT_EQ(r.doc.EventCursor[0], 2);
  EXPECT_EQ(r.Px(100, 50), kOldWhite);
  r.PlayAt(4.0);
  EXPECT_EQ(r.doc.CurrNoteName, u"n2.jpg");
  EXPECT_TRUE(Near41(r.Px(100, 50), kRed41));
}

}  // namespace
}  // namespace veltra::test
