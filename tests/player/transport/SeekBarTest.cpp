// The window's position bar as a control: its thumb follows the replay, its
// band shows the repeat range, and a press, drag and release on it with the
// mouse jumps the replay to where it was let go.
#include "TransportFixture.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>

#include <cmath>

namespace veltra::test {
namespace {

class TransportSeekBar : public TransportTest {
 protected:
  void SetUp() override {
    TransportTest::SetUp();
    // The bar only jumps with a contents open.
    player::ContentsFile = u"lesson.vlt";
  }
  player::TVorskTracker& Bar() { return *W().jtMediaTracker; }

  void Mouse(QEvent::Type type, int x, Qt::MouseButtons buttons) {
    const QPointF local(x, Bar().height() / 2);
    QMouseEvent e(type, local, Bar().mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(&Bar(), &e);
    media.Deliver(W());
  }
  // The value the bar gives a thumb centre at x.
  double ValueAt(int x) {
    const double span = Bar().TumbMax() - Bar().TumbMin();
    return std::nearbyint((x - Bar().TumbMin()) / span * Bar().Maximum());
  }
  // The bar as painted, at the band's bottom row (the track's last row).
  QColor PixelOnBand(int x) {
    const QImage image = Bar().grab().toImage();
    return image.pixelColor(x, Bar().TrackRect().Bottom - 1);
  }
};

TEST_F(TransportSeekBar, WindowBarsAreTrackersWithTheirSetUp) {
  EXPECT_TRUE(Bar().SelEnable());
  EXPECT_TRUE(Bar().DrawStream());
  EXPECT_FALSE(Bar().ShowCaption());
  EXPECT_EQ(Bar().TumbWidth(), 10);
  EXPECT_EQ(Bar().TrackHeight(), 6);
  EXPECT_EQ(Bar().height(), 12);
  EXPECT_EQ(Bar().width(), W().pnlBar->width()) << "the bar spans the window";
  EXPECT_EQ(W().jtVolume->Maximum(), 100);
  EXPECT_EQ(W().jtVolume->TumbHeight(), 10);
  EXPECT_FALSE(W().jtVolume->SelEnable());
}

TEST_F(TransportSeekBar, ThumbFollowsThePlayPosition) {
  OpenAndPlay();
  ASSERT_DOUBLE_EQ(Bar().Maximum(), 600);
  const int span = Bar().TumbMax() - Bar().TumbMin();
  ASSERT_GT(span, 100);
  for (double pos : {0.0, 150.0, 299.5, 600.0}) {
    SCOPED_TRACE(pos);
    media.Pos = pos;
    W().ShowPlayPosition();
    EXPECT_DOUBLE_EQ(Bar().Value(), pos);
    EXPECT_EQ(Bar().TumbPosition(), Bar().TumbMin() + static_cast<int>(std::nearbyint(pos / 600 * span)));
  }
  // A position past the known length leaves the bar where it was.
  media.Pos = 300;
  W().ShowPlayPosition();
  media.Length = 700;
  media.Pos = 650;
  W().ShowPlayPosition();
  EXPECT_DOUBLE_EQ(Bar().Value(), 300);
}

TEST_F(TransportSeekBar, BandShowsTheRepeatRange) {
  OpenAndPlay();
  media.Pos = 0;
  W().ShowPlayPosition();  // thumb at the far left, out of the way
  const QColor band = QColor(0, 255, 255);  // the selection colour
  const int L = Bar().TrackRect().Left, R = Bar().TrackRect().Right;
  const auto X = [&](double value) { return L + static_cast<int>(std::nearbyint((R - L) / 600.0 * value)); };

  EXPECT_NE(PixelOnBand(X(300)), band) << "no range, no band";
  media.Pos = 150;
  Char('[');
  media.Pos = 450;
  Char(']');
  ASSERT_DOUBLE_EQ(Bar().SelStart(), 150);
  ASSERT_DOUBLE_EQ(Bar().SelEnd(), 450);
  media.Pos = 0;
  W().ShowPlayPosition();
  EXPECT_EQ(PixelOnBand(X(160)), band);
  EXPECT_EQ(PixelOnBand(X(300)), band);
  EXPECT_EQ(PixelOnBand(X(440)), band);
  EXPECT_NE(PixelOnBand(X(140)), band);
  EXPECT_NE(PixelOnBand(X(460)), band);

  Char('\\');
  EXPECT_NE(PixelOnBand(X(300)), band) << "cleared";
}

TEST_F(TransportSeekBar, DragAndReleaseJumps) {
  OpenAndPlay();
  media.Pos = 100;
  W().ShowPlayPosition();
  const int mid = (Bar().TumbMin() + Bar().TumbMax()) / 2;
  const int to = Bar().TumbMin() + (Bar().TumbMax() - Bar().TumbMin()) * 3 / 4;

  Mouse(QEvent::MouseButtonPress, mid, Qt::LeftButton);
  EXPECT_EQ(media.State, 2) << "the press pauses";
  EXPECT_DOUBLE_EQ(media.Pos, 100) << "no jump before the release";
  Mouse(QEvent::MouseMove, to, Qt::LeftButton);
  EXPECT_DOUBLE_EQ(Bar().Value(), ValueAt(to));
  // A step that still shows the play position does not pull the thumb away.
  media.Pos = 101;
  W().ShowPlayPosition();
  EXPECT_DOUBLE_EQ(Bar().Value(), ValueAt(to));
  Mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
  EXPECT_DOUBLE_EQ(media.Pos, ValueAt(to));
  EXPECT_DOUBLE_EQ(W().ViewingPosition(), ValueAt(to));
  EXPECT_EQ(media.State, 3) << "playing before the press: plays on";
  EXPECT_FALSE(player::JumpInProgress);

  // Paused before: a click jumps and stays paused.
  W().btnPlayClick();
  media.Deliver(W());
  Mouse(QEvent::MouseButtonPress, mid, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, mid, Qt::NoButton);
  EXPECT_DOUBLE_EQ(media.Pos, ValueAt(mid));
  EXPECT_EQ(media.State, 2);
}

TEST_F(TransportSeekBar, BarIsLockedWhileARepeatRangeIsSet) {
  OpenAndPlay();
  media.Pos = 100;
  Char('[');
  media.Pos = 200;
  Char(']');
  const int to = Bar().TumbMin() + (Bar().TumbMax() - Bar().TumbMin()) / 10;
  Mouse(QEvent::MouseButtonPress, to, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
  EXPECT_DOUBLE_EQ(media.Pos, 200);
  Char('\\');
  Mouse(QEvent::MouseButtonPress, to, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
  EXPECT_DOUBLE_EQ(media.Pos, ValueAt(to)) << "free again once the range is cleared";
}

TEST_F(TransportSeekBar, NoJumpWithoutAnOpenContents) {
  OpenAndPlay();
  player::ContentsFile.clear();
  media.Pos = 100;
  W().ShowPlayPosition();
  const int to = Bar().TumbMin() + (Bar().TumbMax() - Bar().TumbMin()) / 2;
  Mouse(QEvent::MouseButtonPress, to, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
  EXPECT_DOUBLE_EQ(media.Pos, 100);
  EXPECT_EQ(media.State, 3);
}

}  // namespace
}  // namespace veltra::test
