#include "board/desktop/uCaptureSelection.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QToolTip>

#include <cstdlib>

namespace veltra {

namespace {

// The desktop as the X server shows it now, at its own pixels; null when
// the screen gives no picture at all.
QImage GrabDesktop(const QRect& desktop) {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return {};
  const QPixmap shot = screen->grabWindow(0, desktop.x(), desktop.y(), desktop.width(), desktop.height());
  if (shot.isNull()) return {};
  QImage image = shot.toImage().convertToFormat(QImage::Format_RGB32);
  if (image.size() != desktop.size()) {
    // A screen that gives less (or nothing) leaves the rest black.
    QImage full(desktop.size(), QImage::Format_RGB32);
    full.fill(Qt::black);
    QPainter(&full).drawImage(0, 0, image);
    image = full;
  }
  return image;
}

int MonitorNearestCursor() {
  const QList<QScreen*> screens = QGuiApplication::screens();
  const QPoint at = QCursor::pos();
  for (int i = 0; i < screens.size(); ++i)
    if (screens[i]->geometry().contains(at)) return i;
  return 0;
}

}  // namespace

// The bit moves before it is tested: from 128 it wraps to 1, so 1, 2, 4, 8 and 16 give white, then
// 32, 64 and 128 red.
bool AntsPixelIsRed(std::uint8_t& mask) {
  mask = static_cast<std::uint8_t>(mask << 1);
  if (mask == 0) mask = 1;
  return (mask & 0xE0) != 0;
}

TCaptureRectForm::TCaptureRectForm(const QRect& desktop, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), FDesktop(desktop) {
  const int count = static_cast<int>(QGuiApplication::screens().size());
  // An index past the last screen falls back to the pointer too. M is only reported by Monitor();
  // the grab follows desktop.
  M = CaptureMonitor >= 0 && CaptureMonitor < count ? CaptureMonitor : MonitorNearestCursor();
  fBmp = GrabDesktop(desktop);
  FGrabbed = !fBmp.isNull();
  if (!FGrabbed) {
    fBmp = QImage(desktop.size(), QImage::Format_RGB32);
    fBmp.fill(Qt::black);
  }
  setGeometry(desktop);
  setCursor(Qt::CrossCursor);
  setMouseTracking(false);
  Timer1 = std::make_unique<QTimer>();
  Timer1->setInterval(100);
  QObject::connect(Timer1.get(), &QTimer::timeout, this, [this] { Timer1Timer(); });
  Timer1->start();
}

// Defined here because deleting Timer1 needs the full QTimer type, which the header only declares.
TCaptureRectForm::~TCaptureRectForm() = default;

void TCaptureRectForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  move(FDesktop.topLeft());
  activateWindow();
}

void TCaptureRectForm::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  p.drawImage(event->rect().topLeft(), fBmp, event->rect());
  if (!FDragging) return;
  // The outline: each edge without its end point, the dots running on from
  // the phase of this tick.
  std::uint8_t mask = AntsPhase;
  // Steps by sign, so an edge must be horizontal or vertical: a slanted one with unequal sides
  // would never end. The four calls share mask, which carries the dots on round the corners.
  auto walk = [&](int xa, int ya, int xb, int yb) {
    const int dx = (xb > xa) - (xb < xa), dy = (yb > ya) - (yb < ya);
    for (int x = xa, y = ya; x != xb || y != yb; x += dx, y += dy)
      p.fillRect(x, y, 1, 1, AntsPixelIsRed(mask) ? QColor(255, 0, 0) : QColor(255, 255, 255));
  };
  walk(X1, Y1, X2, Y1);
  walk(X2, Y1, X2, Y2);
  walk(X2, Y2, X1, Y2);
  walk(X1, Y2, X1, Y1);
}

void TCaptureRectForm::Timer1Timer() {
  // Runs 128, 32, 8, 2 and back to 128; each tick moves the dots two pixels along the walk.
  AntsPhase = static_cast<std::uint8_t>(AntsPhase >> 2);
  if (AntsPhase == 0) AntsPhase = 128;
  if (FDragging) update(Band().adjusted(-1, -1, 1, 1));
}

void TCaptureRectForm::ShowHint(const QString& text, QPoint at) {
  FHint = text;
  QToolTip::showText(at, text, this);
}

void TCaptureRectForm::HideHint() {
  FHint.clear();
  QToolTip::hideText();
}

void TCaptureRectForm::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (event->button() == Qt::RightButton) {
    reject();
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  const QRect old = Band();
  X1 = X2 = at.x();
  Y1 = Y2 = at.y();
  FDragging = true;
  update(old.adjusted(-1, -1, 1, 1));
  ShowHint(QString::number(at.x()) + " x " + QString::number(at.y()) + " pixels", event->globalPosition().toPoint());
}

void TCaptureRectForm::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton) || !FDragging) return;
  const QPoint at = event->position().toPoint();
  // Read before the corner moves: without repainting the old band its outline would stay behind.
  const QRect old = Band();
  X2 = at.x();
  Y2 = at.y();
  update(old.adjusted(-1, -1, 1, 1));
  update(Band().adjusted(-1, -1, 1, 1));
  // Height first, then width.
  const QString text =
      QString::number(std::abs(Y2 - Y1)) + " x " + QString::number(std::abs(X2 - X1)) + " pixels";
  const QFontMetrics fm(font());
  const int tw = fm.horizontalAdvance(text), th = fm.height();
  // Too little room at the right or bottom hides the hint: with a width of 1920 and a text 100
  // wide, beyond x = 1812.
  if (width() - tw - 8 < std::abs(at.x()) || height() - 2 * th < std::abs(at.y())) {
    HideHint();
    return;
  }
  const QPoint global = event->globalPosition().toPoint();
  if (X1 < X2 && Y1 < Y2)
    ShowHint(text, QPoint(global.x(), global.y() + th + 2));
  else
    ShowHint(text, mapToGlobal(QPoint(std::max(X1, X2), std::max(Y1, Y2) + th + 2)));
}

void TCaptureRectForm::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !FDragging) return;
  const QPoint at = event->position().toPoint();
  X2 = at.x();
  Y2 = at.y();
  // From the band's upper left corner to its lower right one, which is not
  // included, whichever way the drag went.
  const QRect cut(QPoint(std::min(X1, X2), std::min(Y1, Y2)), QSize(std::abs(X2 - X1), std::abs(Y2 - Y1)));
  // A drag from (10, 10) to (30, 25) cuts 20 by 15 pixels, though Band() counts both corners and
  // is 21 by 16. A click or straight line gives a null picture, yet the dialog is still accepted.
  FRectBitmap = cut.isEmpty() ? QImage() : fBmp.copy(cut);
  FDragging = false;
  HideHint();
  accept();
}

}  // namespace veltra
