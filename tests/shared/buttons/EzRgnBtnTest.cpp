// The round tool-menu button: the picture it chooses in each state, clicks
// (disabled, released outside, double click), auto-repeat while held over
// it, the timed flash of the pressed picture, image lists, and the window cut
// to the idle picture's shape or drawn with its key colour left out.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <ostream>
#include <string>
#include <vector>

#include "ButtonTestKit.h"
#include "shared/EzRgnBtn.h"
#include "support/TestSupport.h"

namespace veltra {
namespace {

using test::Shown;
using test::Solid;

const QColor kIdle(200, 0, 0), kDown(0, 0, 200), kUp(0, 200, 0), kDsbld(128, 128, 128);
constexpr QPoint kInside(10, 5), kOutside(40, 5);  // pictures are 20 x 10

TEST(EzRgnBtn, StartsSmallEnabledAndUncut) {
  TEzRgnBtn b;
  EXPECT_EQ(b.size(), QSize(15, 15));
  EXPECT_TRUE(b.Enabled());
  EXPECT_FALSE(b.Disabled());
  EXPECT_EQ(b.PaintMode(), TPaintMode::pmNormal);
  EXPECT_FALSE(b.Cropped());
  EXPECT_FALSE(b.Flashing());
  EXPECT_FALSE(b.AutoRepeat());
  EXPECT_TRUE(b.ChosenPicture().isNull());
  (void)b.grab();  // nothing to draw is no fault

  b.SetPicIdle(Solid(kIdle, 20, 10));
  EXPECT_EQ(b.size(), QSize(20, 10));  // the control takes its picture's size
  b.SetEnabled(false);
  EXPECT_TRUE(b.Disabled());
}

struct ChoiceCase {
  std::string name;
  bool enabled, over, held, flash;
  bool withDsbld, withDown, withUp;
  QColor shown;
};
void PrintTo(const ChoiceCase& c, std::ostream* os) {
  *os << c.name;
}

class EzRgnBtnPictures : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(EzRgnBtnPictures, PaintsThePictureItsStateChooses) {
  const ChoiceCase& c = GetParam();
  TEzRgnBtn b;
  b.SetPicIdle(Solid(kIdle));
  if (c.withDsbld) b.SetPicDsbld(Solid(kDsbld));
  if (c.withDown) b.SetPicDown(Solid(kDown));
  if (c.withUp) b.SetPicUp(Solid(kUp));
  b.SetEnabled(c.enabled);
  if (c.over || c.held) test::Enter(b);
  if (c.held) {
    test::Press(b, kInside);
    if (!c.over) test::MoveHeld(b, kOutside);  // held, then dragged off
  }
  if (c.flash) b.Down(60000);
  EXPECT_EQ(b.ChosenPicture().pixelColor(0, 0), c.shown);
  EXPECT_EQ(Shown(b, {5, 5}), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    States, EzRgnBtnPictures,
    ::testing::Values(
        // name; enabled, over, held, flashing; has disabled, down, up picture; shown
        ChoiceCase{"Idle", true, false, false, false, true, true, true, kIdle},
        ChoiceCase{"Over", true, true, false, false, true, true, true, kUp},
        ChoiceCase{"OverWithoutUpPicture", true, true, false, false, true, true, false, kIdle},
        ChoiceCase{"HeldOver", true, true, true, false, true, true, true, kDown},
        ChoiceCase{"HeldOverWithoutDownPicture", true, true, true, false, true, false, true, kIdle},
        ChoiceCase{"HeldDraggedOff", true, false, true, false, true, true, true, kIdle},
        ChoiceCase{"Flashing", true, false, false, true, true, true, true, kDown},
        ChoiceCase{"FlashingWithoutDownPicture", true, false, false, true, true, false, true, kIdle},
        ChoiceCase{"Disabled", false, false, false, false, true, true, true, kDsbld},
        ChoiceCase{"DisabledWithoutDisabledPicture", false, false, false, false, false, true, true, kIdle},
        ChoiceCase{"DisabledOver", false, true, false, false, true, true, true, kDsbld},
        ChoiceCase{"DisabledOverWithoutDisabledPicture", false, true, false, false, false, true, true, kIdle},
        ChoiceCase{"DisabledHeldOver", false, true, true, false, true, true, true, kDsbld},
        ChoiceCase{"DisabledFlashing", false, false, false, true, false, true, true, kIdle}),
    [](const auto& info) { return info.param.name; });

struct Counts {
  int clicks = 0, downs = 0, ups = 0, enters = 0, leaves = 0;
};

void Count(TEzRgnBtn& b, Counts& n) {
  b.OnClick = [&n, &b](TEzRgnBtn* s) {
    EXPECT_EQ(s, &b);
    ++n.clicks;
  };
  b.OnMouseDown = [&n](TEzRgnBtn*, QMouseEvent*) { ++n.downs; };
  b.OnMouseUp = [&n](TEzRgnBtn*, QMouseEvent*) { ++n.ups; };
  b.OnMouseEnter = [&n](TEzRgnBtn*, QMouseEvent*) { ++n.enters; };
  b.OnMouseLeave = [&n](TEzRgnBtn*, QMouseEvent*) { ++n.leaves; };
}

TEST(EzRgnBtnClicks, PassedOnOnlyWhileEnabledAndReleasedOver) {
  TEzRgnBtn b;
  b.SetPicIdle(Solid(kIdle));
  Counts n;
  Count(b, n);
  test::Click(b, kInside);
  EXPECT_EQ(n.clicks, 1);

  test::Press(b, kInside);
  test::Release(b, kOutside);
  EXPECT_EQ(n.clicks, 1);

  test::Press(b, kInside, Qt::RightButton);
  test::Release(b, kInside, Qt::RightButton);
  EXPECT_EQ(n.clicks, 1);

  // Disabled (and without a disabled picture) it still sees the mouse but
  // passes no click on, neither from the mouse nor from code.
  b.SetEnabled(false);
  test::Click(b, kInside);
  b.Click();
  EXPECT_EQ(n.clicks, 1);
  EXPECT_EQ(n.downs, 3);
  EXPECT_EQ(n.ups, 3);
}

TEST(EzRgnBtnClicks, EnterIsReportedOncePerVisit) {
  TEzRgnBtn b;
  b.SetPicIdle(Solid(kIdle));
  Counts n;
  Count(b, n);
  test::Enter(b);
  test::Enter(b);
  test::Leave(b);
  test::Enter(b);
  EXPECT_EQ(n.enters, 2);
  EXPECT_EQ(n.leaves, 1);
}

TEST(EzRgnBtnClicks, SecondPressOfADoubleClickNeitherPressesNorClicks) {
  TEzRgnBtn b;
  b.SetPicIdle(Solid(kIdle));
  b.SetPicDown(Solid(kDown));
  b.SetAutoRepeat(true);
  Counts n;
  Count(b, n);
  b.show();
  ASSERT_TRUE(test::WaitUntil([&] { return b.windowHandle() && b.windowHandle()->isExposed(); }));
  test::DoubleClickThroughWindow(b, kInside);
  EXPECT_EQ(n.downs, 1);
  EXPECT_EQ(n.clicks, 1);
  EXPECT_EQ(n.ups, 2);
  // Not left held: no pressed picture, no repeats.
  EXPECT_NE(b.ChosenPicture().pixelColor(0, 0), kDown);
  test::WaitUntil([] { return false; }, 450);
  EXPECT_EQ(n.clicks, 1);
}

TEST(EzRgnBtnRepeat, HeldOverTheButtonClicksEvery300ms) {
  TEzRgnBtn b;
  b.SetPicIdle(Solid(kIdle));
  Counts n;
  Count(b, n);

  // Without AutoRepeat a held button clicks once, on release.
  test::Enter(b);
  test::Press(b, kInside);
  test::WaitUntil([] { return false; }, 400);
  EXPECT_EQ(n.clicks, 0);
  test::Release(b, kInside);
  EXPECT_EQ(n.clicks, 1);

  b.SetAutoRepeat(true);
  n.clicks = 0;
  QElapsedTimer held;
  held.start();
  test::Press(b, kInside);
  ASSERT_TRUE(test::WaitUntil([&] { return n.clicks >= 1; }));
  EXPECT_GE(held.elapsed(), 250);  // a timer may fire a little early, never a whole period
  ASSERT_TRUE(test::WaitUntil([&] { return n.clicks >= 2; }));

  // Dragged off: the repeats stop; back on while still held: they resume.
  test::MoveHeld(b, kOutside);
  const int offClicks = n.clicks;
  test::WaitUntil([] { return false; }, 700);
  EXPECT_EQ(n.clicks, offClicks);
  test::MoveHeld(b, kInside);
  ASSERT_TRUE(test::WaitUntil([&] { return n.clicks > offClicks; }));

  // Released over it: one more click for the release, then silence.
  test::Release(b, kInside);
  const int released = n.clicks;
  test::WaitUntil([] { return false; }, 700);
  EXPECT_EQ(n.clicks, released);
}

TEST(EzRgnBtnRepeat, DownFlashesThePressedPicture) {
  TEzRgnBtn b;
  b.SetPicIdle(Solid(kIdle));
  b.SetPicDown(Solid(kDown));
  QElapsedTimer t;
  t.start();
  b.Down(0);  // 0 means the default flash of 100 ms
  EXPECT_TRUE(b.Flashing());
  EXPECT_EQ(Shown(b, {5, 5}), kDown);
  ASSERT_TRUE(test::WaitUntil([&] { return !b.Flashing(); }));
  EXPECT_GE(t.elapsed(), 90);
  EXPECT_EQ(Shown(b, {5, 5}), kIdle);

  t.restart();
  b.Down(400);
  test::WaitUntil([] { return false; }, 150);
  EXPECT_TRUE(b.Flashing());  // longer than the default
  ASSERT_TRUE(test::WaitUntil([&] { return !b.Flashing(); }));
  EXPECT_GE(t.elapsed(), 380);
}

TEST(EzRgnBtn, ImageListFillsThePicturesItHolds) {
  const std::vector<QImage> four{Solid(kIdle), Solid(kUp), Solid(kDown), Solid(kDsbld)};
  const std::vector<QImage> two{Solid(Qt::cyan), Solid(Qt::magenta)};
  const std::vector<QImage> none;
  TEzRgnBtn b;
  b.SetImageList(&four);
  EXPECT_EQ(b.PicIdle().pixelColor(0, 0), kIdle);
  EXPECT_EQ(b.PicUp().pixelColor(0, 0), kUp);
  EXPECT_EQ(b.PicDown().pixelColor(0, 0), kDown);
  EXPECT_EQ(b.PicDsbld().pixelColor(0, 0), kDsbld);

  // The same list again changes nothing, even after a picture was replaced.
  b.SetPicIdle(Solid(Qt::black));
  b.SetImageList(&four);
  EXPECT_EQ(b.PicIdle().pixelColor(0, 0), QColor(Qt::black));

  // A shorter list fills only its own places; an empty one none.
  b.SetImageList(&two);
  EXPECT_EQ(b.PicIdle().pixelColor(0, 0), QColor(Qt::cyan));
  EXPECT_EQ(b.PicUp().pixelColor(0, 0), QColor(Qt::magenta));
  EXPECT_EQ(b.PicDown().pixelColor(0, 0), kDown);
  EXPECT_EQ(b.PicDsbld().pixelColor(0, 0), kDsbld);
  b.SetImageList(&none);
  EXPECT_EQ(b.PicIdle().pixelColor(0, 0), QColor(Qt::cyan));
}

// A 6 x 4 idle picture: a plus-like shape on the white key colour.
QImage Shape() {
  return test::FromRows({"..##..",  //
                         "######",  //
                         "..##..",  //
                         "......"});
}

TEST(EzRgnBtnShape, CropCutsTheWindowToTheIdlePicture) {
  TEzRgnBtn b;
  b.SetPicIdle(Shape());
  b.CropCanvas();  // only in pmCrop
  EXPECT_FALSE(b.Cropped());
  EXPECT_TRUE(b.mask().isEmpty());

  b.SetPaintMode(TPaintMode::pmCrop);
  ASSERT_TRUE(b.Cropped());
  const QRegion cut = b.mask();
  for (QPoint in : {QPoint(2, 0), QPoint(3, 0), QPoint(0, 1), QPoint(5, 1), QPoint(3, 2)})
    EXPECT_TRUE(cut.contains(in)) << in.x() << "," << in.y();
  for (QPoint out : {QPoint(0, 0), QPoint(1, 0), QPoint(4, 0), QPoint(0, 2), QPoint(3, 3), QPoint(6, 1)})
    EXPECT_FALSE(cut.contains(out)) << out.x() << "," << out.y();

  // A new idle picture while cut is cut again from the new shape.
  b.SetPicIdle(test::FromRows({"....", ".##.", "...."}));
  EXPECT_TRUE(b.Cropped());
  EXPECT_EQ(b.mask(), QRegion(1, 1, 2, 1));

  // Leaving pmCrop gives the whole picture back.
  b.SetPaintMode(TPaintMode::pmTransparent);
  EXPECT_FALSE(b.Cropped());
  EXPECT_EQ(b.mask(), QRegion(0, 0, 4, 3));
}

TEST(EzRgnBtnShape, AllKeyColouredPictureCutsTheWholeWindowAway) {
  QWidget parent;
  parent.resize(20, 20);
  parent.setAutoFillBackground(true);
  QPalette palette = parent.palette();
  palette.setColor(QPalette::Window, Qt::yellow);
  parent.setPalette(palette);
  auto* b = new TEzRgnBtn(&parent);
  b->SetPicIdle(Solid(Qt::white, 4, 4));
  b->SetPaintMode(TPaintMode::pmCrop);
  EXPECT_TRUE(b->Cropped());
  EXPECT_EQ(Shown(parent, {1, 1}), QColor(Qt::yellow));
}

TEST(EzRgnBtnShape, TransparentModeLeavesTheKeyColourToTheParent) {
  QWidget parent;
  parent.resize(20, 20);
  parent.setAutoFillBackground(true);
  QPalette palette = parent.palette();
  palette.setColor(QPalette::Window, Qt::yellow);
  parent.setPalette(palette);
  auto* b = new TEzRgnBtn(&parent);
  b->SetPicIdle(Shape());
  EXPECT_EQ(Shown(parent, {0, 0}), QColor(Qt::white));  // pmNormal draws the key colour
  EXPECT_EQ(Shown(parent, {2, 0}), QColor(Qt::darkBlue));

  b->SetPaintMode(TPaintMode::pmTransparent);
  EXPECT_FALSE(b->Cropped());
  EXPECT_EQ(Shown(parent, {0, 0}), QColor(Qt::yellow));
  EXPECT_EQ(Shown(parent, {5, 3}), QColor(Qt::yellow));
  EXPECT_EQ(Shown(parent, {2, 0}), QColor(Qt::darkBlue));
  EXPECT_EQ(Shown(parent, {0, 1}), QColor(Qt::darkBlue));
}

}  // namespace
}  // namespace veltra
