// A change of display in the intelligent mode: the window and its panels
// take the new screen, the ink drawn before stays on the screen where it
// was, new ink shows wherever it is drawn on a larger screen, and a capture
// replays exactly the ink the teacher sees. The X server's monitor is
// changed with xrandr, as a display settings tool does.
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include "IntelligentModeFixture.h"
#include "platform/Colors.h"

namespace veltra::test {
namespace {

// The X server's screen; the monitor shows the smaller part of it at first.
constexpr QSize kLarge(1600, 1000);
constexpr QSize kSmall(1280, 800);
constexpr std::size_t kRed = 9;

bool XRandr(const QStringList& arguments) {
  QProcess xrandr;
  xrandr.start("xrandr", arguments);
  return xrandr.waitForFinished(10000) && xrandr.exitCode() == 0;
}

bool SmallMonitor() {
  return XRandr({"--setmonitor", "veltra", "1280/325x800/203+0+0", "screen"});
}

bool LargeMonitor() {
  return XRandr({"--delmonitor", "veltra"});
}

bool IsRed(QColor c) {
  return c.red() > 200 && c.green() < 60 && c.blue() < 60;
}

class IntelligentDisplayChange : public IntelligentModeTest {
 protected:
  void BeforeBoard() override {
    if (QStandardPaths::findExecutable("xrandr").isEmpty()) VELTRA_MISSING("xrandr is not installed");
    ASSERT_TRUE(SmallMonitor());
    ASSERT_TRUE(WaitUntil([] { return platform::CurrentScreenMetrics().Width == kSmall.width(); }, 10000));
  }

  void WaitForWindowSize(QSize size) {
    ASSERT_TRUE(WaitUntil(
        [&] {
          return frmWinMode && frmWinMode->size() == size && frmWinMode->pnlToolR->x() == size.width() - 15;
        },
        20000))
        << "window " << frmWinMode->width() << "x" << frmWinMode->height();
  }
};

TEST_F(IntelligentDisplayChange, TheInkStaysShownAndRecordedAlikeAcrossAChangeOfScreen) {
  if (!OnPrivateXServer()) {
    RunOnPrivateXServer("IntelligentDisplayChange.TheInkStaysShownAndRecordedAlikeAcrossAChangeOfScreen",
                        {kLarge, {}});
    return;
  }
  // The teacher's red pen of four pixels.
  board->SetPenColor(PenColors[kRed]);
  CurrPenWidth = 4;
  EnterIntelligentMode();
  TfrmWinMode& w = *frmWinMode;
  ASSERT_EQ(w.size(), kSmall);
  TFinger finger(w.windowHandle());
  std::vector<QPoint> first;
  for (int x = 300; x <= 600; x += 10) first.emplace_back(x, 300);
  finger.Stroke(first);
  ASSERT_TRUE(WaitUntil([] { return IsRed(RootPicture().pixelColor(450, 300)); }, 20000));

  // A taller and wider screen: the panels stand at its edges, the ink
  // stays where it was.
  ASSERT_TRUE(LargeMonitor());
  WaitForWindowSize(kLarge);
  EXPECT_EQ(w.InkTileColumns(), (kLarge.width() + 127) / 128);
  EXPECT_EQ(w.InkTileRows(), (kLarge.height() + 127) / 128);
  EXPECT_EQ(w.pnlToolL->x(), 15 - 84);
  EXPECT_EQ(w.pnlToolR->y(), (kLarge.height() - 1080) / 2);
  EXPECT_TRUE(WaitUntil([] { return IsRed(RootPicture().pixelColor(450, 300)); }, 20000))
      << "the ink went from the screen";
  EXPECT_TRUE(IsRed(QColor::fromRgba(w.Ink().PixelS(450, 300))));

  // Ink in the new part of the screen, below and right of the old one.
  WaitForPen();
  std::vector<QPoint> second;
  for (int x = 1300; x <= 1540; x += 12) second.emplace_back(x, 950);
  finger.Stroke(second);
  for (QPoint at : {QPoint(1310, 950), QPoint(1420, 950), QPoint(1538, 950)})
    EXPECT_TRUE(WaitUntil([&] { return IsRed(RootPicture().pixelColor(at)); }, 20000))
        << "no ink at " << at.x() << "," << at.y();
  // Only where it was drawn.
  for (QPoint at : {QPoint(1420, 850), QPoint(1200, 950), QPoint(1420, 990)})
    EXPECT_FALSE(IsRed(RootPicture().pixelColor(at))) << at.x() << "," << at.y();

  // Back to the smaller screen: the first stroke is still shown.
  ASSERT_TRUE(SmallMonitor());
  WaitForWindowSize(kSmall);
  EXPECT_TRUE(WaitUntil([] { return IsRed(RootPicture().pixelColor(450, 300)); }, 20000));
  const QImage shown = RootPicture().copy(QRect(QPoint(0, 0), kSmall));

  // The capture of the screen holds the ink as it was shown.
  const std::size_t pages = NoteFileList.size();
  finger.Tap(QPoint(kSmall.width() - 7, (kSmall.height() - 1080) / 2 + 600));
  ASSERT_TRUE(WaitUntil([&] { return !w.Sliding() && w.pnlToolR->x() == kSmall.width() - 84; }, 20000));
  finger.Tap(Centre(w.btnCaptureR));
  ASSERT_TRUE(WaitUntil([&] { return board->isVisible() && !frmWinMode && !CaptureRunning(); }, 30000));
  ASSERT_EQ(NoteFileList.size(), pages + 1);
  const auto file = std::filesystem::path(WorkArea) / std::filesystem::path(NoteFileList[pages]);
  const QImage page(QString::fromStdU16String(file.u16string()));
  ASSERT_EQ(page.size(), kSmall);
  // Red where the screen showed red, to the pixel.
  const auto redNear = [](const QImage& picture, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (IsRed(picture.pixelColor(x + dx, y + dy))) return true;
    return false;
  };
  int inked = 0, lacking = 0, extra = 0;
  for (int y = 280; y <= 320; ++y)
    for (int x = 280; x <= 620; ++x) {
      const bool onScreen = IsRed(shown.pixelColor(x, y)), onPage = IsRed(page.pixelColor(x, y));
      inked += onScreen;
      lacking += onScreen && !redNear(page, x, y);
      extra += onPage && !redNear(shown, x, y);
    }
  EXPECT_GT(inked, 300 * 3);
  EXPECT_LE(lacking, inked / 50) << "ink shown that the page lacks";
  EXPECT_LE(extra, inked / 50) << "ink on the page that was not shown";
}

}  // namespace
}  // namespace veltra::test
