// Where a picture placed from the gallery lands when the gallery stands in
// front of the page: where it was meant to go when the gallery leaves it in
// sight, else beside the gallery, else with the gallery moved into a corner.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "board/pictures/PictureMath.h"

namespace veltra::pic {

void PrintTo(const TPictureSpot& s, std::ostream* os) {
  *os << "picture at " << s.Picture.x() << "," << s.Picture.y();
  if (s.Window) *os << ", window moved to " << s.Window->x() << "," << s.Window->y();
}

}  // namespace veltra::pic

namespace veltra::test {
namespace {

using pic::PlaceClearOfWindow;
using pic::TPictureSpot;

struct TCase {
  std::string Name;
  QSize Picture;
  QPoint Preferred;
  QRect Visible;
  QRect Window;
  TPictureSpot Expected;
  std::vector<QRect> Others = {};
};

// The page of a 1920 x 1080 board, the gallery (862 x 413) centred on it.
const QRect kPage(0, 0, 1920, 1080);
const QRect kCentred(529, 333, 862, 413);
// The floating tool menu in its place at the top right.
const QRect kDisc(1681, 27, 239, 240);

QPoint Centre(QSize picture, QRect page = kPage) {
  return {(page.width() - picture.width()) / 2, (page.height() - picture.height()) / 2};
}

TEST(PicturePlacement, KeepsThePictureInSightOfTheTeacher) {
  const TCase cases[] = {
      {"the gallery leaves the centre free",
       {200, 200},
       Centre({200, 200}),
       kPage,
       {0, 0, 862, 413},
       {Centre({200, 200}), std::nullopt}},
      {"the gallery on another screen",
       {200, 200},
       Centre({200, 200}),
       kPage,
       {2000, 300, 862, 413},
       {Centre({200, 200}), std::nullopt}},
      // Left and right leave the same margin; the left comes first.
      {"beside the centred gallery",
       {200, 200},
       Centre({200, 200}),
       kPage,
       kCentred,
       {{164, 440}, std::nullopt}},
      {"a wide one above or below",
       {1000, 150},
       Centre({1000, 150}),
       kPage,
       kCentred,
       {{460, 838}, std::nullopt}},
      // Fits beside it nowhere: the gallery goes to the nearest corner, the
      // picture into the room it leaves.
      {"the gallery steps into a corner",
       {1000, 700},
       Centre({1000, 700}),
       kPage,
       kCentred,
       {{891, 190}, QPoint(0, 0)}},
      {"to the nearest corner",
       {1000, 700},
       Centre({1000, 700}),
       kPage,
       {900, 600, 862, 413},
       {{29, 190}, QPoint(1058, 667)}},
      // Fits nowhere: it stays centred, the gallery hides the least of it.
      {"too large for any room",
       {1200, 800},
       Centre({1200, 800}),
       kPage,
       kCentred,
       {{360, 140}, QPoint(0, 0)}},
      {"the whole board", {1920, 1080}, {0, 0}, kPage, kCentred, {{0, 0}, std::nullopt}},
      // A small screen where the gallery is wider than the page.
      {"a gallery wider than the page",
       {60, 40},
       Centre({60, 40}, {0, 0, 800, 600}),
       {0, 0, 800, 600},
       {-31, 93, 862, 413},
       {{370, 533}, std::nullopt}},
      // A zoomed page scrolled away from its top-left corner: what is meant
      // for its centre lies outside the view.
      {"a scrolled page",
       {100, 100},
       {910, 490},
       {1500, 1200, 1920, 1080},
       {0, 0, 862, 413},
       {{2410, 1690}, std::nullopt}},
      // The floating tool menu stays where it is: the picture keeps clear
      // of it, and the gallery never steps onto it.
      {"beside the gallery and the menu",
       {200, 200},
       Centre({200, 200}),
       kPage,
       kCentred,
       {{164, 440}, std::nullopt},
       {kDisc}},
      {"below the menu",
       {1000, 640},
       Centre({1000, 640}),
       kPage,
       kCentred,
       {{891, 353}, QPoint(0, 0)},
       {kDisc}},
      {"not into the menu's corner",
       {1000, 640},
       Centre({1000, 640}),
       kPage,
       {900, 300, 862, 413},
       {{29, 220}, QPoint(1058, 667)},
       {kDisc}},
      {"into that corner without the menu",
       {1000, 640},
       Centre({1000, 640}),
       kPage,
       {900, 300, 862, 413},
       {{29, 220}, QPoint(1058, 0)}},
      {"the centre under the menu",
       {200, 200},
       {1700, 100},
       kPage,
       {0, 600, 862, 413},
       {{1171, 440}, std::nullopt},
       {kDisc}},
  };
  for (const TCase& c : cases) {
    const TPictureSpot spot = PlaceClearOfWindow(c.Picture, c.Preferred, c.Visible, c.Window, c.Others);
    EXPECT_EQ(spot, c.Expected) << c.Name;
    const QRect picture(spot.Picture, c.Picture);
    const QRect window(spot.Window.value_or(c.Window.topLeft()), c.Window.size());
    if (c.Picture.width() <= c.Visible.width() && c.Picture.height() <= c.Visible.height()) {
      EXPECT_TRUE(c.Visible.contains(picture)) << c.Name << ": " << ::testing::PrintToString(spot);
    }
    if (spot.Window) {
      EXPECT_TRUE(c.Visible.contains(window)) << c.Name << ": " << ::testing::PrintToString(spot);
    }
    for (const QRect& other : c.Others) {
      EXPECT_FALSE(picture.intersects(other)) << c.Name << ": " << ::testing::PrintToString(spot);
      if (spot.Window) {
        EXPECT_FALSE(window.intersects(other)) << c.Name << ": " << ::testing::PrintToString(spot);
      }
    }
  }
}

TEST(PicturePlacement, ThePictureIsFittedToTheBoardKeepingItsShape) {
  struct TFit {
    QSize Picture, Expected;
  };
  const TFit cases[] = {
      {{300, 200}, {300, 200}},    {{3840, 1080}, {1920, 540}}, {{480, 2160}, {240, 1080}},
      {{2400, 3240}, {800, 1080}}, {{3840, 1620}, {1920, 810}}, {{0, 0}, {1, 1}},
  };
  for (const TFit& c : cases)
    EXPECT_EQ(pic::FitToBoard(c.Picture, {1920, 1080}), c.Expected)
        << c.Picture.width() << "x" << c.Picture.height();
  // On a page zoomed to twice its size the picture is twice as large.
  EXPECT_EQ(pic::SizeOnPage({300, 200}, {1920, 1080}, {3840, 2160}, true), QSize(600, 400));
  EXPECT_EQ(pic::SizeOnPage({300, 200}, {1920, 1080}, {3840, 2160}, false), QSize(300, 200));
}

}  // namespace
}  // namespace veltra::test
