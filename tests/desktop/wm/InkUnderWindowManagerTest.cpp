// The intelligent mode under a window manager: a stroke drawn over the
// desktop with the mouse is ink on the screen and a stroke recorded, and
// the program below hears nothing of it, on entering the mode and after a
// colour has been chosen from its panel. The window manager maps the
// window in its own time and may stack other windows over it; the pen
// must not depend on having won that race.
#include <QImage>

#include "IntelligentModeFixture.h"

namespace veltra::test {
namespace {

constexpr QSize kScreen(1280, 800);
constexpr int kGripY = (800 - 1080) / 2 + 600;
constexpr std::size_t kBlue = 12;

bool IsBlue(QColor c) {
  return c.blue() > 200 && c.red() < 60 && c.green() < 60;
}

// A mouse dragged at a hand's pace: no pause that would make the press a
// click on the program below.
void Drag(QPoint from, QPoint to) {
  QStringList drag{"mousemove", QString::number(from.x()), QString::number(from.y()), "mousedown", "1"};
  for (int i = 1; i <= 12; ++i)
    drag << "sleep"
         << "0.01"
         << "mousemove" << QString::number(from.x() + (to.x() - from.x()) * i / 12)
         << QString::number(from.y() + (to.y() - from.y()) * i / 12);
  drag << "mouseup"
       << "1";
  XDo(drag);
}

// The presses the program below got.
int Presses(const QStringList& events) {
  int n = 0;
  for (const QString& e : events)
    n += e.startsWith(QLatin1String("press")) || e.startsWith(QLatin1String("double"));
  return n;
}

class InkUnderWindowManager : public IntelligentModeTest {
 protected:
  // A stroke along a row: recorded, on the screen along its length, and
  // not a press on the program below.
  void ExpectInkAlong(int y, const std::function<bool(const QImage&, QPoint)>& inked) {
    TfrmWinMode& w = *frmWinMode;
    const std::size_t before = Strokes(TEventKind::ekFree);
    const int pressesBefore = Presses(standIn->Events());
    WaitForPen();
    ASSERT_TRUE(WaitUntil([&] { return w.PointerHeld(); }, 20000)) << "the window never got the pointer";
    Drag({300, y}, {600, y});
    ASSERT_TRUE(WaitUntil([&] { return Strokes(TEventKind::ekFree) == before + 1 && !w.bDown; }, 20000))
        << "the stroke was not recorded; the program below heard: "
        << standIn->Events().join(QLatin1String(", ")).toStdString();
    ASSERT_TRUE(WaitUntil(
        [&] {
          const QImage screen = RootPicture();
          for (int x = 310; x <= 590; x += 10)
            if (!inked(screen, {x, y})) return false;
          return true;
        },
        20000))
        << "the ink is not on the screen along the stroke";
    EXPECT_EQ(Presses(standIn->Events()), pressesBefore) << "the stroke reached the program below";
  }

  void DrawOnEnteringAndAfterAColour() {
    EnterIntelligentMode();
    TfrmWinMode& w = *frmWinMode;
    ExpectInkAlong(300, InkOver);

    // A colour from the panel, then the pen again.
    XClick(QPoint(kScreen.width() - 7, kGripY));
    ASSERT_TRUE(WaitUntil([&] { return !w.Sliding() && w.pnlToolR->x() == kScreen.width() - 84; }, 20000));
    XClick(Centre(w.btnColorR));
    ASSERT_TRUE(WaitUntil([&] { return w.pnlColor->isVisible(); }, 20000));
    XClick(Centre(w.ColorButtons[kBlue]));
    ASSERT_TRUE(WaitUntil([&] { return !w.pnlColor->isVisible(); }, 20000));
    ExpectInkAlong(500, [](const QImage& screen, QPoint at) { return IsBlue(screen.pixelColor(at)); });
  }
};

TEST_F(InkUnderWindowManager, AStrokeIsInkOnTheScreenAndNotAPressOnTheProgramBelow) {
  if (!OnPrivateXServer()) {
    RunOnPrivateXServer("InkUnderWindowManager.AStrokeIsInkOnTheScreenAndNotAPressOnTheProgramBelow",
                        {kScreen, "openbox"});
    return;
  }
  DrawOnEnteringAndAfterAColour();
}

}  // namespace
}  // namespace veltra::test
