// A page on a sheet: the longer side of the page fills the printable area
// as long as the other side then fits; otherwise the other side fills it,
// so no part of the page is cut. Centred; sizes rounded halves to even.
#include <gtest/gtest.h>

#include "board/export/PageOnPaper.h"

namespace veltra {
namespace {

struct TPlaceCase {
  const char* Name;
  int W, H, PW, PH;
  TPaperPlacement Expected;
};

class PageOnPaper : public ::testing::TestWithParam<TPlaceCase> {};

TEST_P(PageOnPaper, FitsTheWholePageCentred) {
  const TPlaceCase& c = GetParam();
  const TPaperPlacement p = PlacePageOnPaper(c.W, c.H, c.PW, c.PH);
  EXPECT_EQ(p, c.Expected) << p.X << ", " << p.Y << ", " << p.Width << " x " << p.Height;
  if (p.Width > 0) {
    EXPECT_LE(p.X + p.Width, c.PW);
    EXPECT_LE(p.Y + p.Height, c.PH);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pages, PageOnPaper,
    ::testing::Values(
        // A wide page on landscape A4 at 300 dpi: the width fills it, the
        // height is 3508 x 1080 / 1920 = 1973.25 and centred.
        TPlaceCase{"WidePageFillsTheWidth", 1920, 1080, 3508, 2480, {0, 253, 3508, 1973}},
        // A 4:3 page on landscape A4: by its width it would be 2631 high and
        // lose top and bottom; the height fills the sheet instead.
        TPlaceCase{"FourToThreeOnA4LandscapeKeepsTopAndBottom", 1024, 768, 3508, 2480, {100, 0, 3307, 2480}},
        // A tall page whose width fits: the height fills the area.
        TPlaceCase{"TallPageFillsTheHeight", 768, 1024, 3000, 3508, {184, 0, 2631, 3508}},
        // A 3:4 page on portrait A4 would stand out at the sides by its height.
        TPlaceCase{"ThreeToFourOnA4PortraitKeepsItsSides", 768, 1024, 2480, 3508, {0, 100, 2480, 3307}},
        TPlaceCase{"SquarePageFillsTheWidth", 1000, 1000, 2480, 3508, {0, 514, 2480, 2480}},
        TPlaceCase{"HalvesGoToEvenDown", 4, 2, 5, 10, {0, 4, 5, 2}},
        TPlaceCase{"HalvesGoToEvenUp", 4, 2, 7, 10, {0, 3, 7, 4}},
        TPlaceCase{"OffsetsRoundTowardsZero", 3, 3, 10, 11, {0, 0, 10, 10}},
        TPlaceCase{"EmptyPage", 0, 600, 100, 100, {}}, TPlaceCase{"EmptySheet", 800, 600, 0, 100, {}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(PageOnPaper, OrientationFollowsThePagesShape) {
  EXPECT_TRUE(LandscapeFor(1920, 1080));
  EXPECT_FALSE(LandscapeFor(768, 1024));
  EXPECT_FALSE(LandscapeFor(500, 500));
}

}  // namespace
}  // namespace veltra
