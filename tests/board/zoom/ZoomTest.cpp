// Zooming the page through the bar's zoom button, the zoom strip and a band
// dragged on the page: the factors and page bitmap sizes each command gives,
// the clamp at 100 % with its message, the zoom budget's refusals, one zoom
// record per change, and the scroll steps a recording keeps.
#include <QApplication>
#include <QMouseEvent>
#include <functional>

#include "ZoomFixture.h"
#include "board/layout/Layout.h"
#include "board/tools/Tools.h"
#include "board/uFloatMain.h"
#include "board/zoom/Zoom.h"
#include "shared/uLang.h"
#include "support/BoardParts.h"

namespace veltra::test {
namespace {

using Z = ZoomTest;

struct TZoomStep {
  const char* What;
  std::function<void(Z&)> Act;
  double Scale;   // the factor afterwards
  bool Recorded;  // one ekZoom record more
  int Message;    // key of the message shown, 0 for none
  int Tag;        // the zoom buttons' mode afterwards
};

TEST_F(ZoomTest, EachCommandStepsTheFactorAndThePageBitmapAndRecordsOnce) {
  TfrmCanvas& b = StartZoomBoard();
  const auto in = [](Z& t) { t.ClickZoomButton(); };
  const auto strip = [](int tag) { return [tag](Z& t) { t.ClickStrip(tag); }; };
  const TZoomStep steps[] = {
      {"zoom button in", in, 1.2, true, 0, 1},
      {"zoom button in again", in, 1.44, true, 0, 1},
      {"strip out", strip(2), 1.152, true, 0, 2},
      {"strip out below 100 %", strip(2), 1.0, true, 143, 1},
      {"strip out at 100 %", strip(2), 1.0, false, 0, 1},
      {"strip 200 %", strip(5), 2.0, true, 0, 1},
      {"strip 300 %", strip(6), 3.0, true, 0, 1},
      {"strip 400 %", strip(7), 4.0, true, 0, 1},
      {"strip 100 %", strip(4), 1.0, true, 0, 1},
  };
  for (const TZoomStep& s : steps) {
    SCOPED_TRACE(s.What);
    const int records = CountOf(TEventKind::ekZoom);
    const int shown143 = Shown(Lang(u"Messages", 143));
    s.Act(*this);
    EXPECT_NEAR(b.BGScale(), s.Scale, 1e-6);
    EXPECT_NEAR(PageBitmap(b)->Width(), baseW * s.Scale, 0.51);
    EXPECT_NEAR(PageBitmap(b)->Height(), baseH * s.Scale, 0.51);
    // The screen shows the whole zoomed page and scrolls to its far edge.
    EXPECT_EQ(PagePaintBox(b)->size(), QSize(PageBitmap(b)->Width(), PageBitmap(b)->Height()));
    if (s.Scale > 1) {
      EXPECT_EQ(HBar()->maximum(), PageBitmap(b)->Width() - PageScrollBox(b)->viewport()->width());
    }
    ASSERT_EQ(CountOf(TEventKind::ekZoom), records + (s.Recorded ? 1 : 0));
    if (s.Recorded) {
      const TEventMaster* z = Last(TEventKind::ekZoom);
      EXPECT_NEAR(z->Scale, s.Scale, 1e-6);
      EXPECT_EQ(z->HScroll, HBar()->value());
      EXPECT_EQ(z->VScroll, VBar()->value());
      EXPECT_EQ(z->NoteName, PageName());
    }
    EXPECT_EQ(Shown(Lang(u"Messages", 143)), shown143 + (s.Message == 143 ? 1 : 0));
    EXPECT_EQ(ToolButton(b, "btnZoom")->Tag, s.Tag);
    EXPECT_EQ(ToolButton(b, "btnZoomLR")->Tag, s.Tag);
    // Zoomed, the navigator shows the page and the tool bar stays where it is.
    const bool zoomed = s.Scale > 1;
    EXPECT_EQ(b.Zoom().frmNavi && b.Zoom().frmNavi->isVisible(), zoomed);
    EXPECT_EQ(MenuItem(b, "mnuPosition")->isEnabled(), !zoomed);
    EXPECT_EQ(FloatMainOf(b)->mnuPosition->isEnabled(), !zoomed);
    // Every command gives the pen back.
    EXPECT_EQ(b.EventKind(), TEventKind::ekFree);
  }
}

TEST_F(ZoomTest, TheNavigatorStandsAboveTheBottomBarAtTheRightEdge) {
  TfrmCanvas& b = StartZoomBoard();
  ClickZoomButton();
  ASSERT_TRUE(b.Zoom().frmNavi);
  const int dw = b.Layout().BoardBoundsOnScreen().width();
  EXPECT_EQ(b.Zoom().frmNavi->pos(),
            QPoint(dw - b.Zoom().frmNavi->width() - 18,
                   b.height() - b.Zoom().frmNavi->height() - FormWidget(b, "pnlHorizontal")->height()));
  // Shortly after, the frame shows the visible part: at the top-left, as
  // wide as the view's share of the page.
  ASSERT_TRUE(WaitUntil([&] { return !b.Zoom().frmNavi->ZoomCurrR().isEmpty(); }, 2000));
  const QRect frame = b.Zoom().frmNavi->ZoomCurrR();
  const QSize picture = b.Zoom().frmNavi->imgNavigator->size();
  EXPECT_EQ(frame.topLeft(), QPoint(0, 0));
  EXPECT_NEAR(frame.width(),
              picture.width() * PageScrollBox(b)->viewport()->width() / double(PageBitmap(b)->Width()), 1);
  // It cannot be closed while the page is zoomed.
  EXPECT_FALSE(b.Zoom().frmNavi->close());
  EXPECT_TRUE(b.Zoom().frmNavi->isVisible());
  // It goes and comes with the board.
  b.hide();
  EXPECT_FALSE(b.Zoom().frmNavi->isVisible());
  b.show();
  EXPECT_TRUE(b.Zoom().frmNavi->isVisible());
  // A page change goes back to 100 % first, and the navigator goes with the zoom.
  b.Tools().btnPaperClick();
  EXPECT_EQ(b.BGScale(), 1.0);
  EXPECT_FALSE(b.Zoom().frmNavi);
}

TEST_F(ZoomTest, TheDraggedBandFillsTheWindowWithItsTopLeftCornerAtTheViewsTopLeft) {
  TfrmCanvas& b = StartZoomBoard();
  ClickStrip(3);
  ASSERT_EQ(b.EventKind(), TEventKind::ekZoomRect);
  const int FW = b.width();
  const QPoint from(FW / 8, baseH / 8), to(from.x() + FW / 4, from.y() + baseH / 5);
  const int records = CountOf(TEventKind::ekZoom);
  Press(from);
  MoveTo((from + to) / 2);
  MoveTo(to);
  Release(to);

  const int w = static_cast<int>(Round(double(baseW) * FW / (to.x() - from.x())));
  const int h = static_cast<int>(Round(double(w) * baseH / baseW));
  EXPECT_EQ(PageBitmap(b)->Width(), w);
  EXPECT_EQ(PageBitmap(b)->Height(), h);
  EXPECT_NEAR(b.BGScale(), double(w) / baseW, 1e-6);
  EXPECT_EQ(HBar()->value(), Round32(double(w) * from.x() / baseW));
  EXPECT_EQ(VBar()->value(), Round32(double(h) * from.y() / baseH));
  // One record, made with the view where the band put it.
  ASSERT_EQ(CountOf(TEventKind::ekZoom), records + 1);
  const TEventMaster* z = Last(TEventKind::ekZoom);
  EXPECT_NEAR(z->Scale, b.BGScale(), 1e-6);
  EXPECT_EQ(z->HScroll, HBar()->value());
  EXPECT_EQ(z->VScroll, VBar()->value());
  EXPECT_EQ(b.EventKind(), TEventKind::ekFree);
  EXPECT_TRUE(b.Zoom().frmNavi && b.Zoom().frmNavi->isVisible());
  // The layout stays as it is on both menus while zoomed.
  EXPECT_FALSE(MenuItem(b, "mnuPosition")->isEnabled());
  EXPECT_FALSE(FloatMainOf(b)->mnuPosition->isEnabled());
  // The screen holds the page, no band left on it: the view's corner is the page's.
  const QPoint corner(HBar()->value() + 3, VBar()->value() + 3);
  EXPECT_EQ(Screen(corner.x(), corner.y()), Page(corner.x(), corner.y()) | 0xFF000000u);

  // Back at 100 % the zoom button still offers the band; one ten times the
  // window's size is refused.
  ClickStrip(4);
  ASSERT_EQ(b.BGScale(), 1.0);
  ASSERT_EQ(ToolButton(b, "btnZoom")->Tag, 3);
  ClickZoomButton();
  ASSERT_EQ(b.EventKind(), TEventKind::ekZoomRect);
  const int zooms = CountOf(TEventKind::ekZoom);
  const int shown = Shown(Lang(u"Messages", 126));
  Press(QPoint(100, 100));
  MoveTo(QPoint(100 + FW / 20, 150));
  Release(QPoint(100 + FW / 20, 150));
  EXPECT_EQ(Shown(Lang(u"Messages", 126)), shown + 1);
  EXPECT_EQ(b.BGScale(), 1.0);
  EXPECT_EQ(PageBitmap(b)->Width(), baseW);
  EXPECT_EQ(CountOf(TEventKind::ekZoom), zooms);
  EXPECT_EQ(b.EventKind(), TEventKind::ekFree);

  // A band without width does nothing at all.
  ClickZoomButton();
  Press(QPoint(200, 100));
  MoveTo(QPoint(200, 300));
  Release(QPoint(200, 300));
  EXPECT_EQ(b.BGScale(), 1.0);
  EXPECT_EQ(CountOf(TEventKind::ekZoom), zooms);
}

// The budget counts the zoomed page, here a desktop of two monitors.
struct TBudgetCase {
  int DesktopWidth, DesktopHeight;
  double Scale;
  bool Fits;
};

TEST_F(ZoomTest, TheZoomBudgetLimitsEachSideAndThePixelCount) {
  TfrmCanvas& b = StartZoomBoard();
  AppInfo.UseDual = true;
  const TBudgetCase cases[] = {
      {8192, 1000, 2, true},   // 16,384 wide: the longest side
      {8193, 1000, 2, false},  // one pixel more
      {4000, 3000, 2, true},   // 48 MP
      {5000, 4000, 2, false},  // 80 MP: every side fits, the count not
      {12000, 1000, 1.44, false},
  };
  for (const TBudgetCase& c : cases) {
    b.Layout().ScreenSource = [c] {
      platform::TScreenMetrics m;
      m.Width = c.DesktopWidth / 2;
      m.Height = c.DesktopHeight;
      m.DesktopWidth = c.DesktopWidth;
      m.DesktopHeight = c.DesktopHeight;
      m.MonitorCount = 2;
      return m;
    };
    EXPECT_EQ(b.Zoom().IsCorrectZoom(c.Scale), c.Fits)
        << c.DesktopWidth << " x " << c.DesktopHeight << " at " << c.Scale;
  }
}

TEST_F(ZoomTest, AZoomBeyondTheBudgetSaysSoAndKeepsThePage) {
  TfrmCanvas& b = StartZoomBoard();
  AppInfo.UseDual = true;
  int desktop = 12000;
  b.Layout().ScreenSource = [&desktop, &b] {
    platform::TScreenMetrics m;
    m.Width = b.width();
    m.Height = b.height();
    m.DesktopWidth = desktop;
    m.DesktopHeight = b.height();
    m.MonitorCount = 2;
    return m;
  };
  const std::u16string message = Lang(u"Messages", 126);
  ASSERT_EQ(message, u"Out of magnifying range!");

  // Zooming in needs room for one more step.
  ClickZoomButton();
  EXPECT_EQ(Shown(message), 1);
  EXPECT_EQ(b.BGScale(), 1.0);
  EXPECT_EQ(PageBitmap(b)->Width(), baseW);
  EXPECT_EQ(CountOf(TEventKind::ekZoom), 0);
  EXPECT_FALSE(b.Zoom().frmNavi);
  // The buttons now offer zooming out.
  EXPECT_EQ(ToolButton(b, "btnZoom")->Tag, 2);
  EXPECT_EQ(ToolButton(b, "btnZoomLR")->Tag, 2);

  // A fixed factor beyond the budget is refused with the same message.
  desktop = 5000;
  ClickStrip(7);
  EXPECT_EQ(Shown(message), 2);
  EXPECT_EQ(b.BGScale(), 1.0);
  EXPECT_EQ(CountOf(TEventKind::ekZoom), 0);
  // Within it, the factor is taken.
  ClickStrip(5);
  EXPECT_EQ(b.BGScale(), 2.0);
  EXPECT_EQ(Shown(message), 2);
}

TEST_F(ZoomTest, ScrollStepsAreRecordedWithThePositionTheyReachedOnlyWhileRecording) {
  TfrmCanvas& b = StartZoomBoard();
  ClickStrip(5);
  ASSERT_EQ(b.BGScale(), 2.0);
  HBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  ASSERT_GT(HBar()->value(), 0);
  EXPECT_EQ(CountOf(TEventKind::ekScroll), 0) << "no recording runs";

  b.StoreRecState(TRecState::rcRecording);
  struct TStep {
    QScrollBar* Bar;
    QAbstractSlider::SliderAction Action;
  };
  // Each step moves the view.
  const TStep steps[] = {{HBar(), QAbstractSlider::SliderSingleStepAdd},
                         {VBar(), QAbstractSlider::SliderSingleStepAdd},
                         {HBar(), QAbstractSlider::SliderToMaximum},
                         {VBar(), QAbstractSlider::SliderToMaximum}};
  int n = 0;
  for (const TStep& s : steps) {
    s.Bar->triggerAction(s.Action);
    ++n;
    ASSERT_EQ(CountOf(TEventKind::ekScroll), n);
    const TEventMaster* r = Last(TEventKind::ekScroll);
    EXPECT_EQ(r->HScroll, HBar()->value()) << n;
    EXPECT_EQ(r->VScroll, VBar()->value()) << n;
    EXPECT_NEAR(r->Scale, 2.0, 1e-6);
  }

  // Dragging the navigator's frame scrolls the board; each move is one step.
  TfrmNavi& navi = *b.Zoom().frmNavi;
  QWidget* picture = navi.imgNavigator;
  const auto send = [picture](QEvent::Type type, QPoint p, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(p), QPointF(picture->mapToGlobal(p)),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(picture, &e);
  };
  send(QEvent::MouseButtonPress, QPoint(picture->width() / 2, picture->height() / 2), Qt::LeftButton);
  EXPECT_EQ(CountOf(TEventKind::ekScroll), n) << "the press only shows the frame";
  send(QEvent::MouseMove, QPoint(0, 0), Qt::LeftButton);
  EXPECT_EQ(HBar()->value(), 0);
  EXPECT_EQ(VBar()->value(), 0);
  send(QEvent::MouseMove, QPoint(picture->width(), picture->height()), Qt::LeftButton);
  send(QEvent::MouseButtonRelease, QPoint(picture->width(), picture->height()), Qt::NoButton);
  EXPECT_EQ(HBar()->value(), HBar()->maximum());
  EXPECT_EQ(VBar()->value(), VBar()->maximum());
  EXPECT_EQ(CountOf(TEventKind::ekScroll), n + 2);
  const TEventMaster* r = Last(TEventKind::ekScroll);
  EXPECT_EQ(r->HScroll, HBar()->value());
  EXPECT_EQ(r->VScroll, VBar()->value());
  b.StoreRecState(TRecState::rcNone);
}

}  // namespace
}  // namespace veltra::test
