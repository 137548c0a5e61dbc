#include "player/uFullScreen.h"

#include "player/uLang.h"
#include "player/uPlayerMain.h"
#include "player/uToolFrontForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace veltra::player {

bool FullScreenKeyDown(TfrmPlayerMain& main, int Key, Qt::KeyboardModifiers Shift) {
  if (!UseShortKey) return false;
  switch (Key) {
    case Qt::Key_Space:
    case Qt::Key_Left:
    case Qt::Key_Right:
      return main.FormKeyDown(Key, Shift);
    case Qt::Key_Up:
      main.UpVolume();
      return true;
    case Qt::Key_Down:
      main.DownVolume();
      return true;
    default:
      return false;
  }
}

bool FullScreenKeyPress(TfrmPlayerMain& main, QChar Key) {
  if (!UseShortKey) return false;
  switch (Key.toUpper().unicode()) {
    case u'S':
    case u'[':
    case u']':
    case u'\\':
    case u'M':
      return main.FormKeyPress(Key);
    default:
      return false;
  }
}

TfrmFullScreen::TfrmFullScreen(TfrmPlayerMain& main)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), FMain(main) {
  setObjectName(QStringLiteral("frmFullScreen"));
  setWindowTitle(QStringLiteral("VeltraPlayer"));
  SetFormFont(this);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::black);
  setPalette(p);
  setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  ScrollBox1 = new QScrollArea(this);
  ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
  ScrollBox1->setFrameShape(QFrame::NoFrame);
  ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ScrollBox1->viewport()->setPalette(p);
  ScrollBox1->viewport()->setAutoFillBackground(true);
  pbBig = new TPaintBox;
  pbBig->setObjectName(QStringLiteral("pbBig"));
  ScrollBox1->setWidget(pbBig);
  ScrollBox1->setWidgetResizable(false);
  layout->addWidget(ScrollBox1);
  pbBig->OnPaint = [this](QPainter& canvas, const QRect& area) { FMain.pbBigPaint(canvas, area); };
  // The replay scrolls a portrait note to where it draws: it must know
  // where the user has scrolled to.
  QObject::connect(ScrollBox1->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
    if (FMain.Replay() && FMain.NoteViewBox() == pbBig)
      FMain.Replay()->SetScroll(value, ScrollBox1->viewport()->height());
  });
  for (QWidget* w : {static_cast<QWidget*>(pbBig), ScrollBox1->viewport()}) w->setMouseTracking(true);
  // Removed with the window.
  qApp->installEventFilter(this);
}

TfrmFullScreen::~TfrmFullScreen() = default;

void TfrmFullScreen::FormKeyDown(QKeyEvent& event) {
  if (UseShortKey && event.key() == Qt::Key_Escape) {
    close();
    return event.accept();
  }
  if (FullScreenKeyDown(FMain, event.key(), event.modifiers())) return event.accept();
  if (!event.text().isEmpty() && FullScreenKeyPress(FMain, event.text().front())) {
    update();
    return event.accept();
  }
  event.ignore();
}

void TfrmFullScreen::keyPressEvent(QKeyEvent* event) {
  FormKeyDown(*event);
  if (!event->isAccepted()) QWidget::keyPressEvent(event);
}

bool TfrmFullScreen::eventFilter(QObject* watched, QEvent* event) {
  if (!watched->isWidgetType() || watched == this) return QWidget::eventFilter(watched, event);
  auto* widget = static_cast<QWidget*>(watched);
  if (event->type() == QEvent::KeyPress && widget->window() == this) {
    auto* key = static_cast<QKeyEvent*>(event);
    FormKeyDown(*key);
    if (key->isAccepted()) return true;
    key->accept();  // as it came: the control decides
  } else if (event->type() == QEvent::MouseMove && (widget == pbBig || widget == ScrollBox1->viewport())) {
    pbBigMouseMove(widget->mapTo(this, static_cast<QMouseEvent*>(event)->position().toPoint()).y());
  }
  return QWidget::eventFilter(watched, event);
}

void TfrmFullScreen::pbBigMouseMove(int Y) {
  // The height in the window, not in the paint box: a portrait note scrolled
  // down is taller than the window, and its lower part is not the bottom
  // edge.
  FMain.ToolFront().FollowPointer(*this, Y);
}

void TfrmFullScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The replay draws for this window's size while it shows the notes.
  FMain.ResizeCanvasBmp();
}

void TfrmFullScreen::closeEvent(QCloseEvent* event) {
  event->accept();
  // The main window drops this window when it leaves the mode: that runs
  // after this event has been handled.
  QMetaObject::invokeMethod(
      &FMain, [main = &FMain] { main->SetViewMode(PrevViewMode); }, Qt::QueuedConnection);
}

}  // namespace veltra::player
