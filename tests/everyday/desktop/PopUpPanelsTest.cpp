// The desktop mode's pop-up panels as a teacher sees them on the screen: a
// press on either grip takes away the colour panel or the width bar opened
// beside a side panel; the width bar stands on its picture; the eraser that
// follows the pen has its picture's shape, the desktop showing around it.
#include <QImage>
#include <set>

#include "IntelligentModeFixture.h"
#include "platform/Resources.h"
#include "shared/KeltTracker.h"

namespace veltra::test {
namespace PopUpPanelsTest {

constexpr QSize kScreen(1280, 800);

// The middle of a side panel's grip on the screen (the grip is the strip at
// the panel's edge facing the screen's middle, 564 to 644 down the panel).
QPoint Grip(const TWinModePanel* panel, bool right) {
  return panel->mapToGlobal(QPoint(right ? 7 : 77, 604));
}

// Every pixel of an area of the screen shows the desktop's stand-in.
bool ShowsDesktop(const QImage& screen, const QRect& area) {
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (!Near(screen.pixelColor(x, y), TDesktopStandIn::ColorAt({x, y}))) return false;
  return true;
}

// Most of an area of the screen shows something other than the desktop.
bool Covered(const QImage& screen, const QRect& area) {
  int other = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      other += !Near(screen.pixelColor(x, y), TDesktopStandIn::ColorAt({x, y}));
  return other * 2 > area.width() * area.height();
}

// The first pixel of the eraser's box on the screen that does not show the
// eraser's picture where the picture is (every pixel unlike its top-left
// one) and the desktop elsewhere; (-1, -1) when none.
QPoint EraserUnlike(const QImage& screen, const QImage& eraser, QPoint at) {
  const QRgb key = eraser.pixel(0, 0);
  for (int y = 0; y < eraser.height(); ++y)
    for (int x = 0; x < eraser.width(); ++x) {
      const QPoint s = at + QPoint(x, y);
      const QColor expected =
          eraser.pixel(x, y) == key ? TDesktopStandIn::ColorAt(s) : eraser.pixelColor(x, y);
      if (!Near(screen.pixelColor(s), expected, 2)) return {x, y};
    }
  return {-1, -1};
}

class PopUpPanels : public IntelligentModeTest {
 protected:
  TWinModePanel* Panel(bool right) const { return right ? frmWinMode->pnlToolR : frmWinMode->pnlToolL; }

  // Slides a side panel in by its grip, as a teacher does; one already in
  // stays.
  void SlideIn(bool right) {
    TfrmWinMode& w = *frmWinMode;
    const int in = right ? kScreen.width() - 84 : 0;
    if (!w.Sliding() && Panel(right)->x() == in) return;
    XClick(Grip(Panel(right), right));
    ASSERT_TRUE(WaitUntil([&] { return !w.Sliding() && Panel(right)->x() == in; }, 20000))
        << (right ? "right" : "left") << " panel stayed parked";
  }

  // Opens the colour panel or the width bar of a side panel by its button
  // and waits until the screen shows it; its place on the screen.
  QRect Open(bool colour, bool right) {
    TfrmWinMode& w = *frmWinMode;
    SlideIn(right);
    TPngImageButton* button =
        colour ? (right ? w.btnColorR : w.btnColorL) : (right ? w.btnPenWidthR : w.btnPenWidthL);
    QWidget* popUp = colour ? w.pnlColor : w.pnlPenWidth;
    XClick(Centre(button));
    EXPECT_TRUE(WaitUntil([&] { return popUp->isVisible(); }, 20000));
    const QRect place(popUp->mapToGlobal(QPoint(0, 0)), popUp->size());
    EXPECT_TRUE(WaitUntil([&] { return Covered(RootPicture(), place); }, 20000)) << "not on the screen";
    return place;
  }
};

struct TGripCase {
  const char* Name;
  bool Colour;       // the colour panel, else the width bar
  bool OpenedRight;  // opened from the right panel's button
  bool GripRight;    // the grip pressed
};

TEST_F(PopUpPanels, EitherGripTakesAwayTheColourPanelAndTheWidthBar) {
  if (!OnPrivateXServer()) {
    RunOnPrivateXServer("PopUpPanels.EitherGripTakesAwayTheColourPanelAndTheWidthBar", {kScreen, {}});
    return;
  }
  EnterIntelligentMode();
  TfrmWinMode& w = *frmWinMode;
  const TGripCase cases[] = {
      {"colour panel of the right panel, left grip", true, true, false},
      {"width bar of the right panel, left grip", false, true, false},
      {"colour panel of the left panel, right grip", true, false, true},
      {"width bar of the left panel, right grip", false, false, true},
      {"colour panel of the right panel, its own grip", true, true, true},
      {"width bar of the left panel, its own grip", false, false, false},
  };
  for (const TGripCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const QRect place = Open(c.Colour, c.OpenedRight);
    if (HasFailure()) return;
    XClick(Grip(Panel(c.GripRight), c.GripRight));
    EXPECT_TRUE(WaitUntil([&] { return !w.pnlColor->isVisible() && !w.pnlPenWidth->isVisible(); }, 20000));
    EXPECT_TRUE(WaitUntil([&] { return ShowsDesktop(RootPicture(), place); }, 20000))
        << "the pop-up panel stays on the screen";
    // The grip did what a grip does: its panel is in, the other parked.
    ASSERT_TRUE(WaitUntil([&] { return !w.Sliding(); }, 20000));
    EXPECT_EQ(Panel(c.GripRight)->x(), c.GripRight ? kScreen.width() - 84 : 0);
    EXPECT_EQ(Panel(!c.GripRight)->x(), c.GripRight ? -69 : kScreen.width() - 15);
    // No stroke began and nothing reached the desktop.
    EXPECT_TRUE(WinMasterList.empty());
  }
  EXPECT_TRUE(standIn->Events().filter("press").isEmpty());
}

class PopUpPictures : public PopUpPanels {
 protected:
  void LookAsTheirPictures() {
    EnterIntelligentMode();
    TfrmWinMode& w = *frmWinMode;

    // The width bar: around the bar, the screen shows the picture, which is
    // no flat colour.
    const QImage widthPicture = platform::LoadPngResource(u"winmode_penwidth")
                                    .scaled(w.pnlPenWidth->size())
                                    .convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(widthPicture.isNull());
    const QRect place = Open(false, true);
    ASSERT_FALSE(HasFailure());
    const QRect bar = w.trPenWidth->geometry();
    QPoint firstUnlike(-1, -1);
    std::set<QRgb> shown;
    EXPECT_TRUE(WaitUntil(
        [&] {
          const QImage screen = RootPicture();
          shown.clear();
          firstUnlike = QPoint(-1, -1);
          for (int y = 0; y < place.height(); ++y)
            for (int x = 0; x < place.width(); ++x) {
              if (bar.contains(x, y)) continue;
              const QColor seen = screen.pixelColor(place.topLeft() + QPoint(x, y));
              shown.insert(seen.rgb());
              if (firstUnlike.x() < 0 && !Near(seen, widthPicture.pixelColor(x, y), 2)) firstUnlike = {x, y};
            }
          return firstUnlike.x() < 0;
        },
        20000))
        << "the width bar's panel differs from its picture first at " << firstUnlike.x() << ","
        << firstUnlike.y();
    EXPECT_GT(shown.size(), 1u) << "the width bar's panel is one flat colour";

    // The eraser, held down over the desktop and dragged: its picture where
    // the picture is, the desktop around it, and nothing left behind.
    SlideIn(true);
    XClick(Centre(w.btnEraserR));
    ASSERT_TRUE(WaitUntil([&] { return w.btnEraserR->Tag == 1; }, 20000));
    WaitForPen();
    const QImage eraser = platform::LoadPngResource(u"winmode_eraser").convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(eraser.size(), w.pnlEraser->size());
    int around = 0;
    for (int y = 0; y < eraser.height(); ++y)
      for (int x = 0; x < eraser.width(); ++x) around += eraser.pixel(x, y) == eraser.pixel(0, 0);
    ASSERT_GT(around, 0) << "the eraser's picture fills its box";
    ASSERT_LT(around, eraser.width() * eraser.height());

    // Centred on the pointer.
    const QPoint half(eraser.width() / 2, eraser.height() / 2);
    ASSERT_TRUE(XDo({"mousemove", "400", "400", "mousedown", "1"}));
    ASSERT_TRUE(WaitUntil([&] { return w.pnlEraser->isVisible(); }, 20000));
    const QRect first(w.pnlEraser->mapToGlobal(QPoint(0, 0)), eraser.size());
    EXPECT_EQ(first.topLeft(), QPoint(400, 400) - half);
    QPoint wrong;
    EXPECT_TRUE(WaitUntil(
        [&] { return (wrong = EraserUnlike(RootPicture(), eraser, first.topLeft())).x() < 0; }, 20000))
        << "the eraser differs from its shape over the desktop first at " << wrong.x() << "," << wrong.y();

    ASSERT_TRUE(XDo({"mousemove", "430", "410", "mousemove", "470", "420"}));
    ASSERT_TRUE(
        WaitUntil([&] { return w.pnlEraser->mapToGlobal(QPoint(0, 0)) == QPoint(470, 420) - half; }, 20000));
    const QRect second(w.pnlEraser->mapToGlobal(QPoint(0, 0)), eraser.size());
    ASSERT_FALSE(second.intersects(first));
    EXPECT_TRUE(WaitUntil(
        [&] {
          const QImage screen = RootPicture();
          wrong = EraserUnlike(screen, eraser, second.topLeft());
          return wrong.x() < 0 && ShowsDesktop(screen, first);
        },
        20000))
        << "the dragged eraser differs from its shape first at " << wrong.x() << "," << wrong.y()
        << ", or its first place does not show the desktop again";
    ASSERT_TRUE(XDo({"mouseup", "1"}));
    EXPECT_TRUE(WaitUntil([&] { return !w.pnlEraser->isVisible(); }, 20000));
  }
};

TEST_F(PopUpPictures, TheEraserAndTheWidthBarLookAsTheirPictures) {
  if (!OnPrivateXServer()) {
    RunOnPrivateXServer("PopUpPictures.TheEraserAndTheWidthBarLookAsTheirPictures", {kScreen, {}});
    return;
  }
  LookAsTheirPictures();
}

TEST_F(PopUpPictures, TheEraserAndTheWidthBarLookAsTheirPicturesUnderAWindowManager) {
  if (!OnPrivateXServer()) {
    RunOnPrivateXServer("PopUpPictures.TheEraserAndTheWidthBarLookAsTheirPicturesUnderAWindowManager",
                        {kScreen, "openbox"});
    return;
  }
  LookAsTheirPictures();
}

}  // namespace PopUpPanelsTest
}  // namespace veltra::test
