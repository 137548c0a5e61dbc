// 4.3 lessons written as an attacker would: points near the ends of the
// 32-bit range in strokes whose bounds were left empty, times, angles,
// widths and pressures that are no numbers or absurd, figures reaching far
// off the note, erasers sweeping from far away, and a hundred thousand
// strokes. Each is loaded, replayed and jumped into: nothing may crash, the
// values the loader hands on are repaired, and ink lands only where the
// lesson's plausible points put it.
#include <chrono>
#include <cmath>
#include <limits>

#include "platform/GdiPlus.h"
#include "player/engine43/Contents43Fixture.h"
#include "player/uDraw43.h"
#include "player/uPlay43.h"

namespace veltra::test {
namespace {

using namespace player43;
constexpr int kDown = 1, kMove = 2, kUp = 3;
constexpr int kFar = 2000000000;
constexpr uint32_t kRedRef = 0x0000FF;
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

struct Lesson {
  ContentsFolder folder;
  TContents43 doc;
  FakeClock clock;
  TPlayer43 player{doc, clock};
  explicit Lesson(const std::string& name) : folder(name) {}
  void Load() {
    folder.Write();
    folder.Configure(doc);
    ASSERT_TRUE(doc.LoadContents());
  }
  void PlayTo(double pos, int rounds = 400) {
    clock.Pos = pos;
    for (int i = 0; i < rounds; ++i)
      for (int t = 0; t < kTrackCount; ++t) player.PlayStep(t);
  }
  void JumpTo(double pos) {
    clock.Pos = pos;
    player.JumpContents();
  }
};

struct Box {
  int L, T, R, B;
};

// Pixels that are no longer white: outside the box, and inside it.
std::pair<int, int> Ink(const platform::TBitmap32& bmp, Box box) {
  int outside = 0, inside = 0;
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x) {
      if (NearARGB(bmp.PixelS(x, y), kWhite, 8)) continue;
      const bool in = x >= box.L && x <= box.R && y >= box.T && y <= box.B;
      (in ? inside : outside) += 1;
    }
  return {outside, inside};
}

// A line or arrow detail from (x0, y0) to (x1, y1), at any distance: the
// rectangle holds as much of it as a record can.
void FarLine(ContentsFolder& folder, int file, int id, int x0, int y0, int x1, int y1) {
  const auto size = [](int a, int b) { return std::min<int64_t>(std::abs(int64_t{b} - a), 0xFFFF); };
  RecordBuilder b(EDLayout());
  b.Int("EventID", id);
  for (const char* p : {"osP", "msP"}) b.Int(std::string(p) + ".X", x0).Int(std::string(p) + ".Y", y0);
  for (const char* p : {"oeP", "meP"}) b.Int(std::string(p) + ".X", x1).Int(std::string(p) + ".Y", y1);
  for (const char* r : {"OriginRF", "BoundRF"}) {
    b.Int(std::string(r) + ".X", std::min(x0, x1)).Int(std::string(r) + ".Y", std::min(y0, y1));
    b.Int(std::string(r) + ".Width", size(x0, x1)).Int(std::string(r) + ".Height", size(y0, y1));
  }
  b.Int("PenColor", kRedRef)
      .Int("PenWidth", 3)
      .Int("Transparent", 255)
      .Int("NoteWidth", kNoteW)
      .Int("NoteHeight", kNoteH);
  folder.Tail("ED", file, b.Bytes());
}

// ---------------------------------------------------------------- strokes reaching far off

struct StrokeCase {
  const char* Name;
  int Kind;  // 3 free pen, 4 brush
  int Alpha;
  bool Tablet;
};

class FarStroke : public ::testing::TestWithParam<StrokeCase> {};

TEST_P(FarStroke, IsDrawnOnlyThroughItsPlausiblePoints) {
  const StrokeCase& c = GetParam();
  Lesson l(std::string("far-") + c.Name);
  l.folder.Master(0, 0, 29, 0).Master(0, 1, c.Kind, 1);
  // The recorder left the bounds empty: the loader makes them from the points.
  l.folder.Detail(0, 1, {0, 0, 0, 0}, kRedRef, 6, c.Alpha, c.Tablet);
  l.folder.Pen(0, 1, 1.0f, kDown, 120, 100, 6);
  l.folder.Pen(0, 1, 1.1f, kMove, kFar, -kFar, 6);
  l.folder.Pen(0, 1, 1.2f, kMove, 150, kFar, 6);
  l.folder.Pen(0, 1, 1.3f, kMove, -kFar, 120, 6);
  l.folder.Pen(0, 1, 1.4f, kMove, 180, 140, 6);
  l.folder.Pen(0, 1, 1.5f, kUp, 200, 150, 6);
  l.Load();

  // A point beyond the note's reach stays where its stroke was.
  const auto& pts = l.doc.FreePenLists[0];
  ASSERT_EQ(pts.size(), 6u);
  for (int i : {1, 2, 3}) EXPECT_EQ(pts[i]->oP, (TMyPoint{120, 100})) << i;
  const TEventDetail& D = *l.doc.DetailLists[0][0];
  EXPECT_EQ(D.OriginRF, (TMyRect{120, 100, 80, 50}));
  EXPECT_EQ(D.oeP, (TMyPoint{200, 150}));

  // Jumped into (the seek bar's click) and played step by step, with a view.
  const Box near{120 - 20, 100 - 20, 200 + 20, 150 + 20};
  l.player.SetView(200, 150, false);
  l.JumpTo(5);
  auto [outside, inside] = Ink(l.doc.NoteBmp, near);
  EXPECT_EQ(outside, 0) << "ink far from the stroke's own points";
  EXPECT_GT(inside, 20) << "the stroke itself is drawn";
  l.player.ResetPlay();
  l.PlayTo(5);
  std::tie(outside, inside) = Ink(l.doc.NoteBmp, near);
  EXPECT_EQ(outside, 0);
  EXPECT_GT(inside, 20);
  const TViewChanges43 changes = l.player.TakeViewChanges();
  for (const TRect& r : changes.Rects) {
    EXPECT_GE(r.Left, 0);
    EXPECT_LE(r.Right, l.doc.ViewBmp.Width());
  }
}

INSTANTIATE_TEST_SUITE_P(Pens, FarStroke,
                         ::testing::Values(StrokeCase{"LightPen", 3, 127, false},
                                           StrokeCase{"Pen", 3, 255, false},
                                           StrokeCase{"MouseBrush", 4, 255, false},
                                           StrokeCase{"TabletBrush", 4, 255, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(HostileLesson, AStrokeThatStartsFarOffBeginsAtTheEdgeOfTheReach) {
  Lesson l("far-start");
  l.folder.Master(0, 0, 29, 0).Master(0, 1, 3, 1).Detail(0, 1, {0, 0, 0, 0});
  l.folder.Pen(0, 1, 1.0f, kDown, -kFar, kFar).Pen(0, 1, 1.1f, kMove, 30, 40).Pen(0, 1, 1.2f, kUp, 60, 40);
  l.Load();
  const int32_t reach = CoordinateReach43(kNoteW, kNoteH);
  EXPECT_EQ(l.doc.FreePenLists[0][0]->oP, (TMyPoint{-reach, reach}));
  // Its bounds are those of its points, sizes wider than a record holds kept at the largest.
  const TEventDetail& D = *l.doc.DetailLists[0][0];
  EXPECT_EQ(D.OriginRF.X, -reach);
  EXPECT_EQ(D.OriginRF.Width, std::min<int64_t>(int64_t{60} + reach, 0xFFFF));
  l.JumpTo(5);
  l.player.ResetPlay();
  l.PlayTo(5);
}

// ---------------------------------------------------------------- numbers that are no numbers

TEST(HostileLesson, ValuesThatAreNoNumbersOrAbsurdAreRepairedWhereTheyEnter) {
  Lesson l("nan");
  l.folder.Master(0, 0, 29, 0).Master(0, kNaN, 3, 1).Master(0, kInf, 4, 2).Master(0, 2, 8, 3);
  l.folder.Master(0, 3, 20, 4).Master(0, 4, 31, 5);
  l.folder.Detail(0, 1, {0, 0, 0, 0}).Detail(0, 2, {0, 0, 0, 0}, kRedRef, 8, 255, true);
  // A figure with a turn of no number, an absurd width and a note size of one pixel.
  RecordBuilder odd(EDLayout());
  odd.Int("EventID", 3).Int("osP.X", 50).Int("osP.Y", 50).Int("oeP.X", 150).Int("oeP.Y", 120);
  odd.Int("msP.X", 50).Int("msP.Y", 50).Int("meP.X", 150).Int("meP.Y", 120);
  odd.Int("OriginRF.X", 50).Int("OriginRF.Y", 50).Int("OriginRF.Width", 100).Int("OriginRF.Height", 70);
  odd.Int("BoundRF.X", 50).Int("BoundRF.Y", 50).Int("BoundRF.Width", 100).Int("BoundRF.Height", 70);
  odd.Int("PenColor", kRedRef).Int("PenWidth", 30000).Float("Angle", kNaN).Int("Transparent", 255);
  odd.Int("NoteWidth", 1).Int("NoteHeight", 65535);
  l.folder.Tail("ED", 0, odd.Bytes());
  l.folder.Detail(0, 5, {0, 0, 0, 0}, kRedRef, -40);
  l.folder.Pen(0, 1, kNaN, kDown, 10, 10).Pen(0, 1, 1.1f, kMove, 40, 20).Pen(0, 1, kInf, kUp, 60, 30);
  l.folder.Pen(0, 2, 2.0f, kDown, 100, 100, kNaN).Pen(0, 2, 2.1f, kMove, 120, 110, kInf);
  l.folder.Pen(0, 2, 2.2f, kMove, 140, 120, 1e30f).Pen(0, 2, 2.3f, kUp, 160, 130, -5);
  l.folder.Modify(0, 3, 3, 8, {60, 60, 100, 70}, kNaN).Modify(0, 3, 3, 8, {60, 60, 100, 70}, 1e30f);
  l.folder.Erase(0, 5, kNaN, kDown, 20, 20).Erase(0, 5, 4.1f, kMove, 80, 80).Erase(0, 5, 4.2f, kUp, 90, 90);
  l.folder.Sub(0, 3, 5, {50, 50, 100, 70}, 60000);
  l.Load();

  const auto& masters = l.doc.MasterLists[0];
  // A time that is no number takes the time of the record before it.
  EXPECT_FLOAT_EQ(masters[1]->MediaPos, 0.0f);
  EXPECT_FLOAT_EQ(masters[2]->MediaPos, 0.0f);
  const auto& pens = l.doc.FreePenLists[0];
  EXPECT_FLOAT_EQ(pens[0]->MediaPos, 0.0f);
  EXPECT_FLOAT_EQ(pens[2]->MediaPos, 1.1f);
  // Pressures: none, none, the widest pen, none.
  const std::vector<float> press = {0, 0, kMaxPenWidth43, 0};
  for (std::size_t i = 0; i < press.size(); ++i) EXPECT_FLOAT_EQ(pens[3 + i]->Press, press[i]) << i;
  const TEventDetail& odd3 = *l.doc.DetailLists[0][2];
  EXPECT_EQ(odd3.PenWidth, kMaxPenWidth43);
  EXPECT_EQ(odd3.Angle, 0.0f);
  EXPECT_EQ(odd3.NoteWidth, kNoteW) << "a note of one pixel is taken as the contents' note";
  EXPECT_EQ(odd3.NoteHeight, kNoteH);
  EXPECT_EQ(l.doc.DetailLists[0][3]->PenWidth, 0);
  EXPECT_EQ(l.doc.ModifyEventLists[0][0]->Angle, 0.0f);
  EXPECT_TRUE(std::abs(l.doc.ModifyEventLists[0][1]->Angle) < 360.0f);
  EXPECT_EQ(l.doc.DetailSubLists[0][0]->Size, kMaxPenWidth43);
  EXPECT_FLOAT_EQ(l.doc.ErasePointsLists[0][0]->MediaPos, 0.0f);

  l.player.SetView(300, 225, false);
  for (double pos : {0.5, 2.5, 3.5, 10.0}) l.JumpTo(pos);
  l.player.ResetPlay();
  l.PlayTo(10);
  l.JumpTo(3.5);
}

// ---------------------------------------------------------------- figures reaching far off

TEST(HostileLesson, FiguresReachingFarOffTheNoteKeepTheirPlace) {
  Lesson l("figures");
  l.folder.Master(0, 0, 29, 0).Master(0, 1, 5, 1).Master(0, 1, 6, 2).Master(0, 1, 7, 3).Master(0, 1, 8, 4);
  l.folder.Master(0, 1, 11, 5);
  // A line down the diagonal to far away: it leaves the note along the diagonal.
  FarLine(l.folder, 0, 1, 20, 20, kFar, kFar);
  // Outlined and filled rectangles whose far corner is beyond the note.
  l.folder.Detail(0, 2, {250, 20, 65535, 65535}, kRedRef, 3);
  l.folder.Detail(0, 3, {300, 200, 65535, 65535}, kRedRef, 3);
  // An ellipse as large as a record allows, around the note, and an arrow
  // pointing far away.
  l.folder.Detail(0, 4, {-kFar, -kFar, 65535, 65535}, kRedRef, 3);
  FarLine(l.folder, 0, 5, 20, 280, -kFar, 280);
  l.Load();
  l.player.SetView(200, 150, false);
  l.JumpTo(5);
  const platform::TBitmap32& bmp = l.doc.NoteBmp;
  const auto red = [&](int x, int y) { return NearARGB(bmp.PixelS(x, y), 0xFFFF0000, 60); };
  EXPECT_TRUE(red(100, 100)) << "the diagonal line";
  EXPECT_FALSE(red(100, 60));
  EXPECT_TRUE(red(250, 100)) << "the rectangle's left edge";
  EXPECT_TRUE(red(350, 20)) << "its top edge";
  EXPECT_FALSE(red(350, 100)) << "an outline is not filled";
  EXPECT_TRUE(red(350, 260)) << "the filled rectangle";
  EXPECT_FALSE(red(280, 260));
  EXPECT_TRUE(red(5, 280)) << "the arrow's line runs to the note's edge";
  EXPECT_FALSE(red(5, 250));
  // The same by steps.
  l.player.ResetPlay();
  l.PlayTo(5);
  EXPECT_TRUE(red(100, 100));
  EXPECT_FALSE(red(100, 60));
}

TEST(HostileLesson, EraserSweepsFromFarAwayEndAtOnce) {
  platform::TBitmap32 source(400, 300), dest(400, 300);
  source.Clear(0xFF00FF00);
  dest.Clear(kWhite);
  TPoint slot{10, 10};
  const auto start = std::chrono::steady_clock::now();
  EraseLineTo43(INT32_MAX / 2, INT32_MAX / 2, 8, 8, &source, &dest, slot);
  EraseLineTo43(-kFar, kFar, 8, 8, &source, &dest, slot);
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(slot, (TPoint{-kFar, kFar}));
  // The squares along the part of the diagonal on the bitmap were copied.
  EXPECT_EQ(dest.PixelS(200, 200), 0xFF00FF00u);
  EXPECT_EQ(dest.PixelS(250, 150), kWhite);
  // A path collects only the squares that can reach its area.
  platform::TGPGraphicsPath path;
  const TRect area{0, 0, 100, 100};
  slot = TPoint{50, 50};
  EraseLineTo43(kFar, 50, 4, 4, nullptr, nullptr, slot, &path, &area);
  EXPECT_GT(path.GetPointCount(), 0);
  EXPECT_LT(path.GetPointCount(), 4 * 400);
  RecordProperty("far_sweeps_seconds", std::to_string(seconds));
}

TEST(HostileLesson, ASnapshotRepeatedThousandsOfTimesIsLaidOnce) {
  // Every snapshot master at 2 s names all the snapshot's entries: laid
  // again and again it would redraw objects x masters times.
  constexpr int kObjects = 2000;
  Lesson l("snapshots");
  l.folder.Master(0, 0, 29, 0);
  for (int i = 1; i <= kObjects; ++i) {
    l.folder.Master(0, 1, 6, i).Detail(0, i, {10 + i % 300, 10 + i % 200, 20, 20});
    l.folder.Modify(0, 2, i, 6, {20 + i % 300, 20 + i % 200, 20, 20});
  }
  for (int i = 0; i < kObjects; ++i) l.folder.Master(0, 2, 20, kObjects + 1 + i);
  l.Load();
  l.JumpTo(5);
  // The objects stand at their places in the snapshot, not where they were drawn.
  EXPECT_TRUE(NearARGB(l.doc.NoteBmp.PixelS(38, 38), 0xFFFF0000, 60));
  EXPECT_TRUE(NearARGB(l.doc.NoteBmp.PixelS(14, 14), kWhite, 8));
}

// ---------------------------------------------------------------- many strokes

TEST(HostileLesson, AHundredThousandStrokesWithEmptyBoundsLoad) {
  constexpr int kStrokes = 100000;
  ContentsFolder folder("many");
  std::string ed, pts, em;
  RecordBuilder start(EMLayout(21));
  start.Float("MediaPos", 0)
      .Int("Kind", 29)
      .Int("StrData", 0)
      .Int("EventID", 0)
      .Int("TouchIndex", 0)
      .Str("NoteName", "n1");
  em += start.Bytes();
  for (int i = 0; i < kStrokes; ++i) {
    const int id = i % 65536;
    RecordBuilder d(EDLayout());
    d.Int("EventID", id).Int("PenColor", kRedRef).Int("PenWidth", 2).Int("Transparent", 255);
    d.Int("NoteWidth", kNoteW).Int("NoteHeight", kNoteH);
    ed += d.Bytes();
    for (int k = 0; k < 2; ++k) {
      RecordBuilder p(FreePenLayout());
      p.Int("EventID", id).Float("MediaPos", 1.0f + i * 0.001f).Int("MouseAction", k == 0 ? kDown : kUp);
      p.Int("oP.X", i % 397 + k)
          .Int("oP.Y", i % 293 + 2 * k)
          .Int("mP.X", i % 397 + k)
          .Int("mP.Y", i % 293 + 2 * k);
      pts += p.Bytes();
    }
  }
  folder.Tail("EM", 0, em).Tail("ED", 0, ed).Tail("FreePts", 0, pts);
  folder.Write();
  TContents43 doc;
  folder.Configure(doc);
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(doc.LoadContents());
  RecordProperty(
      "load_seconds",
      std::to_string(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count()));
  ASSERT_EQ(doc.DetailLists[0].size(), static_cast<std::size_t>(kStrokes));
  // Each detail's bounds come from the first stroke of its id.
  EXPECT_EQ(doc.DetailLists[0][7]->OriginRF, (TMyRect{7, 7, 1, 2}));
  EXPECT_EQ(doc.DetailLists[0][65536 + 7]->OriginRF, (TMyRect{7, 7, 1, 2}));
}

}  // namespace
}  // namespace veltra::test
