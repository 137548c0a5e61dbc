// The 4.1.17 replay on a fake clock: the pace of the steps, note changes,
// deletions, modifications, zoom, the repeat range, the note list's times,
// and inputs that must not hold the replay.
#include <gtest/gtest.h>

#include <cmath>

#include "Replay411710.h"

#include "player/uPub.h"

namespace veltra::test {
namespace {

using namespace old41;

TEST(Play411710, OneEntryPerStepAndOnePointPerStep) {
  Replay17 r("pace");
  r.folder.Shape(0, Line17(1, 1.0, 20, 20, 120, 20), 10);
  r.folder.Stroke(0, Pen17(2, 2.0), 20, OldContentsFolder::Line(2.0, 20, 100, 220, 100, 6, 0.5));
  r.folder.Shape(0, Line17(3, 2.0, 20, 200, 120, 200), 30);  // at the stroke's time: waits for it
  r.Load();
  EXPECT_EQ(r.doc.CurrNote, 0);
  r.clock.Pos = 0.5;
  r.player.PlayStep();
  EXPECT_EQ(r.doc.EventCursor, 0);  // nothing due
  EXPECT_EQ(r.Px(70, 20), kOldWhite);
  r.clock.Pos = 5;
  r.player.PlayStep();
  EXPECT_EQ(r.doc.EventCursor, 1);
  EXPECT_TRUE(Near41(r.Px(70, 20), kRed17));
  // The stroke: one point per step, the cursor held on it until its up point.
  int points = 0;
  while (r.doc.EventCursor == 1 && points < 20) {
    r.player.PlayStep();
    ++points;
  }
  EXPECT_EQ(points, 6);
  EXPECT_TRUE(Near41(r.Px(150, 100), kRed17));
  EXPECT_EQ(r.Px(70, 200), kOldWhite);
  r.player.PlayStep();
  EXPECT_EQ(r.doc.EventCursor, 3);
  EXPECT_TRUE(Near41(r.Px(70, 200), kRed17));
}

TEST(Play411710, StrokePointsWaitForTheirTime) {
  Replay17 r("pointtime");
  r.folder.Stroke(0, Pen17(1, 1.0), 10, OldContentsFolder::Line(1.0, 20, 100, 320, 100, 16, 3.0));
  r.Load();
  r.PlayAt(1.1);  // the down point only
  EXPECT_EQ(r.doc.EventCursor, 0);
  EXPECT_TRUE(r.player.Draw().PenDown(0));
  EXPECT_EQ(r.Px(60, 100), kOldWhite);
  r.PlayAt(2.5);  // up to (160, 100)
  EXPECT_TRUE(Near41(r.Px(60, 100), kRed17));
  EXPECT_EQ(r.Px(280, 100), kOldWhite);
  EXPECT_EQ(r.doc.EventCursor, 0);
  r.PlayAt(4.5);
  EXPECT_EQ(r.doc.EventCursor, 1);
  EXPECT_FALSE(r.player.Draw().PenDown(0));
  EXPECT_TRUE(Near41(r.Px(280, 100), kRed17));
}

// Entries at one time are played one per step, each on its own (this format
// has no batch redraw), and all of them get drawn.
TEST(Play411710, EntriesAtOneTimeArePlayedOnePerStep) {
  Replay17 r("batch");
  for (int i = 0; i < 4; ++i) r.folder.Shape(0, Line17(i + 1, 1.0, 20, 20 + 40 * i, 120, 20 + 40 * i), 10 + i);
  r.Load();
  r.clock.Pos = 1.0;
  for (int i = 0; i < 4; ++i) {
    r.player.PlayStep();
    EXPECT_EQ(r.doc.EventCursor, i + 1);
    EXPECT_TRUE(Near41(r.Px(70, 20 + 40 * i), kRed17)) << i;
    if (i < 3) {
      EXPECT_EQ(r.Px(70, 20 + 40 * (i + 1)), kOldWhite) << i;
    }
  }
}

// A note change shows the new note; no change is passed over however soon
// the next one follows, and a note shown again carries what was drawn on it
// (there is no note cache: its states are drawn again).
TEST(Play411710, NoteChangesShowTheNoteWithItsDrawing) {
  Replay17 r("notes");
  r.folder.Shape(0, Line17(1, 1.0, 20, 20, 120, 20), 10);
  r.folder.NoteChange(0, 2, 2.0, 2).NoteChange(0, 3, 2.5, 3).NoteChange(0, 4, 3.0, 1);
  r.folder.Shape(0, Line17(5, 4.0, 20, 60, 120, 60), 50);
  r.folder.Write();
  r.folder.Picture("n2.jpg", 0xFF00FF00);  // the second note is green
  r.Configure();
  ASSERT_TRUE(r.doc.LoadContents());
  // The window's logo goes onto every note shown.
  int logos = 0;
  r.player.DrawLogo = [&logos](platform::TBitmap32& bmp) {
    ++logos;
    bmp.SetPixelS(0, 0, 0xFF000000);
  };
  r.player.ResetPlay();
  EXPECT_EQ(logos, 1);
  r.PlayAt(1.0);
  r.PlayAt(2.0);
  EXPECT_EQ(r.doc.CurrNote, 1);
  EXPECT_EQ(logos, 2);
  EXPECT_EQ(r.Px(0, 0), 0xFF000000u);
  EXPECT_TRUE(Near41(r.Px(5, 5), 0xFF00FF00));
  EXPECT_TRUE(Near41(r.Px(70, 20), 0xFF00FF00));  // the line stays on its note
  r.clock.Pos = 2.5;
  r.player.PlayStep();
  EXPECT_EQ(r.doc.CurrNote, 2);  // half a second later: shown all the same
  r.PlayAt(3.0);
  EXPECT_EQ(r.doc.CurrNote, 0);
  EXPECT_TRUE(Near41(r.Px(70, 20), kRed17));  // the first note with its line
  r.PlayAt(4.0);
  EXPECT_TRUE(Near41(r.Px(70, 60), kRed17));
}

// A deletion takes the object away, a delete-all the note's drawing; what is
// drawn afterwards shows.
TEST(Play411710, DeletionsRedrawTheNoteWithoutTheDeleted) {
  Replay17 r("deletes");
  r.folder.Shape(0, Line17(1, 1.0, 20, 20, 120, 20), 10).Shape(0, Line17(2, 1.1, 20, 60, 120, 60), 20);
  OldShape del = Event17(kDel, 3, 2.0);
  del.SubEventID = 1;
  r.folder.Event(0, del);
  r.folder.Shape(0, Line17(4, 3.0, 20, 100, 120, 100), 40);
  r.folder.Event(0, Event17(kDelAll, 5, 4.0));
  r.folder.Shape(0, Line17(6, 5.0, 20, 140, 120, 140), 60);
  r.Load();
  r.PlayAt(1.5);
  EXPECT_TRUE(Near41(r.Px(70, 20), kRed17));
  r.PlayAt(2.0);
  EXPECT_EQ(r.Px(70, 20), kOldWhite);
  EXPECT_TRUE(Near41(r.Px(70, 60), kRed17));
  r.PlayAt(3.0);
  r.PlayAt(4.0);
  EXPECT_EQ(r.Px(70, 60), kOldWhite);
  EXPECT_EQ(r.Px(70, 100), kOldWhite);
  r.PlayAt(5.0);
  EXPECT_TRUE(Near41(r.Px(70, 140), kRed17));
  EXPECT_EQ(r.doc.EventCursor, 6);
}

// A light stroke moved: drawn once at its new place, half transparent, not
// darkened by being laid over itself; its old place is clean.
TEST(Play411710, MovedLightStrokeKeepsItsTransparency) {
  Replay17 r("light");
  const OldShape s = Pen17(1, 1.0, 0, 0x0000FF, 12, true);
  r.folder.Stroke(0, s, 10, OldContentsFolder::Line(1.0, 40, 50, 240, 50, 5, 0.4));
  OldShape moved = s;
  moved.SubKind = kMove;
  moved.MediaPos = 2.0;
  moved.X0 = 40, moved.Y0 = 150, moved.X1 = 240, moved.Y1 = 150;
  r.folder.Modified(0, moved, 11).StrokePoints(0, 1, 11, OldContentsFolder::Line(2.0, 40, 150, 240, 150, 5, 0.0));
  r.Load();
  r.PlayAt(1.0);
  // Nothing while it is drawn: it shows whole at its up point.
  r.clock.Pos = 1.2;
  r.player.PlayStep();
  r.player.PlayStep();
  EXPECT_TRUE(r.player.Draw().PenDown(0));
  EXPECT_EQ(r.Px(60, 50), kOldWhite);
  EXPECT_TRUE(r.player.LightPenOverlay().empty());
  r.PlayAt(1.5);
  const uint32_t half = r.Px(140, 50);
  EXPECT_TRUE(Near41(half, 0xFFFF8080, 12)) << std::hex << half;
  r.PlayAt(2.0);
  EXPECT_EQ(r.Px(140, 50), kOldWhite);
  EXPECT_TRUE(Near41(r.Px(140, 150), 0xFFFF8080, 12)) << std::hex << r.Px(140, 150);
  EXPECT_EQ(r.Px(140, 150), half);
}

// A zoom scales the note picture from the header's note size; what follows
// is drawn on the zoomed note; a damaged factor is ignored.
TEST(Play411710, ZoomScalesTheNoteFromTheHeaderSize) {
  struct Case {
    float Scale;
    int Width;
  };
  const Case cases[] = {{2.0f, 800}, {0.5f, 200}, {0.0f, 400}, {-1.0f, 400}, {NAN, 400}, {INFINITY, 400}};
  for (const Case& c : cases) {
    Replay17 r("zoom");
    r.folder.Shape(0, Line17(1, 1.0, 20, 20, 120, 20), 10);
    OldShape z = Event17(kZoom, 2, 2.0);
    z.BGScale = c.Scale;
    r.folder.Event(0, z);
    r.folder.Shape(0, Line17(3, 3.0, 20, 100, 120, 100), 30);
    r.Load();
    r.PlayAt(3.0);
    EXPECT_EQ(r.doc.EventCursor, 3) << c.Scale;
    EXPECT_EQ(r.doc.Canvas.NoteBmp.Width(), c.Width) << c.Scale;
    const double f = c.Width / 400.0;
    EXPECT_TRUE(Near41(r.Px(int(70 * f), int(20 * f)), kRed17)) << c.Scale;
    EXPECT_TRUE(Near41(r.Px(int(70 * f), int(100 * f)), kRed17)) << c.Scale;
    // A jump to the end shows the same zoomed note.
    platform::TBitmap32 played;
    played.Assign(r.doc.Canvas.NoteBmp);
    r.JumpTo(3.0);
    EXPECT_EQ(DifferentPixels(played, r.doc.Canvas.NoteBmp), 0) << c.Scale;
  }
}

// A zoom that would make the note larger than any note a header may give is
// passed: the note keeps its size.
TEST(Play411710, ZoomBeyondTheLargestNoteIsPassed) {
  Replay17 r("bigzoom");
  OldShape z = Event17(kZoom, 1, 1.0);
  z.BGScale = 5.0f;
  r.folder.Event(0, z);
  r.folder.Shape(0, Line17(2, 2.0, 20, 20, 120, 20), 20);
  r.folder.Write();
  r.Configure();
  r.doc.NoteWidth = 4000;
  r.doc.NoteHeight = 3000;
  ASSERT_TRUE(r.doc.LoadContents());
  r.player.ResetPlay();
  r.PlayAt(2.0);
  EXPECT_EQ(r.doc.EventCursor, 2);
  EXPECT_EQ(r.doc.NoteZoom, 1.0f);
  EXPECT_EQ(r.doc.Canvas.NoteBmp.Width(), 4000);
  EXPECT_TRUE(Near41(r.Px(700, 200), kRed17));  // recorded on 400 x 300
}

TEST(Play411710, RepeatRangeStopsBeforeTheNextEntry) {
  Replay17 r("range");
  r.folder.Shape(0, Line17(1, 3.0, 20, 20, 120, 20), 10);
  r.Load();
  r.player.SelEnd = 2.5;
  r.clock.Pos = 4;
  r.player.PlayStep();
  EXPECT_EQ(r.clock.Stops, 1);
  EXPECT_EQ(r.doc.EventCursor, 0);
  EXPECT_EQ(r.Px(70, 20), kOldWhite);
  // Stopped or paused: nothing plays.
  r.player.SelEnd = -1;
  r.player.PlayStep();
  r.clock.State = player43::kMediaPaused;
  r.player.PlayStep();
  EXPECT_EQ(r.doc.EventCursor, 0);
}

TEST(Play411710, NoteTimesAndPositionsFromTheNoteChanges) {
  Replay17 r("times");
  r.folder.NoteChange(0, 1, -1, 1);
  r.folder.Shape(0, Line17(2, 61.5, 20, 20, 120, 20), 20);
  r.folder.NoteChange(0, 3, 62.0, 2);
  r.folder.Shape(0, Line17(4, 63.0, 20, 20, 120, 20, 1), 40);
  r.folder.NoteChange(0, 5, 70.0, 3);  // the last object
  r.Load();
  struct Case {
    int Note;
    std::u16string Time;
    std::optional<double> Pos;
  };
  const Case cases[] = {{1, u"00:00", -1.0},
                        {2, veltra::player::MediaTimeToStr(62.0), 63.0},
                        {3, veltra::player::MediaTimeToStr(70.0), 70.0},
                        {4, u"", std::nullopt}};
  for (const Case& c : cases) {
    EXPECT_EQ(player41::GetNoteTime411710(r.doc, c.Note), c.Time) << c.Note;
    EXPECT_EQ(player41::GetNoteMediaPos411710(r.doc, c.Note), c.Pos) << c.Note;
  }
  // Jumping to a note's position shows that note.
  r.JumpTo(*player41::GetNoteMediaPos411710(r.doc, 2));
  EXPECT_EQ(r.doc.CurrNote, 1);
  EXPECT_TRUE(Near41(r.Px(70, 20), kRed17));
  r.JumpTo(*player41::GetNoteMediaPos411710(r.doc, 3));
  EXPECT_EQ(r.doc.CurrNote, 2);
}

// Only the main writer: the further pens' files of a 4.1.17 folder are no
// part of its lesson.
TEST(Play411710, FurtherPensFilesAreNotRead) {
  Replay17 r("users");
  r.folder.Shape(0, Line17(1, 1.0, 20, 20, 120, 20), 10);
  r.folder.Write();
  OldContentsFolder other("users-other", OldFormat::F41181);
  other.Shape(1, Line17(1, 1.0, 20, 100, 120, 100), 10).Write();
  for (const char* f : {"MainEvt_User1.evt", "RecDetail_User1.evt", "RecHeader_User1.evt"})
    std::filesystem::copy_file(other.Dir() / f, r.folder.Dir() / f);
  r.Configure();
  ASSERT_TRUE(r.doc.LoadContents());
  r.player.ResetPlay();
  EXPECT_EQ(r.doc.RecHeaderLists.size(), 1u);
  r.PlayAt(2.0);
  EXPECT_TRUE(Near41(r.Px(70, 20), kRed17));
  EXPECT_EQ(r.Px(70, 100), kOldWhite);
}

// Inputs the replay must pass without stalling: each is followed by a line
// that must get drawn.
TEST(Play411710, BrokenInputsAreSkippedNotStalledOn) {
  struct Case {
    const char* Name;
    std::function<void(OldContentsFolder&)> Build;
  };
  const std::vector<Case> cases = {
      {"entry without object", [](OldContentsFolder& f) { f.Entry(0, 99, 1.0); }},
      {"entry of a selection only",
       [](OldContentsFolder& f) {
         OldShape s = Line17(7, 1.0, 0, 0, 10, 10);
         s.Kind = kSelect;
         f.Object(0, s).Entry(0, 7, 1.0);
       }},
      {"entry of a move-all only",
       [](OldContentsFolder& f) {
         OldShape s = Line17(7, 1.0, 0, 0, 10, 10);
         s.Kind = kMoveAll;
         f.Object(0, s).Entry(0, 7, 1.0);
       }},
      {"state with nothing left",
       [](OldContentsFolder& f) { f.Shape(0, Line17(7, 1.0, 300, 250, 350, 250), 70).Entry(0, 7, 1.1); }},
      {"object without a state",
       [](OldContentsFolder& f) { f.Event(0, Line17(7, 1.0, 300, 250, 350, 250)); }},
      {"stroke without up point",
       [](OldContentsFolder& f) {
         auto pts = OldContentsFolder::Line(1.0, 300, 250, 350, 250, 4, 0.2);
         pts.pop_back();
         f.Stroke(0, Pen17(7, 1.0), 70, pts);
       }},
      {"stroke without points", [](OldContentsFolder& f) { f.Stroke(0, Pen17(7, 1.0), 70, {}); }},
      {"state off the note",
       [](OldContentsFolder& f) { f.Shape(0, Line17(7, 1.0, 300, 250, 350, 250, 1), 70); }},
      {"missing picture",
       [](OldContentsFolder& f) {
         OldShape s = Line17(7, 1.0, 300, 200, 350, 250);
         s.Kind = kImage;
         s.ImageName = "gone.png";
         f.Shape(0, s, 70);
       }},
      {"zero note size",
       [](OldContentsFolder& f) {
         OldShape s = Line17(7, 1.0, 300, 250, 350, 250);
         s.NoteWidth = -1;
         s.NoteHeight = 0;
         f.Shape(0, s, 70);
       }},
      {"note change to no note", [](OldContentsFolder& f) { f.NoteChange(0, 7, 1.0, 9); }},
      {"unplayed kind of its own", [](OldContentsFolder& f) {
         OldShape s = Line17(7, 1.0, 0, 0, 10, 10);
         s.Kind = 200;
         f.Object(0, s).Entry(0, 7, 1.0);
       }}};
  for (const Case& c : cases) {
    Replay17 r("broken");
    c.Build(r.folder);
    r.folder.Shape(0, Line17(50, 2.0, 20, 20, 120, 20), 500);
    r.Load();
    r.PlayAt(3.0, 50);
    EXPECT_EQ(r.doc.EventCursor, static_cast<int>(r.doc.RecHeaderLists.size())) << c.Name;
    EXPECT_TRUE(Near41(r.Px(70, 20), kRed17)) << c.Name;
    EXPECT_EQ(r.doc.CurrNote, 0) << c.Name;
  }
}

// A tablet stroke is laid with its pressures, as the other format lays it;
// a wider pressure gives a wider line, held to 2.1 pen widths.
TEST(Play411710, TabletStrokeFollowsItsPressure) {
  int across[2] = {0, 0};
  const double presses[2] = {4.0, 100.0};
  for (int k = 0; k < 2; ++k) {
    Replay17 r("tablet");
    OldShape s = Pen17(1, 1.0, 0, 0x0000FF, 8);
    s.isTablet = true;
    r.folder.Stroke(0, s, 10, OldContentsFolder::Line(1.0, 40, 150, 360, 150, 12, 0.5, 0, presses[k]));
    r.Load();
    r.PlayAt(2.0);
    EXPECT_EQ(r.doc.EventCursor, 1);
    for (int y = 100; y < 200; ++y) across[k] += Near41(r.Px(200, y), kRed17, 80);
  }
  EXPECT_GE(across[0], 2);
  EXPECT_GT(across[1], across[0]);
  EXPECT_LE(across[1], 8 * 2.1 + 3);
}

// The view shows what the steps draw and is told what to repaint: the box
// of a figure, the whole view for a note shown.
TEST(Play411710, ViewFollowsTheSteps) {
  Replay17 r("view");
  r.folder.Shape(0, Line17(1, 1.0, 20, 20, 120, 20), 10);
  r.folder.Stroke(0, Pen17(2, 1.5), 20, OldContentsFolder::Line(1.5, 20, 100, 220, 100, 12, 0.5));
  r.folder.NoteChange(0, 3, 3.0, 2);
  r.Load();
  r.player.SetView(800, 600, false);
  EXPECT_TRUE(r.player.HasView());
  (void)r.player.TakeViewChanges();
  r.PlayAt(1.0);
  const player41::TViewChanges43 line = r.player.TakeViewChanges();
  ASSERT_FALSE(line.Rects.empty());
  const auto covers = [](const std::vector<TRect>& rects, int x, int y) {
    return std::any_of(rects.begin(), rects.end(),
                       [&](const TRect& q) { return x >= q.Left && x < q.Right && y >= q.Top && y < q.Bottom; });
  };
  EXPECT_TRUE(covers(line.Rects, 140, 40));
  EXPECT_TRUE(Near41(r.doc.Canvas.ViewBmp.PixelS(140, 40), kRed17));
  // Each stroke point repaints its part of the view.
  r.clock.Pos = 2.5;
  for (int i = 0; i < 6; ++i) r.player.PlayStep();
  const player41::TViewChanges43 stroke = r.player.TakeViewChanges();
  EXPECT_TRUE(covers(stroke.Rects, 100, 200));
  EXPECT_TRUE(Near41(r.doc.Canvas.ViewBmp.PixelS(100, 200), kRed17, 40));
  r.PlayAt(3.0);
  EXPECT_TRUE(r.player.TakeViewChanges().Whole);
  EXPECT_EQ(r.doc.Canvas.ViewBmp.PixelS(140, 40), kOldWhite);
}

// A pasted stroke is drawn whole in one step, whatever the times of its points.
TEST(Play411710, PastedStrokeIsDrawnWhole) {
  Replay17 r("paste");
  OldShape s = Pen17(1, 1.0);
  s.SubKind = kPaste;
  r.folder.Stroke(0, s, 10, OldContentsFolder::Line(5.0, 20, 100, 320, 100, 16, 3.0));
  r.Load();
  r.clock.Pos = 1.0;
  r.player.PlayStep();
  EXPECT_EQ(r.doc.EventCursor, 1);
  EXPECT_FALSE(r.player.Draw().PenDown(0));
  EXPECT_TRUE(Near41(r.Px(60, 100), kRed17));
  EXPECT_TRUE(Near41(r.Px(280, 100), kRed17));
}

// The scroll position of the note's last scroll event is there for the
// window after a jump; one on another note is not.
TEST(Play411710, JumpFindsTheNotesScrollPosition) {
  Replay17 r("scroll");
  OldShape a = Event17(kScroll, 1, 1.0);
  a.VScroll = 120;
  a.HScroll = 7;
  OldShape b = a;
  b.EventID = 2;
  b.MediaPos = 2.0;
  b.NoteIndex = 1;
  b.VScroll = 999;
  r.folder.Event(0, a).Event(0, b);
  r.Load();
  r.JumpTo(3.0);
  EXPECT_EQ(r.doc.ScrollVPos, 120);
  EXPECT_EQ(r.doc.ScrollHPos, 7);
  r.JumpTo(0.5);
  EXPECT_EQ(r.doc.ScrollVPos, 0);
}

// A state on a note not shown is played when due and drawn when its note shows.
TEST(Play411710, StateOffTheNoteShowsWithItsNote) {
  Replay17 r("offnote");
  r.folder.Shape(0, Line17(1, 1.0, 20, 20, 120, 20, 1), 10);
  r.folder.NoteChange(0, 2, 2.0, 2);
  r.Load();
  r.PlayAt(1.5);
  EXPECT_EQ(r.doc.EventCursor, 1);
  EXPECT_EQ(r.Px(70, 20), kOldWhite);
  r.PlayAt(2.0);
  EXPECT_EQ(r.doc.CurrNote, 1);
  EXPECT_TRUE(Near41(r.Px(70, 20), kRed17));
}

// The drawn objects count their notes from 0, the note changes from 1. A
// file whose drawn objects count from 1 as well is read so only when its
// objects show it: one on the note past the last counted from 0, or the
// objects after each note change to n carrying n; an object on note 0 says
// the file counts from 0, whatever else it holds.
TEST(Play411710, NoteNumbersOfDrawnObjects) {
  struct Case {
    const char* Name;
    std::vector<std::string> Notes;
    std::function<void(OldContentsFolder&)> Build;
    bool OneBased;
    int Note;    // shown at 2.0
    bool Drawn;  // the line shows on it
  };
  const std::vector<Case> cases = {
      {"after a change to 2, on 1",
       {"n1", "n2", "n3"},
       [](OldContentsFolder& f) {
         f.NoteChange(0, 1, 1.0, 2);
         f.Shape(0, Line17(2, 2.0, 20, 20, 120, 20, 1), 20);
       },
       false,
       1,
       true},
      {"after a change to 2, on 2",
       {"n1", "n2", "n3"},
       [](OldContentsFolder& f) {
         f.NoteChange(0, 1, 1.0, 2);
         f.Shape(0, Line17(2, 2.0, 20, 20, 120, 20, 2), 20);
       },
       true,
       1,
       true},
      {"one note, on 0",
       {"n1"},
       [](OldContentsFolder& f) { f.Shape(0, Line17(1, 2.0, 20, 20, 120, 20, 0), 10); },
       false,
       0,
       true},
      {"one note, on 1",
       {"n1"},
       [](OldContentsFolder& f) { f.Shape(0, Line17(1, 2.0, 20, 20, 120, 20, 1), 10); },
       true,
       0,
       true},
      {"three notes, on 3",
       {"n1", "n2", "n3"},
       [](OldContentsFolder& f) {
         f.Shape(0, Line17(1, 1.0, 20, 60, 120, 60, 3), 10);
         f.NoteChange(0, 2, 1.5, 3);
         f.Shape(0, Line17(3, 2.0, 20, 20, 120, 20, 3), 30);
       },
       true,
       2,
       true},
      {"three notes, on 1 without a change",
       {"n1", "n2", "n3"},
       [](OldContentsFolder& f) { f.Shape(0, Line17(1, 2.0, 20, 20, 120, 20, 1), 10); },
       false,
       0,
       false},
      {"on 0 and on 3",
       {"n1", "n2", "n3"},
       [](OldContentsFolder& f) {
         f.Shape(0, Line17(1, 1.0, 20, 60, 120, 60, 3), 10);
         f.Shape(0, Line17(2, 2.0, 20, 20, 120, 20, 0), 20);
       },
       false,
       0,
       true},
  };
  for (const Case& c : cases) {
    Replay17 r("notebase");
    c.Build(r.folder);
    r.Load(c.Notes);
    EXPECT_EQ(r.doc.OneBasedNotes, c.OneBased) << c.Name;
    r.PlayAt(2.0);
    EXPECT_EQ(r.doc.CurrNote, c.Note) << c.Name;
    EXPECT_EQ(Near41(r.Px(70, 20), kRed17), c.Drawn) << c.Name;
  }
}

}  // namespace
}  // namespace veltra::test
