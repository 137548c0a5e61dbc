/*
 * Turns mouse and enable events into one of four button states and paints the picture for that
 * state. Event handlers store the state and repaint, and painting asks CurrentPicture, which lets
 * Down and then disabled override what was stored. The caller's handlers run after the state is
 * updated, so they see the new one.
 */
#include "shared/PngImageButton.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

namespace veltra {

TPngImageButton::TPngImageButton(QWidget* parent) : QWidget(parent) {
  resize(75, 25);
  setAttribute(Qt::WA_Hover, false);
}

void TPngImageButton::SetPngNormal(const QImage& image) {
  FPngNormal = image;
  // A null picture leaves the size as it was.
  if (!image.isNull()) setFixedSize(image.size());
  EtatBtn = TBtnState::pbsNormal;
}

void TPngImageButton::SetDown(bool down) {
  FDown = down;
  // CurrentPicture stores the pressed state while Down holds, so clearing Down must reset it.
  // Setting Down needs no such write.
  if (!down) EtatBtn = TBtnState::pbsNormal;
  Repaint();
}

void TPngImageButton::Repaint() {
  // Paints at once, so a visible button changes before the caller's handler runs.
  repaint();
  update();
}

// Not a plain getter: it writes the state back, so a held button under the mouse goes from entered
// to pressed here.
const QImage& TPngImageButton::CurrentPicture() {
  if (FDown) EtatBtn = TBtnState::pbsMousePress;
  if (!isEnabled()) EtatBtn = TBtnState::pbsDisable;
  switch (EtatBtn) {
    case TBtnState::pbsMouseEntered:
      return FPngEnter;
    case TBtnState::pbsMousePress:
      return FPngPress;
    case TBtnState::pbsDisable:
      return FPngDisable;
    case TBtnState::pbsNormal:
      break;
  }
  return FPngNormal;
}

void TPngImageButton::paintEvent(QPaintEvent*) {
  const QImage& picture = CurrentPicture();
  if (picture.isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // Stretches a picture of another size to the button.
  painter.drawImage(rect(), picture);
}

void TPngImageButton::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) {
    EtatBtn = isEnabled() ? TBtnState::pbsNormal : TBtnState::pbsDisable;
    Repaint();
  }
}

bool TPngImageButton::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::Enter:
      if (isEnabled()) {
        EtatBtn = TBtnState::pbsMouseEntered;
        Repaint();
      }
      if (OnMouseEnter) OnMouseEnter(this);
      // Enter and leave end here and never reach QWidget::event.
      return true;
    case QEvent::Leave:
      if (isEnabled()) {
        EtatBtn = TBtnState::pbsNormal;
        Repaint();
      }
      if (OnMouseLeave) OnMouseLeave(this);
      return true;
    default:
      return QWidget::event(event);
  }
}

void TPngImageButton::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (event->button() == Qt::LeftButton && isEnabled()) {
    FLeftPressed = true;
    EtatBtn = TBtnState::pbsMousePress;
    Repaint();
  }
  if (OnMouseDown) OnMouseDown(this, event->button(), event->modifiers(), p.x(), p.y());
}

void TPngImageButton::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  bool click = false;
  if (event->button() == Qt::LeftButton && isEnabled()) {
    // With a 75 by 25 button, a release at (80, 10) is outside: normal state, no click.
    const bool inside = p.x() >= 0 && p.x() <= width() && p.y() >= 0 && p.y() <= height();
    EtatBtn = inside ? TBtnState::pbsMouseEntered : TBtnState::pbsNormal;
    Repaint();
    click = FLeftPressed && inside;
  }
  // Cleared only after the click is decided; releasing another button keeps the left press.
  if (event->button() == Qt::LeftButton) FLeftPressed = false;
  // The click comes before the release handler, as a click of the toolkit
  // does; the board's long press reads its own state in either order.
  if (click) Click();
  if (OnMouseUp) OnMouseUp(this, event->button(), event->modifiers(), p.x(), p.y());
}

void TPngImageButton::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (OnMouseMove) OnMouseMove(this, event->buttons(), event->modifiers(), p.x(), p.y());
}

void TPngImageButton::Click() {
  if (isEnabled() && OnClick) OnClick(this);
}

}  // namespace veltra
