#include "shared/PngImageButton.h"

#include <QPainter>

namespace veltra {

TPngImageButton::TPngImageButton(QWidget* parent) : QAbstractButton(parent) { setMouseTracking(true); }

void TPngImageButton::SetPictures(const QImage& normal, const QImage& hover, const QImage& disabled,
                                  const QImage& pressed) {
  normal_ = normal;
  hover_ = hover;
  disabled_ = disabled;
  pressed_ = pressed;
  if (!normal_.isNull()) resize(normal_.size());
  update();
}

void TPngImageButton::SetDown(bool down) {
  if (down_ == down) return;
  down_ = down;
  update();
}

QSize TPngImageButton::sizeHint() const { return normal_.isNull() ? QSize(40, 40) : normal_.size(); }

void TPngImageButton::paintEvent(QPaintEvent*) {
  const QImage* picture = &normal_;
  if (!isEnabled()) {
    if (!disabled_.isNull()) picture = &disabled_;
  } else if (down_ || isDown()) {
    if (!pressed_.isNull()) picture = &pressed_;
  } else if (hovered_ && !hover_.isNull()) {
    picture = &hover_;
  }
  if (picture->isNull()) return;
  QPainter p(this);
  p.drawImage(QPoint(0, 0), *picture);
}

void TPngImageButton::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
}

void TPngImageButton::leaveEvent(QEvent*) {
  hovered_ = false;
  update();
}

}  // namespace veltra
