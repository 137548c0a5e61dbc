// The tool-bar picture button: which of its four pictures it paints in each
// state (held down and disabled included), its fixed size, clicks and mouse
// handlers, enter and leave, its hint and its drawing over the parent.
#include <gtest/gtest.h>

#include <QHelpEvent>
#include <QToolTip>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "ButtonTestKit.h"
#include "shared/PngImageButton.h"

namespace veltra {
namespace {

using test::Shown;
using test::Solid;

// Drives the tool-bar button with mouse events sent straight to it and reads the outcome from a
// grabbed pixel. Each of the four pictures is one flat colour, so the colour found tells which
// picture was painted. One table of cases runs an action and checks picture and state; another
// pairs a press with a release and counts the handler calls. The remaining tests cover size, stray
// releases, enter and leave, the tool tip and drawing over a parent.
const QColor kNormal(200, 0, 0), kEnter(0, 200, 0), kPress(0, 0, 200), kDisable(128, 128, 128);
// The middle of the 20 x 10 pictures that Solid makes by default.
constexpr QPoint kInside(10, 5);

// Must run before the action under test: writing the normal picture sets the button's size, on
// which the test points rely, and also puts its state back to normal.
void LoadFour(TPngImageButton& b) {
  b.SetPngNormal(Solid(kNormal));
  b.SetPngEnter(Solid(kEnter));
  b.SetPngPress(Solid(kPress));
  b.SetPngDisable(Solid(kDisable));
}

struct StateCase {
  std::string name;
  // Runs on a fresh, enabled button that already has its four pictures.
  std::function<void(TPngImageButton&)> act;
  QColor shown;
  TBtnState state;  // after the paint
};
void PrintTo(const StateCase& c, std::ostream* os) {
  *os << c.name;
}

class PngImageButtonPictures : public ::testing::TestWithParam<StateCase> {};

TEST_P(PngImageButtonPictures, ShowsThePictureOfItsState) {
  TPngImageButton b;
  LoadFour(b);
  GetParam().act(b);
  // The grab paints the button, so it has to come before State() is read: the table gives the
  // state after a paint.
  EXPECT_EQ(Shown(b, {10, 5}), GetParam().shown);
  EXPECT_EQ(b.State(), GetParam().state);
}

// Well past the right edge, so it is outside even where the edge itself still counts as inside.
const QPoint kOutside(35, 5);  // the button is 20 x 10

INSTANTIATE_TEST_SUITE_P(
    States, PngImageButtonPictures,
    ::testing::Values(StateCase{"Idle", [](TPngImageButton&) {}, kNormal, TBtnState::pbsNormal},
                      StateCase{"PointerOver", [](TPngImageButton& b) { test::Enter(b); }, kEnter,
                                TBtnState::pbsMouseEntered},
                      StateCase{"PointerLeft",
                                [](TPngImageButton& b) {
                                  // Entering first makes the leave do real work; without it the
                                  // button would be in its normal state anyway.
                                  test::Enter(b);
                                  test::Leave(b);
                                },
                                kNormal, TBtnState::pbsNormal},
                      StateCase{"LeftPressed",
                                [](TPngImageButton& b) {
                                  test::Enter(b);
                                  test::Press(b, kInside);
                                },
                                kPress, TBtnState::pbsMousePress},
                      StateCase{"RightPressedChangesNothing",
                                [](TPngImageButton& b) {
                                  // With the pointer already over, a right press must keep the
                                  // enter picture, neither showing the press picture nor falling
                                  // back to normal.
                                  test::Enter(b);
                                  test::Press(b, kInside, Qt::RightButton);
                                },
                                kEnter, TBtnState::pbsMouseEntered},
                      StateCase{"ReleasedInside", [](TPngImageButton& b) { test::Click(b, kInside); }, kEnter,
                                TBtnState::pbsMouseEntered},
                      StateCase{"ReleasedOnTheFarCorner",
                                [](TPngImageButton& b) {
                                  test::Press(b, kInside);
                                  // The last pixel is (19, 9), so this point is one past it both
                                  // ways. It still counts as inside: the far edges belong to the
                                  // button.
                                  test::Release(b, {20, 10});
                                },
                                kEnter, TBtnState::pbsMouseEntered},
                      StateCase{"ReleasedOutside",
                                [](TPngImageButton& b) {
                                  // No enter is sent before the press, so the place of the release
                                  // alone decides between the enter and the normal picture.
                                  test::Press(b, kInside);
                                  test::Release(b, kOutside);
                                },
                                kNormal, TBtnState::pbsNormal},
                      StateCase{"HeldDown", [](TPngImageButton& b) { b.SetDown(true); }, kPress,
                                TBtnState::pbsMousePress},
                      StateCase{"HeldDownOutlivesEnterAndLeave",
                                [](TPngImageButton& b) {
                                  // The same enter and leave bring a button that is not held down
                                  // back to its normal picture.
                                  b.SetDown(true);
                                  test::Enter(b);
                                  test::Leave(b);
                                },
                                kPress, TBtnState::pbsMousePress},
                      StateCase{"DownCleared",
                                [](TPngImageButton& b) {
                                  b.SetDown(true);
                                  (void)b.grab();
                                  // The grab before this has already painted the press picture, so
                                  // clearing must undo a state that was really shown.
                                  b.SetDown(false);
                                },
                                kNormal, TBtnState::pbsNormal},
                      StateCase{"Disabled", [](TPngImageButton& b) { b.setEnabled(false); }, kDisable,
                                TBtnState::pbsDisable},
                      StateCase{"DisabledWinsOverDown",
                                [](TPngImageButton& b) {
                                  // Both conditions hold at once here, and the disabled picture
                                  // takes precedence.
                                  b.SetDown(true);
                                  b.setEnabled(false);
                                },
                                kDisable, TBtnState::pbsDisable},
                      StateCase{"DownShowsAgainOnceEnabled",
                                [](TPngImageButton& b) {
                                  b.SetDown(true);
                                  b.setEnabled(false);
                                  (void)b.grab();
                                  // The button was painted as disabled in between. That the press
                                  // picture returns shows that disabling hides the down setting
                                  // but does not clear it.
                                  b.setEnabled(true);
                                },
                                kPress, TBtnState::pbsMousePress},
                      StateCase{"DisabledIgnoresPointerAndPress",
                                [](TPngImageButton& b) {
                                  // Disabled before the events are sent, so neither the enter nor
                                  // the press may change the picture.
                                  b.setEnabled(false);
                                  test::Enter(b);
                                  test::Press(b, kInside);
                                },
                                kDisable, TBtnState::pbsDisable},
                      StateCase{"NormalPictureWrittenWhileOver",
                                [](TPngImageButton& b) {
                                  test::Enter(b);
                                  // Writing the normal picture takes the button out of its entered
                                  // state, although no leave was sent.
                                  b.SetPngNormal(Solid(kNormal));
                                },
                                kNormal, TBtnState::pbsNormal}),
    [](const auto& info) { return info.param.name; });

TEST(PngImageButton, StartsEmptyAndTakesTheNormalPicturesSizeForGood) {
  TPngImageButton b;
  // The size before any picture is set; the first normal picture replaces it.
  EXPECT_EQ(b.size(), QSize(75, 25));
  EXPECT_EQ(b.State(), TBtnState::pbsNormal);
  EXPECT_FALSE(b.Down());
  EXPECT_EQ(b.Tag, 0);
  EXPECT_TRUE(b.CurrentPicture().isNull());  // paints nothing, but paints without fault
  (void)b.grab();

  QImage picture = Solid(kNormal, 30, 12);
  b.SetPngNormal(picture);
  picture.fill(Qt::yellow);  // the button holds its own copy
  EXPECT_EQ(b.size(), QSize(30, 12));
  // Tries one larger and one smaller size, through both of the calls that can change it; the
  // picture's size must win each time.
  b.resize(100, 50);
  b.setGeometry(0, 0, 5, 5);
  EXPECT_EQ(b.size(), QSize(30, 12));
  // The last pixel of a 30 x 12 picture, so the picture fills the button right to its corner.
  EXPECT_EQ(Shown(b, {29, 11}), kNormal);

  // The variant a multi-purpose button offers rides along untouched.
  b.Tag = 7;
  b.SetDown(true);
  b.setEnabled(false);
  EXPECT_EQ(b.Tag, 7);
}

struct ClickCase {
  std::string name;
  bool enabled;
  Qt::MouseButton button;
  // The press always happens at kInside; only the place of the release varies, in the button's own
  // coordinates.
  QPoint release;
  int clicks;
  // Counted apart from the clicks, because a release outside or by the right button is reported
  // here without being a click.
  int ups;  // OnMouseUp calls
};
void PrintTo(const ClickCase& c, std::ostream* os) {
  *os << c.name;
}

class PngImageButtonClicks : public ::testing::TestWithParam<ClickCase> {};

TEST_P(PngImageButtonClicks, ClickOnlyForALeftPressReleasedInside) {
  const ClickCase& c = GetParam();
  TPngImageButton b;
  LoadFour(b);
  b.setEnabled(c.enabled);
  // The checks inside the handlers run only if the handlers are called, so the counts are compared
  // at the end to catch a call that never came.
  int clicks = 0;
  std::vector<std::string> ups;
  b.OnClick = [&](TPngImageButton* sender) {
    EXPECT_EQ(sender, &b);
    ++clicks;
  };
  b.OnMouseUp = [&](TPngImageButton* sender, Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
    EXPECT_EQ(sender, &b);
    EXPECT_EQ(button, c.button);
    // The handler must get the release point unclamped: the case above the top expects y = -1.
    EXPECT_EQ(QPoint(x, y), c.release);
    ups.push_back("up");
  };
  test::Press(b, kInside, c.button);
  test::Release(b, c.release, c.button);
  EXPECT_EQ(clicks, c.clicks);
  EXPECT_EQ(static_cast<int>(ups.size()), c.ups);
}

// While enabled, each release is reported once, wherever it happens. The disabled button reports
// neither a click nor a release.
INSTANTIATE_TEST_SUITE_P(Presses, PngImageButtonClicks,
                         ::testing::Values(ClickCase{"LeftInside", true, Qt::LeftButton, {3, 4}, 1, 1},
                                           ClickCase{"LeftOutside", true, Qt::LeftButton, kOutside, 0, 1},
                                           ClickCase{"LeftAboveTheTop", true, Qt::LeftButton, {5, -1}, 0, 1},
                                           ClickCase{"RightInside", true, Qt::RightButton, {3, 4}, 0, 1},
                                           ClickCase{"Disabled", false, Qt::LeftButton, {3, 4}, 0, 0}),
                         [](const auto& info) { return info.param.name; });

TEST(PngImageButton, ReleaseWithoutItsPressIsNoClick) {
  TPngImageButton b;
  LoadFour(b);
  int clicks = 0;
  b.OnClick = [&](TPngImageButton*) { ++clicks; };
  test::Release(b, kInside);
  EXPECT_EQ(clicks, 0);
  // A full click afterwards still counts exactly once, so the stray release left nothing behind
  // that would swallow or double it.
  test::Click(b, kInside);
  EXPECT_EQ(clicks, 1);
}

TEST(PngImageButton, EnterAndLeaveReachTheHandlersAlsoWhenDisabled) {
  TPngImageButton b;
  LoadFour(b);
  std::vector<std::string> seen;
  // The sender is checked through the recorded text, so a wrong one shows up in the final
  // comparison together with the order of the calls.
  b.OnMouseEnter = [&](TPngImageButton* s) { seen.push_back(s == &b ? "enter" : "enter from another"); };
  b.OnMouseLeave = [&](TPngImageButton* s) { seen.push_back(s == &b ? "leave" : "leave from another"); };
  test::Enter(b);
  test::Leave(b);
  // Disabled after the pointer has left, so the second visit runs wholly on a disabled button: the
  // handlers still fire, while the state stays disabled.
  b.setEnabled(false);
  test::Enter(b);
  EXPECT_EQ(b.State(), TBtnState::pbsDisable);
  test::Leave(b);
  EXPECT_EQ(b.State(), TBtnState::pbsDisable);
  EXPECT_EQ(seen, (std::vector<std::string>{"enter", "leave", "enter", "leave"}));
}

TEST(PngImageButton, HintShowsAsTheToolTip) {
  QWidget parent;
  parent.resize(100, 50);
  auto* b = new TPngImageButton(&parent);
  LoadFour(*b);
  b->SetHint("Pen");
  parent.show();
  // Sent directly, so the test need not wait for the hover delay. The event carries the point both
  // in the button's coordinates and on the screen.
  QHelpEvent help(QEvent::ToolTip, kInside, b->mapToGlobal(kInside));
  QApplication::sendEvent(b, &help);
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), QString("Pen"));
  // The tool tip is shared by the whole process and would otherwise stay up into the next tests.
  QToolTip::hideText();
}

TEST(PngImageButton, PicturesAreStretchedWithTheirTransparencyOverTheParent) {
  QWidget parent;
  parent.resize(40, 20);
  parent.setAutoFillBackground(true);
  QPalette palette = parent.palette();
  // Yellow occurs in none of the button's pictures, so finding it means that the parent shows
  // through.
  palette.setColor(QPalette::Window, Qt::yellow);
  parent.setPalette(palette);
  auto* b = new TPngImageButton(&parent);
  // Fixes the button at 20 x 10; the smaller press picture has to be stretched to that size.
  b->SetPngNormal(Solid(kNormal, 20, 10));
  // A press picture of two pixels: a transparent one and a blue one.
  QImage press(2, 1, QImage::Format_ARGB32);
  // Stretched tenfold in width, this pixel covers x from 0 to 9 and the blue one x from 10 to 19.
  // The points checked, 1 and 18, keep away from the seam, where scaling may blend the two.
  press.setPixelColor(0, 0, Qt::transparent);
  press.setPixelColor(1, 0, kPress);
  b->SetPngPress(press);
  b->SetDown(true);
  EXPECT_EQ(Shown(parent, {1, 5}), QColor(Qt::yellow));
  EXPECT_EQ(Shown(parent, {18, 5}), kPress);
  EXPECT_EQ(Shown(parent, {30, 5}), QColor(Qt::yellow));  // beside the button
}

}  // namespace
}  // namespace veltra
