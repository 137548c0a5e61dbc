// Live drawing into the note view: every kind lands in ViewBmp at its
// place, the reported rectangles hold every changed pixel, the scroll rule,
// jumps in view mode, and strokes in progress dropped where the note under
// them is replaced.
#include "Contents43Fixture.h"

#include <fstream>
#include <functional>

#include "platform/GdiPlus.h"
#include "player/uDraw43.h"
#include "player/uPlay43.h"

namespace veltra::test {
namespace {

using namespace player43;
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kBlue = 0xFF0000FF;
constexpr int kDown = 1, kMove = 2, kUp = 3;

struct ViewReplay {
  ContentsFolder folder;
  TContents43 doc;
  FakeClock clock;
  TPlayer43 player{doc, clock};
  TViewChanges43 seen;  // every change reported so far
  explicit ViewReplay(const std::string& name) : folder(name) {}
  void Load(const std::function<void(const fs::path&)>& extra = {}) {
    folder.Write();
    if (extra) extra(folder.Dir());
    folder.Configure(doc);
    ASSERT_TRUE(doc.LoadContents());
  }
  void Collect() {
    TViewChanges43 c = player.TakeViewChanges();
    seen.Whole |= c.Whole;
    seen.Rects.insert(seen.Rects.end(), c.Rects.begin(), c.Rects.end());
    if (c.ScrollTo) seen.ScrollTo = c.ScrollTo;
  }
  void PlayUpTo(double pos, int rounds) {
    clock.Pos = pos;
    for (int i = 0; i < rounds; ++i)
      for (int t = 0; t < kTrackCount; ++t) player.PlayStep(t);
    Collect();
  }
  uint32_t ViewAt(int noteX, int noteY) const {
    const TPoint v = player.NoteToView({noteX, noteY});
    return doc.ViewBmp.PixelS(v.X, v.Y);
  }
  bool SeenCovers(int noteX, int noteY) const {
    const TPoint v = player.NoteToView({noteX, noteY});
    for (const TRect& r : seen.Rects)
      if (v.X >= r.Left && v.X < r.Right && v.Y >= r.Top && v.Y < r.Bottom) return true;
    return false;
  }
};

// A stroke from (x0, y) to (x1, y): down, a move every 20 pixels, up; all at pos.
void Stroke(ContentsFolder& f, int id, float pos, int x0, int x1, int y, float press = 0) {
  const int step = x1 > x0 ? 20 : -20;
  f.Pen(0, id, pos, kDown, x0, y, press);
  for (int x = x0 + step; x != x1; x += step) f.Pen(0, id, pos, kMove, x, y, press);
  f.Pen(0, id, pos, kUp, x1, y, press);
}

// A picture of one colour as the image of StrData entry 0.
void WriteImage(const fs::path& dir, uint32_t color) {
  platform::TBitmap32 img(64, 64);
  img.Clear(color);
  ASSERT_TRUE(img.SaveToFile(dir / "pic.png"));
  std::ofstream(dir / "StrData.dat", std::ios::binary) << "pic.png\r\n";
}

TEST(LiveView43, EachKindLandsInTheViewAtItsPlace) {
  struct Case {
    const char* name;
    int kind;
    Rect4 r;
    int width, alpha;
    bool tablet;
    int probeX, probeY;  // a point of the drawn object, in note pixels (lines: from r.X, r.Y by r.W, r.H)
    uint32_t expect;
    int tol;
  };
  const Case cases[] = {
      {"fillrect", 7, {100, 100, 80, 60}, 4, 255, false, 140, 130, kRed, 24},
      {"fillellipse", 9, {100, 100, 80, 60}, 4, 255, false, 140, 130, kRed, 24},
      {"rect", 6, {100, 100, 80, 60}, 8, 255, false, 100, 130, kRed, 60},
      {"ellipse", 8, {100, 100, 80, 60}, 8, 255, false, 100, 130, kRed, 60},
      {"line", 5, {50, 150, 200, 0}, 8, 255, false, 150, 150, kRed, 40},
      {"earrow", 11, {50, 150, 200, 0}, 8, 255, false, 150, 150, kRed, 40},
      {"barrow-right-to-left", 10, {250, 150, -200, 0}, 8, 255, false, 150, 150, kRed, 40},
      {"freepen", 3, {0, 0, 0, 0}, 8, 255, false, 150, 200, kRed, 40},
      {"brush", 4, {0, 0, 0, 0}, 8, 255, false, 150, 200, kRed, 40},
      {"tablet-brush", 4, {0, 0, 0, 0}, 4, 255, true, 150, 200, kRed, 60},
      {"lightpen", 3, {0, 0, 0, 0}, 12, 127, false, 150, 200, 0xFFFF8080, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewReplay r(std::string("kind-") + c.name);
    r.folder.Master(0, 0, 29, 0).Master(0, 1, c.kind, 1);
    if (c.kind == 5 || c.kind == 10 || c.kind == 11)
      r.folder.DetailLine(0, 1, c.r.X, c.r.Y, c.r.X + c.r.W, c.r.Y + c.r.H, 0x0000FF, c.width);
    else
      r.folder.Detail(0, 1, c.r, 0x0000FF, c.width, c.alpha, c.tablet);
    if (c.kind == 3 || c.kind == 4) Stroke(r.folder, 1, 1, 50, 250, 200, 8);
    r.Load();
    // A square view: the landscape note is fitted and centred, so the mapping has an offset.
    r.player.SetView(300, 300, false);
    EXPECT_EQ(r.doc.DrawRect, (TRect{0, 37, 300, 262}));
    EXPECT_EQ(r.ViewAt(c.probeX, c.probeY), kWhite);
    r.player.TakeViewChanges();
    r.PlayUpTo(2, 40);
    EXPECT_EQ(r.doc.MasterCursor[0], 2);
    EXPECT_TRUE(NearARGB(r.ViewAt(c.probeX, c.probeY), c.expect, c.tol)) << std::hex << r.ViewAt(c.probeX, c.probeY);
    EXPECT_TRUE(NearARGB(r.doc.NoteBmp.PixelS(c.probeX, c.probeY), c.expect, c.tol));
    EXPECT_TRUE(r.seen.Whole || r.SeenCovers(c.probeX, c.probeY));
    // Outside the note's place the view keeps its margin.
    EXPECT_EQ(r.doc.ViewBmp.PixelS(150, 10), kWhite);
  }
}

TEST(LiveView43, LightPenIsAnOverlayUntilItsUpPoint) {
  ViewReplay r("overlay");
  r.folder.Master(0, 0, 29, 0).Master(0, 1, 3, 1).Detail(0, 1, {0, 0, 0, 0}, 0x0000FF, 12, 127);
  r.folder.Pen(0, 1, 1, kDown, 50, 200);
  for (int i = 1; i <= 5; ++i) r.folder.Pen(0, 1, 1, kMove, 50 + 30 * i, 200);
  r.folder.Pen(0, 1, 3, kUp, 200, 200);
  r.Load();
  r.player.SetView(200, 150, false);
  r.PlayUpTo(2, 10);
  const auto overlay = r.player.LightPenOverlay();
  ASSERT_EQ(overlay.size(), 1u);
  ASSERT_EQ(overlay[0].Points.size(), 6u);
  EXPECT_EQ(overlay[0].Points.front(), (TGPPointF{25, 100}));
  EXPECT_FLOAT_EQ(overlay[0].Width, 6.0f);
  EXPECT_EQ(overlay[0].Color, 0x7FFF0000u);
  // Nothing in the bitmaps yet; the paint event composes the overlay.
  EXPECT_EQ(r.ViewAt(110, 200), kWhite);
  EXPECT_EQ(r.doc.NoteBmp.PixelS(110, 200), kWhite);
  EXPECT_TRUE(r.SeenCovers(110, 200));
  platform::TBitmap32 screen;
  screen.Assign(r.doc.ViewBmp);
  {
    platform::TGPGraphics G(screen);
    PaintLightPenOverlay43(G, overlay);
  }
  const TPoint v = r.player.NoteToView({110, 200});
  EXPECT_TRUE(NearARGB(screen.PixelS(v.X, v.Y), 0xFFFF8080, 40)) << std::hex << screen.PixelS(v.X, v.Y);
  // The up point lays it into both bitmaps and ends the overlay.
  r.PlayUpTo(4, 2);
  EXPECT_TRUE(r.player.LightPenOverlay().empty());
  EXPECT_TRUE(NearARGB(r.ViewAt(110, 200), 0xFFFF8080, 40));
  EXPECT_TRUE(NearARGB(r.doc.NoteBmp.PixelS(110, 200), 0xFFFF8080, 40));
}

TEST(LiveView43, EraserAfterAnImageKeepsTheImageInTheView) {
  ViewReplay r("eraser-image");
  r.folder.Master(0, 0, 29, 0).Master(0, 1, 2, 1).Master(0, 2, 3, 2).Master(0, 3, 3, 3).Master(0, 4, 31, 4);
  r.folder.Detail(0, 1, {50, 50, 200, 100});
  r.folder.Detail(0, 2, {0, 0, 0, 0}, 0x0000FF, 8).Detail(0, 3, {0, 0, 0, 0}, 0x0000FF, 8);
  r.folder.Detail(0, 4, {0, 0, 0, 0}, 0, 16);
  Stroke(r.folder, 2, 2, 20, 380, 100);  // across the image and the note
  Stroke(r.folder, 3, 3, 20, 380, 250);  // on the bare note
  r.folder.Erase(0, 4, 4, kDown, 150, 20).Erase(0, 4, 4, kMove, 150, 280).Erase(0, 4, 4, kUp, 150, 280);
  r.Load([](const fs::path& dir) { WriteImage(dir, kBlue); });
  r.player.SetView(200, 150, false);
  r.PlayUpTo(3.5, 60);
  EXPECT_TRUE(NearARGB(r.ViewAt(150, 100), kRed));
  EXPECT_TRUE(NearARGB(r.ViewAt(150, 250), kRed));
  // The view's eraser source took the image when it was drawn.
  EXPECT_TRUE(NearARGB(r.doc.ViewBackBmp.PixelS(r.player.NoteToView({150, 80}).X, r.player.NoteToView({150, 80}).Y),
                       kBlue));
  r.PlayUpTo(5, 10);
  EXPECT_EQ(r.doc.MasterCursor[0], 5);
  EXPECT_TRUE(NearARGB(r.ViewAt(150, 100), kBlue)) << std::hex << r.ViewAt(150, 100);
  EXPECT_EQ(r.ViewAt(150, 250), kWhite);
  EXPECT_TRUE(NearARGB(r.ViewAt(100, 100), kRed));
  EXPECT_TRUE(NearARGB(r.doc.NoteBmp.PixelS(150, 100), kBlue));
  EXPECT_TRUE(r.SeenCovers(150, 250));
}

// A changed pixel of ViewBmp lies in a reported rectangle, or the whole view was reported.
TEST(LiveView43, ReportedRectanglesHoldEveryChange) {
  ViewReplay r("dirty");
  r.folder.Master(0, 0, 29, 0).Master(0, 1, 7, 1).Master(0, 2, 10, 2).Master(0, 3, 3, 3).Master(0, 4, 3, 4);
  r.folder.Master(0, 5, 31, 5).Master(0, 6, 11, 6).Master(0, 7, 1, 7, "n2").Master(0, 8, 9, 8, "n2");
  r.folder.Master(1, 2.5f, 8, 0).Master(1, 3.5f, 3, 1);
  r.folder.Detail(0, 1, {20, 20, 60, 40}).DetailLine(0, 2, 380, 120, 80, 160, 0x0000FF, 6);
  r.folder.Detail(0, 3, {0, 0, 0, 0}, 0x0000FF, 6).Detail(0, 4, {0, 0, 0, 0}, 0x00FF00, 14, 127);
  r.folder.Detail(0, 5, {0, 0, 0, 0}, 0, 20).DetailLine(0, 6, 300, 280, 50, 270, 0xFF0000, 5);
  r.folder.Detail(0, 8, {150, 100, 90, 90});
  r.folder.Detail(1, 0, {200, 30, 150, 80}, 0x00FF00, 10).Detail(1, 1, {0, 0, 0, 0}, 0xFF0000, 40);
  for (int i = 0; i < 12; ++i) r.folder.Pen(0, 3, 3 + i * 0.05f, i == 0 ? kDown : i == 11 ? kUp : kMove, 30 + 25 * i, 200 - 10 * i);
  for (int i = 0; i < 8; ++i) r.folder.Pen(0, 4, 4 + i * 0.05f, i == 0 ? kDown : i == 7 ? kUp : kMove, 350 - 40 * i, 60 + 20 * i);
  for (int i = 0; i < 6; ++i) r.folder.Pen(1, 1, 3.5f + i * 0.1f, i == 0 ? kDown : i == 5 ? kUp : kMove, 60 + 50 * i, 270);
  for (int i = 0; i < 10; ++i) r.folder.Erase(0, 5, 5 + i * 0.05f, i == 0 ? kDown : i == 9 ? kUp : kMove, 380 - 35 * i, 40 + 25 * i);
  r.Load();
  // A paint box at 1.5 times the view: the rectangles are rounded outwards to its pixels.
  r.player.SetView(333, 260, false, 1.5f);
  r.player.TakeViewChanges();
  int wholeSteps = 0, changedSteps = 0;
  platform::TBitmap32 before;
  for (double pos = 0; pos <= 9; pos += 0.05) {
    r.clock.Pos = pos;
    for (int t = 0; t < 2; ++t) {
      before.Assign(r.doc.ViewBmp);
      r.player.PlayStep(t);
      const TViewChanges43 c = r.player.TakeViewChanges();
      bool changed = false;
      for (int y = 0; y < before.Height(); ++y)
        for (int x = 0; x < before.Width(); ++x) {
          if (before.PixelS(x, y) == r.doc.ViewBmp.PixelS(x, y)) continue;
          changed = true;
          if (c.Whole) continue;
          bool inside = false;
          for (const TRect& q : c.Rects) inside |= x >= q.Left && x < q.Right && y >= q.Top && y < q.Bottom;
          ASSERT_TRUE(inside) << "pixel " << x << "," << y << " at " << pos << " track " << t;
        }
      changedSteps += changed;
      wholeSteps += c.Whole;
    }
  }
  EXPECT_EQ(r.doc.MasterCursor[0], 9);
  EXPECT_EQ(r.doc.MasterCursor[1], 2);
  EXPECT_GT(changedSteps, 20);
  // Only the note change redraws the whole view; the live drawing reports rectangles.
  EXPECT_EQ(wholeSteps, 1);
}

TEST(LiveView43, PortraitNoteScrollsByHalfAView) {
  ViewReplay r("scroll");
  r.folder.Master(0, 0, 29, 0).Master(0, 1, 7, 1).Master(0, 2, 7, 2).Master(0, 3, 7, 3);
  // Detail coordinates of a 400 x 300 board on a 200 x 400 note.
  r.folder.Detail(0, 1, {10, 40, 20, 10}).Detail(0, 2, {10, 270, 20, 10}).Detail(0, 3, {10, 15, 20, 10});
  r.Load([](const fs::path& dir) {
    platform::TBitmap32 tall(200, 400);
    tall.Clear(kWhite);
    ASSERT_TRUE(tall.SaveToFile(dir / "n1.jpg"));
  });
  r.doc.NoteWidth = 200;
  r.doc.NoteHeight = 400;
  r.player.ResetPlay();
  r.player.SetView(100, 80, true);
  EXPECT_EQ(r.doc.ViewBmp.Height(), 200);  // the view's width, the note's proportion
  r.player.SetScroll(0, 80);
  r.PlayUpTo(1.5, 3);  // view y 26: visible
  EXPECT_FALSE(r.seen.ScrollTo);
  r.PlayUpTo(2.5, 2);  // view y 180: below, half a view on
  ASSERT_TRUE(r.seen.ScrollTo);
  EXPECT_EQ(*r.seen.ScrollTo, 40);
  r.seen.ScrollTo.reset();
  r.PlayUpTo(3.5, 2);  // view y 10: above, brought to the middle (held at the top)
  ASSERT_TRUE(r.seen.ScrollTo);
  EXPECT_EQ(*r.seen.ScrollTo, 0);
  // A landscape note never scrolls.
  ViewReplay l("noscroll");
  l.folder.Master(0, 0, 29, 0).Master(0, 1, 7, 1).Detail(0, 1, {10, 270, 20, 10});
  l.Load();
  l.player.SetView(100, 50, true);
  l.player.SetScroll(0, 20);
  l.PlayUpTo(2, 3);
  EXPECT_FALSE(l.seen.ScrollTo);
}

int DifferentPixels(const platform::TBitmap32& a, const platform::TBitmap32& b, int tol) {
  EXPECT_EQ(a.Width(), b.Width());
  EXPECT_EQ(a.Height(), b.Height());
  int n = 0;
  for (int y = 0; y < std::min(a.Height(), b.Height()); ++y)
    for (int x = 0; x < std::min(a.Width(), b.Width()); ++x) {
      const bool d = !NearARGB(a.PixelS(x, y), b.PixelS(x, y), tol);
      n += d;
    }
  return n;
}

void BuildMixed(ViewReplay& r) {
  r.folder.Master(0, 0, 29, 0).Master(0, 1, 7, 1).Master(0, 2, 2, 2).Master(0, 3, 3, 3).Master(0, 4, 31, 4);
  r.folder.Master(0, 5, 11, 5).Master(0, 6, 20, 6).Master(0, 7, 9, 7).Master(1, 2.5f, 8, 0);
  r.folder.Detail(0, 1, {20, 20, 60, 60}).Detail(0, 2, {200, 150, 120, 100});
  r.folder.Detail(0, 3, {0, 0, 0, 0}, 0x0000FF, 6).Detail(0, 4, {0, 0, 0, 0}, 0, 14);
  r.folder.DetailLine(0, 5, 40, 280, 340, 250, 0x00FF00, 4).Detail(0, 7, {300, 20, 60, 50}, 0xFF0000);
  r.folder.Detail(1, 0, {120, 40, 80, 60}, 0xFF0000, 4);
  for (int i = 0; i < 10; ++i) r.folder.Pen(0, 3, 3 + i * 0.05f, i == 0 ? kDown : i == 9 ? kUp : kMove, 20 + 35 * i, 120 + 8 * i);
  r.folder.Erase(0, 4, 4, kDown, 260, 100).Erase(0, 4, 4.1f, kMove, 260, 290).Erase(0, 4, 4.2f, kUp, 260, 290);
  // The edit moves the filled rectangle; the snapshot holds every object of the note.
  r.folder.Modify(0, 6, 1, 7, {20, 200, 60, 60}).Modify(0, 6, 0, 8, {120, 40, 80, 60}, 0, 1);
  r.Load([](const fs::path& dir) { WriteImage(dir, kBlue); });
}

TEST(LiveView43, JumpInViewModeGivesThePictureOfPlayingUpToIt) {
  for (const double pos : {4.5, 5.5, 7.5}) {
    SCOPED_TRACE(pos);
    ViewReplay played("vjump-play"), jumped("vjump-jump");
    BuildMixed(played);
    BuildMixed(jumped);
    played.player.SetView(300, 300, false);
    jumped.player.SetView(300, 300, false);
    // In the clock's order, as a replay goes: the image is drawn before the later ellipse of track 1.
    for (double p = 0; p < pos; p += 0.05) played.PlayUpTo(p, 3);
    played.PlayUpTo(pos, 20);
    jumped.clock.Pos = 1.5;
    jumped.player.JumpContents();
    jumped.clock.Pos = pos;
    jumped.player.JumpContents();
    jumped.Collect();
    EXPECT_TRUE(jumped.seen.Whole);
    EXPECT_EQ(jumped.doc.MasterCursor, played.doc.MasterCursor);
    EXPECT_EQ(jumped.doc.DrawRect, played.doc.DrawRect);
    // Strokes drawn live at view resolution and the scaled note differ only along their edges.
    EXPECT_LT(DifferentPixels(played.doc.ViewBmp, jumped.doc.ViewBmp, 48), 300);
    EXPECT_LT(DifferentPixels(played.doc.ViewBackBmp, jumped.doc.ViewBackBmp, 48), 300);
    if (pos < 6) {
      // The eraser cut the stroke beside the image but not the image.
      EXPECT_TRUE(NearARGB(jumped.ViewAt(260, 176), kBlue));
      EXPECT_TRUE(NearARGB(played.ViewAt(260, 176), kBlue));
      EXPECT_TRUE(NearARGB(jumped.ViewAt(125, 144), kRed, 60));
      EXPECT_TRUE(NearARGB(played.ViewAt(125, 144), kRed, 60));
      EXPECT_TRUE(NearARGB(jumped.ViewAt(260, 200), kBlue));
      EXPECT_TRUE(NearARGB(played.ViewAt(260, 200), kBlue));
    }
    // From the jump the replay goes on like the played one, in the view too.
    played.PlayUpTo(9, 30);
    jumped.PlayUpTo(9, 30);
    EXPECT_LT(DifferentPixels(played.doc.ViewBmp, jumped.doc.ViewBmp, 48), 300);
    EXPECT_TRUE(NearARGB(jumped.ViewAt(330, 45), kBlue));
  }
}

// Only the bitmap the replay draws into has eraser sources: drawing an image
// elsewhere (a thumbnail, a work bitmap) leaves them alone.
TEST(LiveView43, ImagesRefreshOnlyTheEraserSourcesGiven) {
  ViewReplay r("sources");
  r.folder.Master(0, 0, 29, 0).Master(0, 1, 2, 1).Detail(0, 1, {50, 50, 200, 100});
  r.Load([](const fs::path& dir) { WriteImage(dir, kBlue); });
  r.player.SetView(200, 150, false);
  const TEventMaster& image = *r.doc.MasterLists[0][1];
  platform::TBitmap32 elsewhere(kNoteW, kNoteH);
  elsewhere.Clear(kWhite);
  DrawEvent43(r.doc, elsewhere, image, true, nullptr);
  EXPECT_TRUE(NearARGB(elsewhere.PixelS(150, 100), kBlue));
  EXPECT_EQ(r.doc.BackBmp.PixelS(150, 100), kWhite);
  EXPECT_EQ(r.doc.ViewBackBmp.PixelS(75, 50), kWhite);
  platform::TBitmap32 back;
  DrawEvent43(r.doc, elsewhere, image, true, &back);
  EXPECT_TRUE(NearARGB(back.PixelS(150, 100), kBlue));
  EXPECT_EQ(r.doc.BackBmp.PixelS(150, 100), kWhite);
  // Played live, the note's and the view's sources both take it.
  r.PlayUpTo(2, 3);
  EXPECT_TRUE(NearARGB(r.doc.BackBmp.PixelS(150, 100), kBlue));
  EXPECT_TRUE(NearARGB(r.doc.ViewBackBmp.PixelS(75, 50), kBlue));
}

TEST(LiveView43, QuickJumpCountsMastersAndShowsTheNotePicture) {
  ViewReplay r("simulate");
  r.folder.Master(0, 0, 29, 0).Master(0, 1, 7, 1).Master(0, 3, 1, 2, "n2").Master(0, 4, 9, 3, "n2");
  r.folder.Master(1, 2, 9, 0).Master(1, 5, 9, 1, "n2");
  r.folder.Detail(0, 1, {20, 20, 60, 60}).Detail(0, 3, {100, 100, 60, 60});
  r.folder.Detail(1, 0, {200, 20, 60, 60}).Detail(1, 1, {200, 200, 60, 60});
  r.Load();
  r.player.SetView(200, 150, false);
  r.PlayUpTo(2.5, 10);
  ASSERT_TRUE(NearARGB(r.ViewAt(50, 50), kRed));
  r.clock.Pos = 4.5;
  r.player.JumpContentsSimulate();
  EXPECT_EQ(r.doc.MasterCursor, (std::array<int, kTrackCount>{4, 1, 0, 0}));
  // Nothing drawn: the picture of the note at the position, named as current.
  EXPECT_EQ(r.doc.CurrNoteFile, u"n2.jpg");
  EXPECT_EQ(r.doc.CurrNoteIndex, 1);
  EXPECT_EQ(r.doc.NoteBmp.PixelS(130, 130), kWhite);
  EXPECT_EQ(r.ViewAt(50, 50), kWhite);
  EXPECT_EQ(r.ViewAt(130, 130), kWhite);
  // The steps go on from there.
  r.PlayUpTo(6, 5);
  EXPECT_TRUE(NearARGB(r.ViewAt(230, 230), kRed));
  EXPECT_EQ(r.ViewAt(130, 130), kWhite);
}

// Strokes in progress are dropped where the note under them is replaced and
// carried over (view half laid out again) where only the view changes.
TEST(LiveView43, StrokeInProgressAcrossJumpsResetsViewChangesAndClosing) {
  enum class What { Jump, QuickJump, Reset, NoteShown, Close, ViewChange };
  const std::pair<What, const char*> cases[] = {{What::Jump, "jump"},         {What::QuickJump, "quickjump"},
                                                {What::Reset, "reset"},       {What::NoteShown, "noteshown"},
                                                {What::Close, "close"},       {What::ViewChange, "viewchange"}};
  for (const auto& [what, name] : cases) {
    SCOPED_TRACE(name);
    ViewReplay r(std::string("discard-") + name);
    r.folder.Master(0, 0, 29, 0).Master(0, 1, 3, 1).Detail(0, 1, {0, 0, 0, 0}, 0x0000FF, 12, 127);
    r.folder.Master(1, 1, 3, 0).Detail(1, 0, {0, 0, 0, 0}, 0x0000FF, 6);
    r.folder.Pen(0, 1, 1, kDown, 40, 100);
    for (int i = 1; i <= 4; ++i) r.folder.Pen(0, 1, 1, kMove, 40 + 20 * i, 100);
    for (int i = 1; i <= 4; ++i) r.folder.Pen(0, 1, 3, kMove, 120, 100 + 30 * i);
    r.folder.Pen(0, 1, 3, kUp, 120, 240);
    r.folder.Pen(1, 0, 1, kDown, 40, 50).Pen(1, 0, 1, kMove, 200, 50).Pen(1, 0, 3, kMove, 200, 250);
    r.folder.Pen(1, 0, 3, kUp, 200, 250);
    r.Load();
    r.player.SetView(200, 150, false);
    r.PlayUpTo(2, 8);
    ASSERT_EQ(r.player.LightPenOverlay().size(), 1u);
    ASSERT_EQ(r.doc.MasterCursor[0], 1);
    switch (what) {
      case What::Jump:
        r.player.JumpContents();
        break;
      case What::QuickJump:
        r.player.JumpContentsSimulate();
        break;
      case What::Reset:
        r.player.ResetPlay();
        break;
      case What::NoteShown:
        r.doc.ShowNote(u"n2");
        break;
      case What::Close:
        r.player.Close();
        break;
      case What::ViewChange:
        r.player.SetView(400, 300, false);
        break;
    }
    r.Collect();
    if (what == What::ViewChange) {
      // Carried into the new view: the same points at the new scale.
      const auto o = r.player.LightPenOverlay();
      ASSERT_EQ(o.size(), 1u);
      ASSERT_EQ(o[0].Points.size(), 5u);
      EXPECT_EQ(o[0].Points.front(), (TGPPointF{40, 100}));
      EXPECT_FLOAT_EQ(o[0].Width, 12.0f);
      r.PlayUpTo(4, 12);
      // The whole stroke lands, its part from before the change too, and no
      // stray segment joins the opaque stroke of track 1 across the change.
      EXPECT_TRUE(NearARGB(r.ViewAt(60, 100), 0xFFFF8080, 40));
      EXPECT_TRUE(NearARGB(r.doc.NoteBmp.PixelS(60, 100), 0xFFFF8080, 40));
      // At the new scale the view is the note: both strokes went on in both, with no stray segment.
      EXPECT_LT(DifferentPixels(r.doc.ViewBmp, r.doc.NoteBmp, 48), 60);
      EXPECT_EQ(r.doc.MasterCursor, (std::array<int, kTrackCount>{2, 1, 0, 0}));
      continue;
    }
    EXPECT_TRUE(r.player.LightPenOverlay().empty());
    if (what != What::NoteShown) {
      EXPECT_TRUE(r.seen.Whole);
    }
    if (what == What::Close) {
      EXPECT_TRUE(r.doc.ViewBmp.Empty());
      r.PlayUpTo(4, 5);
      EXPECT_TRUE(r.player.LightPenOverlay().empty());
      continue;
    }
    if (what == What::NoteShown) {
      // The next points begin afresh on the note shown: nothing of before lands there.
      r.PlayUpTo(4, 12);
      EXPECT_EQ(r.doc.MasterCursor[0], 2);
      EXPECT_TRUE(r.seen.Whole);  // the view shows the note now under it
      EXPECT_EQ(r.doc.NoteBmp.PixelS(60, 100), kWhite);
      EXPECT_EQ(r.ViewAt(60, 100), kWhite);
      EXPECT_TRUE(NearARGB(r.doc.NoteBmp.PixelS(120, 200), 0xFFFF8080, 40));
    }
  }
}

}  // namespace
}  // namespace veltra::test
