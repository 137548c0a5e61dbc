// The intelligent mode's own controls worked with the mouse: the colour
// panel and the width bar set the pen the ink is then drawn with, erase-all
// asks first and wipes the ink from the screen and from what a capture
// replays, and closing the window from the task bar (the window system's
// close request, with and without a window manager) brings the board back
// and ends the program as it closes, settings written.
#include <QImage>

#include "IntelligentModeFixture.h"
#include "TaskBar.h"
#include "platform/Colors.h"
#include "shared/KeltTracker.h"

namespace veltra::test {
namespace {

constexpr QSize kScreen(1280, 800);
constexpr int kGripY = (800 - 1080) / 2 + 600;
constexpr std::size_t kBlue = 12;

bool IsBlue(QColor c) {
  return c.blue() > 200 && c.red() < 60 && c.green() < 60;
}

// The rows of a column of the screen that show blue.
int BlueRowsAt(const QImage& screen, int x, int top, int bottom) {
  int n = 0;
  for (int y = top; y <= bottom; ++y) n += IsBlue(screen.pixelColor(x, y));
  return n;
}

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

class IntelligentControls : public IntelligentModeTest {
 protected:
  void SlideRightPanelIn() {
    XClick(QPoint(kScreen.width() - 7, kGripY));
    ASSERT_TRUE(WaitUntil(
        [&] { return !frmWinMode->Sliding() && frmWinMode->pnlToolR->x() == kScreen.width() - 84; }, 20000));
  }
};

TEST_F(IntelligentControls, TheColourPanelAndTheWidthBarSetTheInkAndEraseAllWipesIt) {
  if (!OnPrivateXServer()) {
    RunOnPrivateXServer("IntelligentControls.TheColourPanelAndTheWidthBarSetTheInkAndEraseAllWipesIt",
                        {kScreen, {}});
    return;
  }
  EnterIntelligentMode();
  TfrmWinMode& w = *frmWinMode;

  // The colour panel opens beside the right panel, shows its colours, and
  // a colour chosen is the ink's colour and the board's.
  SlideRightPanelIn();
  XClick(Centre(w.btnColorR));
  ASSERT_TRUE(WaitUntil([&] { return w.pnlColor->isVisible(); }, 20000));
  EXPECT_EQ(w.pnlColor->geometry().right(), w.pnlToolR->x() - 1);
  const QPoint blueButton = Centre(w.ColorButtons[kBlue]);
  EXPECT_TRUE(WaitUntil(
      [&] { return !Near(RootPicture().pixelColor(blueButton), TDesktopStandIn::ColorAt(blueButton)); },
      20000))
      << "the colour panel is not on the screen";
  XClick(blueButton);
  ASSERT_TRUE(WaitUntil([&] { return !w.pnlColor->isVisible(); }, 20000));
  EXPECT_EQ(board->PenColor(), PenColors[kBlue]);

  // The width bar: its top is the widest pen.
  SlideRightPanelIn();
  XClick(Centre(w.btnPenWidthR));
  ASSERT_TRUE(WaitUntil([&] { return w.pnlPenWidth->isVisible(); }, 20000));
  EXPECT_EQ(w.pnlPenWidth->y(), w.pnlToolR->y() + w.btnPenWidthR->y());
  XClick(w.trPenWidth->mapToGlobal(QPoint(w.trPenWidth->width() / 2, 15)));
  ASSERT_TRUE(WaitUntil([&] { return CurrPenWidth == 10; }, 20000));

  WaitForPen();
  Drag({300, 300}, {600, 300});
  ASSERT_TRUE(WaitUntil([&] { return IsBlue(RootPicture().pixelColor(450, 300)); }, 20000)) << "no blue ink";
  EXPECT_NEAR(BlueRowsAt(RootPicture(), 450, 280, 320), 10, 1);

  // And a narrow one from the bottom of the bar.
  SlideRightPanelIn();
  XClick(Centre(w.btnPenWidthR));
  ASSERT_TRUE(WaitUntil([&] { return w.pnlPenWidth->isVisible(); }, 20000));
  XClick(w.trPenWidth->mapToGlobal(QPoint(w.trPenWidth->width() / 2, 129)));
  ASSERT_TRUE(WaitUntil([&] { return CurrPenWidth == 2; }, 20000));
  WaitForPen();
  Drag({300, 500}, {600, 500});
  ASSERT_TRUE(WaitUntil([&] { return IsBlue(RootPicture().pixelColor(450, 500)); }, 20000));
  EXPECT_NEAR(BlueRowsAt(RootPicture(), 450, 480, 520), 2, 1);

  // Erase all asks first: No keeps the ink, Yes wipes it from the screen.
  AppInfo.ConfirmAllEraser = true;
  platform::TDialogScript::AnswerMessageBox(7);
  SlideRightPanelIn();
  XClick(Centre(w.btnEraseAllR));
  ASSERT_TRUE(WaitUntil([] { return platform::TDialogScript::Shown().size() == 1; }, 20000));
  WaitForPen();
  EXPECT_TRUE(IsBlue(RootPicture().pixelColor(450, 300)));
  EXPECT_EQ(Strokes(TEventKind::ekFree), 2u);
  platform::TDialogScript::AnswerMessageBox(6);
  SlideRightPanelIn();
  XClick(Centre(w.btnEraseAllR));
  ASSERT_TRUE(WaitUntil([] { return platform::TDialogScript::Shown().size() == 2; }, 20000));
  EXPECT_TRUE(WaitUntil(
      [] {
        const QImage screen = RootPicture();
        return !IsBlue(screen.pixelColor(450, 300)) && !IsBlue(screen.pixelColor(450, 500));
      },
      20000))
      << "the ink stayed on the screen";
  EXPECT_EQ(Strokes(TEventKind::ekFree), 0u);

  // A capture after it has no ink either.
  WaitForPen();
  SlideRightPanelIn();
  XClick(Centre(w.btnCaptureR));
  ASSERT_TRUE(
      WaitUntil([&] { return board->isVisible() && NoteFileList.size() == 2 && !CaptureRunning(); }, 30000));
  const auto file = std::filesystem::path(WorkArea) / std::filesystem::path(NoteFileList[1]);
  const QImage page(QString::fromStdU16String(file.u16string()));
  ASSERT_FALSE(page.isNull());
  EXPECT_EQ(BlueRowsAt(page, 450, 280, 320), 0);
  EXPECT_EQ(BlueRowsAt(page, 450, 480, 520), 0);
}

class IntelligentTaskBarClose : public IntelligentModeTest {
 protected:
  void CloseFromTheTaskBar() {
    EnterIntelligentMode();
    // Some ink, which no question keeps the program from closing over.
    TFinger finger(frmWinMode->windowHandle());
    finger.Stroke({{300, 300}, {310, 300}, {340, 300}, {380, 300}});
    const auto config = settingsDir / "Config.ini";
    std::error_code ec;
    std::filesystem::remove(config, ec);
    ASSERT_TRUE(AskWindowToClose(static_cast<unsigned long>(frmWinMode->winId())));
    ASSERT_TRUE(WaitUntil([&] { return !frmWinMode && !board->isVisible(); }, 30000))
        << "the board did not close";
    EXPECT_EQ(board->ClassState(), TClassState::csNoteDraw);
    EXPECT_TRUE(std::filesystem::is_regular_file(config)) << "the board did not close as the program does";
  }
};

TEST_F(IntelligentTaskBarClose, ClosingTheWindowFromTheTaskBarClosesTheProgram) {
  if (!OnPrivateXServer()) {
    RunOnPrivateXServer("IntelligentTaskBarClose.ClosingTheWindowFromTheTaskBarClosesTheProgram",
                        {kScreen, {}});
    return;
  }
  CloseFromTheTaskBar();
}

TEST_F(IntelligentTaskBarClose, ClosingTheWindowFromTheTaskBarClosesTheProgramUnderAWindowManager) {
  if (!OnPrivateXServer()) {
    RunOnPrivateXServer(
        "IntelligentTaskBarClose.ClosingTheWindowFromTheTaskBarClosesTheProgramUnderAWindowManager",
        {kScreen, "openbox"});
    return;
  }
  CloseFromTheTaskBar();
}

}  // namespace
}  // namespace veltra::test
