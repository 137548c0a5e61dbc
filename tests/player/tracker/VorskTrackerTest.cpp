// The seek bar: how values map to thumb pixels and back, what the mouse does
// with the thumb and which changes it reports, and the pixels it paints from
// colours and from skin pictures.
#include "player/VorskTracker.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using veltra::TColor;
using veltra::player::TVorskTracker;
using veltra::player::TvtrOrientation;

namespace {

QRgb Rgb(TColor c) {
  return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

QImage Solid(int w, int h, QRgb c) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(c);
  return img;
}

void Send(TVorskTracker& t, QEvent::Type type, int x, int y, Qt::MouseButton button,
          Qt::MouseButtons buttons) {
  const QPointF local(x, y);
  QMouseEvent e(type, local, t.mapToGlobal(local), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(&t, &e);
}
void Press(TVorskTracker& t, int x, int y) {
  Send(t, QEvent::MouseButtonPress, x, y, Qt::LeftButton, Qt::LeftButton);
}
void Move(TVorskTracker& t, int x, int y, Qt::MouseButtons buttons = Qt::LeftButton) {
  Send(t, QEvent::MouseMove, x, y, Qt::NoButton, buttons);
}
void Release(TVorskTracker& t, int x, int y) {
  Send(t, QEvent::MouseButtonRelease, x, y, Qt::LeftButton, Qt::NoButton);
}

// A bar at the constructor's size (150 x 24, thumb 20 x 16, track 6): the
// thumb runs from x 10 to 140, the track is (10, 9, 140, 15) and a press
// grabs in (10, 4, 140, 20). Every reported value is recorded.
struct Bar {
  std::unique_ptr<TVorskTracker> t = std::make_unique<TVorskTracker>();
  std::vector<double> reported;
  Bar() {
    t->OnChangedValue = [this](TVorskTracker* sender, double v) {
      EXPECT_EQ(sender, t.get());
      reported.push_back(v);
    };
    t->show();
  }
};

// The main window's position bar: 205 x 10, thumb 10 wide (its height of 20
// is refused, 16 stays), track (5, 2, 200, 8).
std::unique_ptr<TVorskTracker> PositionBar() {
  auto t = std::make_unique<TVorskTracker>();
  t->resize(205, 10);
  t->SetShowCaption(false);
  t->SetTumbWidth(10);
  t->SetTumbHeight(20);
  t->SetTrackHeight(6);
  t->SetSelEnable(true);
  t->SetBackColor(0x404040);
  t->SetTrackColor(0x808080);
  t->SetTumbColor(0xFFFFFF);
  return t;
}

constexpr TColor kSel = 0x00FFFF;  // yellow, distinct from every other colour used

}  // namespace

// ---------------------------------------------------------------- value and pixels

TEST(TrackerDefaults, ConstructorStateAndGeometry) {
  TVorskTracker t;
  EXPECT_EQ(t.size(), QSize(150, 24));
  EXPECT_EQ(t.Minimum(), 0);
  EXPECT_EQ(t.Maximum(), 100.0);
  EXPECT_EQ(t.Value(), 0.0);
  EXPECT_EQ(t.SelStart(), -1);
  EXPECT_EQ(t.SelEnd(), -1);
  EXPECT_FALSE(t.SelEnable());
  EXPECT_FALSE(t.DrawStream());
  EXPECT_TRUE(t.ShowCaption());
  EXPECT_EQ(t.TumbMin(), 10);
  EXPECT_EQ(t.TumbMax(), 140);
  EXPECT_EQ(t.TrackRect(), (veltra::TRect{10, 9, 140, 15}));
  EXPECT_EQ(t.HitRect(), (veltra::TRect{10, 4, 140, 20}));
  EXPECT_EQ(t.TumbRect(), (veltra::TRect{0, 0, 20, 24}));
}

struct ValueCase {
  const char* name;
  double write;
  double value;  // Value afterwards (the bar starts at 50)
  int thumb;     // thumb centre afterwards
};

class TrackerValue : public ::testing::TestWithParam<ValueCase> {};

TEST_P(TrackerValue, WritingValuePlacesTheThumbAndReportsNothing) {
  Bar bar;
  bar.t->SetValue(50);
  bar.t->SetValue(GetParam().write);
  EXPECT_EQ(bar.t->Value(), GetParam().value);
  EXPECT_EQ(bar.t->TumbPosition(), GetParam().thumb);
  EXPECT_EQ(bar.t->TumbRect().Left, GetParam().thumb - 10);
  EXPECT_TRUE(bar.reported.empty());
}

// 130 thumb pixels for 100 units: value v sits at 10 + round(1.3 v).
INSTANTIATE_TEST_SUITE_P(
    Cases, TrackerValue,
    ::testing::Values(ValueCase{"Minimum", 0, 0, 10}, ValueCase{"Maximum", 100, 100, 140},
                      ValueCase{"Middle", 50, 50, 75}, ValueCase{"RoundsDown", 33, 33, 53},
                      ValueCase{"RoundsUp", 34, 34, 54}, ValueCase{"Fraction", 0.4, 0.4, 11},
                      ValueCase{"AboveMaximumIgnored", 150, 50, 75},
                      ValueCase{"BelowMinimumIgnored", -0.5, 50, 75},
                      ValueCase{"NaNIgnored", std::numeric_limits<double>::quiet_NaN(), 50, 75}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TrackerRange, BoundsWritesKeepTheValueInsideAndRefuseAnEmptyRange) {
  Bar bar;
  TVorskTracker& t = *bar.t;
  t.SetValue(50);

  t.SetMaximum(40);  // below the value: the value follows, thumb to the end
  EXPECT_EQ(t.Maximum(), 40);
  EXPECT_EQ(t.Value(), 40);
  EXPECT_EQ(t.TumbPosition(), 140);

  t.SetMaximum(80);  // the value stays, the thumb moves to half way
  EXPECT_EQ(t.Value(), 40);
  EXPECT_EQ(t.TumbPosition(), 75);

  for (double refused : {0.0, -5.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
    t.SetMaximum(refused);
    EXPECT_EQ(t.Maximum(), 80) << refused;
  }
  for (int refused : {80, 81}) {
    t.SetMinimum(refused);
    EXPECT_EQ(t.Minimum(), 0) << refused;
  }

  t.SetMinimum(60);  // above the value: the value follows, thumb to the start
  EXPECT_EQ(t.Value(), 60);
  EXPECT_EQ(t.TumbPosition(), 10);
  t.SetValue(70);  // half of 60..80
  EXPECT_EQ(t.TumbPosition(), 75);
  EXPECT_TRUE(bar.reported.empty());
}

TEST(TrackerRange, SizeWritesFollowTheirLimitsAndReplaceTheThumb) {
  TVorskTracker t;
  t.SetValue(50);
  t.SetTumbWidth(10);  // thumb range 5..145: value 50 now at 75 still, value 100 at 145
  t.SetValue(100);
  EXPECT_EQ(t.TumbMin(), 5);
  EXPECT_EQ(t.TumbPosition(), 145);

  t.SetTumbHeight(24);  // not below the height of 24
  EXPECT_EQ(t.TumbHeight(), 16);
  t.SetTumbHeight(23);
  EXPECT_EQ(t.TumbHeight(), 23);
  EXPECT_EQ(t.HitRect(), (veltra::TRect{5, 1, 145, 23}));

  t.SetTrackHeight(24);
  EXPECT_EQ(t.TrackHeight(), 6);
  t.SetTrackHeight(10);
  EXPECT_EQ(t.TrackRect(), (veltra::TRect{5, 7, 145, 17}));

  // The thumb is placed anew when the bar is resized.
  t.resize(210, 24);
  t.show();
  EXPECT_EQ(t.TumbPosition(), 205);
}

// ---------------------------------------------------------------- mouse

struct PressCase {
  const char* name;
  int x, y;
  bool grabs;
  double value;  // Value afterwards (the bar starts at 50)
};

class TrackerPress : public ::testing::TestWithParam<PressCase> {};

TEST_P(TrackerPress, PressInTheHitAreaSetsAWholeValueAndReportsItOnce) {
  const PressCase& c = GetParam();
  Bar bar;
  bar.t->SetValue(50);
  double valueSeenByForm = -1;
  bar.t->OnMouseDown = [&](TVorskTracker* t, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
    valueSeenByForm = t->Value();
  };
  Press(*bar.t, c.x, c.y);
  EXPECT_EQ(valueSeenByForm, 50) << "the form's handler runs before the value changes";
  EXPECT_EQ(bar.t->Value(), c.value);
  EXPECT_EQ(bar.t->Dragging(), c.grabs);
  if (c.grabs) {
    EXPECT_EQ(bar.reported, std::vector<double>{c.value});
    // The thumb stays under the pointer rather than snapping to the value's pixel.
    EXPECT_EQ(bar.t->TumbPosition(), c.x);
  } else {
    EXPECT_TRUE(bar.reported.empty());
    EXPECT_EQ(bar.t->TumbPosition(), 75);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, TrackerPress,
                         ::testing::Values(PressCase{"TrackStartGivesMinimum", 10, 12, true, 0},
                                           PressCase{"MiddleGivesMiddle", 75, 12, true, 50},
                                           PressCase{"OnePixelRoundsUp", 11, 12, true, 1},       // 0.77
                                           PressCase{"TwoPixelsRoundUp", 12, 12, true, 2},       // 1.54
                                           PressCase{"LastPixelRoundsDown", 139, 12, true, 99},  // 99.23
                                           PressCase{"TopOfHitArea", 75, 4, true, 50},
                                           PressCase{"BottomOfHitArea", 75, 19, true, 50},
                                           PressCase{"LeftOfTrack", 9, 12, false, 50},
                                           PressCase{"RightEndExcluded", 140, 12, false, 50},
                                           PressCase{"AboveHitArea", 75, 3, false, 50},
                                           PressCase{"BelowHitArea", 75, 20, false, 50}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TrackerMouse, DragFollowsThePointerOnlyInsideTheTrack) {
  Bar bar;
  TVorskTracker& t = *bar.t;
  int ups = 0;
  bool draggingAtUp = false;
  t.OnMouseUp = [&](TVorskTracker* s, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
    ++ups;
    draggingAtUp = s->Dragging();
  };

  Move(t, 100, 12);  // no press yet
  Press(t, 75, 12);  // 50
  Move(t, 100, 12);  // 90 / 130 * 100 = 69.2
  Move(t, 100, 40);  // far below the bar: only x counts
  Move(t, 145, 12);  // past the right end: ignored
  Move(t, 140, 12);  // the end itself: ignored
  EXPECT_EQ(t.TumbPosition(), 100);
  Move(t, 5, 12);                                                 // before the left end: ignored
  Move(t, 20, 12, Qt::NoButton);                                  // left button no longer held: ignored
  Move(t, 20, 12);                                                // back inside: 7.7
  t.UpdatePositionOwner(Qt::LeftButton, Qt::NoModifier, 139, 0);  // the form drags: 99.2
  Release(t, 139, 12);
  Move(t, 50, 12);  // after the release nothing follows
  t.UpdatePositionOwner(Qt::LeftButton, Qt::NoModifier, 50, 12);

  EXPECT_EQ(bar.reported, (std::vector<double>{50, 69, 69, 8, 99}));
  EXPECT_EQ(t.Value(), 99);
  EXPECT_EQ(t.TumbPosition(), 139);
  EXPECT_EQ(ups, 1);
  EXPECT_TRUE(draggingAtUp) << "the form's handler runs before the drag ends";
  EXPECT_FALSE(t.Dragging());
}

TEST(TrackerMouse, PressOutsideTheHitAreaNeverStartsADrag) {
  Bar bar;
  Press(*bar.t, 75, 2);
  Move(*bar.t, 100, 12);
  EXPECT_TRUE(bar.reported.empty());
  EXPECT_EQ(bar.t->Value(), 0);
}

TEST(TrackerMouse, FractionalMaximumIsNeverExceeded) {
  // 980 thumb pixels: the last one is 100.6 units in, which rounds to 101.
  Bar bar;
  bar.t->resize(1000, 24);
  bar.t->SetMaximum(100.7);
  Press(*bar.t, 989, 12);
  EXPECT_EQ(bar.t->Value(), 100.7);
  EXPECT_EQ(bar.reported, std::vector<double>{100.7});
}

TEST(TrackerMouse, VerticalBarFollowsThePointerAlongItsLength) {
  // 24 x 150 upright: thumb range 8..142, track (9, 8, 15, 142), hit area
  // widened by 7 to either side.
  Bar bar;
  TVorskTracker& t = *bar.t;
  t.SetOrientation(TvtrOrientation::vtrVertical);
  t.resize(24, 150);
  t.SetValue(25);
  EXPECT_EQ(t.TrackRect(), (veltra::TRect{9, 8, 15, 142}));
  EXPECT_EQ(t.HitRect(), (veltra::TRect{2, 8, 22, 142}));
  EXPECT_EQ(t.TumbPosition(), 8 + 34);  // 25 of 134 pixels is 33.5

  Press(t, 1, 75);   // left of the hit area
  Press(t, 2, 75);   // 67 / 134 -> 50
  Move(t, 12, 100);  // 92 / 134 * 100 = 68.7
  Move(t, 60, 110);  // sideways off the bar still follows: 76.1
  Move(t, 12, 142);  // the end itself: ignored
  Move(t, 12, 7);    // before the start: ignored
  Release(t, 12, 7);
  EXPECT_EQ(bar.reported, (std::vector<double>{50, 69, 76}));
  EXPECT_EQ(t.TumbRect(), (veltra::TRect{2, 110 - 8, 22, 110 + 8}));
}

// ---------------------------------------------------------------- painting

TEST(TrackerPaint, ColoursWithoutPictures) {
  TVorskTracker t;
  t.SetShowCaption(false);
  t.SetBackColor(0x102030);
  t.SetTrackColor(0x405060);
  t.SetTumbColor(0x7080F0);
  t.SetValue(100);  // thumb centred at 140

  QImage img = t.grab().toImage();
  EXPECT_EQ(img.pixel(75, 2), Rgb(0x102030));
  EXPECT_EQ(img.pixel(75, 12), Rgb(0x405060));
  EXPECT_EQ(img.pixel(140, 12), Rgb(0x7080F0));
  EXPECT_EQ(img.pixel(0, 0), Rgb(0x102030)) << "no outline without BackBorder";

  t.SetTrackBorder(false);
  t.SetBackBorder(true);
  img = t.grab().toImage();
  EXPECT_EQ(img.pixel(75, 12), Rgb(0x102030)) << "no colour track without TrackBorder";
  EXPECT_EQ(img.pixel(75, 0), qRgb(0, 0, 0));
  EXPECT_EQ(img.pixel(0, 12), qRgb(0, 0, 0));
  EXPECT_EQ(img.pixel(75, 2), Rgb(0x102030));
}

TEST(TrackerPaint, PicturesReplaceTheColours) {
  auto t = PositionBar();
  QImage tile = Solid(4, 4, qRgb(10, 200, 10));
  tile.setPixel(0, 0, qRgb(250, 0, 0));
  t->SetBackBitmap(tile);
  t->SetTrackBitmap(Solid(2, 2, qRgb(0, 0, 200)));
  t->SetThumbBitmap(Solid(6, 6, qRgb(200, 200, 0)));
  t->SetValue(50);  // 5 + round(97.5): thumb centre 103, left 98

  const QImage img = t->grab().toImage();
  // The tile repeats from the top-left corner over the whole bar.
  for (QPoint p : {QPoint(0, 0), QPoint(4, 0), QPoint(200, 8), QPoint(204, 4)})
    EXPECT_EQ(img.pixel(p), qRgb(250, 0, 0)) << p.x() << "," << p.y();
  EXPECT_EQ(img.pixel(1, 9), qRgb(10, 200, 10));
  // The track picture covers exactly the track (5, 2, 200, 8).
  for (QPoint p : {QPoint(5, 2), QPoint(199, 7), QPoint(150, 5)})
    EXPECT_EQ(img.pixel(p), qRgb(0, 0, 200)) << p.x() << "," << p.y();
  for (QPoint p : {QPoint(201, 5), QPoint(150, 9), QPoint(150, 1)})
    EXPECT_NE(img.pixel(p), qRgb(0, 0, 200)) << p.x() << "," << p.y();
  // The thumb picture at its own size from the thumb's top-left corner.
  EXPECT_EQ(img.pixel(98, 0), qRgb(200, 200, 0));
  EXPECT_EQ(img.pixel(103, 5), qRgb(200, 200, 0));
  EXPECT_NE(img.pixel(104, 5), qRgb(200, 200, 0));
  EXPECT_NE(img.pixel(103, 6), qRgb(200, 200, 0));
}

TEST(TrackerPaint, PlayedPartRunsFromTheEdgeToTheValue) {
  TVorskTracker t;
  t.SetShowCaption(false);
  t.SetThumbBitmap(Solid(2, 2, qRgb(1, 1, 1)));  // keep the thumb out of the way
  t.SetValue(50);                                // played part (0, 9, 70, 15)
  const QRgb played = Rgb(TVorskTracker::kStreamColor);
  EXPECT_EQ(played, qRgb(216, 0, 255));

  QImage img = t.grab().toImage();
  EXPECT_NE(img.pixel(40, 12), played) << "only while DrawStream";

  t.SetDrawStream(true);
  img = t.grab().toImage();
  for (QPoint p : {QPoint(0, 9), QPoint(69, 14), QPoint(40, 12)}) EXPECT_EQ(img.pixel(p), played) << p.x();
  for (QPoint p : {QPoint(70, 12), QPoint(40, 8), QPoint(40, 15)}) EXPECT_NE(img.pixel(p), played) << p.x();
}

struct SelCase {
  const char* name;
  double start, end;
  int from, to;  // band on row 7, to exclusive; from == to: no band
};

class TrackerSelection : public ::testing::TestWithParam<SelCase> {};

TEST_P(TrackerSelection, BandOnTheTracksBottomRow) {
  const SelCase& c = GetParam();
  auto t = PositionBar();
  t->SetValue(0);  // thumb over x 0..9
  t->SetSelColor(kSel);
  t->SetSelStart(c.start);
  t->SetSelEnd(c.end);
  const QImage img = t->grab().toImage();
  for (int x = 10; x < img.width(); ++x) {
    const bool inBand = x >= c.from && x < c.to;
    EXPECT_EQ(img.pixel(x, 7) == Rgb(kSel), inBand) << "x " << x;
    EXPECT_NE(img.pixel(x, 6), Rgb(kSel)) << "x " << x;
  }
}

// Track (5, 2, 200, 8), maximum 100.
INSTANTIATE_TEST_SUITE_P(Cases, TrackerSelection,
                         ::testing::Values(SelCase{"StartOnlyRunsToTheTrackEnd", 10, -1, 20, 200},
                                           SelCase{"EndOnlyRunsFromTheEdge", -1, 50, 0, 100},
                                           SelCase{"BothMapOntoTheTrack", 10, 50, 25,
                                                   103},  // 5 + 19.5, 5 + 97.5
                                           SelCase{"ReversedMarksTheSameStretch", 50, 10, 25, 103},
                                           SelCase{"NeitherSet", -1, -1, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TrackerSelectionState, DisablingHidesAndFreezesTheBand) {
  auto t = PositionBar();
  t->SetSelColor(kSel);
  t->SetSelStart(10);
  auto bandAt = [&](int x) { return t->grab().toImage().pixel(x, 7) == Rgb(kSel); };
  ASSERT_TRUE(bandAt(100));

  t->SetSelEnable(false);
  EXPECT_FALSE(bandAt(100));
  t->SetSelStart(60);  // all ignored while disabled
  t->SetSelColor(0x0000FF);
  t->SelClear();
  EXPECT_EQ(t->SelStart(), 10);
  EXPECT_EQ(t->SelColor(), kSel);

  t->SetSelEnable(true);
  EXPECT_TRUE(bandAt(20));
  EXPECT_TRUE(bandAt(100));

  t->SelClear();
  EXPECT_EQ(t->SelStart(), -1);
  EXPECT_EQ(t->SelEnd(), -1);
  EXPECT_FALSE(bandAt(100));
}

TEST(TrackerPaint, CaptionShowsTheValueOnTheThumb) {
  TVorskTracker t;
  t.resize(200, 30);
  t.SetTumbWidth(60);
  t.SetThumbBitmap(Solid(60, 30, qRgb(255, 255, 255)));
  t.SetCaptionColor(0x0000FF);  // red
  t.SetValue(42.5);
  auto redInThumb = [&] {
    const QImage img = t.grab().toImage();
    const veltra::TRect r = t.TumbRect();
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) {
        const QColor c = img.pixelColor(x, y);
        if (c.red() > 128 && c.green() < 100 && c.blue() < 100) ++n;
      }
    return n;
  };
  EXPECT_GT(redInThumb(), 0);
  t.SetShowCaption(false);
  EXPECT_EQ(redInThumb(), 0);
}
