// In the intelligent mode a finger or a stylus works every control of the
// side panels as the mouse does: the grips slide the panels in, the colour
// panel and the width bar set the pen that then writes in that colour and
// width, the eraser and erase-all wipe the ink, the region capture opens,
// the capture makes a page and the board button goes back; no press on a
// control starts a stroke.
#include "IntelligentModeFixture.h"
#include "board/uMainBlock.h"
#include "platform/Colors.h"
#include "shared/KeltTracker.h"

namespace veltra::test {
namespace {

constexpr QSize kScreen(1280, 800);
// Panels are 1080 high and centred: their grips' middles lie here.
constexpr int kGripY = (800 - 1080) / 2 + 600;
// The width bar's track runs from 15 to 143; a press at 43 sets width 8,
// at 129 width 2.
constexpr int kWidth8 = 43;
constexpr int kWidth2 = 129;

// The rows of a column of the ink bitmap that the ink covers.
int InkThicknessAt(const platform::TBitmap32& ink, int x) {
  int n = 0;
  for (int y = 0; y < ink.Height(); ++y) n += (ink.PixelS(x, y) >> 24) > 128;
  return n;
}

bool AnyInk(const platform::TBitmap32& ink) {
  for (int y = 0; y < ink.Height(); ++y)
    for (int x = 0; x < ink.Width(); ++x)
      if ((ink.PixelS(x, y) >> 24) != 0) return true;
  return false;
}

QColor InkColour(const platform::TBitmap32& ink, QPoint at) {
  const std::uint32_t p = ink.PixelS(at.x(), at.y());
  return QColor(qRed(p), qGreen(p), qBlue(p));
}

class PanelPress : public IntelligentModeTest {
 protected:
  // Presses a control and checks that no stroke began.
  void Press(QWidget* control) {
    ASSERT_TRUE(control->isVisible()) << control->objectName().toStdString();
    const std::size_t before = WinMasterList.size();
    pointer->Tap(Centre(control));
    QApplication::processEvents();
    EXPECT_EQ(WinMasterList.size(), before) << "the press began a stroke";
  }
  void PressAt(QPoint at) {
    const std::size_t before = WinMasterList.size();
    pointer->Tap(at);
    QApplication::processEvents();
    EXPECT_EQ(WinMasterList.size(), before) << "the press began a stroke";
  }
  void SlideIn(bool right) {
    TfrmWinMode& w = *frmWinMode;
    PressAt(QPoint(right ? kScreen.width() - 7 : 7, kGripY));
    ASSERT_TRUE(WaitUntil(
        [&] {
          return !w.Sliding() && (right ? w.pnlToolR->x() == kScreen.width() - 84 : w.pnlToolL->x() == 0);
        },
        20000))
        << (right ? "right" : "left") << " panel stayed parked";
  }
  void Enter(const TMakePointer& make) {
    pointer.reset();
    EnterIntelligentMode();
    pointer = make(frmWinMode->windowHandle());
  }
  // A written stroke with the same pointer.
  void Write(int y) {
    std::vector<QPoint> path;
    for (int x = 300; x <= 500; x += 8) path.emplace_back(x, y);
    const std::size_t before = Strokes(TEventKind::ekFree);
    pointer->Stroke(path);
    ASSERT_EQ(Strokes(TEventKind::ekFree), before + 1);
  }

  void EveryControl(const TMakePointer& make) {
    Enter(make);
    AppInfo.ConfirmAllEraser = true;
    for (const bool right : {true, false}) {
      SCOPED_TRACE(right ? "right panel" : "left panel");
      TfrmWinMode& w = *frmWinMode;
      const int y = right ? 300 : 500;
      const std::size_t colour = right ? 9 : 13;
      const int trackY = right ? kWidth8 : kWidth2;
      const int width = right ? 8 : 2;

      // The colour panel: opens beside the panel, a colour sets the pen.
      SlideIn(right);
      Press(right ? w.btnColorR : w.btnColorL);
      ASSERT_TRUE(w.pnlColor->isVisible());
      EXPECT_EQ(w.pnlColor->x() < kScreen.width() / 2, !right);
      Press(w.ColorButtons[colour]);
      EXPECT_FALSE(w.pnlColor->isVisible());
      EXPECT_EQ(board->PenColor(), PenColors[colour]);

      // The width bar: a press on its track sets the width.
      Press(right ? w.btnPenWidthR : w.btnPenWidthL);
      ASSERT_TRUE(w.pnlPenWidth->isVisible());
      PressAt(w.trPenWidth->mapToGlobal(QPoint(w.trPenWidth->width() / 2, trackY)));
      EXPECT_EQ(CurrPenWidth, width);

      // The pen writes in them.
      Write(y);
      EXPECT_FALSE(w.pnlPenWidth->isVisible());
      EXPECT_TRUE(w.Parked());
      EXPECT_NEAR(InkThicknessAt(w.Ink(), 400), width, 1);
      const TColor c = PenColors[colour];
      EXPECT_TRUE(Near(InkColour(w.Ink(), {400, y}),
                       QColor(platform::GetRValue(c), platform::GetGValue(c), platform::GetBValue(c)), 2));
      ASSERT_TRUE(WaitUntil(
          [&] {
            return Near(RootPicture().pixelColor(400, y), InkColour(w.Ink(), {400, y}));
          },
          20000))
          << "no ink on the screen";

      // The eraser: on, it wipes; off again.
      SlideIn(right);
      TPngImageButton* eraser = right ? w.btnEraserR : w.btnEraserL;
      Press(eraser);
      EXPECT_EQ(eraser->Tag, 1);
      pointer->Stroke({{300, y}, {304, y}, {320, y}, {340, y}});
      EXPECT_EQ(Strokes(TEventKind::ekFreeEraser), 1u);
      EXPECT_EQ((w.Ink().PixelS(320, y) >> 24), 0u);
      EXPECT_NE((w.Ink().PixelS(450, y) >> 24), 0u);
      SlideIn(right);
      Press(eraser);
      EXPECT_EQ(eraser->Tag, 0);

      // Erase all, confirmed: the screen shows the desktop again.
      platform::TDialogScript::AnswerMessageBox(6);
      Press(right ? w.btnEraseAllR : w.btnEraseAllL);
      EXPECT_FALSE(AnyInk(w.Ink()));
      EXPECT_EQ(Strokes(TEventKind::ekFree), 0u);
      EXPECT_TRUE(WaitUntil(
          [&] {
            return Near(RootPicture().pixelColor(450, y), TDesktopStandIn::ColorAt({450, y}));
          },
          20000));
      WaitForPen();
    }
    EXPECT_EQ(platform::TDialogScript::Shown().size(), 2u);

    // The region capture opens its form; the right button leaves it.
    for (const bool right : {true, false}) {
      SCOPED_TRACE(right ? "right region capture" : "left region capture");
      bool formShown = false;
      OnCaptureForm([&](TCaptureRectForm& form) {
        formShown = true;
        XClick(QPoint(400, 300), 3);
        WaitUntil([&] { return !form.isVisible(); }, 20000);
      });
      SlideIn(right);
      Press(right ? frmWinMode->btnSelCaptureR : frmWinMode->btnSelCaptureL);
      ASSERT_TRUE(WaitUntil([&] { return formShown && frmWinMode->isVisible(); }, 30000));
      WaitForPen();
    }

    // The capture makes a page, the board button goes back; each from
    // either panel.
    for (const bool right : {true, false}) {
      SCOPED_TRACE(right ? "right capture" : "left capture");
      const std::size_t pages = NoteFileList.size();
      SlideIn(right);
      Press(right ? frmWinMode->btnCaptureR : frmWinMode->btnCaptureL);
      ASSERT_TRUE(WaitUntil([&] { return board->isVisible() && !frmWinMode && !CaptureRunning(); }, 30000));
      EXPECT_EQ(NoteFileList.size(), pages + 1);
      Enter(make);
    }
    for (const bool right : {true, false}) {
      SCOPED_TRACE(right ? "right board button" : "left board button");
      const std::size_t pages = NoteFileList.size();
      SlideIn(right);
      Press(right ? frmWinMode->btnRestoreR : frmWinMode->btnRestoreL);
      ASSERT_TRUE(WaitUntil([&] { return board->isVisible() && !frmWinMode; }, 30000));
      EXPECT_EQ(board->ClassState(), TClassState::csNoteDraw);
      EXPECT_EQ(NoteFileList.size(), pages);
      if (right) Enter(make);
    }
    pointer.reset();
    // Nothing of it reached the program below.
    EXPECT_TRUE(standIn->Events().filter("press").isEmpty());
  }

  std::unique_ptr<TPointer> pointer;
};

class PanelPressByFinger : public PanelPress {};
class PanelPressByStylus : public PanelPress {};

TEST_F(PanelPressByFinger, EveryControlOfThePanelsAnswersAFingerAsTheMouse) {
  if (!OnPrivateXServer()) {
    RunOnPrivateXServer("PanelPressByFinger.EveryControlOfThePanelsAnswersAFingerAsTheMouse", {kScreen, {}});
    return;
  }
  EveryControl(MakeFinger);
}

TEST_F(PanelPressByStylus, EveryControlOfThePanelsAnswersAStylusAsTheMouse) {
  if (!OnPrivateXServer()) {
    RunOnPrivateXServer("PanelPressByStylus.EveryControlOfThePanelsAnswersAStylusAsTheMouse", {kScreen, {}});
    return;
  }
  EveryControl(MakeStylus);
}

}  // namespace
}  // namespace veltra::test
