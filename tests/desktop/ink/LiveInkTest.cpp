// The live ink of the intelligent mode follows the pen to its lift, however
// far apart the points come: lines in small and large steps, a single jump,
// circles of many and of few points close where they began. The ink is
// compared with the stroke's path, on the window's ink and on the screen.
#include <cmath>
#include <numbers>

#include "IntelligentModeFixture.h"

namespace veltra::test {
namespace {

constexpr QSize kScreen(1280, 800);
constexpr int kGripY = (800 - 1080) / 2 + 600;

std::vector<QPoint> Line(QPoint from, QPoint to, int step) {
  std::vector<QPoint> out{from};
  const double length = std::hypot(to.x() - from.x(), to.y() - from.y());
  const int n = std::max(1, static_cast<int>(std::ceil(length / step)));
  for (int i = 1; i <= n; ++i)
    out.emplace_back(static_cast<int>(std::lround(from.x() + (to.x() - from.x()) * double(i) / n)),
                     static_cast<int>(std::lround(from.y() + (to.y() - from.y()) * double(i) / n)));
  return out;
}

// Around from the right-hand point and back to it.
std::vector<QPoint> Circle(QPoint centre, int radius, int points) {
  std::vector<QPoint> out;
  for (int i = 0; i <= points; ++i) {
    const double a = 2 * std::numbers::pi * i / points;
    out.emplace_back(centre.x() + static_cast<int>(std::lround(radius * std::cos(a))),
                     centre.y() + static_cast<int>(std::lround(radius * std::sin(a))));
  }
  return out;
}

struct TInkCase {
  const char* Name;
  std::vector<QPoint> Path;
  // How far the smoothed ink may lie from the path's straight pieces; a
  // circle of few points is rounded off well inside its corners, so it is
  // checked all around its centre instead.
  double Tolerance;
  QPoint Centre{};
  int Radius = 0;
};

std::vector<TInkCase> Cases() {
  return {
      {"line in steps of 10", Line({210, 120}, {540, 120}, 10), 2},
      {"line in three jumps", Line({210, 200}, {540, 200}, 110), 2},
      {"one jump", {{210, 280}, {540, 280}}, 2},
      {"slant in steps of 45", Line({620, 100}, {1000, 300}, 45), 2},
      {"circle of 36 points", Circle({330, 520}, 100, 36), 4, {330, 520}, 100},
      {"circle of 8 points", Circle({800, 560}, 110, 8), -1, {800, 560}, 110},
  };
}

bool Inked(const platform::TBitmap32& ink, QPoint at, double radius) {
  const int r = static_cast<int>(std::ceil(radius));
  for (int dy = -r; dy <= r; ++dy)
    for (int dx = -r; dx <= r; ++dx)
      if (dx * dx + dy * dy <= radius * radius && (ink.PixelS(at.x() + dx, at.y() + dy) >> 24) > 128)
        return true;
  return false;
}

// Every point of the path, a pixel apart, has ink within the tolerance
// (and the pen's half width).
void ExpectInkAlong(const platform::TBitmap32& ink, const std::vector<QPoint>& path, double tolerance) {
  const double reach = tolerance + CurrPenWidth / 2.0;
  int missing = 0;
  QPoint firstMissing;
  for (std::size_t i = 1; i < path.size(); ++i) {
    const QPointF a = path[i - 1], b = path[i];
    const int n = std::max(1, static_cast<int>(std::ceil(std::hypot(b.x() - a.x(), b.y() - a.y()))));
    for (int k = 0; k <= n; ++k) {
      const QPoint at = (a + (b - a) * (double(k) / n)).toPoint();
      if (!Inked(ink, at, reach)) {
        if (missing++ == 0) firstMissing = at;
      }
    }
  }
  EXPECT_EQ(missing, 0) << "first point of the path without ink: " << firstMissing.x() << ","
                        << firstMissing.y();
}

// A circle's ink goes all the way round: every ray from its centre, five
// degrees apart, meets ink between half its radius and a little beyond it.
void ExpectClosed(const platform::TBitmap32& ink, QPoint centre, int radius) {
  std::vector<int> open;
  for (int degrees = 0; degrees < 360; degrees += 5) {
    const double a = degrees * std::numbers::pi / 180;
    bool met = false;
    for (double r = radius * 0.5; r <= radius * 1.1 && !met; r += 0.5)
      met = Inked(ink, QPointF(centre.x() + r * std::cos(a), centre.y() + r * std::sin(a)).toPoint(), 0.5);
    if (!met) open.push_back(degrees);
  }
  EXPECT_TRUE(open.empty()) << "no ink round the circle at " << open.size() << " rays from " << open.front()
                            << " degrees";
}

// The extent of the ink in a band of rows, left of the slant.
std::pair<int, int> InkColumns(const platform::TBitmap32& ink, int top, int bottom) {
  int lo = ink.Width(), hi = -1;
  for (int y = top; y <= bottom; ++y)
    for (int x = 0; x < 600; ++x)
      if ((ink.PixelS(x, y) >> 24) > 128) {
        lo = std::min(lo, x);
        hi = std::max(hi, x);
      }
  return {lo, hi};
}

class LiveInk : public IntelligentModeTest {
 protected:
  void DrawEveryCase(const std::function<void(const std::vector<QPoint>&)>& draw) {
    // The teacher's pen of four pixels.
    CurrPenWidth = 4;
    EnterIntelligentMode();
    TfrmWinMode& w = *frmWinMode;
    for (const TInkCase& c : Cases()) {
      SCOPED_TRACE(c.Name);
      WaitForPen();
      const std::size_t before = Strokes(TEventKind::ekFree);
      draw(c.Path);
      ASSERT_TRUE(WaitUntil([&] { return Strokes(TEventKind::ekFree) == before + 1 && !w.bDown; }, 20000));
      if (c.Tolerance >= 0) ExpectInkAlong(w.Ink(), c.Path, c.Tolerance);
      EXPECT_TRUE(Inked(w.Ink(), c.Path.back(), 1.5)) << "no ink at the lift";
      if (c.Radius > 0) ExpectClosed(w.Ink(), c.Centre, c.Radius);
      // The screen shows it to the lift.
      const QPoint lift = c.Path.back();
      EXPECT_TRUE(WaitUntil(
          [&] { return !Near(RootPicture().pixelColor(lift), TDesktopStandIn::ColorAt(lift), 40); }, 20000))
          << "the screen has no ink at the lift";
    }
    // A straight stroke ends where the pen was lifted: it is inked from
    // its first point to its last, no shorter.
    const int half = (CurrPenWidth + 1) / 2;
    for (int y : {120, 200, 280}) {
      const auto [from, to] = InkColumns(w.Ink(), y - 6, y + 6);
      EXPECT_NEAR(from, 210 - half, 2) << "row " << y;
      EXPECT_NEAR(to, 540 + half, 2) << "row " << y;
    }

    // The capture replays the ink as the screen showed it, once the screen
    // shows all of the window's ink.
    const QRect inside(20, 20, kScreen.width() - 40, kScreen.height() - 40);
    int notShown = -1;
    EXPECT_TRUE(WaitUntil(
        [&] { return (notShown = InkNotShown(w.Ink(), w.geometry().topLeft(), RootPicture(), inside)) == 0; },
        20000))
        << notShown << " pixels of the ink not on the screen";
    const QImage shown = RootPicture();
    XClick(QPoint(kScreen.width() - 7, kGripY));
    ASSERT_TRUE(WaitUntil([&] { return !w.Sliding() && w.pnlToolR->x() == kScreen.width() - 84; }, 20000));
    XClick(Centre(w.btnCaptureR));
    ASSERT_TRUE(WaitUntil([&] { return board->isVisible() && NoteFileList.size() == 2 && !CaptureRunning(); },
                          30000));
    const auto file = std::filesystem::path(WorkArea) / std::filesystem::path(NoteFileList[1]);
    const QImage page(QString::fromStdU16String(file.u16string()));
    ASSERT_EQ(page.size(), kScreen);
    // Inside the capture's frame.
    const int inked = InkPixels(shown, inside);
    EXPECT_GT(inked, 3000);
    EXPECT_LE(UnmatchedInk(shown, page, inside), inked / 50) << "ink shown that the page lacks";
    EXPECT_LE(UnmatchedInk(page, shown, inside), inked / 50) << "ink on the page that was not shown";
  }
};

class LiveInkByFinger : public LiveInk {};
class LiveInkByStylus : public LiveInk {};
class LiveInkByMouse : public LiveInk {};

TEST_F(LiveInkByFinger, TheInkFollowsTheFingerToItsLiftForEveryStepSize) {
  if (!OnPrivateXServer()) {
    RunOnPrivateXServer("LiveInkByFinger.TheInkFollowsTheFingerToItsLiftForEveryStepSize", {kScreen, {}});
    return;
  }
  std::unique_ptr<TFinger> finger;
  DrawEveryCase([&](const std::vector<QPoint>& path) {
    if (!finger) finger = std::make_unique<TFinger>(frmWinMode->windowHandle());
    finger->Stroke(path);
  });
}

TEST_F(LiveInkByStylus, TheInkFollowsTheStylusToItsLiftForEveryStepSize) {
  if (!OnPrivateXServer()) {
    RunOnPrivateXServer("LiveInkByStylus.TheInkFollowsTheStylusToItsLiftForEveryStepSize", {kScreen, {}});
    return;
  }
  std::unique_ptr<TStylus> stylus;
  DrawEveryCase([&](const std::vector<QPoint>& path) {
    if (!stylus) stylus = std::make_unique<TStylus>(frmWinMode->windowHandle());
    stylus->Stroke(path);
  });
}

TEST_F(LiveInkByMouse, TheInkFollowsTheMouseToItsReleaseForEveryStepSize) {
  if (!OnPrivateXServer()) {
    RunOnPrivateXServer("LiveInkByMouse.TheInkFollowsTheMouseToItsReleaseForEveryStepSize", {kScreen, {}});
    return;
  }
  DrawEveryCase([](const std::vector<QPoint>& path) {
    // Moves in quick succession, as a hand drags: no pause that would make
    // the press a click on the program below.
    QStringList drag{"mousemove", QString::number(path[0].x()), QString::number(path[0].y()), "mousedown",
                     "1"};
    for (std::size_t i = 1; i < path.size(); ++i)
      drag << "sleep"
           << "0.01"
           << "mousemove" << QString::number(path[i].x()) << QString::number(path[i].y());
    drag << "mouseup"
         << "1";
    ASSERT_TRUE(XDo(drag));
  });
}

}  // namespace
}  // namespace veltra::test
