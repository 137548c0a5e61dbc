// The interactive board's pointer driver, a program of its own, drives the
// board over the process bus: the handshake and its answers, the pens of the
// slots and where they draw, the scroll bars' edge, a pen leaving the page,
// and the driver taking the mouse off the page and giving it back.
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "DriverPeer.h"
#include "board/input/InputFixture.h"
#include "board/input/PenInput.h"
#include "board/layout/Layout.h"
#include "board/multiuser/MultiUser.h"
#include "support/BoardParts.h"

namespace veltra::test {
namespace {

constexpr std::uint32_t kIgnoreMouseOn = platform::WM_USER + 127;
constexpr std::uint32_t kIgnoreMouseOn2 = platform::WM_USER + 129;
constexpr std::uint32_t kIgnoreMouseOff = platform::WM_USER + 131;
constexpr std::uint32_t kIgnoreMouseOff2 = platform::WM_USER + 133;

class PointerDriver : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    ASSERT_TRUE(TDriverPeer::StartBus());
  }

  // The board, and the driver started and introduced to it.
  TfrmCanvas& StartWithDriver(TEventKind kind = TEventKind::ekFree) {
    TfrmCanvas& b = StartBoard(kind);
    EXPECT_NE(peer.Start(), 0u);
    EXPECT_EQ(peer.Command("find"), QStringLiteral("board %1").arg(b.Handle()));
    return b;
  }

  // Where a page point is on the screen.
  QPoint G(QPoint page) const { return PagePaintBox(*board)->mapToGlobal(page); }

  void PeerStroke(int slot, const std::vector<QPoint>& page) {
    QString line = QStringLiteral("stroke %1").arg(slot);
    for (const QPoint p : page) line += QStringLiteral(" %1 %2").arg(G(p).x()).arg(G(p).y());
    ASSERT_EQ(peer.Command(line), QStringLiteral("ok"));
  }

  // A stroke of the user's mouse on the shown page.
  void MouseDrag(const std::vector<QPoint>& points) {
    QTest::mousePress(PagePaintBox(*board), Qt::LeftButton, Qt::NoModifier, points.front());
    for (std::size_t i = 1; i < points.size(); ++i) QTest::mouseMove(PagePaintBox(*board), points[i]);
    QTest::mouseRelease(PagePaintBox(*board), Qt::LeftButton, Qt::NoModifier, points.back());
  }

  TDriverPeer peer;
};

TEST_F(PointerDriver, TheBoardFindsARunningDriverByItsTitleAtStart) {
  ASSERT_NE(peer.Start(), 0u);
  TfrmCanvas& b = StartBoard();
  EXPECT_TRUE(WaitUntil([&] { return b.DriverHandle == peer.Handle(); }, 30000));
}

// The answer to the driver's 2024, by the board's state.
struct THandshakeCase {
  const char* Name;
  int DesktopKind;  // 0: the board itself; 1 window mode, 2 intelligent mode
  const char* Reply;
};

class Handshake : public PointerDriver, public ::testing::WithParamInterface<THandshakeCase> {};

TEST_P(Handshake, TheAnswerComesFromInsideTheDriversSend) {
  const THandshakeCase& c = GetParam();
  TfrmCanvas& b = StartWithDriver();
  b.DriverHandle = 0;
  if (c.DesktopKind != 0) {
    ToolButton(b, "btnSwapMode")->Tag = c.DesktopKind;
    b.SetClassState(TClassState::csWinMode);
    ASSERT_EQ(b.ClassState(), TClassState::csWinMode);
  }
  // The driver is waiting in its send when the answer comes, and takes it
  // there: it tells the answer as soon as its send returns.
  EXPECT_EQ(peer.Command("handshake"), QString::fromLatin1(c.Reply));
  // The driver's window as the handshake gave it, for the board's notices.
  EXPECT_EQ(b.DriverHandle, peer.Handle());
  if (c.DesktopKind != 0) b.SetClassState(TClassState::csNoteDraw);
}

INSTANTIATE_TEST_SUITE_P(States, Handshake,
                         ::testing::Values(THandshakeCase{"Board", 0, "reply 0"},
                                           THandshakeCase{"WindowMode", 1, "reply 1"},
                                           THandshakeCase{"IntelligentMode", 2, "reply none"}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(PointerDriver, TheMainPenDrawsAtTheXOfTheHighWordAndItsStrokeIsRecorded) {
  StartWithDriver();
  const std::size_t before = MasterLists[0].size();
  // X and Y differ enough that words taken the wrong way round would miss.
  const std::vector<QPoint> stroke = {{300, 120}, {340, 130}, {380, 145}, {420, 160}};
  PeerStroke(0, stroke);

  ASSERT_EQ(MasterLists[0].size(), before + 1);
  const TEventMaster& M = *MasterLists[0].back();
  EXPECT_EQ(M.Kind, TEventKind::ekFree);
  const auto points = PointsOf(0, M.EventID);
  ASSERT_EQ(points.size(), 5u);
  EXPECT_EQ(points.front()->MouseAction, TMouseBtn::mobDown);
  EXPECT_EQ(points.front()->oP, (TMyPoint{300, 120}));
  EXPECT_EQ(points.back()->MouseAction, TMouseBtn::mobUp);
  EXPECT_EQ(points.back()->oP, (TMyPoint{420, 160}));
  for (const QPoint p : stroke) EXPECT_TRUE(RedNear(p.x(), p.y())) << p.x() << "," << p.y();
  EXPECT_TRUE(IsRed(Screen(360, 138)) || RedNear(360, 137));
  EXPECT_TRUE(IsPaper(Page(120, 300)));
  EXPECT_FALSE(DrawingFlags[0]);
}

TEST_F(PointerDriver, ActionsOtherThanDownMoveAndUpDoNothing) {
  StartWithDriver();
  const std::size_t before = MasterLists[0].size();
  for (int action : {0, 11, 49, 51, 61, -50}) peer.Pen(0, action, G({200, 200}));
  EXPECT_EQ(MasterLists[0].size(), before);
  EXPECT_FALSE(DrawingFlags[0]);
  EXPECT_TRUE(IsPaper(Page(200, 200)));
}

// Which slot draws, by the pen's slot, the multi-touch setting and the
// multi-user layout.
struct TRouteCase {
  const char* Name;
  int Slot;
  bool MultiInput;
  bool MultiUser;
  bool Draws;
};

class Routing : public PointerDriver, public ::testing::WithParamInterface<TRouteCase> {};

TEST_P(Routing, APenDrawsInItsOwnSlotOnlyWhereItsSlotIsTheDrivers) {
  const TRouteCase& c = GetParam();
  TfrmCanvas& b = StartWithDriver();
  AppInfo.MultiInputMode = c.MultiInput;
  if (c.MultiUser) {
    b.MultiUser().StartMultiUser(2);
    ASSERT_EQ(b.ToolPosition(), TToolPosition::fpMulti);
  }
  const std::size_t before = MasterLists[static_cast<std::size_t>(c.Slot)].size();
  PeerStroke(c.Slot, {{250, 260}, {300, 270}, {350, 280}});
  EXPECT_EQ(MasterLists[static_cast<std::size_t>(c.Slot)].size(), before + (c.Draws ? 1 : 0));
  EXPECT_EQ(RedNear(300, 270), c.Draws);
  EXPECT_FALSE(DrawingFlags[static_cast<std::size_t>(c.Slot)]);
}

INSTANTIATE_TEST_SUITE_P(Slots, Routing,
                         ::testing::Values(TRouteCase{"Slot4", 4, false, false, true},
                                           TRouteCase{"Slot9", 9, false, false, true},
                                           TRouteCase{"Slot4WithMultiTouch", 4, true, false, false},
                                           TRouteCase{"Slot0WithMultiTouch", 0, true, false, true},
                                           TRouteCase{"Slot4OfMultiUser", 4, false, true, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(PointerDriver, BesideAVisibleScrollBarTheMainPenLeavesTheBarsEdgeAlone) {
  TfrmCanvas& b = StartWithDriver();
  SetPageScale(b, 2.0);
  ASSERT_TRUE(b.ApplyZoomSize());
  QScrollBar* bar = PageScrollBox(b)->verticalScrollBar();
  ASSERT_TRUE(WaitUntil([&] { return bar->isVisible(); }));
  // A screen whose right edge lies 10 pixels past the bar's left side: its
  // last 20 pixels reach into the page.
  const int right = bar->mapToGlobal(QPoint(0, 0)).x() + 10;
  b.Layout().ScreenSource = [right] {
    platform::TScreenMetrics m = platform::CurrentScreenMetrics();
    m.Width = right;
    return m;
  };
  const int y = G({0, 200}).y();
  const std::size_t before = MasterLists[0].size();
  peer.Pen(0, kPenDown, {right - 20, y});
  peer.Pen(0, kPenUp, {right - 20, y});
  EXPECT_EQ(MasterLists[0].size(), before) << "a down at the screen width - 20 is the bar's";
  peer.Pen(0, kPenDown, {right - 21, y});
  peer.Pen(0, kPenUp, {right - 21, y});
  EXPECT_EQ(MasterLists[0].size(), before + 1) << "a down at the screen width - 21 draws";
  b.Layout().ScreenSource = nullptr;
}

// A pen whose point leaves the page for another window ends its stroke
// there: the stroke is complete, its up at the last point on the page.
class LeavingThePage : public PointerDriver, public ::testing::WithParamInterface<TEventKind> {};

TEST_P(LeavingThePage, EndsTheStrokeWithItsUpAtTheLastPointOnThePage) {
  const TEventKind kind = GetParam();
  TfrmCanvas& b = StartWithDriver(kind);
  // A window standing over part of the page.
  QWidget over(nullptr, Qt::Tool | Qt::FramelessWindowHint);
  over.setGeometry(QRect(G({500, 100}), QSize(200, 300)));
  over.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&over));
  ASSERT_EQ(b.PenInput().WindowClassAt(G({600, 200})), u"");
  ASSERT_EQ(b.PenInput().WindowClassAt(G({300, 200})), u"TScrollBox");

  const std::size_t before = MasterLists[0].size();
  peer.Pen(0, kPenDown, G({200, 150}));
  peer.Pen(0, kPenMove, G({300, 250}));
  peer.Pen(0, kPenMove, G({400, 260}));
  peer.Pen(0, kPenMove, G({600, 200}));  // over the window
  EXPECT_FALSE(DrawingFlags[0]);
  EXPECT_FALSE(b.PenInput().Strokes[0].PreviewShown) << "no rubber band is left on the screen";
  ASSERT_EQ(MasterLists[0].size(), before + 1);
  const TEventMaster& M = *MasterLists[0].back();
  EXPECT_EQ(M.Kind, kind);
  const TEventDetail& D = *DetailLists[0].back();
  EXPECT_EQ(D.osP, (TMyPoint{200, 150}));
  EXPECT_EQ(D.oeP, (TMyPoint{400, 260}));
  if (kind == TEventKind::ekFree) {
    const auto points = PointsOf(0, M.EventID);
    ASSERT_FALSE(points.empty());
    EXPECT_EQ(points.back()->MouseAction, TMouseBtn::mobUp);
    EXPECT_EQ(points.back()->oP, (TMyPoint{400, 260}));
  } else {
    // The rectangle's sides stand in the page.
    EXPECT_TRUE(RedNear(200, 200));
    EXPECT_TRUE(RedNear(400, 200));
  }
  // The rest of that stroke draws nothing until the pen's next down.
  peer.Pen(0, kPenMove, G({450, 330}));
  peer.Pen(0, kPenUp, G({460, 340}));
  EXPECT_EQ(MasterLists[0].size(), before + 1);
  EXPECT_EQ(D.oeP, (TMyPoint{400, 260}));
  EXPECT_FALSE(RedNear(455, 335));
}

INSTANTIATE_TEST_SUITE_P(Tools, LeavingThePage, ::testing::Values(TEventKind::ekFree, TEventKind::ekRect),
                         [](const auto& info) {
                           return info.param == TEventKind::ekFree ? "Pen" : "Rectangle";
                         });

// The driver's two pairs of messages that take the mouse off the page and
// give it back.
struct TGateCase {
  std::uint32_t On, Off;
};

class MouseGate : public PointerDriver, public ::testing::WithParamInterface<TGateCase> {};

TEST_P(MouseGate, WhileTheDriverHoldsTheMouseADragOnThePageDrawsNothing) {
  TfrmCanvas& b = StartWithDriver();
  const std::size_t before = MasterLists[0].size();
  peer.Send(GetParam().On);
  EXPECT_TRUE(b.PenInput().IgnoreMouseInput);
  MouseDrag(Line({150, 400}, {350, 420}, 8));
  EXPECT_EQ(MasterLists[0].size(), before);
  EXPECT_FALSE(RedNear(250, 410));

  peer.Send(GetParam().Off);
  EXPECT_FALSE(b.PenInput().IgnoreMouseInput);
  MouseDrag(Line({150, 500}, {350, 520}, 8));
  EXPECT_EQ(MasterLists[0].size(), before + 1);
  EXPECT_TRUE(RedNear(250, 510));
}

INSTANTIATE_TEST_SUITE_P(Pairs, MouseGate,
                         ::testing::Values(TGateCase{kIgnoreMouseOn, kIgnoreMouseOff},
                                           TGateCase{kIgnoreMouseOn2, kIgnoreMouseOff2},
                                           TGateCase{kIgnoreMouseOn, kIgnoreMouseOff2},
                                           TGateCase{kIgnoreMouseOn2, kIgnoreMouseOff}));

TEST_F(PointerDriver, AMessageWithoutEffectIsAnsweredAndChangesNothing) {
  TfrmCanvas& b = StartWithDriver();
  const std::size_t before = MasterLists[0].size();
  EXPECT_EQ(peer.Command(QStringLiteral("send %1 123 456").arg(platform::WM_USER + 107)),
            QStringLiteral("result 0"));
  EXPECT_EQ(MasterLists[0].size(), before);
  EXPECT_FALSE(b.PenInput().IgnoreMouseInput);
}

// The bus keeps the order in which one process sent its messages, also for
// those it posts without waiting.
TEST_F(PointerDriver, PostedMessagesArriveInTheOrderTheyWereSent) {
  constexpr std::uint32_t kProbe = platform::WM_USER + 501;
  constexpr int kCount = 300;
  class TOrderProbe : public platform::TMessageWindow {
   public:
    TOrderProbe() : platform::TMessageWindow(u"TOrderProbe", nullptr) {
      OnMessage(kProbe, [this](platform::TMessage& m) { Got.push_back(static_cast<int>(m.WParam)); });
    }
    std::vector<int> Got;
  } probe;
  ASSERT_NE(peer.Start(), 0u);
  ASSERT_EQ(peer.Command("findclass TOrderProbe"), QStringLiteral("window %1").arg(probe.Handle()));
  ASSERT_EQ(peer.Command(QStringLiteral("posts %1 %2").arg(kProbe).arg(kCount)), QStringLiteral("ok"));
  ASSERT_TRUE(WaitUntil([&] { return probe.Got.size() >= kCount; }, 30000));
  std::vector<int> expected(kCount);
  for (int i = 0; i < kCount; ++i) expected[static_cast<std::size_t>(i)] = i;
  EXPECT_EQ(probe.Got, expected);
}

}  // namespace
}  // namespace veltra::test
