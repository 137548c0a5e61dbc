// A page holding a photo under many strokes: the kept page picture, made
// on two tile workers and brought up to date after edits over the photo and
// at a zoom, shows exactly the page that has the photo drawn from its file
// beneath the same strokes, and the photo is read from its file once.
#include <QImage>
#include <QString>
#include <random>

#include "board/canvas/TileCache.h"
#include "board/render/Documents.h"
#include "board/render/PixelDifferences.h"
#include "platform/PictureCache.h"
#include "support/TestSupport.h"

namespace veltra::test {
namespace PhotoPageTest {

namespace fs = std::filesystem;
using platform::TBitmap32;

constexpr int kW = 700, kH = 500;
constexpr platform::TColor32 kPaper = 0xFFF0F4E8;
// Where the photo lies on the page, in note pixels.
constexpr TMyRect kPhotoAt{50, 40, 600, 400};

QImage Photo(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.setPixel(x, y, qRgb((x * 255) / w, (y * 255) / h, (x * 31 + y * 17) % 256));
  return image;
}

class PhotoPage : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGlobals();
    ResetEventLists();
    NoteFileList = {kPage + u".bmp"};
    WorkArea = FreshDir("photo-page").u16string() + u"/";
    photo = fs::path(WorkArea) / "photo.jpg";
    ASSERT_TRUE(Photo(1200, 800).save(QString::fromStdString(photo.string()), "JPEG", 90));
  }
  void TearDown() override {
    ResetEventLists();
    NoteFileList.clear();
  }

  // The photo object, first on the page, then strokes over and around it.
  void MakePage(bool withPhoto, int strokes) {
    ResetEventLists();
    if (withPhoto) {
      StrDataList = {u"photo.jpg"};
      TSampleObject o;
      o.Kind = TEventKind::ekImage;
      o.Bound = kPhotoAt;
      o.NoteWidth = kW;
      o.NoteHeight = kH;
      AddObject(o);
      MasterLists[0].back()->StrData = 0;
    } else {
      // The same event ids as with the photo: the strokes look alike.
      TSampleObject o;
      o.Kind = TEventKind::ekLine;
      o.Page = u"another page";
      AddObject(o);
    }
    std::mt19937 random(3);
    std::uniform_int_distribution<int> x(0, kW - 60), y(0, kH - 40);
    for (int s = 0; s < strokes; ++s) {
      const TMyPoint a{x(random), y(random)};
      const TMyPoint b{a.X + 50, a.Y + 30};
      TSampleObject o;
      o.Kind = TEventKind::ekFree;
      o.Bound = {a.X, a.Y, 50, 30};
      o.Color = static_cast<TColor>(random()) & 0x00FFFFFFu;
      o.Alpha = s % 4 ? 255 : 127;
      o.NoteWidth = kW;
      o.NoteHeight = kH;
      TEventDetail& D = AddObject(o);
      AddStroke(0, D.EventID, Line(a, b, 4));
    }
  }

  // The page at scale, kept by tiles on two workers over the background.
  static void Render(TPageTiles& tiles, int scale, const TBitmap32* background, TBitmap32& page) {
    tiles.Background().SetSize(kW * scale, kH * scale);
    if (background)
      background->DrawTo(tiles.Background(), 0, 0);
    else
      tiles.Background().Clear(kPaper);
    tiles.BackgroundChanged();
    tiles.SetLogo(TInfo{});
    page.SetSize(kW * scale, kH * scale);
    tiles.Render(BoardPaintSource(), 0, page);
  }

  // The paper with the photo drawn from its own file where the object lies.
  std::unique_ptr<TBitmap32> PaperWithPhoto(int scale) const {
    auto bmp = std::make_unique<TBitmap32>(kW * scale, kH * scale);
    bmp->Clear(kPaper);
    platform::TGPGraphics G(*bmp);
    G.SetSmoothingMode(platform::TSmoothingMode::SmoothingModeAntiAlias);
    const platform::TGPBitmap picture(photo);
    G.DrawImage(picture, static_cast<float>(kPhotoAt.X * scale), static_cast<float>(kPhotoAt.Y * scale),
                static_cast<float>(kPhotoAt.Width * scale), static_cast<float>(kPhotoAt.Height * scale));
    return bmp;
  }

  // The same strokes, and the same edits, over the photo as paper.
  std::unique_ptr<TBitmap32> Expected(int scale, const std::function<void()>& edits = {}) {
    MakePage(false, kStrokes);
    if (edits) edits();
    TPageTiles tiles(2);
    auto page = std::make_unique<TBitmap32>();
    Render(tiles, scale, PaperWithPhoto(scale).get(), *page);
    return page;
  }

  static constexpr int kStrokes = 400;
  fs::path photo;
};

TEST_F(PhotoPage, KeptPictureShowsThePhotoDrawnFromItsFileThroughEditsAndAZoom) {
  // Strokes over the photo moved, deleted and brought back, one redraw each.
  const auto edit = [] {
    TEventDetail& moved = *DetailLists[0][5];
    moved.BoundRF.X += 40;
    for (TFreePenPoints& F : FreePenLists[0])
      if (F.EventID == moved.EventID) F.mP.X += 40;
    DetailLists[0][kStrokes]->Deleted = true;
    TDocumentEdits::Object(moved);
    TDocumentEdits::Object(*DetailLists[0][kStrokes]);
  };
  const auto whole = Expected(1), edited = Expected(1, edit), zoomed = Expected(2, edit);

  platform::TPictureCache& pictures = platform::ObjectPictures();
  pictures.Clear();
  const auto decodesBefore = pictures.Stats().Decodes;
  MakePage(true, kStrokes);
  TPageTiles tiles(2, true);
  TBitmap32 shown;
  Render(tiles, 1, nullptr, shown);
  ASSERT_EQ(Differences(shown, *whole), 0);

  edit();
  tiles.Render(BoardPaintSource(), 0, shown);
  EXPECT_EQ(Differences(shown, *edited), 0) << "after the edits";
  DetailLists[0][kStrokes]->Deleted = false;
  TDocumentEdits::Object(*DetailLists[0][kStrokes]);
  tiles.Render(BoardPaintSource(), 0, shown);
  DetailLists[0][kStrokes]->Deleted = true;
  TDocumentEdits::Object(*DetailLists[0][kStrokes]);
  tiles.Render(BoardPaintSource(), 0, shown);
  EXPECT_EQ(Differences(shown, *edited), 0) << "after an undo and a redo";

  // At twice the size the photo is shown larger than it was decoded.
  Render(tiles, 2, nullptr, shown);
  EXPECT_EQ(Differences(shown, *zoomed), 0) << "at 200 %";

  EXPECT_EQ(pictures.Stats().Decodes - decodesBefore, 1u) << "the photo is read from its file once";
}

}  // namespace PhotoPageTest
}  // namespace veltra::test
