// TBitmap32: size, fills, pixels, drawing onto another bitmap with and
// without blending, and the file round trip.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/Bitmap32.h"
#include "support/TestSupport.h"

namespace veltra::platform {
namespace {

// Colours are 0xAARRGGBB, so the leading FF makes both constants fully opaque.
constexpr TColor32 kWhite = 0xFFFFFFFF;
constexpr TColor32 kRed = 0xFFFF0000;

// Channels equal within tol.
::testing::AssertionResult Near(TColor32 actual, TColor32 expected, int tol) {
  // The channels are split because a tolerance on the whole number would mean nothing: one step of
  // red alone changes it by 0x10000.
  const int a[4] = {AlphaOf(actual), RedOf(actual), GreenOf(actual), BlueOf(actual)};
  const int e[4] = {AlphaOf(expected), RedOf(expected), GreenOf(expected), BlueOf(expected)};
  for (int i = 0; i < 4; ++i) {
    if (std::abs(a[i] - e[i]) > tol) {
      // std::hex stays in force on a stream, so it is switched off for the tolerance and on again
      // for the expected colour.
      return ::testing::AssertionFailure() << std::hex << "0x" << actual << " is not within " << std::dec
                                           << tol << " of 0x" << std::hex << expected;
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(Bitmap32, NewSizeHoldsTransparentBlackAndBadSizesGiveAnEmptyBitmap) {
  TBitmap32 bmp(4, 3);
  EXPECT_EQ(bmp.Width(), 4);
  EXPECT_EQ(bmp.Height(), 3);
  EXPECT_EQ(bmp.PixelS(3, 2), 0u);
  // Filled with red first, so that the zero read after SetSize proves the old pixels are wiped and
  // not carried over.
  bmp.Clear(kRed);
  bmp.SetSize(2, 2);
  EXPECT_EQ(bmp.PixelS(1, 1), 0u);
  // One negative side is enough to empty the bitmap; the valid height of 10 does not rescue it.
  bmp.SetSize(-5, 10);
  EXPECT_TRUE(bmp.Empty());
  EXPECT_EQ(bmp.Width(), 0);
}

TEST(Bitmap32, PixelsOutsideReadZeroAndIgnoreWrites) {
  TBitmap32 bmp(5, 5);
  bmp.Clear(kWhite);
  // Each point lies one step beyond a different edge; 5 is the first index outside a side of 5.
  for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {5, 0}, {0, 5}}) {
    bmp.SetPixelS(x, y, kRed);
    EXPECT_EQ(bmp.PixelS(x, y), 0u) << x << "," << y;
  }
  bmp.SetPixelS(4, 4, kRed);
  EXPECT_EQ(bmp.PixelS(4, 4), kRed);
  // The neighbour must stay white, which shows that the write reached one pixel only.
  EXPECT_EQ(bmp.PixelS(3, 4), kWhite);
}

TEST(Bitmap32, FillRectSFillsHalfOpenRectangleClippedToTheBitmap) {
  struct Case {
    int x1, y1, x2, y2;
    std::vector<std::pair<int, int>> in, out;
  };
  // The right and bottom bounds are excluded: 2, 3, 5, 6 covers columns 2 to 4 and rows 3 to 5, so
  // (4, 5) is filled and (5, 5) is not. The next two rows are cut at the edges, and the last has
  // no width and fills nothing.
  const Case cases[] = {
      {2, 3, 5, 6, {{2, 3}, {4, 5}}, {{5, 5}, {4, 6}, {1, 3}, {2, 2}}},
      {-4, -4, 2, 2, {{0, 0}, {1, 1}}, {{2, 1}, {1, 2}}},
      {8, 8, 20, 20, {{8, 8}, {9, 9}}, {{7, 9}, {9, 7}}},
      {5, 5, 5, 9, {}, {{5, 5}, {5, 8}}},
  };
  for (const Case& c : cases) {
    TBitmap32 bmp(10, 10);
    bmp.Clear(kWhite);
    bmp.FillRectS(c.x1, c.y1, c.x2, c.y2, 0x80336699);
    // The half-transparent colour must arrive as itself, alpha included: a fill replaces pixels
    // and does not blend with the white below.
    for (auto [x, y] : c.in) EXPECT_TRUE(Near(bmp.PixelS(x, y), 0x80336699, 1)) << x << "," << y;
    for (auto [x, y] : c.out) EXPECT_EQ(bmp.PixelS(x, y), kWhite) << x << "," << y;
  }
}

TEST(Bitmap32, DrawToCopiesOrBlendsByDrawModeAndMasterAlpha) {
  struct Case {
    TDrawMode mode;
    std::uint8_t masterAlpha;
    TColor32 source;
    TColor32 expected;  // over white
  };
  const Case cases[] = {
      {TDrawMode::dmOpaque, 255, kRed, kRed},
      {TDrawMode::dmOpaque, 40, kRed, kRed},               // an opaque copy ignores MasterAlpha
      {TDrawMode::dmOpaque, 255, 0x80FF0000, 0x80FF0000},  // and copies alpha as it is
      {TDrawMode::dmBlend, 255, kRed, kRed},
      {TDrawMode::dmBlend, 128, kRed, 0xFFFF7F7F},        // 255 - 255 * 128 / 255
      {TDrawMode::dmBlend, 255, 0x80FF0000, 0xFFFF7F7F},  // the pixel's own alpha weighs the same
      {TDrawMode::dmBlend, 128, 0x80FF0000, 0xFFFFBFBF},  // both weights multiply: 255 * (1 - 0.25)
      {TDrawMode::dmBlend, 0, kRed, kWhite},
  };
  for (const Case& c : cases) {
    TBitmap32 src(4, 4), dst(6, 6);
    src.Clear(c.source);
    // Mode and master alpha are read from the source bitmap, not from the target.
    src.DrawMode = c.mode;
    src.MasterAlpha = c.masterAlpha;
    dst.Clear(kWhite);
    // The 4 x 4 source lands on columns and rows 1 to 4 of the target, so (2, 2) is covered while
    // the corners (0, 0) and (5, 5) must stay white.
    src.DrawTo(dst, 1, 1);
    EXPECT_TRUE(Near(dst.PixelS(2, 2), c.expected, 2))
        << static_cast<int>(c.mode) << " " << int(c.masterAlpha);
    EXPECT_EQ(dst.PixelS(0, 0), kWhite);
    EXPECT_EQ(dst.PixelS(5, 5), kWhite);
  }
}

TEST(Bitmap32, DrawToPlacesAPartAndLeavesOutWhatFallsOutside) {
  TBitmap32 src(10, 10);
  // Red holds the column and green the row, each times 20 and at most 180, so a pixel's colour
  // tells where in the source it came from.
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) src.SetPixelS(x, y, MakeARGB(255, x * 20, y * 20, 0));
  TBitmap32 dst(5, 5);
  dst.Clear(kWhite);

  // Part (3, 4, 4 x 4) to (-1, 2): its column 0 and rows below y = 4 fall outside.
  src.DrawTo(dst, -1, 2, 3, 4, 4, 4);
  // Target column 0 is one past the start at -1, so it shows source column 3 + 1 = 4, in the
  // part's first row, 4.
  EXPECT_EQ(dst.PixelS(0, 2), MakeARGB(255, 4 * 20, 4 * 20, 0));
  EXPECT_EQ(dst.PixelS(2, 4), MakeARGB(255, 6 * 20, 6 * 20, 0));
  // The part covers target columns -1 to 2, so column 3 is the first untouched one.
  EXPECT_EQ(dst.PixelS(3, 2), kWhite);
  EXPECT_EQ(dst.PixelS(0, 1), kWhite);

  // A source part reaching past the source's own edge copies only what exists.
  dst.Clear(kWhite);
  // Only columns and rows 8 and 9 exist of the five asked for. Target (1, 1) gets source (9, 9),
  // and (2, 2) would need (10, 10), so it stays white.
  src.DrawTo(dst, 0, 0, 8, 8, 5, 5);
  EXPECT_EQ(dst.PixelS(1, 1), MakeARGB(255, 9 * 20, 9 * 20, 0));
  EXPECT_EQ(dst.PixelS(2, 2), kWhite);
}

TEST(Bitmap32, AssignMakesAnIndependentCopy) {
  TBitmap32 src(3, 2);
  src.Clear(kRed);
  src.DrawMode = TDrawMode::dmBlend;
  src.MasterAlpha = 77;
  TBitmap32 copy;
  copy.Assign(src);
  // Changed after the copy: the copy must still show red here, which it could not if both shared
  // their pixels.
  src.SetPixelS(0, 0, kWhite);
  EXPECT_EQ(copy.Width(), 3);
  EXPECT_EQ(copy.Height(), 2);
  EXPECT_EQ(copy.PixelS(0, 0), kRed);
  EXPECT_EQ(copy.DrawMode, TDrawMode::dmBlend);
  EXPECT_EQ(copy.MasterAlpha, 77);
}

// Page-sized bitmaps live in memory of their own (huge pages); they must
// read, copy, draw and resize as small ones do, odd widths included.
TEST(Bitmap32, PageSizedBitmapsClearCopyDrawAndResizeAsSmallOnes) {
  // The first size is a small one for comparison. The largest takes 5760 * 3240 * 4 = 74,649,600
  // bytes at four bytes a pixel.
  const struct {
    int W, H;
  } sizes[] = {{3, 2}, {1920, 1080}, {2001, 1203}, {5760, 3240}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.W) + "x" + std::to_string(size.H));
    TBitmap32 bmp(size.W, size.H);
    ASSERT_EQ(bmp.Width(), size.W);
    // The far corner and the middle are sampled because memory left uncleared may show only away
    // from the start.
    EXPECT_EQ(bmp.PixelS(size.W - 1, size.H - 1), 0u);
    EXPECT_EQ(bmp.PixelS(size.W / 2, size.H / 2), 0u);
    bmp.Clear(kRed);
    // A single white pixel in the last place; a wrong row length in the copy would move it or lose
    // it.
    bmp.SetPixelS(size.W - 1, size.H - 1, kWhite);
    TBitmap32 copy;
    copy.Assign(bmp);
    bmp.Clear(kWhite);
    ASSERT_EQ(copy.Width(), size.W);
    ASSERT_EQ(copy.Height(), size.H);
    EXPECT_EQ(copy.PixelS(0, 0), kRed);
    EXPECT_EQ(copy.PixelS(size.W - 1, size.H - 1), kWhite);
    EXPECT_EQ(copy.PixelS(size.W - 2, size.H - 1), kRed);
    // Drawn onto another bitmap through the painter, then made smaller.
    TBitmap32 target(size.W, size.H);
    copy.DrawTo(target, 0, 0);
    EXPECT_EQ(target.PixelS(size.W - 2, size.H - 1), kRed);
    // Shrinking must clear as well: the target held red at (0, 0) and has to read zero there. The
    // + 1 keeps both sides above zero, as 2 / 2 + 1 = 2.
    target.SetSize(size.W / 2 + 1, size.H / 2 + 1);
    EXPECT_EQ(target.PixelS(0, 0), 0u);
  }
}

TEST(Bitmap32, SavesAndLoadsBackItsPixels) {
  const auto dir = test::FreshDir("bitmap-files");
  TBitmap32 bmp(7, 5);
  bmp.Clear(kWhite);
  bmp.SetPixelS(1, 1, kRed);
  bmp.SetPixelS(6, 4, 0xFF123456);
  bmp.SetPixelS(3, 2, 0x00000000);
  bmp.SetPixelS(4, 2, 0x80204060);

  for (const char* name : {"page.png", "page.bmp"}) {
    // Only the PNG is held to its alpha; for the BMP just the opaque pixels are compared.
    const bool keepsAlpha = std::string(name).ends_with(".png");
    ASSERT_TRUE(bmp.SaveToFile(dir / name)) << name;
    TBitmap32 back;
    ASSERT_TRUE(back.LoadFromFile(dir / name)) << name;
    EXPECT_EQ(back.Width(), 7);
    EXPECT_EQ(back.Height(), 5);
    EXPECT_EQ(back.PixelS(1, 1), kRed) << name;
    EXPECT_EQ(back.PixelS(6, 4), 0xFF123456u) << name;
    EXPECT_EQ(back.PixelS(0, 0), kWhite) << name;
    if (keepsAlpha) {
      // A fully transparent pixel shows no colour, so its alpha alone is compared.
      EXPECT_EQ(AlphaOf(back.PixelS(3, 2)), 0) << name;
      EXPECT_TRUE(Near(back.PixelS(4, 2), 0x80204060, 2)) << name;
    }
  }
}

TEST(Bitmap32, AFileThatIsNoImageLeavesTheBitmapAsItWas) {
  const auto dir = test::FreshDir("bitmap-bad");
  test::WriteFile(dir / "broken.png", "not an image at all");
  TBitmap32 bmp(2, 2);
  // The red fill gives the failed loads something to destroy: size and pixels must both survive
  // them.
  bmp.Clear(kRed);
  EXPECT_FALSE(bmp.LoadFromFile(dir / "broken.png"));
  EXPECT_FALSE(bmp.LoadFromFile(dir / "missing.bmp"));
  EXPECT_EQ(bmp.Width(), 2);
  EXPECT_EQ(bmp.PixelS(1, 1), kRed);
  TBitmap32 empty;
  // A bitmap without pixels has nothing to write, and saving it reports failure.
  EXPECT_FALSE(empty.SaveToFile(dir / "empty.png"));
}

TEST(Bitmap32Stretch, ShrinkingAveragesAndPlacesTheResultOpaquely) {
  // A 40 x 40 checkerboard of single pixels shrunk to 10 x 10 turns grey.
  TBitmap32 board(40, 40);
  // Each target pixel covers 4 x 4 source pixels, 8 white and 8 black, which average 127.5.
  // Picking a single source pixel would give 0 or 255, far outside the tolerance of 20.
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) board.SetPixelS(x, y, (x + y) % 2 ? 0xFF000000u : kWhite);
  TBitmap32 page(30, 30);
  page.Clear(0xFFFF0000);
  board.StretchDrawTo(page, 5, 5, 10, 10);
  EXPECT_NEAR(RedOf(page.PixelS(10, 10)), 128, 20);
  EXPECT_NEAR(GreenOf(page.PixelS(10, 10)), 128, 20);
  // The result covers columns 5 to 14, so 4 and 15 are the nearest ones that must keep the page's
  // red.
  EXPECT_EQ(page.PixelS(4, 10), 0xFFFF0000u);
  EXPECT_EQ(page.PixelS(15, 10), 0xFFFF0000u);

  // Enlarged past the target's edge, the part outside is left out.
  board.StretchDrawTo(page, 20, 20, 80, 80);
  // Of columns and rows 20 to 99 only 20 to 29 exist on the page; its last pixel must still be
  // opaque.
  EXPECT_EQ(AlphaOf(page.PixelS(29, 29)), 255);
}

}  // namespace
}  // namespace veltra::platform
