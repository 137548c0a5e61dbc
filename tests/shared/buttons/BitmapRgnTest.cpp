// Window regions from pictures: the rectangles built for each pixel format
// (the top-left pixel compared raw), long rectangle lists, and the region put
// on a window as its mask.
#include <gtest/gtest.h>

#include <QPalette>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "ButtonTestKit.h"
#include "shared/BitmapRgn.h"

namespace veltra {
namespace {

using test::Shown;

// The same shape in every format: '.' is white (the key), '#' dark blue.
QImage Shape(QImage::Format format) {
  // Drawn once in 32 bits and then converted, so the cases differ only in how the same pixels are
  // stored.
  return test::FromRows({"..##.",  //
                         ".#..#",  //
                         "#####"})
      .convertToFormat(format);
}

// Listed row by row from the top and left to right within a row. The vectors are compared whole,
// so the order counts, and runs that touch in neighbouring rows stay separate.
const std::vector<QRect> kShapeRuns{QRect(2, 0, 2, 1), QRect(1, 1, 1, 1), QRect(4, 1, 1, 1),
                                    QRect(0, 2, 5, 1)};
// Expected for the 1-bit and 555 formats, where the key is not left out: each row is one run over
// the full width.
const std::vector<QRect> kFullRows{QRect(0, 0, 5, 1), QRect(0, 1, 5, 1), QRect(0, 2, 5, 1)};

struct RegionCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  std::string name;
  // Called inside the test body, so no picture is built while the cases are being registered.
  std::function<QImage()> bitmap;
  std::vector<QRect> rects;
};
// Found by GoogleTest through the argument's namespace; a failing case is then printed by name and
// not as raw bytes.
void PrintTo(const RegionCase& c, std::ostream* os) {
  *os << c.name;
}

class BitmapRegionRects : public ::testing::TestWithParam<RegionCase> {};

TEST_P(BitmapRegionRects, OneRectanglePerRunOfNonKeyPixels) {
  const auto region = CreateRegionFromBitmap(GetParam().bitmap());
  // A picture of nothing but key colour must still give a region, one with no rectangles. A
  // missing region is a different result, and reading Rects from it would be undefined.
  ASSERT_TRUE(region.has_value());
  EXPECT_EQ(region->Rects, GetParam().rects);
}

// 8 bits: a palette with white twice; index 1 looks like the key but is not.
QImage IndexedWithTwoWhites() {
  QImage image(3, 1, QImage::Format_Indexed8);
  image.setColorTable({qRgb(255, 255, 255), qRgb(255, 255, 255), qRgb(0, 0, 0)});
  // In an indexed picture setPixel stores the palette index. The row is 0, 1, 0 and the key is
  // index 0, so only the middle pixel makes a run.
  image.setPixel(0, 0, 0);
  image.setPixel(1, 0, 1);
  image.setPixel(2, 0, 0);
  return image;
}

// 32 bits: the alpha byte counts, so a see-through white is not the key.
QImage WhiteWithAlphaVariants() {
  QImage image(3, 1, QImage::Format_ARGB32);
  image.setPixel(0, 0, qRgba(255, 255, 255, 255));
  // Stored as 0x00FFFFFF against the key's 0xFFFFFFFF: equal in colour, different as a raw value.
  image.setPixel(1, 0, qRgba(255, 255, 255, 0));
  image.setPixel(2, 0, qRgba(255, 255, 255, 255));
  return image;
}

// The top-left pixel is itself the key, so a picture of one pixel can never leave a rectangle.
INSTANTIATE_TEST_SUITE_P(
    Formats, BitmapRegionRects,
    ::testing::Values(
        RegionCase{"Rgb32", [] { return Shape(QImage::Format_RGB32); }, kShapeRuns},
        RegionCase{"Argb32", [] { return Shape(QImage::Format_ARGB32); }, kShapeRuns},
        RegionCase{"Rgb888", [] { return Shape(QImage::Format_RGB888); }, kShapeRuns},
        RegionCase{"Rgb16", [] { return Shape(QImage::Format_RGB16); }, kShapeRuns},
        RegionCase{"Indexed8", [] { return Shape(QImage::Format_Indexed8); }, kShapeRuns},
        RegionCase{"Indexed8SameColourOtherIndex", IndexedWithTwoWhites, {QRect(1, 0, 1, 1)}},
        RegionCase{"Argb32AlphaCounts", WhiteWithAlphaVariants, {QRect(1, 0, 1, 1)}},
        RegionCase{"Mono1BitIsWholeRows", [] { return Shape(QImage::Format_Mono); }, kFullRows},
        RegionCase{"Rgb555IsWholeRows", [] { return Shape(QImage::Format_RGB555); }, kFullRows},
        RegionCase{"AllKeyIsEmpty", [] { return test::Solid(Qt::white, 4, 3, QImage::Format_RGB32); }, {}},
        RegionCase{"OnePixel", [] { return test::Solid(Qt::white, 1, 1, QImage::Format_RGB32); }, {}}),
    [](const auto& info) { return info.param.name; });

TEST(BitmapRegion, LongRectangleListsKeepEveryRun) {
  // Three runs per row over 40 rows: 120 rectangles, past two steps of 50.
  QImage image(7, 40, QImage::Format_RGB32);
  // Odd columns are black, so x = 1, 3 and 5 each make a run one pixel wide, and the white
  // top-left pixel is the key.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) image.setPixelColor(x, y, x % 2 ? Qt::black : Qt::white);
  const auto region = CreateRegionFromBitmap(image);
  ASSERT_TRUE(region.has_value());
  ASSERT_EQ(region->Rects.size(), 120u);
  EXPECT_EQ(region->Rects.front(), QRect(1, 0, 1, 1));
  EXPECT_EQ(region->Rects.back(), QRect(5, 39, 1, 1));
  const QRegion r = region->ToRegion();
  EXPECT_TRUE(r.contains(QPoint(3, 25)));
  EXPECT_FALSE(r.contains(QPoint(4, 25)));
  // Columns 0 and 6 are white, which leaves x from 1 to 5 over all 40 rows.
  EXPECT_EQ(r.boundingRect(), QRect(1, 0, 5, 40));
}

// Gives parent and child different colours, so a grabbed pixel tells whether the child covers that
// point. The child sits at the parent's origin, which makes their coordinates the same. The parent
// owns it, so the returned pointer must not outlive the parent.
QWidget* ChildOnYellow(QWidget& parent) {
  parent.resize(20, 20);
  parent.setAutoFillBackground(true);
  QPalette palette = parent.palette();
  palette.setColor(QPalette::Window, Qt::yellow);
  parent.setPalette(palette);
  auto* child = new QWidget(&parent);
  child->setGeometry(0, 0, 10, 10);
  child->setAutoFillBackground(true);
  palette.setColor(QPalette::Window, Qt::darkGreen);
  child->setPalette(palette);
  return child;
}

TEST(BitmapRegionMask, WindowShowsOnlyTheShape) {
  QWidget parent;
  QWidget* window = ChildOnYellow(parent);
  SetWindowRegion(*window, CreateRegionFromBitmap(Shape(QImage::Format_RGB32)));
  EXPECT_EQ(window->mask(),
            QRegion(QRect(2, 0, 2, 1)) + QRect(1, 1, 1, 1) + QRect(4, 1, 1, 1) + QRect(0, 2, 5, 1));
  for (QPoint in : {QPoint(2, 0), QPoint(3, 0), QPoint(1, 1), QPoint(4, 1), QPoint(0, 2), QPoint(4, 2)})
    EXPECT_EQ(Shown(parent, in), QColor(Qt::darkGreen)) << in.x() << "," << in.y();
  // (5,2), (2,3) and (9,9) lie inside the 10 x 10 child but beyond the 5 x 3 picture; the region
  // cuts those parts away too.
  for (QPoint out : {QPoint(0, 0), QPoint(4, 0), QPoint(2, 1), QPoint(5, 2), QPoint(2, 3), QPoint(9, 9)})
    EXPECT_EQ(Shown(parent, out), QColor(Qt::yellow)) << out.x() << "," << out.y();

  // No region (a null picture): the window is rectangular again.
  EXPECT_FALSE(CreateRegionFromBitmap(QImage()).has_value());
  SetWindowRegion(*window, CreateRegionFromBitmap(QImage()));
  EXPECT_TRUE(window->mask().isEmpty());
  // This point was yellow under the mask. Its green shows that the mask is gone, which an empty
  // mask() alone would not tell from a window hidden completely.
  EXPECT_EQ(Shown(parent, {9, 9}), QColor(Qt::darkGreen));
}

TEST(BitmapRegionMask, EmptyRegionHidesTheWholeWindow) {
  QWidget parent;
  QWidget* window = ChildOnYellow(parent);
  // Here the region exists but has no rectangles, so it must hide everything, where a missing
  // region shows everything. The painted pixels tell the two apart.
  SetWindowRegion(*window, CreateRegionFromBitmap(test::Solid(Qt::white, 10, 10, QImage::Format_RGB32)));
  for (QPoint p : {QPoint(0, 0), QPoint(5, 5), QPoint(9, 9)}) EXPECT_EQ(Shown(parent, p), QColor(Qt::yellow));
}

}  // namespace
}  // namespace veltra
