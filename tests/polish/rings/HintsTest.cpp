// The hint of a button shows when the pointer rests on it, on every window
// of the board's tool bar: the floating disc's rim, its rings, the docked
// bar and its strips. The disc and the rings hardly ever hold the input
// (and without a window manager no window of the board is made active at
// all), so a hint that waits for its window to be active never shows.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QToolTip>

#include "XBoard.h"
#include "board/uFloatFigure.h"
#include "board/uFloatMain.h"
#include "board/uMenu.h"
#include "support/BoardParts.h"
#include "support/XServer.h"

namespace veltra::test {
namespace {

// The tool tip window shown now, if any.
QWidget* ShownTip() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->windowType() == Qt::ToolTip && w->isVisible()) return w;
  return nullptr;
}

// Share of the window's pixels that the screen shows as the window paints
// them: near 1 when nothing covers it.
double ShownShare(QWidget* w) {
  const QImage own = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QRect area(w->mapToGlobal(QPoint(0, 0)), w->size());
  const QImage screen = QGuiApplication::primaryScreen()
                            ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                            .toImage()
                            .convertToFormat(QImage::Format_RGB32);
  if (own.isNull() || own.size() != screen.size()) return 0;
  qsizetype same = 0;
  for (int y = 0; y < own.height(); ++y)
    for (int x = 0; x < own.width(); ++x) {
      const QRgb a = own.pixel(x, y), b = screen.pixel(x, y);
      if (std::abs(qRed(a) - qRed(b)) <= 8 && std::abs(qGreen(a) - qGreen(b)) <= 8 &&
          std::abs(qBlue(a) - qBlue(b)) <= 8)
        ++same;
    }
  return static_cast<double>(same) / (static_cast<double>(own.width()) * own.height());
}

// Counts the changes of the program's activation and focus. Any of them
// puts off a hint that is waiting to show (as a click does), until the
// pointer moves again.
class TActivationCount : public QObject {
 public:
  TActivationCount() { qApp->installEventFilter(this); }
  ~TActivationCount() override { qApp->removeEventFilter(this); }
  int Count = 0;
  // Hint requests the program made and pointer moves it heard, to say
  // where a hint that never showed got lost.
  int Tips = 0, Moves = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::ActivationChange:
      case QEvent::FocusIn:
      case QEvent::FocusOut:
      case QEvent::ApplicationStateChange:
        ++Count;
        break;
      case QEvent::ToolTip:
        ++Tips;
        break;
      case QEvent::MouseMove:
        ++Moves;
        break;
      default:
        break;
    }
    return false;
  }
};

// Rests the pointer on the widget's point and expects its hint on the
// screen with the text. When the activation changed (a window that the
// last click hid or showed settling) while the hint was due, the hand
// moves once more, as a person's would.
void ExpectHint(QWidget* w, QPoint local, const QString& text, const char* what) {
  ASSERT_FALSE(text.isEmpty()) << what << " has no hint to show";
  ASSERT_TRUE(Exposed(w->window())) << what << " is not on the screen";
  const QPoint global = w->mapToGlobal(local);
  TActivationCount changes;
  bool shown = false;
  int rests = 0;
  while (rests < 3) {
    ++rests;
    const int before = changes.Count;
    XMove(global + QPoint(2, 2));
    XMove(global);
    shown = WaitUntil([&] { return QToolTip::isVisible() && QToolTip::text() == text; }, 10000);
    if (shown || changes.Count == before) break;
  }
  EXPECT_TRUE(shown) << what << ": "
                     << (QToolTip::isVisible() ? "the hint shown reads " + QToolTip::text().toStdString()
                                               : std::string("no hint shows"))
                     << " (" << rests << " rests; activation changes " << changes.Count << ", hint requests "
                     << changes.Tips << ", pointer moves " << changes.Moves << "; active window "
                     << (QApplication::activeWindow()
                             ? QApplication::activeWindow()->objectName().toStdString()
                             : "none")
                     << ")";
  QWidget* tip = ShownTip();
  ASSERT_NE(tip, nullptr) << what;
  double share = 0;
  EXPECT_TRUE(WaitUntil(
      [&] {
        share = Exposed(tip) ? ShownShare(tip) : 0;
        return share > 0.9;
      },
      10000))
      << what << ": the hint is covered, " << share << " of it shows";
}

// Clicks a menu's item and waits for what the click opens.
void ClickItem(QMenu* menu, QAction* item) {
  ASSERT_TRUE(WaitUntil([&] { return Exposed(menu); }, 10000));
  XClick(menu->mapToGlobal(menu->actionGeometry(item).center()));
}

void RunScenario(bool windowManager) {
  if (!HasXTools()) VELTRA_MISSING("xdotool, xprop or xwininfo is not installed");
  TXBoard x(windowManager);
  ASSERT_TRUE(x.Ready) << "the board never came up with the input";
  TfrmCanvas& b = x.Board();
  ASSERT_EQ(b.ToolPosition(), TToolPosition::fpFloating);
  TfrmFloatMain* disc = FloatMainOf(b).get();
  ASSERT_TRUE(WaitUntil([&] { return Exposed(disc); }, 10000));

  // The disc's rim, before anything was clicked.
  const QPoint face(26, 26);  // the middle of a rim button's round face
  ExpectHint(disc->btnFigure, face, "Drawing Tools", "the figure button of the disc");
  ExpectHint(disc->btnEraser, face, "Eraser", "the eraser button of the disc");

  // A ring around it, opened by a click on the rim.
  XClick(disc->btnFigure->mapToGlobal(face));
  TfrmFloatFigure* ring = FloatFigureOf(b).get();
  ASSERT_TRUE(WaitUntil([&] { return Exposed(ring); }, 10000)) << "the figure ring did not open";
  // The disc takes the activation back once the ring is up; a change of the
  // activation puts off any hint, as a click does.
  ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == disc; }, 10000));
  ExpectHint(ring->btnLine, ring->btnLine->rect().center(), "Line", "the line button of the figure ring");
  ExpectHint(ring->btnRectangle, ring->btnRectangle->rect().center(), "Empty Rectangle",
             "the rectangle button of the figure ring");

  // The bar docked at the bottom through the disc's menu.
  XClick(disc->imgMain->mapToGlobal(disc->imgMain->rect().center()), 3);
  ClickItem(disc->mnuMenu, disc->mnuPosition);
  ClickItem(disc->mnuPosition->menu(), disc->mnuBottom);
  ASSERT_TRUE(WaitUntil(
      [&] { return b.ToolPosition() == TToolPosition::fpBottom && ToolButton(b, "btnColor")->isVisible(); },
      10000));
  // The hidden disc gives up the activation a moment later; a change of
  // the activation puts off any hint, as a click does.
  ASSERT_TRUE(WaitUntil([&] { return !disc->isVisible() && QApplication::activeWindow() != disc; }, 10000));
  ExpectHint(ToolButton(b, "btnColor"), ToolButton(b, "btnColor")->rect().center(),
             ToolButton(b, "btnColor")->toolTip(), "the colour button of the bar");
  ExpectHint(ToolButton(b, "btnPaper"), ToolButton(b, "btnPaper")->rect().center(),
             ToolButton(b, "btnPaper")->toolTip(), "the page button of the bar");

  // A strip of the bar.
  XClick(ToolButton(b, "btnColorUp")->mapToGlobal(ToolButton(b, "btnColorUp")->rect().center()));
  ASSERT_TRUE(WaitUntil([&] { return Exposed(frmMenu) && frmMenu->MenuKind() == 2; }, 10000));
  // The strip takes the activation, so that a click elsewhere closes it.
  ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == frmMenu; }, 10000));
  TPngImageButton* black = nullptr;
  for (TPngImageButton* button : frmMenu->Btns)
    if (button && button->Tag == 1) black = button;
  ASSERT_NE(black, nullptr);
  ExpectHint(black, black->rect().center(), "Black", "the black button of the colour strip");
}

TEST(Hints, ShowOnTheDiscRingsBarAndStripsWithoutAWindowManager) {
  if (!OnPrivateXServer()) {
    RunOnPrivateXServer("Hints.ShowOnTheDiscRingsBarAndStripsWithoutAWindowManager", {QSize(1920, 1080), {}});
    return;
  }
  RunScenario(false);
}

TEST(Hints, ShowOnTheDiscRingsBarAndStripsUnderAWindowManager) {
  if (!OnPrivateXServer()) {
    RunOnPrivateXServer("Hints.ShowOnTheDiscRingsBarAndStripsUnderAWindowManager",
                        {QSize(1920, 1080), QStringLiteral("openbox")});
    return;
  }
  RunScenario(true);
}

}  // namespace
}  // namespace veltra::test
