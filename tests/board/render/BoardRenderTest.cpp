// The board window's page on the screen: the redraw of the current page
// into its memory bitmap, the blank page the free eraser uncovers, the copy
// of changed rectangles to the paint box, the page number over it, and the
// dots and light-pen strokes live drawing ends with.
#include <QPainter>

#include "Documents.h"
#include "board/canvas/PageNames.h"
#include "board/canvas/PaintBox.h"
#include "board/render/PageView.h"
#include "board/selection/Selection.h"
#include "board/startup/BoardFixture.h"
#include "board/tools/Tools.h"
#include "platform/GdiPlus.h"
#include "support/BoardParts.h"

namespace veltra::test {
namespace {

using platform::TBitmap32;
using platform::TColor32;

class BoardRender : public BoardTest {
 protected:
  TfrmCanvas& StartBoard() {
    TfrmCanvas& b = Start();
    W = PageBitmap(b)->Width();
    H = PageBitmap(b)->Height();
    return b;
  }
  // An object on the current page in the board's own coordinates.
  TEventDetail& AddOnPage(TSampleObject o) {
    o.Page = RecordName(NoteFileList[board->CurrNote() - 1]);
    o.NoteWidth = static_cast<uint16_t>(W);
    o.NoteHeight = static_cast<uint16_t>(H);
    return AddObject(o);
  }
  std::filesystem::path PageFile() const {
    return std::filesystem::path(WorkArea) / std::filesystem::path(NoteFileList[board->CurrNote() - 1]);
  }
  TColor32 Surface(int x, int y) const { return PagePaintBox(*board)->Surface().pixel(x, y); }
  static TSampleObject Block(int x, int y, int w, int h) {
    TSampleObject o;
    o.Kind = TEventKind::ekFillRect;
    o.Bound = {x, y, static_cast<uint16_t>(w), static_cast<uint16_t>(h)};
    o.Start = {x, y};
    o.End = {x + w, y + h};
    return o;
  }
  int W = 0, H = 0;
};

TColor32 NoteColor() { return platform::ColorRefToARGB(NoteColorAt(AppInfo.NoteColor), 255); }

TEST_F(BoardRender, TheRedrawPaintsThePageImageTheObjectsAndTheLogoAndTheScreenShowsIt) {
  TfrmCanvas& b = StartBoard();
  EXPECT_TRUE(Near(Surface(W / 2, H / 2), NoteColor(), 0));
  AddOnPage(Block(100, 100, 60, 40));
  b.UpdateCanvas(true, true);
  EXPECT_TRUE(Near(PageBitmap(b)->PixelS(130, 120), kRed32, 0));
  EXPECT_TRUE(Near(Surface(130, 120), kRed32, 0));
  EXPECT_TRUE(Near(PageBitmap(b)->PixelS(300, 300), NoteColor(), 0));
  // The blank page under the objects is what the free eraser uncovers.
  EXPECT_TRUE(Near(BackBitmap(b)->PixelS(130, 120), NoteColor(), 0));
}

TEST_F(BoardRender, APageThatLostItsRecordIsDrawnFromItsOwnEntry) {
  TfrmCanvas& b = StartBoard();
  TBitmap32 green(W, H);
  green.Clear(0xFF00FF00);
  ASSERT_TRUE(green.SaveToFile(PageFile()));
  MasterLists[0].clear();  // no page record names the page any more
  PageBitmap(b)->Clear(0xFF000000);
  RedrawPage(b);
  EXPECT_EQ(PageBitmap(b)->PixelS(W / 2, H / 2), 0xFF00FF00u);
}

TEST_F(BoardRender, TheBlankPageHoldsThePageImageAndTheLogoAtTheBitmapsSizeAndZoom) {
  const auto logo = TempDir() / "logo.png";
  TBitmap32 picture(40, 20);
  picture.Clear(0xFFFF00FF);
  ASSERT_TRUE(picture.SaveToFile(logo));
  TfrmCanvas& b = StartBoard();
  AppInfo.LogoFile = logo.u16string();
  AppInfo.LogoPos = 1;
  b.UpdateCanvas(true, false);
  ASSERT_EQ(BackBitmap(b)->Width(), W);
  EXPECT_EQ(BackBitmap(b)->PixelS(15, 15), 0xFFFF00FFu);
  EXPECT_TRUE(Near(BackBitmap(b)->PixelS(W / 2, H / 2), NoteColor(), 0));

  // A picture put on the page is what the eraser uncovers from then on.
  TBitmap32 stripes(W, H);
  stripes.Clear(0xFF0000FF);
  stripes.FillRectS(0, 0, W / 2, H, 0xFFFFFF00);
  ASSERT_TRUE(stripes.SaveToFile(PageFile()));
  b.UpdateCanvas(true, false);
  EXPECT_EQ(BackBitmap(b)->PixelS(W / 4, H / 2), 0xFFFFFF00u);
  EXPECT_EQ(BackBitmap(b)->PixelS(3 * W / 4, H / 2), 0xFF0000FFu);

  // Zoomed to 200 %: the blank page is the zoomed page, logo at its place.
  b.PageView().SetBGScale(2.0);
  PageBitmap(b)->SetSize(2 * W, 2 * H);
  b.PageView().CreateSmoothObjects();
  b.UpdateCanvas(true, false);
  ASSERT_EQ(BackBitmap(b)->Width(), 2 * W);
  ASSERT_EQ(BackBitmap(b)->Height(), 2 * H);
  EXPECT_EQ(BackBitmap(b)->PixelS(W / 2, H), 0xFFFFFF00u);
  EXPECT_EQ(BackBitmap(b)->PixelS(3 * W / 2, H), 0xFF0000FFu);
  EXPECT_EQ(BackBitmap(b)->PixelS(15, 15), 0xFFFF00FFu);
}

TEST_F(BoardRender, OnlyTheChangedRectangleReachesTheScreenAtTheZoom) {
  TfrmCanvas& b = StartBoard();
  PageBitmap(b)->FillRectS(0, 0, W, H, 0xFF000080);
  b.PageView().RefreshRect(TRect{100, 100, 150, 120});
  EXPECT_EQ(Surface(120, 110), 0xFF000080u);
  EXPECT_TRUE(Near(Surface(200, 110), NoteColor(), 0));
  EXPECT_TRUE(Near(Surface(120, 200), NoteColor(), 0));

  // At 200 % the same page rectangle covers twice the pixels.
  b.PageView().SetBGScale(2.0);
  PageBitmap(b)->SetSize(2 * W, 2 * H);
  PageBitmap(b)->Clear(0xFF008000);
  b.PageView().RefreshRect(TRect{100, 100, 150, 120});
  EXPECT_EQ(PagePaintBox(b)->SurfaceSize(), QSize(2 * W, 2 * H));
  EXPECT_EQ(Surface(290, 230), 0xFF008000u);
}

// Dark pixels of an image region, as a set of points.
std::vector<QPoint> Ink(const QImage& image, QRect area) {
  std::vector<QPoint> points;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (qGray(image.pixel(x, y)) < 40) points.emplace_back(x, y);
  return points;
}

TEST_F(BoardRender, ThePageNumberEndsTenPixelsFromTheRightEdgeAndStartsTenFromTheTop) {
  SetIni(u"Note", u"Color", u"15");  // white pages: the number is compared with black on white
  TfrmCanvas& b = StartBoard();
  for (int i = 0; i < 6; ++i) b.LoadNote(1);
  for (int i = 0; i < 4; ++i) b.btnPrevMouseUp();
  ASSERT_EQ(b.CurrNote(), 3);
  b.UpdateCanvas(false, false);

  // What "3/7" looks like in the page number's font, ending at (W - 10, 10).
  QImage expected(W, H, QImage::Format_RGB32);
  expected.fill(Qt::white);
  {
    QPainter painter(&expected);
    platform::TGPGraphics G(painter);
    platform::TGPStringFormat far;
    far.SetAlignment(platform::TStringAlignment::StringAlignmentFar);
    G.DrawString(u"3/7", platform::TGPFont(u"Tahoma", 28), {static_cast<float>(W - 10), 10.0f}, &far,
                 platform::TGPSolidBrush(0xFF000000));
  }
  const QRect corner(W - 200, 0, 200, 60);
  const auto shown = Ink(PagePaintBox(b)->Surface(), corner);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown, Ink(expected, corner));
  for (const QPoint& p : shown) {
    EXPECT_LT(p.x(), W - 8);
    EXPECT_GE(p.y(), 10);
  }

  b.PageView().RemoveCurrPaper();
  EXPECT_TRUE(Ink(PagePaintBox(b)->Surface(), corner).empty());
}

TEST_F(BoardRender, AnInvertingOutlineDrawnTwiceGivesThePictureBack) {
  TfrmCanvas& b = StartBoard();
  const QImage before = PagePaintBox(b)->Surface().copy();
  const TPoint square[4] = {{100, 100}, {200, 100}, {200, 180}, {100, 180}};
  PagePaintBox(b)->Canvas().Pen = TCanvasPen{0x00FFFFFF, 1, TPenStyle::psSolid, TPenMode::pmXor};
  PagePaintBox(b)->Canvas().Polygon(square);
  EXPECT_NE(PagePaintBox(b)->Surface().pixel(100, 140), before.pixel(100, 140));
  PagePaintBox(b)->Canvas().Polygon(square);
  EXPECT_EQ(PagePaintBox(b)->Surface(), before);

  // The selection outline draws the one selected object's frame with that pen.
  auto info = std::make_unique<TSelEMInfo>();
  info->ModifyRPts = {TPoint{300, 300}, TPoint{400, 300}, TPoint{400, 360}, TPoint{300, 360}};
  SelectionList.push_back(std::move(info));
  PagePaintBox(b)->Canvas().Pen = TCanvasPen{0, 1, TPenStyle::psSolid, TPenMode::pmNot};
  b.Selection().DrawSelectionOutline();
  EXPECT_EQ(PagePaintBox(b)->Surface().pixel(350, 300), ~before.pixel(350, 300) | 0xFF000000u);
  b.Selection().DrawSelectionOutline();
  EXPECT_EQ(PagePaintBox(b)->Surface(), before);
  SelectionList.clear();
}

TEST_F(BoardRender, ToolDotsAndLightPenStrokesLandInTheMemoryBitmap) {
  TfrmCanvas& b = StartBoard();
  PageBitmap(b)->Clear(kWhite32);
  b.Tools().FPenColor = kRed;
  CurrPenWidth = 6;
  AppInfo.PenColor = 9;
  b.PageView().DrawToolDot(*PageBitmap(b), 100, 100);  // half the width: a disc 6 across
  EXPECT_TRUE(Near(PageBitmap(b)->PixelS(100, 100), kRed32));
  EXPECT_TRUE(Near(PageBitmap(b)->PixelS(102, 100), kRed32, 30));
  EXPECT_EQ(PageBitmap(b)->PixelS(105, 100), kWhite32);

  b.Tools().FPenTrans = TPenTransparency::ptLight;  // the whole width, half transparent
  b.PageView().DrawToolDot(*PageBitmap(b), 200, 100);
  EXPECT_TRUE(Near(PageBitmap(b)->PixelS(200, 100), 0xFFFF8080, 3));
  EXPECT_TRUE(Near(PageBitmap(b)->PixelS(205, 100), 0xFFFF8080, 3));

  // A light-pen stroke of slot 2 is drawn half transparent along its points.
  TSampleObject light;
  light.Kind = TEventKind::ekFree;
  light.Slot = 2;
  light.PenWidth = 10;
  light.Alpha = 127;
  light.NoteWidth = static_cast<uint16_t>(W);
  light.NoteHeight = static_cast<uint16_t>(H);
  TEventDetail& stroke = AddObject(light);
  AddStroke(2, stroke.EventID, Line({100, 300}, {300, 300}));
  b.PageView().DrawLightPenStroke(stroke, 2);
  EXPECT_TRUE(Near(PageBitmap(b)->PixelS(200, 300), 0xFFFF8080, 3));
  EXPECT_EQ(PageBitmap(b)->PixelS(200, 310), kWhite32);
  EXPECT_TRUE(Near(PagePaintBox(b)->Surface().pixel(200, 300), 0xFFFF8080, 3));

  // Two points only: a round dot of the pen's width on the last one.
  TEventDetail& tap = AddObject(light);
  AddStroke(2, tap.EventID, {{400, 400}, {401, 400}});
  b.PageView().DrawLightPenStroke(tap, 2);
  EXPECT_TRUE(Near(PageBitmap(b)->PixelS(401, 400), 0xFFFF8080, 3));
  EXPECT_EQ(PageBitmap(b)->PixelS(408, 400), kWhite32);
}

}  // namespace
}  // namespace veltra::test
