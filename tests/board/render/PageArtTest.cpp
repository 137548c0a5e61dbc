// What lies under and over the objects of a page, and the small geometry
// of drawing: where the page image lands at any zoom, the background
// picture stretched over the page, the logo at its nine places, the barbs
// of an arrow and the boxes of an eraser line.
#include <gtest/gtest.h>

#include "Documents.h"
#include "board/canvas/PageRender.h"
#include "support/TestSupport.h"

namespace veltra::test {
namespace {

using platform::TBitmap32;

// Writes a one-colour PNG under the test's temp folder and returns its path, so a test can compare
// pixels with an exact colour. The save is checked with EXPECT because ASSERT needs a function
// that returns void. A second call with the same name replaces the file.
std::filesystem::path Picture(const std::string& name, int w, int h, platform::TColor32 color) {
  const auto file = TempDir() / "art" / name;
  std::filesystem::create_directories(file.parent_path());
  TBitmap32 bmp(w, h);
  bmp.Clear(color);
  EXPECT_TRUE(bmp.SaveToFile(file));
  return file;
}

struct TImageRectCase {
  int iw, ih, W, H;
  TImageRect expected;
};

TEST(PageImage, LandsCentredAtItsSizeOrShrunkToFitKeepingItsProportions) {
  // The smaller of W/iw and H/ih decides, and never enlarges. For 4000x3000 the ratios are 0.48
  // and 0.36, so 0.36 gives 1440x1080 with (1920 - 1440) / 2 = 240 left of it.
  const TImageRectCase cases[] = {
      {800, 600, 1920, 1080, {560, 240, 800, 600}},     // fits: centred at its size
      {1000, 2000, 1920, 1080, {690, 0, 540, 1080}},    // too tall
      {3000, 500, 1920, 1080, {0, 380, 1920, 320}},     // too wide
      {4000, 3000, 1920, 1080, {240, 0, 1440, 1080}},   // both: the height decides
      {4000, 1500, 1920, 1080, {0, 180, 1920, 720}},    // both: the width decides
      {1920, 1080, 1920, 1080, {0, 0, 1920, 1080}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PageImageRect(c.iw, c.ih, c.W, c.H), c.expected) << c.iw << "x" << c.ih;
}

TEST(PageImage, IsDrawnZoomedOverWhiteAndAMissingOneLeavesTheBitmapWhite) {
  const platform::TGPBitmap image(Picture("page.png", 100, 50, 0xFF00FF00));
  TBitmap32 bmp(300, 200);
  // Black beforehand, so the white found around the image must come from DrawPageImage itself.
  bmp.Clear(0xFF000000);
  // The image covers x 50..249 and y 50..149, and the probes stand just inside and outside that
  // frame.
  DrawPageImage(bmp, &image, 2.0);  // 200 x 100, centred
  EXPECT_EQ(bmp.PixelS(150, 100), 0xFF00FF00u);
  EXPECT_EQ(bmp.PixelS(51, 51), 0xFF00FF00u);
  EXPECT_EQ(bmp.PixelS(49, 100), kWhite32);
  EXPECT_EQ(bmp.PixelS(150, 48), kWhite32);

  // The bitmap still holds the green image here, so white shows that a null image clears it too.
  DrawPageImage(bmp, nullptr, 1.0);
  EXPECT_EQ(bmp.PixelS(150, 100), kWhite32);
}

TEST(BackgroundPicture, IsStretchedOverTheWholePageAtItsOpacity) {
  TInfo info;
  info.BGFile = Picture("bg.png", 80, 60, 0xFF0000FF).u16string();
  // The picture is 4:3 and the page 16:9: blue in both opposite corners means that its proportions
  // are given up to fill the page.
  TBitmap32 page(192, 108);
  page.Clear(kWhite32);
  DrawBGImage(page, info);
  EXPECT_EQ(page.PixelS(0, 0), 0xFF0000FFu);
  EXPECT_EQ(page.PixelS(191, 107), 0xFF0000FFu);

  // Blue at 127 of 255 over white leaves red and green at 255 - 127 = 128 (0x80), while blue stays
  // full.
  info.BGTrans = 127;
  page.Clear(kWhite32);
  DrawBGImage(page, info);
  EXPECT_TRUE(Near(page.PixelS(96, 54), 0xFF8080FF, 3));

  info.BGTrans = 0;
  page.Clear(kWhite32);
  DrawBGImage(page, info);
  EXPECT_EQ(page.PixelS(96, 54), kWhite32);

  info.BGFile = u"/no/such/picture.png";
  info.BGTrans = 255;
  DrawBGImage(page, info);
  EXPECT_EQ(page.PixelS(96, 54), kWhite32);
}

TEST(Logo, StandsAtEachOfTheNinePlacesTenPixelsFromTheEdges) {
  const int W = 200, H = 100, w = 30, h = 20;
  // Places count from 1, row by row from the top left. Columns are 10, (200 - 30) / 2 = 85 and 200
  // - 30 - 10 = 160; rows are 10, 40 and 70.
  const TPoint expected[9] = {{10, 10},  {85, 10},  {160, 10}, {10, 40}, {85, 40},
                              {160, 40}, {10, 70}, {85, 70},  {160, 70}};
  for (int pos = 1; pos <= 9; ++pos) EXPECT_EQ(LogoPosition(pos, W, H, w, h), expected[pos - 1]) << pos;
  // Positions the settings never make fall back to the default place.
  EXPECT_EQ(LogoPosition(0, W, H, w, h), expected[8]);
  EXPECT_EQ(LogoPosition(12, W, H, w, h), expected[8]);

  TInfo info;
  info.LogoFile = Picture("logo.png", w, h, 0xFFFF00FF).u16string();
  for (int pos : {1, 5, 9}) {
    info.LogoPos = pos;
    TBitmap32 page(W, H);
    page.Clear(kWhite32);
    DrawLogo(page, info);
    const TPoint at = expected[pos - 1];
    // The first and last logo pixels are checked, then the neighbours just left of and below it,
    // so a shift or a stretch by one pixel fails.
    EXPECT_EQ(page.PixelS(at.X, at.Y), 0xFFFF00FFu) << pos;
    EXPECT_EQ(page.PixelS(at.X + w - 1, at.Y + h - 1), 0xFFFF00FFu) << pos;
    EXPECT_EQ(page.PixelS(at.X - 1, at.Y), kWhite32) << pos;
    EXPECT_EQ(page.PixelS(at.X, at.Y + h), kWhite32) << pos;
  }
}

TEST(Logo, WiderThanThePageItStartsLeftOfItAndIsCutAndFadesByItsOpacity) {
  TInfo info;
  info.LogoFile = Picture("wide.png", 300, 20, 0xFF00FFFF).u16string();
  info.LogoPos = 3;  // top right: x = 200 - 300 - 10 = -110
  TBitmap32 page(200, 100);
  page.Clear(kWhite32);
  DrawLogo(page, info);
  // From x = -110 the 300 pixels end at 189, so the right margin of ten stays white.
  EXPECT_EQ(page.PixelS(0, 15), 0xFF00FFFFu);
  EXPECT_EQ(page.PixelS(189, 15), 0xFF00FFFFu);
  EXPECT_EQ(page.PixelS(190, 15), kWhite32);

  // 51 of 255 is one fifth: red falls from 255 to 204 (0xCC) under cyan, which has no red.
  info.LogoTrans = 51;
  page.Clear(kWhite32);
  DrawLogo(page, info);
  EXPECT_TRUE(Near(page.PixelS(100, 15), 0xFFCCFFFF, 3));
}

// The line runs from dp to mp. EArrow puts the barbs at mp, otherwise at dp with the direction
// reversed, which also swaps the sides of Pt1 and Pt2.
struct TArrowCase {
  TGPPoint dp, mp;
  bool EArrow;
  TPoint Pt1, Pt2;
};

TEST(Arrow, BarbsStandTwentyBackFromTheTipAndFifteenToEitherSide) {
  // On the diagonal, 20 back from (100, 100) is about (85.9, 85.9), and 15 sideways moves each
  // coordinate by 10.6, giving (75, 96) and (96, 75).
  const TArrowCase cases[] = {
      {{0, 0}, {100, 0}, true, {80, 15}, {80, -15}},
      {{0, 0}, {100, 0}, false, {20, -15}, {20, 15}},
      {{0, 0}, {20, 0}, true, {0, 15}, {0, -15}},     // length 20: level with the tail
      {{0, 0}, {10, 0}, true, {-10, 15}, {-10, -15}},  // shorter: behind the tail
      {{10, 10}, {10, 110}, true, {-5, 90}, {25, 90}},
      {{0, 0}, {100, 100}, true, {75, 96}, {96, 75}},
  };
  for (const auto& c : cases) {
    TPoint p1, p2;
    CalcArrow(c.dp, c.mp, p1, p2, c.EArrow);
    EXPECT_EQ(p1, c.Pt1) << c.mp.X << "," << c.mp.Y << (c.EArrow ? " end" : " start");
    EXPECT_EQ(p2, c.Pt2) << c.mp.X << "," << c.mp.Y << (c.EArrow ? " end" : " start");
  }
}

TEST(EraserLine, OneBoxPerStepFromThePreviousPointBothEndsIncluded) {
  std::vector<std::array<int, 4>> boxes;
  TPoint prev{0, 0};
  // The longer axis sets the count: max(5, 2) + 1 = 6 boxes, each centred on its point. EraseLine
  // moves prev to the end point, so the next call carries on from there.
  EraseLine(prev, 5, 2, 4, 4, [&](int x, int y, int w, int h) { boxes.push_back({x, y, w, h}); });
  const std::vector<std::array<int, 4>> expected = {{-2, -2, 4, 4}, {-1, -2, 4, 4}, {0, -1, 4, 4},
                                                    {1, -1, 4, 4},  {2, 0, 4, 4},   {3, 0, 4, 4}};
  EXPECT_EQ(boxes, expected);
  EXPECT_EQ(prev, (TPoint{5, 2}));

  // Steep and backwards; and a line of one point still gives one box.
  boxes.clear();
  // The unequal sizes show the argument order: height 3 comes before width 5, while the callback
  // receives width first. At (5, 2) the box starts at (5 - 2, 2 - 1).
  EraseLine(prev, 4, -1, 3, 5, [&](int x, int y, int w, int h) { boxes.push_back({x, y, w, h}); });
  EXPECT_EQ(boxes, (std::vector<std::array<int, 4>>{{3, 1, 5, 3}, {3, 0, 5, 3}, {2, -1, 5, 3}, {2, -2, 5, 3}}));
  boxes.clear();
  EraseLine(prev, 4, -1, 10, 10, [&](int x, int y, int w, int h) { boxes.push_back({x, y, w, h}); });
  EXPECT_EQ(boxes.size(), 1u);
}

TEST(ObjectDot, IsHalfThePenWideForAnOpaquePenAndTheWholePenForALightOne) {
  TEventDetail ED;
  ED.Transparent = 255;
  // Halves go to the even number, so 3 gives 2 and 5 also gives 2; width 1 is kept at 1 instead of
  // vanishing.
  for (const auto& [width, dot] : std::initializer_list<std::pair<int, int>>{{1, 1}, {2, 1}, {3, 2}, {5, 2}, {10, 5}}) {
    ED.PenWidth = static_cast<int16_t>(width);
    EXPECT_EQ(ObjectDotWidth(ED), dot) << width;
  }
  ED.Transparent = 127;
  ED.PenWidth = 15;
  EXPECT_EQ(ObjectDotWidth(ED), 15);
}

}  // namespace
}  // namespace veltra::test
