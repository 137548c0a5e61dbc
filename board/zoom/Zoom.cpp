// The page's zoom and scrolling: the zoom commands, the zoom rectangle, the
// scroll box and the records a recording keeps of both. The page bitmap is
// the base page size times the factor; the scroll box shows a part of it and
// the navigator the whole.
#include "board/canvas/FloatWindows.h"
#include "board/zoom/Zoom.h"

#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <cstdint>
#include <utility>

#include "board/canvas/PaintBox.h"
#include "board/layout/Layout.h"
#include "board/pages/Pages.h"
#include "board/render/PageView.h"
#include "board/input/PenInput.h"
#include "board/uCanvas.h"
#include "board/menus/BoardMenus.h"
#include "board/canvas/FormWidgets.h"
#include "board/tools/Tools.h"
#include "board/uFloatMain.h"
#include "board/uNavi.h"
#include "platform/Colors.h"
#include "shared/uLang.h"
#include "shared/uMath.h"

namespace veltra {

namespace {

// The zoom budget. A page bitmap lives three times (the page, the eraser's
// background and the screen's copy), and the records keep its sides in 16
// bits; memory cannot be asked on this system (it promises every request and
// kills the program later), so the limit is fixed.
constexpr std::int64_t kZoomMaxSide = 16384;
constexpr std::int64_t kZoomMaxPixels = 64LL * 1024 * 1024;

constexpr int kNaviMargin = 18;

bool FitsZoomBudget(std::int64_t w, std::int64_t h) {
  return w > 0 && h > 0 && w <= kZoomMaxSide && h <= kZoomMaxSide && w * h <= kZoomMaxPixels;
}

// The zoom code's own changes of the view are no scroll steps.
struct TZoomChange {
  explicit TZoomChange(int& counter) : Counter(counter) { ++Counter; }
  ~TZoomChange() { --Counter; }
  TZoomChange(const TZoomChange&) = delete;
  TZoomChange& operator=(const TZoomChange&) = delete;
  int& Counter;
};

// A zoom command that may leave the page's tiles for idle steps.
struct TZoomLazily {
  TZoomLazily(TPageView& view, bool lazy) : View(view), Before(view.LazyZoom()) { View.SetLazyZoom(lazy); }
  ~TZoomLazily() { View.SetLazyZoom(Before); }
  TZoomLazily(const TZoomLazily&) = delete;
  TZoomLazily& operator=(const TZoomLazily&) = delete;
  TPageView& View;
  bool Before;
};

}  // namespace

TZoom::TZoom(TfrmCanvas& Board) : Board(Board), PrevEventKind(TEventKind::ekFree) {}

TZoom::~TZoom() {
  for (const QMetaObject::Connection& c : FScrollConnections) QObject::disconnect(c);
}

// The board's handlers by the names its callers know.
void TfrmCanvas::SetZoom(unsigned Kind) {
  FZoom->SetZoom(Kind);
}

bool TfrmCanvas::ApplyZoomSize() {
  return FZoom->ApplyZoomSize();
}

void TfrmCanvas::ScrollViewTo(int HPos, int VPos) {
  FZoom->ScrollViewTo(HPos, VPos);
}

void TfrmCanvas::btnZoomClick(TPngImageButton* Sender) {
  FZoom->btnZoomClick(Sender);
}

// ---------------------------------------------------------------- sizes

QSize TZoom::ZoomedSize(double Scale) const {
  const TRect& base = Board.PageView().ZoomBaseRect;
  const int W = base.Width() > 0 ? base.Width() : Board.width();
  const int H = base.Height() > 0 ? base.Height() : Board.height();
  return {Round32(W * Scale), Round32(H * Scale)};
}

bool TZoom::IsCorrectZoom(double Scale) const {
  const platform::TScreenMetrics m = Board.Screen();
  // A board spread over several monitors zooms the whole desktop.
  if (m.MonitorCount > 1 && AppInfo.UseDual)
    return FitsZoomBudget(Round(Scale * m.DesktopWidth), Round(Scale * m.DesktopHeight));
  const QSize size = ZoomedSize(Scale);
  return FitsZoomBudget(size.width(), size.height());
}

bool TZoom::ApplyZoomSize() {
  if (!Board.PageView().MemBMP) return false;
  const TZoomChange change(FZoomChanging);
  return Board.PageView().ResizeForZoom(ZoomedSize(Board.BGScale()), ZoomedSize(1.0));
}

// ---------------------------------------------------------------- records

void TZoom::RecordZoomEvent() {
  Board.Pages().AppendPageRecord(TEventKind::ekZoom);
}

void TZoom::RecordScrollEvent() {
  if (Board.RecState() == TRecState::rcRecording) Board.Pages().AppendPageRecord(TEventKind::ekScroll);
}

// ---------------------------------------------------------------- scrolling

void TZoom::ScrollBoxScrolled() {
  // Each step is recorded with the position it reached, so that a replay
  // ends where the board did.
  if (FZoomChanging > 0) return;
  RecordScrollEvent();
  if (frmNavi) frmNavi->DrawNaviAtScrollPos();
  QScrollBar* h = Board.Widgets().ScrollBox1->horizontalScrollBar();
  QScrollBar* v = Board.Widgets().ScrollBox1->verticalScrollBar();
  if (!h->isVisible() && !v->isVisible()) return;
  // The page number keeps to the visible corner; while a bar is dragged it
  // waits for the release.
  Board.PageView().RemoveCurrPaper();
  if (!h->isSliderDown() && !v->isSliderDown()) Board.PageView().WriteCurrPaper();
}

void TZoom::ScrollViewTo(int HPos, int VPos) {
  QScrollBar* h = Board.Widgets().ScrollBox1->horizontalScrollBar();
  QScrollBar* v = Board.Widgets().ScrollBox1->verticalScrollBar();
  const int oldH = h->value(), oldV = v->value();
  {
    const TZoomChange change(FZoomChanging);
    h->setValue(HPos);
    v->setValue(VPos);
  }
  if (h->value() != oldH || v->value() != oldV) ScrollBoxScrolled();
}

// ---------------------------------------------------------------- navigator and layout

void TZoom::ShowNavigator() {
  if (Board.BGScale() <= 1.0 || !Board.PageView().MemBMP) return;
  if (!frmNavi) frmNavi = std::make_unique<TfrmNavi>(Board);
  frmNavi->SetSourRect(TRect{0, 0, Board.PageView().MemBMP->Width(), Board.PageView().MemBMP->Height()});
  frmNavi->Tag = 0;
  // In the corner away from the tool bar, above the bottom bar or beside the right one.
  const int dw = Board.Layout().BoardBoundsOnScreen().width();
  const int w = frmNavi->width(), h = frmNavi->height(), H = Board.height();
  switch (Board.ToolPosition()) {
    case TToolPosition::fpBottom:
      frmNavi->move(dw - w - kNaviMargin, H - h - Board.Widgets().pnlHorizontal->height());
      break;
    case TToolPosition::fpTop:
    case TToolPosition::fpLeft:
    case TToolPosition::fpFloating:
      frmNavi->move(dw - w - kNaviMargin, H - h - kNaviMargin);
      break;
    case TToolPosition::fpRight:
      frmNavi->move(dw - w - Board.Widgets().pnlVertical->width() - kNaviMargin, H - h - kNaviMargin);
      break;
    default:
      break;
  }
  frmNavi->show();
  frmNavi->raise();
  frmNavi->Timer1.SetEnabled(true);
}

void TZoom::CloseNavigator() {
  if (!frmNavi) return;
  frmNavi->hide();
  frmNavi.reset();
}

void TZoom::DisableLayoutMenus() {
  Board.Menus().mnuPosition->setEnabled(false);
  Board.Menus().SetCommandEnabled(Board.Menus().mnuMultiUser, false);
  if (Board.Floats().FloatMain) {
    Board.Floats().FloatMain->mnuPosition->setEnabled(false);
    Board.Menus().SetCommandEnabled(Board.Floats().FloatMain->mnuMultiUser, false);
  }
}

void TZoom::EnableLayoutMenus() {
  Board.Menus().mnuPosition->setEnabled(true);
  Board.Menus().SetCommandEnabled(Board.Menus().mnuMultiUser, true);
  if (Board.Floats().FloatMain) {
    Board.Floats().FloatMain->mnuPosition->setEnabled(true);
    Board.Menus().SetCommandEnabled(Board.Floats().FloatMain->mnuMultiUser, true);
  }
}

// ---------------------------------------------------------------- commands

void TZoom::SetZoom(unsigned Kind) {
  const auto setTags = [this](int tag) {
    Board.Widgets().btnZoom->Tag = Board.Widgets().btnZoomLR->Tag = tag;
  };
  // The command is a tool of its own while it runs.
  const auto saveTool = [this](TEventKind during) {
    PrevEventKind = Board.Tools().FEventKind;
    Board.Tools().FEventKind = during;
  };
  const auto restoreTool = [this] { Board.SetEventKind(PrevEventKind); };
  const auto hints = [this] {
    Board.LoadButtonHints();
    if (Board.Floats().FloatMain) Board.Floats().FloatMain->LoadHint();
  };
  const auto outOfRange = [this] { Board.DisplayMsg(Lang(u"Messages", 126), 64, 0); };
  // The new factor on a cleared selection; false (said, and the page back
  // at 100 %) when the bitmap could not be made.
  const auto changeScale = [&](double scale) {
    Board.ClearSelObjs();
    Board.PageView().SetBGScale(scale);
    // Back to 100 % is what page changes and window changes ask for before
    // they read the page: it comes whole. The other commands may come lazily.
    const TZoomLazily lazily(Board.PageView(), Kind != 4);
    if (ApplyZoomSize()) return true;
    CloseNavigator();
    setTags(1);
    RecordZoomEvent();
    EnableLayoutMenus();
    outOfRange();
    return false;
  };

  if (!Board.PageView().MemBMP) {
    if (Kind == 4) Board.PageView().SetBGScale(1.0);
    hints();
    return;
  }
  switch (Kind) {
    case 1: {
      setTags(1);
      saveTool(TEventKind::ekZoomIn);
      // Stored as the records keep it, a 32-bit float.
      const double next = static_cast<float>(Board.BGScale() * 1.2);
      // One more step must still fit, so the bitmap never stands at the limit.
      if (!IsCorrectZoom(next * 1.2)) {
        outOfRange();
        setTags(2);
        restoreTool();
        return;
      }
      if (!changeScale(next)) break;
      RecordZoomEvent();
      ShowNavigator();
      restoreTool();
      DisableLayoutMenus();
      break;
    }
    case 2: {
      if (Board.BGScale() <= 1.0) break;
      const double next = static_cast<float>(Board.BGScale() * 0.8);
      if (next > 1.0) {
        setTags(2);
        saveTool(TEventKind::ekZoomOut);
        if (!changeScale(next)) break;
        RecordZoomEvent();
        ShowNavigator();
        restoreTool();
      } else {
        // Reaching 100 % ends the zoom as the way back does.
        saveTool(TEventKind::ekZoomIn);
        setTags(1);
        CloseNavigator();
        changeScale(1.0);
        restoreTool();
        RecordZoomEvent();
        if (next < 1.0) Board.DisplayMsg(Lang(u"Messages", 143), 64, 0);
        EnableLayoutMenus();
      }
      break;
    }
    case 3:
      setTags(3);
      PrevEventKind = Board.Tools().FEventKind;
      Board.SetEventKind(TEventKind::ekZoomRect);
      break;
    case 4:
      saveTool(TEventKind::ekZoomFix);
      CloseNavigator();
      changeScale(1.0);
      for (TPngImageButton* b : {Board.Widgets().btnZoom, Board.Widgets().btnZoomLR})
        Board.SetButtonSkin(b, u"Zoomin", u"Zoomin_Over", u"zoomin_disable", u"Zoomin_Down");
      restoreTool();
      RecordZoomEvent();
      EnableLayoutMenus();
      break;
    case 5:
    case 6:
    case 7: {
      const double f = Kind - 3.0;
      // A factor the budget refuses is said, not silently ignored.
      if (!IsCorrectZoom(f)) {
        outOfRange();
        return;
      }
      saveTool(TEventKind::ekZoomFix);
      if (!changeScale(f)) {
        restoreTool();
        break;
      }
      RecordZoomEvent();
      ShowNavigator();
      restoreTool();
      DisableLayoutMenus();
      break;
    }
    default:
      break;
  }
  hints();
}

void TZoom::btnZoomClick(TPngImageButton* Sender) {
  if (!Sender) Sender = Board.Widgets().btnZoom;
  switch (Sender->Tag) {
    case 1:
      SetZoom(1);
      break;
    case 2:
      SetZoom(2);
      break;
    case 3:
      Board.SetEventKind(TEventKind::ekZoomRect);
      break;
    default:
      break;
  }
}

void TZoom::ZoomToRect() {
  if (!Board.PageView().MemBMP || Board.PageView().MemBMP->Empty()) return;
  TPoint S = Board.PenInput().Strokes[0].Start, E = Board.PenInput().Strokes[0].Last;
  if (S.X > E.X) std::swap(S.X, E.X);
  if (S.Y > E.Y) std::swap(S.Y, E.Y);
  if (S.X == E.X) return;

  const double W0 = Board.PageView().MemBMP->Width(), H0 = Board.PageView().MemBMP->Height();
  const int FW = std::max(1, Board.width()), FH = std::max(1, Board.height());
  const std::int64_t w = Round(W0 * FW / (E.X - S.X));
  const std::int64_t h = Round(static_cast<double>(w) * H0 / W0);
  if (Board.BGScale() > 10 || w >= FW * 10LL || h >= FH * 10LL || !FitsZoomBudget(w, h)) {
    Board.DisplayMsg(Lang(u"Messages", 126), 64, 0);
    Board.SetEventKind(TEventKind::ekFree);
    if (Board.BGScale() == 1.0) Board.Menus().mnuPosition->setEnabled(true);
    return;
  }

  {
    const TZoomChange change(FZoomChanging);
    Board.ClearSelObjs();
    const TRect& base = Board.PageView().ZoomBaseRect;
    const int baseWidth = base.Width() > 0 ? base.Width() : Board.width();
    Board.PageView().SetBGScale(static_cast<double>(w) / baseWidth);
    const TZoomLazily lazily(Board.PageView(), true);
    if (!ApplyZoomSize()) {
      CloseNavigator();
      EnableLayoutMenus();
      Board.DisplayMsg(Lang(u"Messages", 126), 64, 0);
      Board.SetEventKind(TEventKind::ekFree);
      RecordZoomEvent();
      return;
    }
    ShowNavigator();
    // The band's top-left corner becomes the top-left of the view.
    ScrollViewTo(Round32(static_cast<double>(w) * S.X / W0), Round32(static_cast<double>(h) * S.Y / H0));
    if (frmNavi) frmNavi->DrawNaviAtScrollPos();
  }
  // Recorded once the view stands where the band put it.
  RecordZoomEvent();
  Board.SetEventKind(TEventKind::ekFree);
  DisableLayoutMenus();
}

// ---------------------------------------------------------------- wiring

void TZoom::WireZoom() {
  Board.Hooks.Tools[TEventKind::ekZoomRect] = {
      [this](int, int, Qt::MouseButton, Qt::KeyboardModifiers) { FZoomBandShown = false; },
      [this](int X, int Y, Qt::MouseButtons, Qt::KeyboardModifiers) {
        // The band is drawn inverted: drawing it again takes it away.
        if (FZoomBandShown) Board.PenInput().DrawRubberBand(TEventKind::ekRect, 0);
        Board.PenInput().Strokes[0].Last = TPoint{X, Y};
        Board.PenInput().DrawRubberBand(TEventKind::ekRect, 0);
        FZoomBandShown = true;
      },
      [this](int X, int Y, Qt::MouseButton, Qt::KeyboardModifiers) {
        if (FZoomBandShown) Board.PenInput().DrawRubberBand(TEventKind::ekRect, 0);
        FZoomBandShown = false;
        Board.PenInput().Strokes[0].Last = TPoint{X, Y};
        ZoomToRect();
      }};
  Board.Hooks.SetZoom = [this](int Kind) { SetZoom(static_cast<unsigned>(Kind)); };
  Board.Hooks.btnZoomClick = [this] { btnZoomClick(Board.Tools().ClickedBtn); };
  Board.Hooks.UpdateNavigator = [this] {
    if (!frmNavi || !Board.PageView().MemBMP) return;
    frmNavi->SetSourRect(TRect{0, 0, Board.PageView().MemBMP->Width(), Board.PageView().MemBMP->Height()});
    frmNavi->DrawNaviAtScrollPos();
  };
  for (QScrollBar* bar :
       {Board.Widgets().ScrollBox1->horizontalScrollBar(), Board.Widgets().ScrollBox1->verticalScrollBar()}) {
    FScrollConnections.push_back(
        QObject::connect(bar, &QScrollBar::valueChanged, &Board, [this] { ScrollBoxScrolled(); }));
    FScrollConnections.push_back(QObject::connect(bar, &QScrollBar::sliderReleased, &Board, [this] {
      if (FZoomChanging == 0) Board.PageView().WriteCurrPaper();
    }));
  }
}

}  // namespace veltra
