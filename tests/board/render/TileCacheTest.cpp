// The kept page picture: after every kind of edit, after a change of size
// (a zoom) and back, and with any number of workers, the picture brought up
// to date tile by tile equals the page painted again from nothing, and an
// edit of one object paints only the tiles under it.
#include <QImage>
#include <algorithm>
#include <functional>
#include <random>

#include "Documents.h"
#include "board/canvas/TileCache.h"
#include "board/render/PixelDifferences.h"
#include "support/TestSupport.h"

namespace veltra::test {
namespace {

using platform::TBitmap32;

constexpr int kW = 700, kH = 500;  // three tiles by two, the last ones cut short

class TileCache : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGlobals();
    ResetEventLists();
    NoteFileList = {kPage + u".bmp"};
    WorkArea = (FreshDir("tiles-work").u16string() + u"/");
  }
  void TearDown() override {
    ResetEventLists();
    NoteFileList.clear();
  }

  // A wandering stroke of n points at (x, y); returns its detail.
  TEventDetail& Stroke(int x, int y, int n, uint8_t alpha = 255, int slot = 0, int seed = 1) {
    std::mt19937 random(static_cast<unsigned>(seed));
    std::uniform_real_distribution<double> turn(-0.5, 0.5);
    std::vector<TMyPoint> points;
    double px = x, py = y, heading = seed;
    int minX = x, minY = y, maxX = x, maxY = y;
    for (int i = 0; i < n; ++i) {
      heading += turn(random);
      px = std::clamp(px + 5 * std::cos(heading), 0.0, kW - 1.0);
      py = std::clamp(py + 5 * std::sin(heading), 0.0, kH - 1.0);
      const TMyPoint p{static_cast<int32_t>(px), static_cast<int32_t>(py)};
      points.push_back(p);
      minX = std::min(minX, p.X), minY = std::min(minY, p.Y), maxX = std::max(maxX, p.X), maxY = std::max(maxY, p.Y);
    }
    TSampleObject o;
    o.Kind = TEventKind::ekFree;
    o.Bound = {minX, minY, static_cast<uint16_t>(maxX - minX), static_cast<uint16_t>(maxY - minY)};
    o.Alpha = alpha;
    o.Slot = slot;
    o.Color = 0x00204080u + static_cast<TColor>(seed * 0x1F3D);
    o.NoteWidth = kW;
    o.NoteHeight = kH;
    TEventDetail& D = AddObject(o);
    AddStroke(slot, D.EventID, points);
    return D;
  }
  TEventDetail& Figure(TEventKind kind, int x, int y, int w, int h, float angle = 0) {
    TSampleObject o;
    o.Kind = kind;
    o.Bound = {x, y, static_cast<uint16_t>(w), static_cast<uint16_t>(h)};
    o.Start = {x, y};
    o.End = {x + w, y + h};
    o.Angle = angle;
    o.NoteWidth = kW;
    o.NoteHeight = kH;
    o.Color = 0x0000A040;
    return AddObject(o);
  }
  // A page of strokes across tile borders, light ones among them, figures
  // only the painter draws, a turned stroke and a picture.
  void MakePage() {
    for (int i = 0; i < 24; ++i) Stroke(30 + (i * 97) % (kW - 60), 30 + (i * 61) % (kH - 60), 40, i % 3 ? 255 : 127, 0, i + 1);
    Stroke(240, 240, 60, 255, 2, 99).Angle = 20;
    Figure(TEventKind::ekRect, 200, 200, 120, 90);
    Figure(TEventKind::ekFillEllipse, 500, 230, 80, 60, 30);
    Figure(TEventKind::ekEArrow, 100, 400, 300, 50);
    QImage picture(40, 30, QImage::Format_ARGB32);
    picture.fill(QColor(10, 200, 240, 200));
    ASSERT_TRUE(picture.save(QString::fromStdU16String(WorkArea + u"img_1.png")));
    StrDataList = {u"img_1.png"};
    TEventMaster& image = *MasterLists[0].emplace_back(std::make_unique<TEventMaster>());
    image.Kind = TEventKind::ekImage;
    image.EventID = static_cast<uint16_t>(MasterLists[0].size() - 1);
    image.NoteName = kPage;
    image.StrData = 0;
    TEventDetail& D = *DetailLists[0].emplace_back(std::make_unique<TEventDetail>());
    D.EventID = image.EventID;
    D.BoundRF = D.OriginRF = {480, 60, 80, 60};
    D.NoteWidth = kW;
    D.NoteHeight = kH;
    D.Transparent = 255;
  }

  // The page painted from nothing by a cache of its own.
  static std::unique_ptr<TBitmap32> FullRebuild(int w, int h, int threads = 1) {
    TPageTiles tiles(threads);
    tiles.Background().SetSize(w, h);
    tiles.Background().Clear(0xFFF0F4E8);
    tiles.BackgroundChanged();
    tiles.SetLogo(TInfo{});
    auto page = std::make_unique<TBitmap32>(w, h);
    tiles.Render(BoardPaintSource(), 0, *page);
    return page;
  }
  void Prepare(TPageTiles& tiles, int w, int h) {
    tiles.Background().SetSize(w, h);
    tiles.Background().Clear(0xFFF0F4E8);
    tiles.BackgroundChanged();
    tiles.SetLogo(TInfo{});
    shown.SetSize(w, h);
  }
  static std::vector<TFreePenPoints*> PointsOf(int slot, uint16_t id) {
    std::vector<TFreePenPoints*> out;
    for (TFreePenPoints& F : FreePenLists[slot])
      if (F.EventID == id) out.push_back(&F);
    return out;
  }

  TBitmap32 shown;
};

TEST_F(TileCache, APictureKeptThroughEveryKindOfEditEqualsThePagePaintedFromNothing) {
  MakePage();
  TPageTiles kept(3);
  Prepare(kept, kW, kH);
  kept.Render(BoardPaintSource(), 0, shown);
  ASSERT_EQ(Differences(shown, *FullRebuild(kW, kH)), 0);
  const int allTiles = 3 * 2;

  TEventDetail& stroke = *DetailLists[0][4];
  TEventDetail& rect = *DetailLists[0][24];
  uint16_t eraser = 0;
  struct TEdit {
    const char* What;
    std::function<void()> Act;
    bool Local;  // touches a few tiles only
  };
  const TEdit edits[] = {
      {"delete", [&] { stroke.Deleted = true; }, true},
      {"undo the delete", [&] { stroke.Deleted = false; }, true},
      {"move",
       [&] {
         stroke.BoundRF.X += 37;
         for (TFreePenPoints* F : PointsOf(0, stroke.EventID)) F->mP.X += 37;
       },
       true},
      {"resize", [&] { rect.BoundRF.Width += 40, rect.meP.X += 40; }, true},
      {"rotate", [&] { stroke.Angle = 35; }, true},
      {"recolour a light stroke", [&] { DetailLists[0][3]->PenColor = 0x00FF00FF; }, true},
      {"erase",
       [&] {
         eraser = AddEraser(0, Line({0, 120}, {kW - 1, 140}, 4), 14, kW, kH);
         for (const auto& D : DetailLists[0])
           if (D->EventID < 28 && D->BoundRF.Y <= 140 && D->BoundRF.Y + D->BoundRF.Height >= 120)
             AddErased(0, *D, eraser, 14);
       },
       false},
      {"undo the erase", [&] { DetailLists[0][eraser]->Deleted = true; }, false},
      {"redo the erase", [&] { DetailLists[0][eraser]->Deleted = false; }, false},
      {"paste a copy",
       [&] {
         TEventDetail& copy = Stroke(400, 80, 30, 255, 1, 5);
         copy.PenWidth = 9;
       },
       true},
      {"bring to front", [&] { std::rotate(MasterLists[0].begin() + 2, MasterLists[0].begin() + 3, MasterLists[0].end()); },
       false},
      {"move one point of a stroke", [&] { PointsOf(0, 7).at(10)->mP.Y += 6; }, true},
      {"delete the picture", [&] { DetailLists[0][27]->Deleted = true; }, true},
  };
  for (const TEdit& e : edits) {
    SCOPED_TRACE(e.What);
    e.Act();
    const TPageTiles::TStats stats = kept.Render(BoardPaintSource(), 0, shown);
    EXPECT_EQ(Differences(shown, *FullRebuild(kW, kH)), 0);
    EXPECT_EQ(Differences(shown, kept.Picture()), 0);
    EXPECT_GT(stats.TilesPainted, 0);
    if (e.Local) {
      EXPECT_LT(stats.TilesPainted, allTiles);
    }
    // Only the changed object's fills are made again.
    if (e.Local) {
      EXPECT_LE(stats.ObjectsRecorded, 1);
    }
  }
  // Nothing changed: nothing painted, the picture copied as it is.
  TBitmap32 before;
  before.Assign(shown);
  shown.Clear(0xFF000000);
  const TPageTiles::TStats idle = kept.Render(BoardPaintSource(), 0, shown);
  EXPECT_EQ(idle.TilesPainted, 0);
  EXPECT_EQ(idle.ObjectsRecorded, 0);
  EXPECT_EQ(Differences(shown, before), 0);
}

// A stroke's points need not follow one another in their slot's list (two
// strokes of one writer taken in turn, a point added to an earlier stroke):
// each stroke is drawn from its own points in list order all the same,
// whether the picture is made anew or follows the points as they come.
TEST_F(TileCache, StrokesWhosePointsComeBetweenEachOthersLookAsWhenTheirPointsLieTogether) {
  MakePage();
  const auto together = FullRebuild(kW, kH);
  auto& list = FreePenLists[0];
  std::vector<TFreePenPoints> before, five, six, after;
  for (const TFreePenPoints& F : list) {
    if (F.EventID == 5)
      five.push_back(F);
    else if (F.EventID == 6)
      six.push_back(F);
    else
      (five.empty() ? before : after).push_back(F);
  }
  list.clear();
  for (const TFreePenPoints& F : before) list.push_back(F);
  for (std::size_t i = 0; i < std::max(five.size(), six.size()); ++i) {
    if (i < five.size()) list.push_back(five[i]);
    if (i < six.size()) list.push_back(six[i]);
  }
  for (const TFreePenPoints& F : after) list.push_back(F);
  EXPECT_EQ(Differences(*FullRebuild(kW, kH), *together), 0);

  TPageTiles kept(2, true);
  Prepare(kept, kW, kH);
  kept.Render(BoardPaintSource(), 0, shown);
  ASSERT_EQ(Differences(shown, *together), 0);
  // One more point of stroke 2, after every later stroke's points: to the
  // middle of its frame.
  const TEventDetail& two = *DetailLists[0][2];
  TFreePenPoints& up = *PointsOf(0, 2).back();
  TFreePenPoints F = up;
  up.MouseAction = TMouseBtn::mobMove;
  F.oP = F.mP = TMyPoint{two.BoundRF.X + two.BoundRF.Width / 2, two.BoundRF.Y + two.BoundRF.Height / 2};
  list.push_back(F);
  kept.Render(BoardPaintSource(), 0, shown);
  EXPECT_GT(Differences(shown, *together), 0) << "the stroke's new point shows";
  // The same page with that point among its stroke's others.
  const auto last = std::find_if(list.begin(), list.end(), [](const TFreePenPoints& P) { return P.EventID == 3; });
  std::rotate(last, list.end() - 1, list.end());
  EXPECT_EQ(Differences(shown, *FullRebuild(kW, kH)), 0);
}

// The newest stroke taken back and another of as many points drawn before
// the next redraw: the lists are as long as before and end where they
// ended, and the new stroke's points lie where the old one's lay. The
// picture that follows the document still shows the new stroke.
TEST_F(TileCache, AStrokeTakenBackAndAnotherDrawnInItsPlaceShowsTheNewOne) {
  MakePage();
  // A stroke of the same writer before it keeps the writer's block of
  // points in use while the newest one is taken back.
  Stroke(700, 500, 40, 255, 1, 9);
  const uint16_t taken = Stroke(100, 300, 40, 255, 1, 7).EventID;
  TPageTiles kept(2, true);
  Prepare(kept, kW, kH);
  kept.Render(BoardPaintSource(), 0, shown);
  ASSERT_EQ(Differences(shown, *FullRebuild(kW, kH)), 0);
  const TFreePenPoints* lastPlace = &FreePenLists[1].back();

  MasterLists[1].pop_back();
  DetailLists[1].pop_back();
  EXPECT_EQ(erase_if(FreePenLists[1], [taken](const TFreePenPoints& p) { return p.EventID == taken; }), 40u);
  EXPECT_EQ(Stroke(500, 120, 40, 255, 1, 8).EventID, taken);
  ASSERT_EQ(&FreePenLists[1].back(), lastPlace);
  kept.Render(BoardPaintSource(), 0, shown);
  EXPECT_EQ(Differences(shown, *FullRebuild(kW, kH)), 0);
}

TEST_F(TileCache, TheKeptPictureIsThePageTheObjectPainterPaintsWhole) {
  MakePage();
  const uint16_t eraser = AddEraser(0, Line({0, 300}, {kW - 1, 260}, 4), 10, kW, kH);
  for (const auto& D : DetailLists[0])
    if (D->EventID < 28) AddErased(0, *D, eraser, 10);
  TBitmap32 whole(kW, kH);
  whole.Clear(0xFFF0F4E8);
  TObjectPainter painter;
  painter.DrawObjects(whole, 0);
  const auto rebuilt = FullRebuild(kW, kH, 4);
  const TBitmap32& tiled = *rebuilt;
  // The same fills and the same painter: at most a unit where the painter's
  // own anti-aliasing meets a tile's edge.
  int off = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (!Near(tiled.Image().pixel(x, y), whole.Image().pixel(x, y), 1)) ++off;
  EXPECT_EQ(off, 0);
}

TEST_F(TileCache, ZoomingInAndOutPaintsThePageAtEachSizeAsFromNothing) {
  MakePage();
  TPageTiles kept(2);
  Prepare(kept, kW, kH);
  kept.Render(BoardPaintSource(), 0, shown);
  const std::pair<int, int> sizes[] = {{kW * 3 / 2, kH * 3 / 2}, {kW * 2, kH * 2}, {kW, kH}, {kW / 2, kH / 2}};
  for (const auto& [w, h] : sizes) {
    SCOPED_TRACE(w);
    Prepare(kept, w, h);
    const TPageTiles::TStats stats = kept.Render(BoardPaintSource(), 0, shown);
    EXPECT_EQ(stats.ObjectsRecorded, stats.Objects);  // kept fills are of the old size
    EXPECT_EQ(Differences(shown, *FullRebuild(w, h)), 0);
    // An edit after the zoom still paints only its own tiles right.
    DetailLists[0][2]->Deleted = !DetailLists[0][2]->Deleted;
    kept.Render(BoardPaintSource(), 0, shown);
    EXPECT_EQ(Differences(shown, *FullRebuild(w, h)), 0);
  }
}

TEST_F(TileCache, AnyNumberOfWorkersPaintsTheSamePicture) {
  MakePage();
  const auto one = FullRebuild(kW, kH, 1);
  for (int threads : {2, 3, 8}) EXPECT_EQ(Differences(*FullRebuild(kW, kH, threads), *one), 0) << threads;
}

TEST_F(TileCache, ABackgroundKeptTileByTileGivesThePageAsPaintedWholeAndAPlainOneIsNotHeldTwice) {
  MakePage();
  // A picture over part of the page: some tiles all of one colour, others not.
  const auto paint = [](TBitmap32& b) {
    b.SetSize(kW, kH);
    b.Clear(0xFFF0F4E8);
    for (int y = 40; y < 330; ++y)
      for (int x = 120; x < 450; ++x)
        b.SetPixelS(x, y, 0xFF000000u | static_cast<platform::TColor32>((x * 7 + y * 3) & 0xFF) << 8 | (y & 0xFF));
  };
  TPageTiles kept(2, true);
  paint(kept.Background());
  kept.BackgroundChanged();
  kept.SetLogo(TInfo{});
  shown.SetSize(kW, kH);
  kept.Render(BoardPaintSource(), 0, shown);
  TBitmap32 whole;
  paint(whole);
  TObjectPainter painter;
  painter.DrawObjects(whole, 0);
  int off = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (!Near(shown.Image().pixel(x, y), whole.Image().pixel(x, y), 1)) ++off;
  EXPECT_EQ(off, 0);
  // It reads back as painted, and an edit paints its tiles from it.
  TBitmap32 back, expected;
  kept.CopyBackground(back);
  paint(expected);
  EXPECT_EQ(Differences(back, expected), 0);
  DetailLists[0][2]->Deleted = true;
  TDocumentEdits::Object(*DetailLists[0][2]);
  kept.Render(BoardPaintSource(), 0, shown);
  TBitmap32 rebuilt(kW, kH);
  TPageTiles fresh(1);
  paint(fresh.Background());
  fresh.BackgroundChanged();
  fresh.SetLogo(TInfo{});
  fresh.Render(BoardPaintSource(), 0, rebuilt);
  EXPECT_EQ(Differences(shown, rebuilt), 0);

  // A plain page costs its picture once, not a second bitmap beside it.
  TPageTiles plain(2);
  Prepare(plain, kW, kH);
  plain.Render(BoardPaintSource(), 0, shown);
  EXPECT_LT(plain.Bytes(), static_cast<std::size_t>(kW) * kH * 4 * 3 / 2);
  EXPECT_EQ(Differences(shown, *FullRebuild(kW, kH)), 0);
}

TEST_F(TileCache, AnotherPageOrAChangedBackgroundPaintsEveryTile) {
  MakePage();
  NoteFileList.push_back(u"w_000000000000002.bmp");
  Stroke(100, 100, 30).Deleted = false;
  MasterLists[0].back()->NoteName = u"w_000000000000002";
  TPageTiles kept(2);
  Prepare(kept, kW, kH);
  kept.Render(BoardPaintSource(), 0, shown);
  TPageTiles::TStats other = kept.Render(BoardPaintSource(), 1, shown);
  EXPECT_EQ(other.TilesPainted, 6);
  EXPECT_EQ(other.Objects, 1);
  kept.Render(BoardPaintSource(), 0, shown);
  EXPECT_EQ(Differences(shown, *FullRebuild(kW, kH)), 0);
  kept.Background().Clear(0xFF102030);
  kept.BackgroundChanged();
  EXPECT_EQ(kept.Render(BoardPaintSource(), 0, shown).TilesPainted, 6);
  EXPECT_EQ(shown.PixelS(kW - 2, kH - 2), 0xFF102030u);
}

}  // namespace
}  // namespace veltra::test
