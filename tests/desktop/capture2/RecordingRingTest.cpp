// During a screen recording the floating window's ring of modes offers the
// window mode only, as the bar's strip of window modes does: the intelligent
// mode, which would take the pointer of the screen being recorded, is not
// on it, and a press where it stood starts nothing. It is back once the
// recording stops.
#include <gtest/gtest.h>

#include <QTest>
#include <QWindow>

#include "board/desktop/uWinMode.h"
#include "board/recording/RecordingFixture.h"
#include "board/uFloatMain.h"
#include "board/uFloatPen.h"
#include "board/uFloatRec.h"
#include "support/BoardParts.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;

class RecordingRing : public RecordingTest {
 protected:
  // A click on a rim button of the floating window, where its face is.
  static void ClickRim(TfrmFloatMain& disc, TEzRgnBtn* button) {
    QTest::mouseClick(disc.windowHandle(), Qt::LeftButton, {}, button->pos() + QPoint(26, 26));
  }
  static void ClickOnRing(QWidget& ring, QWidget* button) {
    QTest::mouseClick(ring.windowHandle(), Qt::LeftButton, {}, button->geometry().center());
  }
};

TEST_F(RecordingRing, DuringAScreenRecordingThePenRingOffersNoIntelligentMode) {
  fs::create_symlink(fs::path(VELTRA_TEST_ENCODER_DIR) / "libFramegrab.so", program / "libFramegrab.so");
  SetIni(u"Option", u"ToolPos", u"1");
  TfrmCanvas& b = StartRecordingBoard(2);
  ASSERT_TRUE(
      WaitUntil([&] { return b.windowHandle() && b.windowHandle()->isExposed() && !b.FirstShow; }, 20000));
  AppInfo.ContentsType = 2;
  QTest::mouseClick(ToolButton(b, "btnRec"), Qt::LeftButton, {}, ToolButton(b, "btnRec")->rect().center());
  ASSERT_EQ(b.RecState(), TRecState::rcScreenRecording);

  // The tool bar floats: the disc's ring of selection kinds and modes.
  MenuItem(b, "mnuFloating")->trigger();
  ASSERT_EQ(b.ToolPosition(), TToolPosition::fpFloating);
  TfrmFloatMain& disc = *FloatMainOf(b);
  ASSERT_TRUE(WaitUntil([&] { return disc.isVisible() && disc.windowHandle()->isExposed(); }, 20000));
  TfrmFloatPen& ring = *FloatPenOf(b);
  ClickRim(disc, disc.btnPenMode);
  ASSERT_TRUE(WaitUntil([&] { return ring.isVisible(); }, 20000));
  EXPECT_TRUE(ring.btnSwapMode->isVisible());
  EXPECT_FALSE(ring.btnSwapModeInteligent->isVisible())
      << "the ring offers the intelligent mode while recording";
  ClickOnRing(ring, ring.btnSwapModeInteligent);
  WaitUntil([] { return false; }, 300);
  EXPECT_FALSE(frmWinMode) << "a press where the button stood started a desktop mode";
  EXPECT_EQ(b.ClassState(), TClassState::csNoteDraw);
  EXPECT_EQ(b.RecState(), TRecState::rcScreenRecording);

  // The recording stops from the disc's recording ring; the ring of modes
  // offers the intelligent mode again.
  ClickRim(disc, disc.btnRec);
  TfrmFloatRec& rec = *FloatRecOf(b);
  ASSERT_TRUE(WaitUntil([&] { return rec.isVisible(); }, 20000));
  ClickOnRing(rec, rec.btnStop);
  ASSERT_TRUE(WaitUntil([&] { return b.RecState() == TRecState::rcStop; }, 30000));
  ClickRim(disc, disc.btnPenMode);
  ASSERT_TRUE(WaitUntil([&] { return ring.isVisible(); }, 20000));
  EXPECT_TRUE(ring.btnSwapModeInteligent->isVisible());
}

}  // namespace
}  // namespace veltra::test
