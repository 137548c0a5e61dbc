// The board's trackbar: its geometry, values and their limits, the caption
// on the thumb (horizontal and vertical), dragging with the mouse on a shown
// control, and the marks, bands and background as they are painted.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <ostream>
#include <vector>

#include "shared/KeltTracker.h"

namespace veltra {
namespace {

// Rectangles as the layout states them: left, top, exclusive right and bottom.
struct Edges {
  int l, t, r, b;
  bool operator==(const Edges&) const = default;
};
// GoogleTest picks this overload up by its argument type, so a failed comparison prints as (5, 4)
// - (25, 20) and not as raw bytes.
void PrintTo(const Edges& e, std::ostream* os) {
  *os << "(" << e.l << ", " << e.t << ") - (" << e.r << ", " << e.b << ")";
}
// QRect::right() and bottom() name the last pixel inside, so the exclusive edge is computed from
// the width and height: a rectangle 20 wide at left 5 has right() 24 but gives r = 25.
Edges Of(const QRect& r) {
  return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// Renders the widget into a picture through its own painting. The fixed 32-bit RGB format gives
// pixelColor() opaque values that compare equal to plain QColor constants.
QImage Picture(QWidget& w) {
  return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// A shown tracker the tests click on as a user does.
struct ShownTracker {
  TKeltTracker bar;
  std::vector<double> changes;
  // The callback captures this, so the struct must stay where it was built; the tests construct it
  // in place. The exposure check is an EXPECT because a fatal assertion cannot be used in a
  // constructor.
  explicit ShownTracker(QSize size = {150, 24}) {
    bar.resize(size);
    bar.OnChangedValue = [this](TKeltTracker*, double v) { changes.push_back(v); };
    bar.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&bar));
  }
};

// The thumb's centre travels from 15 to 135, which leaves 120 pixels for the default range of 0 to
// 100. At value 0 the 20 pixel thumb is centred on 15 and so reaches left of the track, from 5 to
// 25. The hit area is as tall as the thumb but only as long as the track.
TEST(KeltTrackerGeometry, DefaultBarLaysOutTrackHitAreaAndThumb) {
  TKeltTracker bar;
  EXPECT_EQ(bar.size(), QSize(150, 24));
  EXPECT_EQ(bar.TumbMin(), 15);
  EXPECT_EQ(bar.TumbMax(), 135);
  EXPECT_EQ(Of(bar.TrackRect()), (Edges{15, 9, 135, 15}));
  EXPECT_EQ(Of(bar.HitRect()), (Edges{15, 4, 135, 20}));
  EXPECT_EQ(Of(bar.TumbRect()), (Edges{5, 4, 25, 20}));
  EXPECT_EQ(bar.Caption(), "0");
}

// The position is derived again from the value after a resize: the travel is now 235 - 15 = 220
// pixels, and half of it puts the centre at 15 + 110 = 125.
TEST(KeltTrackerGeometry, AResizedBarKeepsTheValueAtItsPlace) {
  ShownTracker t;
  t.bar.SetValue(50);
  t.bar.resize(250, 24);
  EXPECT_EQ(t.bar.TumbMax(), 235);
  EXPECT_EQ(t.bar.TumbPosition(), 125);
  EXPECT_EQ(Of(t.bar.TumbRect()), (Edges{115, 4, 135, 20}));
}

TEST(KeltTrackerGeometry, VerticalBarRunsDownItsHeight) {
  ShownTracker t({24, 150});
  TKeltTracker& bar = t.bar;
  // The test swaps the thumb's width and height by hand after turning the bar. The expected
  // rectangles are then those of the default bar with x and y exchanged.
  bar.SetOrientation(TkthOrientation::kthVertical);
  bar.SetTumbWidth(16);
  bar.SetTumbHeight(20);
  EXPECT_EQ(bar.TumbMin(), 15);
  EXPECT_EQ(bar.TumbMax(), 135);
  EXPECT_EQ(Of(bar.TrackRect()), (Edges{9, 15, 15, 135}));
  EXPECT_EQ(Of(bar.HitRect()), (Edges{4, 15, 20, 135}));
  EXPECT_EQ(Of(bar.TumbRect()), (Edges{4, 5, 20, 25}));
}

TEST(KeltTrackerValues, WritesOutsideTheRangeAreIgnoredAndTheValueFollowsTheLimits) {
  TKeltTracker bar;
  bar.SetValue(40);
  bar.SetValue(100.5);  // above Maximum
  bar.SetValue(-1);     // below Minimum
  EXPECT_EQ(bar.Value(), 40);
  // Unlike a refused write, a new limit that passes the value drags the value along: 40 becomes
  // 30, the new end of the range, so the thumb stands at the far end.
  bar.SetMaximum(30);
  EXPECT_EQ(bar.Value(), 30);
  EXPECT_EQ(bar.TumbPosition(), 135);

  bar.SetMinimum(30);  // not below Maximum
  bar.SetMinimum(31);
  bar.SetMaximum(0);  // not above Minimum
  bar.SetMaximum(-5);
  EXPECT_EQ(bar.Minimum(), 0);
  EXPECT_EQ(bar.Maximum(), 30);

  bar.SetMinimum(10);
  bar.SetValue(5);
  // The write of 5 falls below the new minimum of 10 and is ignored, not clamped, so the value is
  // still the 30 from before.
  EXPECT_EQ(bar.Value(), 30);
  bar.SetMaximum(50);
  bar.SetValue(10);
  // The lower limit pulls in the same way: the value 10 is raised to 20, which is now the start of
  // the track at 15.
  bar.SetMinimum(20);
  EXPECT_EQ(bar.Value(), 20);
  EXPECT_EQ(bar.TumbPosition(), 15);

  // The sizes that do not fit the control are refused.
  bar.SetTumbHeight(24);
  // The bar is 24 high and a size equal to that is already too large, so the thumb keeps its 16
  // and the track its 6.
  bar.SetTrackHeight(24);
  EXPECT_EQ(bar.TumbHeight(), 16);
  EXPECT_EQ(bar.TrackHeight(), 6);
}

struct FloatCase {
  double value;
  const char* text;
};
// Names the failing case by its expected text.
void PrintTo(const FloatCase& c, std::ostream* os) {
  *os << c.text;
}
class FloatText : public ::testing::TestWithParam<FloatCase> {};
TEST_P(FloatText, FifteenDigitsInThePlatformsForm) {
  EXPECT_EQ(FloatToStr(GetParam().value), GetParam().text);
}
// The values sit on both sides of each change of form: 0.0001 is written out while 0.00001 takes
// an exponent, and fifteen whole digits are written out while 1e15 takes one. The exponent has no
// plus sign and no padding zeros. 119.0 / 120 * 100 is what a click one pixel before the end of a
// 120 pixel track gives.
INSTANTIATE_TEST_SUITE_P(KeltTrackerCaption, FloatText,
                         ::testing::Values(FloatCase{50, "50"}, FloatCase{0, "0"}, FloatCase{-2.5, "-2.5"},
                                           FloatCase{1.0 / 3, "0.333333333333333"},
                                           FloatCase{119.0 / 120 * 100, "99.1666666666667"},
                                           FloatCase{0.0001, "0.0001"}, FloatCase{0.00001, "1E-5"},
                                           FloatCase{1.5e-7, "1.5E-7"},
                                           FloatCase{123456789012345, "123456789012345"},
                                           FloatCase{1e15, "1E15"}, FloatCase{1e20, "1E20"},
                                           FloatCase{-2.25e100, "-2.25E100"}));

TEST(KeltTrackerMouse, AClickOnTheTrackMovesTheThumbAndReportsTheValue) {
  ShownTracker t;
  // The click at 75 is 60 of the 120 pixels along the track, hence 50. The change is reported once
  // for the whole press and release.
  QTest::mouseClick(&t.bar, Qt::LeftButton, {}, QPoint(75, 12));
  EXPECT_EQ(t.bar.Value(), 50);
  EXPECT_EQ(t.bar.Caption(), "50");
  EXPECT_EQ(t.changes, std::vector<double>{50});
  EXPECT_EQ(Of(t.bar.TumbRect()), (Edges{65, 4, 85, 20}));
  // The thumb is drawn where it went: its raised frame and its face.
  const QImage shot = Picture(t.bar);
  EXPECT_EQ(shot.pixelColor(65, 10), QColor(255, 255, 255));
  EXPECT_EQ(shot.pixelColor(84, 10), QColor(0, 0, 0));
  EXPECT_EQ(shot.pixelColor(66, 5), QColor(192, 192, 192));
  EXPECT_EQ(shot.pixelColor(40, 10), QColor(128, 128, 128));  // bare track

  // Outside the hit area (above it, beyond its ends) nothing moves.
  for (QPoint at : {QPoint(40, 3), QPoint(140, 12), QPoint(14, 12), QPoint(40, 20)})
    QTest::mouseClick(&t.bar, Qt::LeftButton, {}, at);
  EXPECT_EQ(t.bar.Value(), 50);
  EXPECT_EQ(t.changes.size(), 1u);
  // Only the left button drags.
  QTest::mouseClick(&t.bar, Qt::RightButton, {}, QPoint(30, 12));
  // The right click at 30 lies inside the hit area, so the button alone is the reason it is
  // ignored.
  EXPECT_EQ(t.bar.Value(), 50);
}

TEST(KeltTrackerMouse, DraggingFollowsThePointerAlongTheTrack) {
  ShownTracker t;
  // The press already sets a value: (27 - 15) / 120 * 100 = 10. The move to 45 gives 25, and the
  // move and release at 300 report nothing, which leaves exactly two changes.
  QTest::mousePress(&t.bar, Qt::LeftButton, {}, QPoint(27, 12));
  QTest::mouseMove(&t.bar, QPoint(45, 12));
  QTest::mouseMove(&t.bar, QPoint(300, 12));  // off the end: the thumb stays
  QTest::mouseRelease(&t.bar, Qt::LeftButton, {}, QPoint(300, 12));
  ASSERT_EQ(t.changes.size(), 2u);
  EXPECT_EQ(t.changes[0], 10);
  EXPECT_EQ(t.changes[1], 25);
  EXPECT_EQ(t.bar.Caption(), "25");
  EXPECT_EQ(t.bar.TumbPosition(), 45);
}

TEST(KeltTrackerMouse, VerticalBarShowsItsLargestNumberAtTheTop) {
  ShownTracker t({24, 150});
  t.bar.SetOrientation(TkthOrientation::kthVertical);
  t.bar.SetTumbWidth(16);
  t.bar.SetTumbHeight(20);
  // The limits are 1 and 20 and the caption counts from the other end, as 1 + 20 minus the rounded
  // value. The value itself still grows downwards: 1 at the top is captioned 20.
  t.bar.SetMinimum(1);
  t.bar.SetMaximum(20);
  QTest::mouseClick(&t.bar, Qt::LeftButton, {}, QPoint(12, 15));
  EXPECT_EQ(t.bar.Value(), 1);
  EXPECT_EQ(t.bar.Caption(), "20");
  // The lowest pixel in the hit area is 134, since 135 is exclusive. It gives 1 + 119 / 120 * 19,
  // about 19.84, which rounds to 20 and is captioned 1.
  QTest::mouseClick(&t.bar, Qt::LeftButton, {}, QPoint(12, 134));
  EXPECT_EQ(t.bar.Caption(), "1");
  QTest::mouseClick(&t.bar, Qt::LeftButton, {}, QPoint(12, 75));
  // Halfway down gives 1 + 0.5 * 19 = 10.5. The caption tells the order of the steps: rounding
  // first gives 21 - 10 = 11, while subtracting first would give 10.5 and then 10.
  EXPECT_DOUBLE_EQ(t.bar.Value(), 10.5);
  EXPECT_EQ(t.bar.Caption(), "11");  // 10.5 rounds to the even 10
  EXPECT_EQ(Of(t.bar.TumbRect()), (Edges{4, 65, 20, 85}));
}

TEST(KeltTrackerCaption, TheCaptionIsDrawnOnTheThumbInItsColour) {
  ShownTracker t({150, 40});
  t.bar.SetTumbWidth(60);
  t.bar.SetTumbHeight(30);
  t.bar.SetValue(50);
  t.bar.SetCaptionColor(QColor(0, 0, 255));
  // Counts the pixels of the caption's blue inside the thumb's one pixel frame. The limits keep
  // the other colours out: the grey face has blue 192, below 200, and white has red 255, above
  // 150. Softened edges of the digits may still count.
  auto inkOnThumb = [&] {
    const QImage shot = Picture(t.bar);
    int ink = 0;
    const QRect face = t.bar.TumbRect().adjusted(1, 1, -1, -1);
    for (int y = face.top(); y <= face.bottom(); ++y)
      for (int x = face.left(); x <= face.right(); ++x) ink += shot.pixelColor(x, y).blue() > 200 &&
                                                               shot.pixelColor(x, y).red() < 150;
    return ink;
  };
  EXPECT_GT(inkOnThumb(), 0);
  t.bar.SetShowCaption(false);
  EXPECT_EQ(inkOnThumb(), 0);
}

TEST(KeltTrackerSelection, MarksAndRangesArePaintedOverTheTrack) {
  ShownTracker t;
  t.bar.SetSelStart(10);  // not enabled: nothing is kept
  EXPECT_EQ(t.bar.SelStart(), -1);
  t.bar.SetSelEnable(true);

  // Pixel 39 is 24 of 120 along the track, hence 20, and pixel 111 below is 96 of 120, hence 80.
  // Each mark takes the bar's value at that moment, so the click has to come before the setter.
  QTest::mouseClick(&t.bar, Qt::LeftButton, {}, QPoint(39, 12));  // value 20
  t.bar.SetSelStart(t.bar.Value());
  t.bar.SelsAdd();  // the end is not set yet
  EXPECT_TRUE(t.bar.Sels().empty());
  QTest::mouseClick(&t.bar, Qt::LeftButton, {}, QPoint(111, 12));  // value 80
  t.bar.SetSelEnd(t.bar.Value());
  // A mark's position is two pixels left of the thumb's centre for the same value: 37 for the
  // click at 39 and 109 for the one at 111.
  EXPECT_EQ(t.bar.SelStartPos(), 37);
  EXPECT_EQ(t.bar.SelEndPos(), 109);

  const QColor red(255, 0, 0), cyan(0, 255, 255);
  QImage shot = Picture(t.bar);
  EXPECT_EQ(shot.pixelColor(37, 0), red);  // start mark
  EXPECT_EQ(shot.pixelColor(37, 3), red);  // its tip, above the thumb
  EXPECT_EQ(shot.pixelColor(109, 1), red);
  EXPECT_EQ(shot.pixelColor(60, 0), QColor(192, 192, 192));
  // The band runs from the start mark and stops short of the thumb on the end.
  EXPECT_EQ(shot.pixelColor(37, 10), red);
  EXPECT_EQ(shot.pixelColor(95, 12), red);
  EXPECT_EQ(shot.pixelColor(36, 12), QColor(128, 128, 128));
  // The thumb centred on 111 covers 101 to 121. Pixel 99 just before it is still bare track, so
  // the band ends earlier than the thumb begins.
  EXPECT_EQ(shot.pixelColor(99, 12), QColor(128, 128, 128));

  t.bar.SelsAdd();
  // Clearing the current marks does not touch the range that SelsAdd() has stored.
  t.bar.SelClear();
  ASSERT_EQ(t.bar.Sels().size(), 1u);
  EXPECT_EQ(t.bar.Sels()[0].StartValue, 20);
  EXPECT_EQ(t.bar.Sels()[0].EndValue, 80);
  EXPECT_EQ(t.bar.SelStart(), -1);
  // Moves the thumb to 115 to 135, so that it no longer covers pixel 108 near the end of the kept
  // range.
  QTest::mouseClick(&t.bar, Qt::LeftButton, {}, QPoint(125, 12));
  shot = Picture(t.bar);
  EXPECT_EQ(shot.pixelColor(37, 0), QColor(192, 192, 192));  // marks gone
  EXPECT_EQ(shot.pixelColor(60, 12), cyan);                  // the kept range
  EXPECT_EQ(shot.pixelColor(108, 12), cyan);

  t.bar.SetSelEnable(false);  // ranges are drawn only while enabled
  shot = Picture(t.bar);
  EXPECT_EQ(shot.pixelColor(60, 12), QColor(128, 128, 128));
  t.bar.SetSelEnable(true);
  t.bar.SelsClear();
  EXPECT_EQ(Picture(t.bar).pixelColor(60, 12), QColor(128, 128, 128));
}

TEST(KeltTrackerBackground, TheBackPictureIsTiledAndTheColourOtherwiseFills) {
  ShownTracker t;
  // Without a caption the thumb's face is plain grey wherever it is sampled.
  t.bar.SetShowCaption(false);
  t.bar.SetBackBorder(true);
  QImage shot = Picture(t.bar);
  EXPECT_EQ(shot.pixelColor(0, 0), QColor(0, 0, 0));
  EXPECT_EQ(shot.pixelColor(149, 23), QColor(0, 0, 0));
  EXPECT_EQ(shot.pixelColor(2, 2), QColor(192, 192, 192));

  QImage tile(7, 5, QImage::Format_RGB32);
  tile.fill(QColor(0, 128, 0));
  // One odd pixel in the corner of the 7 by 5 tile marks where each copy starts: (140, 5) and
  // (147, 20) are whole multiples of 7 and 5.
  tile.setPixelColor(0, 0, QColor(255, 0, 255));
  t.bar.SetBackBitmap(tile);
  shot = Picture(t.bar);
  for (QPoint at : {QPoint(0, 0), QPoint(140, 5), QPoint(147, 20)})
    EXPECT_EQ(shot.pixelColor(at), QColor(255, 0, 255)) << at.x() << "," << at.y();
  // The border is still switched on, yet the corner shows the tile: 149 and 23 fall on its pixel
  // (2, 3), which is green.
  EXPECT_EQ(shot.pixelColor(149, 23), QColor(0, 128, 0));
  EXPECT_EQ(shot.pixelColor(20, 12), QColor(192, 192, 192));  // thumb over it
}

}  // namespace
}  // namespace veltra
