// The pen tablet: its context as the board describes it, the context
// switched on and off, and the brush's width from the pressure of the pen's
// present contact only: hovering or an earlier stroke never makes a mouse
// brush a tablet stroke, and without a stylus the width is simulated.
#include <QPointingDevice>
#include <QTabletEvent>

#include "board/input/InputFixture.h"
#include "board/input/PenInput.h"
#include "support/BoardParts.h"

namespace veltra::test {
namespace {

struct TContextCase {
  int Width, Height;
  int ExtX, ExtY;
};

class TabletContext : public ::testing::TestWithParam<TContextCase> {};

TEST_P(TabletContext, DescribesThePacketsAndTenOutputUnitsAPixel) {
  const TContextCase& c = GetParam();
  TTabletPacketQueue tablet;
  tablet.TabletInit(true, c.Width, c.Height);
  const TTabletContext& ctx = tablet.Context();
  EXPECT_EQ(ctx.Name, "Korvane Pen Computing");
  EXPECT_EQ(ctx.Options & 4u, 4u);
  EXPECT_EQ(ctx.PktData, 1504u);
  EXPECT_EQ(ctx.PktMode, 64u);
  EXPECT_EQ(ctx.MoveMask, 1504u);
  EXPECT_EQ(ctx.BtnUpMask, ctx.BtnDnMask);
  EXPECT_EQ(ctx.OutOrgX, 0);
  EXPECT_EQ(ctx.OutOrgY, 0);
  EXPECT_EQ(ctx.OutExtX, c.ExtX);
  EXPECT_EQ(ctx.OutExtY, c.ExtY);
  EXPECT_TRUE(tablet.Open());
  EXPECT_FALSE(tablet.Disabled());
}

INSTANTIATE_TEST_SUITE_P(Screens, TabletContext,
                         ::testing::Values(TContextCase{1920, 1080, 19200, 10800},
                                           TContextCase{1024, 768, 10240, 7680}));

TEST(TabletGate, ADisabledContextQueuesNothingUntilItIsEnabled) {
  TTabletPacketQueue tablet;
  std::vector<TTabletPacket> packets;
  // Nothing is open yet: switching does nothing, and nothing is queued.
  tablet.Disable();
  EXPECT_FALSE(tablet.Disabled());
  tablet.BeginContact(0.5);
  EXPECT_EQ(tablet.PacketsGet(32, packets), 0);

  tablet.TabletInit(false, 800, 600);
  EXPECT_TRUE(tablet.Disabled());
  tablet.BeginContact(0.5);
  tablet.Report(0.6);
  tablet.Push(0.7);
  EXPECT_EQ(tablet.PacketsGet(32, packets), 0);

  tablet.Enable();
  EXPECT_FALSE(tablet.Disabled());
  tablet.BeginContact(0.5);
  tablet.Report(0.25);
  ASSERT_EQ(tablet.PacketsGet(32, packets), 2);
  EXPECT_EQ(packets[0].NormalPressure, 512);
  EXPECT_EQ(packets[1].NormalPressure, 256);

  // Switched off in the middle of a contact: its packets go, and its further
  // reports are not queued even once the context is on again.
  tablet.Report(0.5);
  tablet.Disable();
  tablet.Enable();
  tablet.Report(0.5);
  EXPECT_EQ(tablet.PacketsGet(32, packets), 0);
}

TEST(TabletGate, OnlyThePresentContactIsQueued) {
  TTabletPacketQueue tablet;
  tablet.TabletInit(true, 800, 600);
  std::vector<TTabletPacket> packets;
  tablet.Report(0.0);  // hovering
  tablet.Report(0.3);
  EXPECT_EQ(tablet.PacketsGet(32, packets), 0);
  tablet.BeginContact(0.4);
  tablet.Report(0.5);
  tablet.EndContact();
  EXPECT_EQ(tablet.PacketsGet(32, packets), 0) << "a lifted pen leaves nothing for the next stroke";
  tablet.BeginContact(1.0);
  ASSERT_EQ(tablet.PacketsGet(32, packets), 1);
  EXPECT_EQ(packets[0].NormalPressure, 1024);
}

class TabletBrush : public InputTest {
 protected:
  static const QPointingDevice* Stylus() {
    static const QPointingDevice* device = new QPointingDevice(
        "test stylus", 4712, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
        QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3, QString(),
        QPointingDeviceUniqueId(), qApp);
    return device;
  }
  // One report of the stylus on the page, as the tablet sends it.
  void Tablet(QEvent::Type type, QPoint p, double pressure) {
    QWidget* pb = PagePaintBox(*board);
    const Qt::MouseButton button = type == QEvent::TabletMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons =
        type == QEvent::TabletRelease || (type == QEvent::TabletMove && pressure == 0) ? Qt::NoButton
                                                                                       : Qt::LeftButton;
    QTabletEvent event(type, Stylus(), QPointF(p), QPointF(pb->mapToGlobal(p)), pressure, 0, 0, 0, 0, 0,
                       Qt::NoModifier, button, buttons);
    QApplication::sendEvent(pb, &event);
  }
  // A stroke of the stylus: each report followed by the mouse event the
  // toolkit makes of it.
  void PenStroke(const std::vector<QPoint>& points, double pressure) {
    Tablet(QEvent::TabletPress, points.front(), pressure);
    Press(points.front());
    for (std::size_t i = 1; i < points.size(); ++i) {
      Tablet(QEvent::TabletMove, points[i], pressure);
      MoveTo(points[i]);
    }
    Tablet(QEvent::TabletRelease, points.back(), 0);
    Release(points.back());
  }
  const TEventDetail& LastDetail() const { return *DetailLists[0].back(); }
  std::vector<float> Pressures() const {
    std::vector<float> out;
    for (const TFreePenPoints* p : PointsOf(0, LastDetail().EventID)) out.push_back(p->Press);
    return out;
  }
};

TEST_F(TabletBrush, TheBoardsContextCoversItsScreenAndIsOn) {
  TfrmCanvas& b = StartBoard(TEventKind::ekBrush, 10);
  const platform::TScreenMetrics screen = b.Screen();
  EXPECT_EQ(b.PenInput().TabletPackets.Context().OutExtX, screen.Width * 10);
  EXPECT_EQ(b.PenInput().TabletPackets.Context().OutExtY, screen.Height * 10);
  EXPECT_FALSE(b.PenInput().TabletPackets.Disabled());
}

TEST_F(TabletBrush, HalfPressureOnAWidthOfTenGivesTenAndAHalf) {
  StartBoard(TEventKind::ekBrush, 10);
  PenStroke(Line({100, 300}, {220, 300}, 4), 0.5);
  EXPECT_TRUE(LastDetail().isTablet);
  const std::vector<float> press = Pressures();
  ASSERT_EQ(press.size(), 6u);
  EXPECT_EQ(press.front(), 0.0f);
  for (std::size_t i = 1; i + 1 < press.size(); ++i) EXPECT_NEAR(press[i], 10 * 2.1 * 512 / 1024, 1e-4) << i;
  EXPECT_TRUE(RedNear(160, 300));
}

TEST_F(TabletBrush, TheFirstMovesTakeThePressureOfTheirOwnStroke) {
  TfrmCanvas& b = StartBoard(TEventKind::ekBrush, 10);
  // A light stroke whose last reports the brush never took.
  PenStroke(Line({100, 200}, {200, 200}, 4), 0.25);
  Tablet(QEvent::TabletPress, {100, 400}, 0.25);
  Tablet(QEvent::TabletMove, {110, 400}, 0.25);
  Tablet(QEvent::TabletRelease, {110, 400}, 0);
  // The next stroke presses hard from its first report on.
  PenStroke(Line({100, 300}, {200, 300}, 4), 1.0);
  const std::vector<float> press = Pressures();
  ASSERT_GE(press.size(), 3u);
  EXPECT_NEAR(press[1], 10 * 2.1, 1e-4);
  (void)b;
}

// A mouse brush after what the stylus did before it.
struct TMouseAfterCase {
  const char* Name;
  void (*Before)(TabletBrush&);
};

class MouseAfterTablet : public TabletBrush, public ::testing::WithParamInterface<TMouseAfterCase> {
 public:
  void Hover() {
    for (int x = 100; x <= 200; x += 20) Tablet(QEvent::TabletMove, {x, 350}, 0);
  }
  void HoverPressing() {
    // A pen that reports a pressure while it is not down on the tablet.
    for (int x = 100; x <= 200; x += 20) Tablet(QEvent::TabletMove, {x, 350}, 0.4);
  }
  void EarlierStroke() { PenStroke(Line({100, 200}, {200, 200}, 4), 0.7); }
  void LeftOverReports() {
    Tablet(QEvent::TabletPress, {100, 450}, 0.6);
    Tablet(QEvent::TabletMove, {130, 450}, 0.6);
    Tablet(QEvent::TabletRelease, {130, 450}, 0);
  }
};

TEST_P(MouseAfterTablet, IsNoTabletStrokeAndGetsTheSimulatedWidth) {
  TfrmCanvas& b = StartBoard(TEventKind::ekBrush, 10);
  GetParam().Before(*this);
  Drag(Line({100, 300}, {220, 300}, 4));
  EXPECT_FALSE(LastDetail().isTablet);
  EXPECT_FALSE(b.PenInput().TabletDraw);
  const std::vector<float> press = Pressures();
  ASSERT_EQ(press.size(), 6u);
  // The simulated brush starts at 0.3 of the width and grows by a tenth
  // with each fast move.
  EXPECT_NEAR(press[1], 10 * 0.3 * 1.1, 1e-4);
  EXPECT_NEAR(press[2], 10 * 0.3 * 1.1 * 1.1, 1e-4);
  EXPECT_TRUE(RedNear(160, 300));
}

INSTANTIATE_TEST_SUITE_P(
    Before, MouseAfterTablet,
    ::testing::Values(
        TMouseAfterCase{"NoStylus", [](TabletBrush&) {}},
        TMouseAfterCase{"Hovering", [](TabletBrush& t) { static_cast<MouseAfterTablet&>(t).Hover(); }},
        TMouseAfterCase{"HoveringWithPressure",
                        [](TabletBrush& t) { static_cast<MouseAfterTablet&>(t).HoverPressing(); }},
        TMouseAfterCase{"AfterATabletStroke",
                        [](TabletBrush& t) { static_cast<MouseAfterTablet&>(t).EarlierStroke(); }},
        TMouseAfterCase{"AfterReportsNoBrushTook",
                        [](TabletBrush& t) { static_cast<MouseAfterTablet&>(t).LeftOverReports(); }}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(TabletBrush, AStylusOnADisabledContextDrawsWithTheSimulatedWidth) {
  TfrmCanvas& b = StartBoard(TEventKind::ekBrush, 10);
  b.PenInput().TabletPackets.Disable();
  PenStroke(Line({100, 300}, {220, 300}, 4), 0.5);
  EXPECT_FALSE(LastDetail().isTablet);
  b.PenInput().TabletPackets.Enable();
  PenStroke(Line({100, 400}, {220, 400}, 4), 0.5);
  EXPECT_TRUE(LastDetail().isTablet);
}

}  // namespace
}  // namespace veltra::test
