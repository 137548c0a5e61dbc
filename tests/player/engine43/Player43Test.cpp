#include "Contents43Fixture.h"

#include "player/uDraw43.h"
#include "player/uPlay43.h"
#include "player/uPub.h"

#include <cmath>

namespace veltra::test {
namespace {

using namespace player43;
constexpr uint32_t kRed = 0xFFFF0000;
constexpr int kDown = 1, kMove = 2, kUp = 3;

struct Replay {
  ContentsFolder folder;
  TContents43 doc;
  FakeClock clock;
  TPlayer43 player{doc, clock};
  explicit Replay(const std::string& name) : folder(name) {}
  void Load() {
    folder.Write();
    folder.Configure(doc);
    ASSERT_TRUE(doc.LoadContents());
  }
  // Steps every track until none moves any more at the clock's position.
  void PlayUpTo(double pos, int maxSteps = 10000) {
    clock.Pos = pos;
    for (int i = 0; i < maxSteps; ++i)
      for (int t = 0; t < kTrackCount; ++t) player.PlayStep(t);
  }
};

TEST(Player43, OneMasterPerStepPerTrack) {
  Replay r("onemaster");
  r.folder.Master(0, 0, 29, 0).Master(0, 1, 7, 1).Master(0, 1, 7, 2).Master(1, 1, 7, 0);
  r.folder.Detail(0, 1, {10, 10, 20, 20}).Detail(0, 2, {100, 10, 20, 20}).Detail(1, 0, {200, 10, 20, 20});
  r.Load();
  r.clock.Pos = 5;
  r.player.PlayStep(0);
  EXPECT_EQ(r.doc.MasterCursor[0], 1);  // the start mark
  r.player.PlayStep(0);
  EXPECT_EQ(r.doc.MasterCursor[0], 2);
  EXPECT_TRUE(NearARGB(r.doc.NoteBmp.PixelS(20, 20), kRed));
  EXPECT_EQ(r.doc.NoteBmp.PixelS(110, 20), kWhite);
  // Two tracks play at once, each its own master.
  r.player.PlayStep(1);
  r.player.PlayStep(0);
  EXPECT_EQ(r.doc.MasterCursor[0], 3);
  EXPECT_EQ(r.doc.MasterCursor[1], 1);
  EXPECT_TRUE(NearARGB(r.doc.NoteBmp.PixelS(110, 20), kRed));
  EXPECT_TRUE(NearARGB(r.doc.NoteBmp.PixelS(210, 20), kRed));
}

TEST(Player43, NothingBeforeItsTimeOrWhileStopped) {
  Replay r("due");
  r.folder.Master(0, 0, 29, 0).Master(0, 3, 7, 1).Detail(0, 1, {10, 10, 20, 20});
  r.Load();
  r.clock.Pos = 2;
  for (int i = 0; i < 5; ++i) r.player.PlayStep(0);
  EXPECT_EQ(r.doc.MasterCursor[0], 1);
  r.clock.Pos = 4;
  r.clock.State = kMediaPaused;
  r.player.PlayStep(0);
  EXPECT_EQ(r.doc.MasterCursor[0], 1);
  // The repeat range ends the play before anything is drawn.
  r.clock.State = kMediaPlaying;
  r.player.SelEnd = 3.5;
  r.player.PlayStep(0);
  EXPECT_EQ(r.clock.Stops, 1);
  EXPECT_EQ(r.doc.MasterCursor[0], 1);
}

TEST(Player43, StrokeAdvancesOnePointPerStep) {
  Replay r("stroke");
  r.folder.Master(0, 0, 29, 0).Master(0, 1, 3, 1).Detail(0, 1, {0, 0, 0, 0}, 0x0000FF, 6);
  r.folder.Pen(0, 1, 1.0f, kDown, 20, 50);
  for (int i = 1; i <= 10; ++i) r.folder.Pen(0, 1, 1.0f + i * 0.1f, kMove, 20 + 20 * i, 50);
  r.folder.Pen(0, 1, 2.2f, kUp, 220, 50);
  r.Load();
  r.clock.Pos = 1.35;  // down and three moves are due
  r.player.PlayStep(0);  // the start mark
  for (int i = 0; i < 10; ++i) r.player.PlayStep(0);
  int drawn = 0;
  for (const auto& p : r.doc.FreePenLists[0]) drawn += p->Drawed;
  EXPECT_EQ(drawn, 4);
  EXPECT_EQ(r.doc.MasterCursor[0], 1);  // the stroke is open until its up point
  r.clock.Pos = 3;
  for (int i = 0; i < 7; ++i) r.player.PlayStep(0);
  EXPECT_EQ(r.doc.MasterCursor[0], 1);
  r.player.PlayStep(0);
  EXPECT_EQ(r.doc.MasterCursor[0], 2);
  EXPECT_TRUE(NearARGB(r.doc.NoteBmp.PixelS(120, 50), kRed));
}

TEST(Player43, NoteChangeRules) {
  Replay r("notes");
  // n1 -> n2 (followed 0.5 s later by n3: skipped) -> n3; later back to n1.
  r.folder.Master(0, 0, 29, 0, "n1").Master(0, 1, 7, 1, "n1").Master(0, 5, 1, 2, "n2").Master(0, 5.2f, 26, 3, "n2");
  r.folder.Master(0, 5.5f, 1, 4, "n3").Master(0, 8, 1, 5, "n1");
  r.folder.Master(1, 6, 1, 0, "n2");
  r.folder.Detail(0, 1, {10, 10, 20, 20});
  r.Load();
  r.PlayUpTo(5.3, 20);
  EXPECT_EQ(r.doc.CurrNoteFile, u"n1.jpg");
  EXPECT_EQ(r.doc.MasterCursor[0], 4);
  r.PlayUpTo(6, 20);
  EXPECT_EQ(r.doc.CurrNoteFile, u"n3.jpg");
  EXPECT_EQ(r.doc.NoteBmp.PixelS(20, 20), kWhite);
  // A note change on another track is passed without switching.
  EXPECT_EQ(r.doc.MasterCursor[1], 1);
  // Back on n1, its drawing is restored from the cache.
  r.PlayUpTo(9, 20);
  EXPECT_EQ(r.doc.CurrNoteFile, u"n1.jpg");
  EXPECT_TRUE(NearARGB(r.doc.NoteBmp.PixelS(20, 20), kRed));
}

TEST(Player43, ModificationRedrawsTheNote) {
  Replay r("modify");
  r.folder.Master(0, 0, 29, 0).Master(0, 1, 7, 1).Master(0, 2, 20, 2).Master(0, 3, 6, 3);
  r.folder.Detail(0, 1, {20, 20, 40, 40}).Detail(0, 3, {200, 200, 50, 50});
  r.folder.Modify(0, 2, 1, 7, {120, 20, 40, 40});
  r.Load();
  r.PlayUpTo(2.5, 10);
  EXPECT_EQ(r.clock.Pauses, 1);
  EXPECT_EQ(r.clock.Plays, 1);
  EXPECT_EQ(r.doc.NoteBmp.PixelS(40, 40), kWhite);
  EXPECT_TRUE(NearARGB(r.doc.NoteBmp.PixelS(140, 40), kRed));
  EXPECT_EQ(r.doc.MasterCursor[0], 3);
}

// Compares two bitmaps; strokes drawn live and whole may differ by anti-aliasing at their edges.
int DifferentPixels(const platform::TBitmap32& a, const platform::TBitmap32& b) {
  EXPECT_EQ(a.Width(), b.Width());
  EXPECT_EQ(a.Height(), b.Height());
  int n = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) n += !NearARGB(a.PixelS(x, y), b.PixelS(x, y), 40);
  return n;
}

TEST(Player43, JumpGivesThePictureOfPlayingUpToThePosition) {
  const auto build = [](Replay& r) {
    r.folder.Master(0, 0, 29, 0).Master(0, 1, 7, 1).Master(0, 2, 9, 2).Master(0, 3, 20, 3).Master(0, 4, 11, 4);
    r.folder.Master(0, 5, 3, 5).Master(0, 6, 31, 6).Master(0, 9, 6, 7).Master(1, 2, 8, 0);
    r.folder.Detail(0, 1, {20, 20, 60, 60}).Detail(0, 2, {150, 20, 60, 60}).Detail(0, 4, {20, 200, 200, 0});
    r.folder.Detail(0, 5, {0, 0, 0, 0}, 0x0000FF, 5).Detail(0, 6, {0, 0, 0, 0}, 0, 12);
    r.folder.Detail(0, 7, {300, 200, 50, 50}).Detail(1, 0, {250, 100, 100, 60}, 0xFF0000, 3);
    // The snapshot after an edit holds every object of the note, those of other tracks too.
    r.folder.Modify(0, 3, 1, 7, {20, 100, 60, 60}).Modify(0, 3, 2, 9, {150, 20, 60, 60});
    r.folder.Modify(0, 3, 0, 8, {250, 100, 100, 60}, 0, /*touch=*/1);
    r.folder.Pen(0, 5, 5, kDown, 100, 250);
    for (int i = 1; i <= 8; ++i) r.folder.Pen(0, 5, 5 + i * 0.05f, kMove, 100 + 10 * i, 250 - 5 * i);
    r.folder.Pen(0, 5, 5.5f, kUp, 180, 210);
    r.folder.Erase(0, 6, 6, kDown, 150, 10).Erase(0, 6, 6.1f, kMove, 150, 120).Erase(0, 6, 6.2f, kUp, 150, 120);
    r.Load();
  };
  Replay played("jump-play"), jumped("jump-jump");
  build(played);
  build(jumped);
  played.PlayUpTo(7, 200);
  for (int t = 0; t < kTrackCount; ++t) EXPECT_EQ(played.doc.MasterCursor[t], t == 0 ? 7 : t == 1 ? 1 : 0);
  jumped.clock.Pos = 1.5;
  jumped.player.JumpContents();
  jumped.clock.Pos = 7;
  jumped.player.JumpContents();
  EXPECT_EQ(jumped.doc.MasterCursor, played.doc.MasterCursor);
  EXPECT_LT(DifferentPixels(played.doc.NoteBmp, jumped.doc.NoteBmp), 60);
  // The eraser cut through the filled ellipse in both.
  EXPECT_EQ(jumped.doc.NoteBmp.PixelS(150, 50), kWhite);
  EXPECT_EQ(played.doc.NoteBmp.PixelS(150, 50), kWhite);
  EXPECT_TRUE(NearARGB(jumped.doc.NoteBmp.PixelS(50, 130), kRed));
  // From the jump the replay goes on like the played one.
  played.PlayUpTo(10, 20);
  jumped.PlayUpTo(10, 20);
  EXPECT_LT(DifferentPixels(played.doc.NoteBmp, jumped.doc.NoteBmp), 60);
  EXPECT_TRUE(NearARGB(jumped.doc.NoteBmp.PixelS(300, 225), kRed));
}

TEST(Player43, BrokenInputNeverStalls) {
  Replay r("broken");
  r.folder.Master(0, 0, 29, 0);
  r.folder.Master(0, 1, 7, 1);                                  // no detail
  r.folder.Master(0, 2, 3, 2).Detail(0, 2, {0, 0, 0, 0});       // a stroke without points
  r.folder.Master(0, 3, 3, 3).Detail(0, 3, {0, 0, 0, 0}, 0x0000FF, 4);
  r.folder.Pen(0, 3, 3, kDown, 10, 10).Pen(0, 3, 3.1f, kMove, 60, 10);  // no up point
  r.folder.Master(0, 4, 31, 4).Detail(0, 4, {0, 0, 0, 0}, 0, 0);       // eraser without points
  r.folder.Master(0, 5, 200, 5);                                        // a kind the player does not know
  r.folder.Master(0, std::nanf(""), 6, 6);                              // a position that is no number
  r.folder.Master(0, 6, 7, 7).Detail(0, 7, {10, 100, 20, 20});
  r.folder.Master(2, 1, 1, 0, "n2");                                    // note change on track 2
  r.Load();
  r.PlayUpTo(10, 30);
  EXPECT_EQ(r.doc.MasterCursor[0], 8);
  EXPECT_EQ(r.doc.MasterCursor[2], 1);
  EXPECT_TRUE(NearARGB(r.doc.NoteBmp.PixelS(20, 110), kRed));
}

}  // namespace
}  // namespace veltra::test

namespace veltra::test {
namespace {

using namespace player43;

TEST(NoteTimes43, FirstShownAfterTheRecordingStarted) {
  ContentsFolder f("notetimes");
  f.Master(0, -1, 1, 0, "n3").Master(0, 0, 29, 1, "n1").Master(0, 65, 1, 2, "n2").Master(0, 70, 1, 3, "n1");
  f.Write();
  TContents43 doc;
  f.Configure(doc);
  ASSERT_TRUE(doc.LoadContents());
  EXPECT_DOUBLE_EQ(GetNoteMediaPos43(doc, 1), 65.0);
  EXPECT_DOUBLE_EQ(GetNoteMediaPos43(doc, 0), 70.0);  // the start mark at 0 does not count
  EXPECT_DOUBLE_EQ(GetNoteMediaPos43(doc, 2), -1.0);
  EXPECT_EQ(GetNoteTime43(doc, 3), u"--:--");
  EXPECT_EQ(GetNoteTime43(doc, 2), veltra::player::MediaTimeToStr(65));
}

TEST(LivePen43, LightPenLandsOnlyAtItsUpPoint) {
  ContentsFolder f("lightlive");
  f.Master(0, 0, 29, 0).Master(0, 1, 3, 1).Detail(0, 1, {0, 0, 0, 0}, 0x0000FF, 10, 127);
  f.Pen(0, 1, 1, 1, 20, 50);
  for (int i = 1; i <= 5; ++i) f.Pen(0, 1, 1, 2, 20 + 20 * i, 50);
  f.Pen(0, 1, 1, 3, 140, 50);
  f.Write();
  TContents43 doc;
  f.Configure(doc);
  ASSERT_TRUE(doc.LoadContents());
  FakeClock clock;
  clock.Pos = 2;
  TPlayer43 player(doc, clock);
  for (int i = 0; i < 7; ++i) player.PlayStep(0);  // the start mark, the down and five moves
  EXPECT_EQ(doc.NoteBmp.PixelS(60, 50), kWhite);
  player.PlayStep(0);
  EXPECT_EQ(doc.MasterCursor[0], 2);
  // One translucent path: where segments overlap it is no darker.
  const uint32_t a = doc.NoteBmp.PixelS(60, 50), b = doc.NoteBmp.PixelS(80, 50);
  EXPECT_TRUE(NearARGB(a, 0xFFFF8080, 40)) << std::hex << a;
  EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace veltra::test
