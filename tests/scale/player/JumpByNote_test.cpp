// Jumps in a lesson of many notes: wherever the replay stood and whatever
// it had drawn, a jump shows the note exactly as a player that never
// played draws it from scratch to the same time, leaves the same marks and
// cursors, and the replay goes on from there as it would from scratch.
#include "ManyNotesLesson.h"

#include "player/FakePlayClock.h"
#include "player/uPlay43.h"

#include <array>
#include <cmath>

namespace veltra::test {
namespace {

using namespace manynotes;

constexpr int kViewW = 1000, kViewH = 700;

int Differences(const platform::TBitmap32& a, const platform::TBitmap32& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return a.Width() * a.Height() + 1;
  int n = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) {
      if (a.PixelS(x, y) == b.PixelS(x, y)) continue;
      if (++n <= 3)
        ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << a.PixelS(x, y) << " not " << b.PixelS(x, y);
    }
  return n;
}

// A document and its replay with a note view, as the window has them.
struct Replay {
  TContents43 doc;
  FakeClock clock;
  TPlayer43 player{doc, clock};
  explicit Replay(const ContentsFolder& folder, bool keepPicture) {
    folder.Configure(doc);
    EXPECT_TRUE(doc.LoadContents());
    player.KeepNotePicture = keepPicture;
    player.SetView(kViewW, kViewH, false);
    clock.State = kMediaPaused;
  }
  void JumpTo(double pos) {
    clock.State = kMediaPaused;
    clock.Pos = pos;
    player.JumpContents();
  }
  // Plays on to `pos` as the media would, a tenth of a second at a time.
  void PlayTo(double pos) {
    clock.State = kMediaPlaying;
    for (double at = clock.Pos; at < pos + 1e-9; at += 0.1) {
      clock.Pos = std::min(at, pos);
      for (int i = 0; i < 40; ++i)
        for (int t = 0; t < kTrackCount; ++t) player.PlayStep(t);
    }
    clock.State = kMediaPaused;
  }
};

// Everything a jump leaves that the rest of the replay reads.
void ExpectSameState(Replay& got, Replay& want) {
  EXPECT_EQ(got.doc.CurrNoteFile, want.doc.CurrNoteFile);
  EXPECT_EQ(got.doc.CurrNoteIndex, want.doc.CurrNoteIndex);
  EXPECT_EQ(got.doc.MasterCursor, want.doc.MasterCursor);
  EXPECT_EQ(got.doc.FreePenCursor, want.doc.FreePenCursor);
  EXPECT_EQ(got.doc.EraseCursor, want.doc.EraseCursor);
  EXPECT_EQ(got.doc.DetailCursor, want.doc.DetailCursor);
  for (int t = 0; t < kTrackCount; ++t) {
    int pens = 0, erases = 0;
    for (std::size_t i = 0; i < got.doc.FreePenLists[t].size(); ++i)
      pens += got.doc.FreePenLists[t][i]->Drawed != want.doc.FreePenLists[t][i]->Drawed;
    for (std::size_t i = 0; i < got.doc.ErasePointsLists[t].size(); ++i)
      erases += got.doc.ErasePointsLists[t][i]->Drawed != want.doc.ErasePointsLists[t][i]->Drawed;
    EXPECT_EQ(pens, 0) << "pen points of track " << t << " marked otherwise";
    EXPECT_EQ(erases, 0) << "eraser points of track " << t << " marked otherwise";
  }
  EXPECT_EQ(Differences(got.doc.NoteBmp, want.doc.NoteBmp), 0) << "note";
  EXPECT_EQ(Differences(got.doc.BackBmp, want.doc.BackBmp), 0) << "eraser source";
  EXPECT_EQ(Differences(got.doc.ViewBmp, want.doc.ViewBmp), 0) << "view";
}

TEST(JumpByNote, EveryJumpShowsWhatADrawingFromScratchShows) {
  const Lesson lesson("scale-jump-by-note");
  // The first snapshot after the first note.
  float firstSnapshot = 0;
  for (std::size_t s = 1; s < lesson.snapshots.size() && firstSnapshot == 0; ++s) firstSnapshot = lesson.snapshots[s];
  ASSERT_GT(firstSnapshot, 0);
  // One replay walks the cases in turn, playing a little after each jump,
  // so that every jump starts from what the one before left.
  const struct {
    const char* What;
    double Pos;
  } cases[] = {
      {"forward within the first note", ShowingStart(0) + 4.2},
      {"further forward within the same note", ShowingStart(0) + 8.1},
      {"back within the same note", ShowingStart(0) + 2.05},
      {"forward across many notes", ShowingStart(12) + 6.3},
      {"back across notes", ShowingStart(4) + 7.7},
      {"onto the moment of an object", ObjectTime(6, 10)},
      {"just after a note change, before anything is drawn on it", ShowingStart(7) + 0.6},
      {"into the middle of a stroke", ObjectTime(8, 5) + 0.07},
      {"past a snapshot after an edit", firstSnapshot + 0.5},
      {"just before that snapshot", firstSnapshot - 0.1},
      {"onto a note shown again, its first drawing kept", ShowingStart(kNotes) + 5.5},
      {"back to that note's first showing", ShowingStart(3) + 9.0},
      {"the second time round of another note", ShowingStart(kNotes + 1) + 3.3},
      {"to the start of the recording", 0.0},
      {"past the end", lesson.end + 30},
      {"back to the last note shown", lesson.end - 0.2},
  };
  Replay kept(lesson.folder, true);
  kept.PlayTo(1.7);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    kept.JumpTo(c.Pos);
    Replay scratch(lesson.folder, false);
    scratch.JumpTo(c.Pos);
    ExpectSameState(kept, scratch);
    // The replay goes on from the jump as it goes on from scratch.
    kept.PlayTo(c.Pos + 1.3);
    scratch.PlayTo(c.Pos + 1.3);
    EXPECT_EQ(Differences(kept.doc.NoteBmp, scratch.doc.NoteBmp), 0) << "note after playing on";
    EXPECT_EQ(kept.doc.MasterCursor, scratch.doc.MasterCursor);
    if (HasFailure()) break;
  }
}

// A note of more pixels than the fill raster takes in one fill: an object
// reaching over most of it is drawn by the painter, both by a jump of the
// replay and by the drawing from scratch, and the objects around it keep
// their order.
TEST(JumpByNote, ANoteLargerThanOneFillShowsWhatADrawingFromScratchShows) {
  constexpr int kBigW = 2600, kBigH = 1700;
  ContentsFolder folder("scale-jump-big-note", kBigW, kBigH);
  std::array<int, kTrackCount> ids{};
  folder.Master(0, 0, 29, ++ids[0], "b0");
  folder.Master(0, 0.5f, K(TEventKind::ekNoteChange), ++ids[0], "b0");
  const auto stroke = [&](float t, int x, int y, uint32_t color, int width, int alpha) {
    const int id = ++ids[0];
    folder.Master(0, t, K(TEventKind::ekFree), id, "b0");
    folder.Detail(0, id, {x, y, 2400, 1500}, color, width, alpha);
    for (int p = 0; p < 6; ++p)
      folder.Pen(0, id, t + 0.02f * static_cast<float>(p), p == 0 ? kDown : p == 5 ? kUp : kMove, x + p * 510,
                 y + (p % 2) * 1560 + p * 20);
  };
  stroke(1.0f, 60, 60, 0x2040C0, 9, 255);
  // A filled ellipse over the whole note, then strokes across it, the last
  // a wide light pen whose reach is again more than one fill takes.
  const int ellipse = ++ids[0];
  folder.Master(0, 2.0f, K(TEventKind::ekFillEllipse), ellipse, "b0");
  folder.Detail(0, ellipse, {0, 0, kBigW, kBigH}, 0x40A060, 3);
  stroke(3.0f, 100, 120, 0x000000, 6, 255);
  stroke(4.0f, 0, 0, 0xC02020, 40, 120);
  folder.Write({"b0"});

  // The first jump paints the note whole, the later ones go through the
  // kept tile picture.
  Replay kept(folder, true);
  for (const double at : {2.5, 4.5, 1.5}) {
    SCOPED_TRACE(at);
    kept.JumpTo(at);
    Replay scratch(folder, false);
    scratch.JumpTo(at);
    ExpectSameState(kept, scratch);
    if (HasFailure()) break;
  }
}

TEST(JumpByNote, AJumpMarksAndRedrawsOnlyTheNoteItLandsOn) {
  const Lesson lesson("scale-jump-by-note-marks");
  Replay r(lesson.folder, true);
  // A jump into a note: the points marked drawn are those of the strokes
  // and erasers of that note due by then, of every writer, and nothing of
  // the other notes.
  const double at = ShowingStart(9) + 6.0;
  r.JumpTo(at);
  ASSERT_EQ(r.doc.CurrNoteFile, u"s9.jpg");
  for (int t = 0; t < kTrackCount; ++t) {
    for (const auto& M : r.doc.MasterLists[t]) {
      const bool due = M->NoteName == u"s9" && M->MediaPos <= at && M->MediaPos != 0;
      for (const TPenPoint43* p : r.doc.PenPointsOf(t, M->EventID)) ASSERT_EQ(p->Drawed, due) << M->MediaPos;
      for (const TErasePoint43* p : r.doc.ErasePointsOf(t, M->EventID)) ASSERT_EQ(p->Drawed, due) << M->MediaPos;
    }
  }
  // Playing on marks the next points; a jump to another note clears them
  // all again, and only that note's are marked.
  r.PlayTo(at + 2);
  const double other = ShowingStart(17) + 3.0;
  r.JumpTo(other);
  for (int t = 0; t < kTrackCount; ++t)
    for (const auto& M : r.doc.MasterLists[t]) {
      const bool due = M->NoteName == u"s17" && M->MediaPos <= other && M->MediaPos != 0;
      for (const TPenPoint43* p : r.doc.PenPointsOf(t, M->EventID)) ASSERT_EQ(p->Drawed, due) << M->MediaPos;
    }
}

}  // namespace
}  // namespace veltra::test
