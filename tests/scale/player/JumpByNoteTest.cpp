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

// A full-HD note painted whole by every jump onto it, its rows shared out
// among the tile workers: objects of every kind reach over many rows, so
// that each crosses the borders between the workers' parts - shapes of
// thin, odd and wide pens, lines and arrows at every slant, strokes of
// every pen, an eraser through them over a patterned picture, and a
// snapshot that moves and turns them. Each jump comes from the other note
// and is compared with the note drawn from scratch.
TEST(JumpByNote, ANoteSharedOutAmongTheWorkersShowsWhatADrawingFromScratchShows) {
  constexpr int kHdW = 1920, kHdH = 1080;
  ContentsFolder folder("scale-jump-shared-rows", kHdW, kHdH);
  std::array<int, kTrackCount> ids{};
  folder.Master(0, 0, 29, ++ids[0], "h0");
  folder.Master(0, 0.5f, K(TEventKind::ekNoteChange), ++ids[0], "h0");
  struct Placed {
    int Id;
    TEventKind Kind;
    Rect4 R;
  };
  std::vector<Placed> placed;
  float t = 1.0f;
  const struct {
    TEventKind Kind;
    Rect4 R;
    int Width;
  } shapes[] = {
      {TEventKind::ekRect, {100, 37, 500, 700}, 2},          {TEventKind::ekRect, {300, 100, 900, 333}, 7},
      {TEventKind::ekFillRect, {650, 200, 230, 801}, 3},     {TEventKind::ekEllipse, {50, 300, 1800, 700}, 2},
      {TEventKind::ekEllipse, {900, 10, 300, 1060}, 31},     {TEventKind::ekFillEllipse, {1300, 150, 555, 777}, 3},
      {TEventKind::ekLine, {10, 1070, 1900, 1000}, 2},        {TEventKind::ekLine, {1500, 5, 3, 1070}, 9},
      {TEventKind::ekEArrow, {200, 900, 1400, 150}, 5},       {TEventKind::ekBArrow, {1700, 100, 150, 900}, 12},
  };
  for (const auto& s : shapes) {
    const int id = ++ids[0];
    folder.Master(0, t, K(s.Kind), id, "h0");
    folder.Detail(0, id, s.R, 0x1060A0u + static_cast<uint32_t>(id * 0x0F0705), s.Width, id % 3 ? 255 : 140);
    placed.push_back({id, s.Kind, s.R});
    t += 0.3f;
  }
  // Strokes down the note in zigzags: plain, light, tablet and mouse
  // brushes, by both writers.
  for (int k = 0; k < 6; ++k) {
    const int track = k % 2, id = ++ids[static_cast<std::size_t>(track)];
    const bool brush = k >= 3;
    const TEventKind kind = brush ? TEventKind::ekBrush : TEventKind::ekFree;
    const int x = 120 + k * 290;
    folder.Master(track, t, K(kind), id, "h0");
    folder.Detail(track, id, {x, 20, 240, 1040}, track ? 0x202020u : 0xC03010u, 4 + 5 * k, k == 1 ? 100 : 255,
                  k == 3);
    for (int p = 0; p < 24; ++p)
      folder.Pen(track, id, t + 0.01f * static_cast<float>(p), p == 0 ? kDown : p == 23 ? kUp : kMove,
                 x + (p % 3) * 80 + p, 20 + p * 45, brush ? static_cast<float>(4 + (p * 5) % 17) : 0.0f);
    if (track == 0) placed.push_back({id, kind, {x, 20, 240, 1040}});
    t += 0.3f;
  }
  // An eraser through everything, down and across the note.
  const int eraser = ++ids[0];
  folder.Master(0, t, K(TEventKind::ekFreeEraser), eraser, "h0");
  folder.Detail(0, eraser, {40, 30, 1800, 1000}, 0, 27);
  for (int p = 0; p < 20; ++p)
    folder.Erase(0, eraser, t + 0.01f * static_cast<float>(p), p == 0 ? kDown : p == 19 ? kUp : kMove,
                 40 + p * 95, 30 + (p % 4) * 330 - (p % 4 == 3 ? 700 : 0));
  t += 0.5f;
  const float beforeSnapshot = t;
  // A snapshot: the main writer's objects moved down and to the side,
  // every third turned.
  t += 0.5f;
  const float snapshot = t;
  folder.Master(0, snapshot, K(TEventKind::ekMove), ++ids[0], "h0", 0);
  for (std::size_t i = 0; i < placed.size(); ++i) {
    Rect4 r = placed[i].R;
    r.X += 37 * static_cast<int>(i % 5);
    r.Y += 61 * static_cast<int>(i % 3) - 40;
    folder.Modify(0, snapshot, placed[i].Id, K(placed[i].Kind), r, i % 3 == 0 ? 17.5f + static_cast<float>(i) : 0);
  }
  // The other note holds what a clip would cut otherwise than the whole
  // drawing does, a pen of one pixel and a mouse brush begun thinner: it
  // is painted on one thread.
  folder.Master(0, snapshot + 5, K(TEventKind::ekNoteChange), ++ids[0], "h1");
  const int thinLine = ++ids[0], thinBrush = ++ids[0];
  folder.Master(0, snapshot + 5.2f, K(TEventKind::ekLine), thinLine, "h1");
  folder.DetailLine(0, thinLine, 30, 20, 1800, 1050, 0x104080, 1);
  folder.Master(0, snapshot + 5.4f, K(TEventKind::ekBrush), thinBrush, "h1");
  folder.Detail(0, thinBrush, {200, 40, 300, 1000}, 0x802020, 6);
  for (int p = 0; p < 12; ++p)
    folder.Pen(0, thinBrush, snapshot + 5.4f + 0.01f * static_cast<float>(p), p == 0 ? kDown : p == 11 ? kUp : kMove,
               200 + (p % 2) * 300, 40 + p * 90, static_cast<float>(2 + p % 5));
  folder.Write({"h0", "h1"});
  platform::TBitmap32 pattern(kHdW, kHdH);
  for (int y = 0; y < kHdH; ++y)
    for (int x = 0; x < kHdW; ++x)
      pattern.SetPixelS(x, y, 0xFF000000u | (((x / 40 % 2) ? 0xF0E0D0u : 0xD0E0F0u) + ((y / 30 % 2) ? 0x000800u : 0)));
  ASSERT_TRUE(pattern.SaveToFile(folder.Dir() / "h0.jpg"));

  Replay kept(folder, true);
  const double other = snapshot + 6;
  for (const double at : {double(beforeSnapshot), double(snapshot) + 0.5, 1.0 + 0.3 * 5 + 0.1, 1.0 + 0.3 * 13 + 0.05}) {
    SCOPED_TRACE(at);
    kept.JumpTo(other);
    ASSERT_EQ(kept.doc.CurrNoteFile, u"h1.jpg");
    EXPECT_EQ(kept.player.LastRedraw().Bands, 0);
    {
      Replay scratch(folder, false);
      scratch.JumpTo(other);
      ExpectSameState(kept, scratch);
    }
    kept.JumpTo(at);
    ASSERT_EQ(kept.doc.CurrNoteFile, u"h0.jpg");
    EXPECT_FALSE(kept.player.LastRedraw().Tiled) << "the note is painted whole";
    EXPECT_GT(kept.player.LastRedraw().Bands, 1) << "by the workers, a band of rows each";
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
