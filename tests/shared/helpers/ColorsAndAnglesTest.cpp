// Colour and GDI+ value makers, the contrast pen colour and the angle bands
// of pointer movements.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <set>
#include <string>

#include "shared/uTypes.h"

namespace veltra {
namespace {

// The static_asserts run while compiling, so the two makers must stay usable in constant
// expressions, and a wrong byte order stops the build. Alpha sits in the top byte, then red, green
// and blue: 0x7F, 0x12, 0x34, 0x56 packs to 0x7F123456. The three-argument maker fills in 0xFF as
// alpha.
TEST(ColorHelpers, BuildArgbAndTakeWindowsColoursApart) {
  static_assert(MakeColorRGB(0x12, 0x34, 0x56) == 0xFF123456u);
  static_assert(MakeColorARGB(0x7F, 0x12, 0x34, 0x56) == 0x7F123456u);
  static_assert(MakeColorARGB(0, 0, 0, 0) == 0u);

  struct Case {
    TColor color;
    std::uint8_t red, green, blue;
  };
  // A TColor holds red in its lowest byte and blue in its third, the reverse of the ARGB values
  // above. So 0x00FF0000 reads as blue 255, and 0xAA0000FF as red 255 because the getters mask off
  // the top byte.
  const Case cases[] = {{RGBColor(30, 91, 73), 30, 91, 73},
                        {RGBColor(1, 255, 0), 1, 255, 0},
                        {0xAA0000FFu, 255, 0, 0},  // the high byte is no colour
                        {0x00FF0000u, 0, 0, 255}};
  for (const Case& c : cases) {
    EXPECT_EQ(GetColorRed(c.color), c.red) << std::hex << c.color;
    EXPECT_EQ(GetColorGreen(c.color), c.green) << std::hex << c.color;
    EXPECT_EQ(GetColorBlue(c.color), c.blue) << std::hex << c.color;
  }
}

TEST(ColorHelpers, MakeGdiPlusValues) {
  EXPECT_EQ(MakeGPPoint(-3, 7), (TGPPoint{-3, 7}));
  EXPECT_EQ(MakeGPPointF(1.5f, -2.25f), (TGPPointF{1.5f, -2.25f}));
  EXPECT_EQ(MakeGPRectF(1, 2, 30, 40), (TGPRectF{1, 2, 30, 40}));
}

// A new QImage has undefined pixels, so the fill is what makes the counts in the contrast test
// repeatable.
QImage Screen(int w, int h, QColor background) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(background);
  return image;
}

struct ContrastCase {
  const char* name;
  QImage screen;
  TColor pen;
};

TEST(ContrastPenColor, ContrastsWithWhatTheScreenMostlyShows) {
  const TColor black = RGBColor(0, 0, 0), white = RGBColor(255, 255, 255);
  const TColor blue = RGBColor(0, 0, 255), red = RGBColor(255, 0, 0);

  // Red covers 600 of 800 rows, three quarters of the screen, and outweighs the white that is
  // left. The painter has its own block so that it has finished before the image is copied into
  // the table.
  QImage mostlyRed = Screen(1280, 800, Qt::white);
  {
    QPainter p(&mostlyRed);
    p.fillRect(0, 0, 1280, 600, QColor(200, 30, 30));
  }
  // The blue square is 300 x 300, or 90,000 of 1,024,000 pixels. Under a tenth of the screen is
  // enough to decide the pen, because the gray around it adds to no count.
  QImage mostlyBlueOnGray = Screen(1280, 800, QColor(128, 128, 128));  // grey counts nowhere
  {
    QPainter p(&mostlyBlueOnGray);
    p.fillRect(0, 0, 300, 300, QColor(10, 20, 220));
  }

  // The pen follows the dominant colour: white gives black, black gives white, red gives blue,
  // blue gives red and green gives white. A null image must not fail; it gives black, as a white
  // screen does.
  const ContrastCase cases[] = {
      {"all white", Screen(1280, 800, Qt::white), black},
      {"all black", Screen(1280, 800, Qt::black), white},
      {"mostly red", mostlyRed, blue},
      {"mostly blue", mostlyBlueOnGray, red},
      {"green", Screen(1280, 800, QColor(20, 200, 40)), white},
      // every sample a tie: all counts are equal and white, first in order, decides
      {"grey", Screen(1280, 800, QColor(90, 90, 90)), black},
      // a small red screen: the points beyond its edges are not counted as white
      {"small red screen", Screen(200, 150, QColor(220, 0, 0)), blue},
      {"no screen", QImage(), black},
  };
  for (const ContrastCase& c : cases) EXPECT_EQ(ContrastPenColorOf(c.screen), c.pen) << c.name;
}

struct AngleCase {
  TPoint to;
  int degrees;
};

class PointAngleTest : public ::testing::TestWithParam<AngleCase> {};

// Y grows downwards, so a target below the origin is at 90 degrees and one above it at 270.
TEST_P(PointAngleTest, MeasuresClockwiseFromTheRightWithYDownwards) {
  const AngleCase c = GetParam();
  EXPECT_EQ(GetPointAngle({0, 0}, c.to), c.degrees) << c.to.X << "," << c.to.Y;
  // Only the difference counts.
  EXPECT_EQ(GetPointAngle({500, -300}, {500 + c.to.X, -300 + c.to.Y}), c.degrees);
}

// Angles are rounded to the nearest degree, not cut off: {-1000, 1} is about 179.94 and must give
// 180. {1000, -1} is about 359.94, which rounds to 360 and has to wrap to 0. Two equal points have
// no direction and give 0.
INSTANTIATE_TEST_SUITE_P(Cases, PointAngleTest,
                         ::testing::Values(AngleCase{{10, 0}, 0}, AngleCase{{0, 10}, 90},
                                           AngleCase{{-10, 0}, 180}, AngleCase{{0, -10}, 270},
                                           AngleCase{{10, -1}, 354}, AngleCase{{10, 10}, 45},
                                           AngleCase{{-10, -10}, 225}, AngleCase{{-1000, -1}, 180},
                                           AngleCase{{-1000, 1}, 180}, AngleCase{{1000, -1}, 0},
                                           AngleCase{{0, 0}, 0}));

// Asks every band predicate about one angle and collects the names of those that agree. A set can
// show a gap as empty and an overlap as two names, which a single band value could not.
std::set<std::string> BandsOf(int a) {
  std::set<std::string> bands;
  if (IsAngleDown(a)) bands.insert("down");
  if (IsAngleUp(a)) bands.insert("up");
  if (IsAngleRight(a)) bands.insert("right");
  if (IsAngleLeft(a)) bands.insert("left");
  if (IsAngleUpLeft(a)) bands.insert("upleft");
  if (IsAngleDownLeft(a)) bands.insert("downleft");
  if (IsAngleDownRight(a)) bands.insert("downright");
  if (IsAngleUpRight(a)) bands.insert("upright");
  return bands;
}

// Both ends of each band are inclusive, and the table tests the last angle inside and the first
// one outside. Right wraps through zero, covering 345 to 359 and 0 to 15. Gaps of four degrees,
// such as 16 to 19, belong to no band. Up runs from 255 to 285 and up-right from 280 to 340, so
// 280 to 285 answer to both, and code that tests the bands in turn depends on its order there.
TEST(AngleBands, EdgesGapsAndTheOverlapOfUpAndUpRight) {
  struct Case {
    int angle;
    std::set<std::string> bands;
  };
  const Case cases[] = {
      {0, {"right"}},
      {15, {"right"}},
      {16, {}},
      {19, {}},
      {20, {"downright"}},
      {70, {"downright"}},
      {71, {}},
      {74, {}},
      {75, {"down"}},
      {105, {"down"}},
      {106, {}},
      {109, {}},
      {110, {"downleft"}},
      {160, {"downleft"}},
      {161, {}},
      {164, {}},
      {165, {"left"}},
      {195, {"left"}},
      {196, {}},
      {199, {}},
      {200, {"upleft"}},
      {250, {"upleft"}},
      {251, {}},
      {254, {}},
      {255, {"up"}},
      {279, {"up"}},
      {280, {"up", "upright"}},
      {285, {"up", "upright"}},
      {286, {"upright"}},
      {340, {"upright"}},
      {341, {}},
      {344, {}},
      {345, {"right"}},
      {354, {"right"}},
      {359, {"right"}},
  };
  for (const Case& c : cases) EXPECT_EQ(BandsOf(c.angle), c.bands) << c.angle;
}

}  // namespace
}  // namespace veltra
