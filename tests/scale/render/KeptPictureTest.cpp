// The kept page picture of a page of 10,000 strokes, following the edits
// as the board tells them: after every kind of edit the picture brought up
// to date equals the page painted again from nothing, an edit of one
// object records that object only and paints the tiles under it only, and
// a redraw with nothing changed records and paints nothing.
#include <QImage>

#include <algorithm>
#include <functional>

#include "ScalePage.h"
#include "board/render/Documents.h"
#include "board/canvas/TileCache.h"
#include "board/render/PixelDifferences.h"
#include "support/TestSupport.h"

namespace veltra::test {
namespace {

using platform::TBitmap32;

constexpr int kW = 1280, kH = 720;  // five tiles by three, the last row cut short
constexpr int kAllTiles = 5 * 3;
constexpr int kStrokes = 10000;

class KeptPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGlobals();
    ResetEventLists();
    NoteFileList = {kPage + u".bmp", u"w_000000000000002.bmp"};
    WorkArea = (FreshDir("kept-work").u16string() + u"/");
    // The strokes fill the left part of the page; the right part holds a
    // few objects to edit that lie apart from them.
    TStrokeField field;
    field.Strokes = kStrokes;
    field.Right = 900;
    field.Bottom = kH;
    field.NoteWidth = kW;
    field.NoteHeight = kH;
    AddStrokeField(field);
    rect = &Figure(TEventKind::ekFillRect, 1000, 100, 120, 90);
    arrow = &Figure(TEventKind::ekEArrow, 950, 400, 200, 60);
    QImage picture(40, 30, QImage::Format_ARGB32);
    picture.fill(QColor(10, 200, 240, 200));
    ASSERT_TRUE(picture.save(QString::fromStdU16String(WorkArea + u"img_1.png")));
    StrDataList = {u"img_1.png"};
    TSampleObject image;
    image.Kind = TEventKind::ekImage;
    image.Bound = {1100, 560, 80, 60};
    image.NoteWidth = kW;
    image.NoteHeight = kH;
    TEventDetail& D = AddObject(image);
    MasterLists[0].back()->StrData = 0;
    picture_ = &D;
    // One stroke of another writer, drawn after all of slot 0's.
    TStrokeField other;
    other.Strokes = 1;
    other.Points = 30;
    other.Left = 950, other.Top = 250, other.Right = 1250, other.Bottom = 350;
    other.NoteWidth = kW, other.NoteHeight = kH;
    other.Slot = 2;
    AddStrokeField(other);
  }
  void TearDown() override {
    ResetEventLists();
    NoteFileList.clear();
  }
  static TEventDetail& Figure(TEventKind kind, int x, int y, int w, int h) {
    TSampleObject o;
    o.Kind = kind;
    o.Bound = {x, y, static_cast<uint16_t>(w), static_cast<uint16_t>(h)};
    o.Start = {x, y};
    o.End = {x + w, y + h};
    o.NoteWidth = kW;
    o.NoteHeight = kH;
    o.Color = 0x0000A040;
    return AddObject(o);
  }
  static std::vector<TFreePenPoints*> PointsOf(int slot, uint16_t id) {
    std::vector<TFreePenPoints*> out;
    for (TFreePenPoints& F : FreePenLists[slot])
      if (F.EventID == id) out.push_back(&F);
    return out;
  }
  // The page at the zoom `scale`, with the logo of info_.
  void Prepare(TPageTiles& tiles, int scale = 1) const {
    tiles.Background().SetSize(kW * scale, kH * scale);
    tiles.Background().Clear(0xFFF0F4E8);
    tiles.BackgroundChanged();
    tiles.SetLogo(info_);
  }
  // The page painted from nothing by a picture of its own that looks at
  // the whole document.
  std::unique_ptr<TBitmap32> FullRebuild() const {
    TPageTiles tiles(4);
    Prepare(tiles, scale_);
    auto page = std::make_unique<TBitmap32>(kW * scale_, kH * scale_);
    tiles.Render(BoardPaintSource(), 0, *page);
    return page;
  }
  // A stroke of the last slot, drawn after every other object: what the
  // pen leaves at its lift.
  static TEventDetail& Append(int left, int top, int right, int bottom, unsigned seed, int strokes = 1) {
    TStrokeField more;
    more.Strokes = strokes, more.Points = 40, more.Slot = 2, more.Seed = seed;
    more.Left = left, more.Top = top, more.Right = right, more.Bottom = bottom;
    more.NoteWidth = kW, more.NoteHeight = kH;
    AddStrokeField(more);
    return *DetailLists[2].back();
  }

  TInfo info_;  // no logo until a case sets one
  int scale_ = 1;

  TEventDetail* rect = nullptr;
  TEventDetail* arrow = nullptr;
  TEventDetail* picture_ = nullptr;
};

TEST_F(KeptPicture, AfterEveryKindOfEditTheKeptPictureOfTenThousandStrokesIsThePagePaintedFromNothing) {
  TPageTiles kept(4, true);
  Prepare(kept);
  TBitmap32 shown(kW, kH);
  const TPageTiles::TStats first = kept.Render(BoardPaintSource(), 0, shown);
  EXPECT_EQ(first.Objects, kStrokes + 4);
  ASSERT_EQ(Differences(shown, *FullRebuild()), 0);

  TEventDetail& stroke = *DetailLists[0][kStrokes / 2];
  TEventDetail& other = *DetailLists[2][0];
  uint16_t eraser = 0;
  enum TReach { kLocal, kWide };
  struct TEdit {
    const char* What;
    std::function<void()> Act;
    TReach Reach;
  };
  const TEdit edits[] = {
      {"delete a stroke", [&] { stroke.Deleted = true, TDocumentEdits::Object(stroke); }, kLocal},
      {"undo the delete", [&] { stroke.Deleted = false, TDocumentEdits::Object(stroke); }, kLocal},
      {"delete the last stroke of the first slot, on top of the strokes under it",
       [&] { DetailLists[0][kStrokes - 1]->Deleted = true, TDocumentEdits::Object(*DetailLists[0][kStrokes - 1]); },
       kLocal},
      {"delete two strokes at once, one lying over the other",
       [&] {
         for (const std::size_t i : {std::size_t{kStrokes - 2}, std::size_t{kStrokes / 3}})
           DetailLists[0][i]->Deleted = true, TDocumentEdits::Object(*DetailLists[0][i]);
       },
       kWide},
      {"a delete painted only in part before the next edit",
       [&] {
         DetailLists[0][kStrokes - 3]->Deleted = true, TDocumentEdits::Object(*DetailLists[0][kStrokes - 3]);
         kept.RenderPending(BoardPaintSource(), 0, &shown, {}, 1);
         DetailLists[0][kStrokes - 1]->Deleted = false, TDocumentEdits::Object(*DetailLists[0][kStrokes - 1]);
       },
       kWide},
      {"move a stroke",
       [&] {
         stroke.BoundRF.X += 37;
         for (TFreePenPoints* F : PointsOf(0, stroke.EventID)) F->mP.X += 37;
         TDocumentEdits::Object(stroke);
       },
       kLocal},
      {"move one point of a stroke",
       [&] {
         PointsOf(0, 77).at(3)->mP.Y += 6;
         TDocumentEdits::Object(*DetailLists[0][77]);
       },
       kLocal},
      {"recolour a light stroke",
       [&] {
         DetailLists[0][3]->PenColor = 0x00FF00FF;
         TDocumentEdits::Object(*DetailLists[0][3]);
       },
       kLocal},
      {"resize a rectangle", [&] { rect->BoundRF.Width += 40, rect->meP.X += 40, TDocumentEdits::Object(rect); }, kLocal},
      {"turn an arrow", [&] { arrow->Angle = 35, TDocumentEdits::Object(arrow); }, kLocal},
      {"widen another writer's stroke", [&] { other.PenWidth = 9, TDocumentEdits::Object(other); }, kLocal},
      {"delete the picture", [&] { picture_->Deleted = true, TDocumentEdits::Object(picture_); }, kLocal},
      {"a stroke growing on the last slot (no word said)",
       [&] {
         TFreePenPoints F(FreePenLists[2].back());
         F.MouseAction = TMouseBtn::mobMove;
         F.oP = F.mP = TMyPoint{1240, 200};
         FreePenLists[2].back().MouseAction = TMouseBtn::mobMove;
         FreePenLists[2].push_back(F);
       },
       kLocal},
      {"a new stroke of the last slot (no word said)",
       [&] {
         TStrokeField more;
         more.Strokes = 1, more.Points = 20, more.Slot = 2, more.Seed = 9;
         more.Left = 950, more.Top = 600, more.Right = 1100, more.Bottom = 700;
         more.NoteWidth = kW, more.NoteHeight = kH;
         AddStrokeField(more);
       },
       kLocal},
      {"a new stroke of the first slot, drawn under the last slot's",
       [&] {
         TStrokeField more;
         more.Strokes = 1, more.Points = 20, more.Seed = 11;
         more.Left = 950, more.Top = 280, more.Right = 1250, more.Bottom = 330;
         more.NoteWidth = kW, more.NoteHeight = kH;
         AddStrokeField(more);
       },
       kWide},
      {"a stroke of another page", [&] {
         TStrokeField more;
         more.Strokes = 1, more.Points = 20, more.Seed = 12, more.Page = u"w_000000000000002";
         more.Left = 950, more.Top = 280, more.Right = 1250, more.Bottom = 330;
         more.NoteWidth = kW, more.NoteHeight = kH;
         AddStrokeField(more);
       }, kLocal},
      {"erase across the page",
       [&] {
         eraser = AddEraser(0, Line({0, 300}, {kW - 1, 320}, 4), 14, kW, kH);
         for (const auto& D : DetailLists[0])
           if (D->EventID < kStrokes && D->BoundRF.Y <= 320 && D->BoundRF.Y + D->BoundRF.Height >= 300)
             AddErased(0, *D, eraser, 14);
       },
       kWide},
      {"undo the erase", [&] { DetailLists[0][eraser]->Deleted = true, TDocumentEdits::Object(*DetailLists[0][eraser]); },
       kWide},
      {"redo the erase", [&] { DetailLists[0][eraser]->Deleted = false, TDocumentEdits::Object(*DetailLists[0][eraser]); },
       kWide},
      {"bring a stroke to the front",
       [&] {
         std::rotate(MasterLists[0].begin() + 10, MasterLists[0].begin() + 11, MasterLists[0].end());
         TDocumentEdits::All();
       },
       kWide},
  };
  // Strokes appended at the end of the drawing order, as the pen commits
  // them at its lift: each painted over the kept tiles must give the page
  // painted from nothing, wherever it lands and whatever else stands.
  TEventDetail* appended = nullptr;
  const auto zoom = [&](int scale) {
    scale_ = scale;
    Prepare(kept, scale);
    shown.SetSize(kW * scale, kH * scale);
    kept.Render(BoardPaintSource(), 0, shown);
  };
  const TEdit appends[] = {
      {"a stroke appended across strokes, light-pen ones among them",
       [&] { appended = &Append(200, 200, 500, 420, 31); }, kLocal},
      {"the appended stroke undone", [&] { appended->Deleted = true, TDocumentEdits::Object(*appended); }, kLocal},
      {"and redone", [&] { appended->Deleted = false, TDocumentEdits::Object(*appended); }, kLocal},
      {"a light-pen stroke appended over strokes",
       [&] {
         appended = &Append(100, 100, 400, 260, 32);
         appended->Transparent = 127;
         TDocumentEdits::Object(*appended);
       },
       kLocal},
      {"a stroke appended across the eraser's cuts", [&] { Append(300, 280, 700, 340, 33); }, kLocal},
      {"several strokes appended at once, one of them light", [&] { Append(100, 100, 1200, 650, 34, 6); }, kWide},
      {"a stroke appended over the logo",
       [&] {
         QImage logo(220, 120, QImage::Format_ARGB32);
         logo.fill(QColor(200, 20, 20, 255));
         const std::u16string file = WorkArea + u"logo.png";
         ASSERT_TRUE(logo.save(QString::fromStdU16String(file)));
         info_.LogoFile = file;
         info_.LogoTrans = 150;
         kept.SetLogo(info_);
         kept.Render(BoardPaintSource(), 0, shown);
         Append(1000, 560, 1270, 715, 35);
       },
       kLocal},
      {"a stroke appended while tiles are still to paint",
       [&] {
         kept.BackgroundChanged();
         kept.RenderPending(BoardPaintSource(), 0, &shown, {0, 0, 300, 300}, 4);
         ASSERT_GT(kept.Pending(), 0u);
         Append(100, 150, 800, 450, 36);
       },
       kWide},
      {"a stroke appended after a zoom to twice the size",
       [&] {
         zoom(2);
         Append(400, 200, 700, 500, 37);
       },
       kWide},
      {"another appended at that size", [&] { Append(150, 400, 600, 700, 38); }, kLocal},
      {"a stroke deleted after a zoom to three times the size, a picture too large to keep covers for",
       [&] {
         zoom(3);
         DetailLists[0][kStrokes - 5]->Deleted = true, TDocumentEdits::Object(*DetailLists[0][kStrokes - 5]);
       },
       kWide},
      {"a stroke appended after the zoom back",
       [&] {
         zoom(1);
         Append(600, 50, 900, 300, 39);
       },
       kWide},
  };
  std::vector<const TEdit*> all;
  for (const TEdit& e : edits) all.push_back(&e);
  for (const TEdit& e : appends) all.push_back(&e);
  for (const TEdit* edit : all) {
    const TEdit& e = *edit;
    SCOPED_TRACE(e.What);
    e.Act();
    const TPageTiles::TStats stats = kept.Render(BoardPaintSource(), 0, shown);
    EXPECT_EQ(Differences(shown, *FullRebuild()), 0);
    EXPECT_EQ(Differences(shown, kept.Picture()), 0);
    if (e.Reach == kLocal) {
      EXPECT_LE(stats.ObjectsRecorded, 1) << "only the edited object's fills are made again";
      EXPECT_LT(stats.TilesPainted, kAllTiles);
    }
  }

  // Nothing changed: nothing recorded or painted, the picture copied as it is.
  TBitmap32 before;
  before.Assign(shown);
  shown.Clear(0xFF000000);
  const TPageTiles::TStats idle = kept.Render(BoardPaintSource(), 0, shown);
  EXPECT_EQ(idle.TilesPainted, 0);
  EXPECT_EQ(idle.ObjectsRecorded, 0);
  EXPECT_EQ(Differences(shown, before), 0);
}

TEST_F(KeptPicture, AnotherPageANewDocumentAndAnEditMadeWhileAnotherPageShowedAreFollowed) {
  TPageTiles kept(4, true);
  Prepare(kept);
  TBitmap32 shown(kW, kH);
  kept.Render(BoardPaintSource(), 0, shown);
  // The second page has nothing on it yet.
  TPageTiles::TStats other = kept.Render(BoardPaintSource(), 1, shown);
  EXPECT_EQ(other.Objects, 0);
  EXPECT_EQ(other.TilesPainted, kAllTiles);
  EXPECT_EQ(shown.PixelS(640, 360), 0xFFF0F4E8u);
  // While it shows, a stroke of the first page is deleted and one moves.
  TEventDetail& gone = *DetailLists[0][100];
  gone.Deleted = true;
  TDocumentEdits::Object(gone);
  TEventDetail& moved = *DetailLists[0][200];
  moved.BoundRF.Y += 25;
  for (TFreePenPoints* F : PointsOf(0, moved.EventID)) F->mP.Y += 25;
  TDocumentEdits::Object(moved);
  kept.Render(BoardPaintSource(), 1, shown);
  const TPageTiles::TStats back = kept.Render(BoardPaintSource(), 0, shown);
  EXPECT_EQ(back.Objects, kStrokes + 3);
  EXPECT_EQ(Differences(shown, *FullRebuild()), 0);

  // A new document of the same size in the same lists: the kept index is
  // of the old one and must not be read.
  ResetEventLists();
  NoteFileList = {kPage + u".bmp"};
  TStrokeField field;
  field.Strokes = kStrokes;
  field.Seed = 21;
  field.Left = 300, field.Right = kW, field.Bottom = kH;
  field.NoteWidth = kW, field.NoteHeight = kH;
  AddStrokeField(field);
  const TPageTiles::TStats fresh = kept.Render(BoardPaintSource(), 0, shown);
  EXPECT_EQ(fresh.Objects, kStrokes);
  EXPECT_EQ(Differences(shown, *FullRebuild()), 0);
}

}  // namespace
}  // namespace veltra::test
