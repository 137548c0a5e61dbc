#include "player/VorskTracker.h"

#include <QFontMetrics>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <utility>

namespace veltra::player {

namespace {

QColor ToQColor(TColor c) {
  return QColor(platform::GetRValue(c), platform::GetGValue(c), platform::GetBValue(c));
}

// A rectangle given as left, top, right, bottom (right and bottom exclusive).
QRect Bounds(int left, int top, int right, int bottom) {
  return QRect(left, top, right - left, bottom - top);
}

int Round(double v) {
  // Halves go to the even neighbour, as everywhere else in the system.
  return static_cast<int>(std::nearbyint(v));
}

}  // namespace

TVorskTracker::TVorskTracker(QWidget* parent) : QWidget(parent) {
  // Every pixel is painted here, so Qt need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(150, 24);
  ValueToPosition();
}

// ---------------------------------------------------------------- geometry

void TVorskTracker::UpdateThumbRange() {
  if (FOrientation == TvtrOrientation::vtrHorizontal) {
    FTumbMin = FTumbWidth / 2;
    FTumbmax = width() - FTumbMin;
  } else {
    FTumbMin = FTumbHeight / 2;
    FTumbmax = height() - FTumbMin;
  }
}

void TVorskTracker::UpdateTrackRect() {
  const int W = width(), H = height();
  if (FOrientation == TvtrOrientation::vtrHorizontal) {
    const int a = (H - FTrackHeight) / 2;
    FTrackRect = {FTumbMin, a, FTumbmax, H - a};
    const int grow = (FTumbHeight - FTrackHeight) / 2;
    FHitRect = {FTrackRect.Left, FTrackRect.Top - grow, FTrackRect.Right, FTrackRect.Bottom + grow};
  } else {
    const int a = (W - FTrackHeight) / 2;
    FTrackRect = {a, FTumbMin, W - a, FTumbmax};
    const int grow = (FTumbWidth - FTrackHeight) / 2;
    FHitRect = {FTrackRect.Left - grow, FTrackRect.Top, FTrackRect.Right + grow, FTrackRect.Bottom};
  }
}

void TVorskTracker::UpdateThumbRect() {
  const int P = FTumbPosition;
  if (FOrientation == TvtrOrientation::vtrHorizontal) {
    const int h = FTumbWidth / 2;
    FTumbRect = {P - h, 0, P + h, height()};
  } else {
    const int h = FTumbHeight / 2;
    const int a = (width() - FTumbWidth) / 2;
    FTumbRect = {a, P - h, width() - a, P + h};
  }
}

void TVorskTracker::UpdateGeometry() {
  UpdateThumbRange();
  UpdateThumbRect();
  UpdateTrackRect();
}

void TVorskTracker::ValueToPosition() {
  // The range is re-read here because a hidden control gets its resize event
  // only when it is shown, while the players write Value all the time.
  UpdateThumbRange();
  const int span = FTumbmax - FTumbMin;
  FTumbPosition = span > 0 ? FTumbMin + Round(Fraction(FValue) * span) : FTumbMin;
  UpdateThumbRect();
  UpdateTrackRect();
  update();
}

void TVorskTracker::PositionToValue() {
  const int span = FTumbmax - FTumbMin;
  // A thumb as wide as the control leaves no pixels to choose a value with.
  if (span <= 0) {
    FValue = FMinimum;
    return;
  }
  const double v = FMinimum + Round(double(FTumbPosition - FTumbMin) / span * (FMaximum - FMinimum));
  // A fractional maximum (a media length) can round up past itself.
  FValue = std::clamp(v, double(FMinimum), FMaximum);
}

double TVorskTracker::Fraction(double value) const {
  return (value - FMinimum) / (FMaximum - FMinimum);
}

// ---------------------------------------------------------------- properties

void TVorskTracker::SetMinimum(int value) {
  if (!(value < FMaximum)) return;
  FMinimum = value;
  if (FValue < FMinimum) FValue = FMinimum;
  ValueToPosition();
}

void TVorskTracker::SetMaximum(double value) {
  if (!std::isfinite(value) || !(value > FMinimum)) return;
  FMaximum = value;
  if (FMaximum < FValue) FValue = FMaximum;
  ValueToPosition();
}

void TVorskTracker::SetValue(double value) {
  // Written this way round so that NaN is refused too.
  if (!(value >= FMinimum && value <= FMaximum)) return;
  FValue = value;
  ValueToPosition();
}

void TVorskTracker::SetOrientation(TvtrOrientation value) {
  FOrientation = value;
  ValueToPosition();
}

void TVorskTracker::SetBackBitmap(const QImage& image) {
  FBackBitmap = image.copy();
  update();
}

void TVorskTracker::SetTrackBitmap(const QImage& image) {
  FTrackBitmap = image.copy();
  update();
}

void TVorskTracker::SetThumbBitmap(const QImage& image) {
  FThumBitmap = image.copy();
  update();
}

void TVorskTracker::SetBackColor(TColor value) {
  FBackColor = value;
  update();
}

void TVorskTracker::SetBackBorder(bool value) {
  FBackBorder = value;
  update();
}

void TVorskTracker::SetTrackColor(TColor value) {
  FTrackColor = value;
  update();
}

void TVorskTracker::SetTrackBorder(bool value) {
  FTrackBorder = value;
  update();
}

void TVorskTracker::SetTumbColor(TColor value) {
  FTumbColor = value;
  update();
}

void TVorskTracker::SetTumbWidth(int value) {
  FTumbWidth = value;
  // The thumb range moves with the thumb size, so the thumb is placed anew.
  ValueToPosition();
}

void TVorskTracker::SetTumbHeight(int value) {
  if (!(value < height())) return;
  FTumbHeight = value;
  ValueToPosition();
}

void TVorskTracker::SetTrackHeight(int value) {
  const int across = FOrientation == TvtrOrientation::vtrHorizontal ? height() : width();
  if (!(value < across)) return;
  FTrackHeight = value;
  UpdateTrackRect();
  update();
}

void TVorskTracker::SetShowCaption(bool value) {
  FShowCaption = value;
  update();
}

void TVorskTracker::SetCaptionColor(TColor value) {
  FCaptionColor = value;
  update();
}

void TVorskTracker::SetCaptionBold(bool value) {
  FCaptionBold = value;
  update();
}

void TVorskTracker::SetSelStart(double value) {
  if (!FSelEnable) return;
  FSelStart = value;
  update();
}

void TVorskTracker::SetSelEnd(double value) {
  if (!FSelEnable) return;
  FSelEnd = value;
  update();
}

void TVorskTracker::SetSelColor(TColor value) {
  if (!FSelEnable) return;
  FSelColor = value;
  update();
}

void TVorskTracker::SetSelEnable(bool value) {
  FSelEnable = value;
  update();
}

void TVorskTracker::SelClear() {
  if (!FSelEnable) return;
  FSelStart = -1;
  FSelEnd = -1;
  update();
}

// ---------------------------------------------------------------- mouse

void TVorskTracker::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  // The form sees the press while Value is still the one before it.
  if (OnMouseDown) OnMouseDown(this, event->button(), event->modifiers(), p.x(), p.y());
  const TRect& r = FHitRect;
  if (p.x() < r.Left || p.x() >= r.Right || p.y() < r.Top || p.y() >= r.Bottom) return;
  bDown = true;
  FTumbPosition = FOrientation == TvtrOrientation::vtrHorizontal ? p.x() : p.y();
  PositionToValue();
  UpdateThumbRect();
  update();
  if (OnChangedValue) OnChangedValue(this, FValue);
}

void TVorskTracker::MouseMove(Qt::MouseButtons buttons, int X, int Y) {
  if (!(buttons & Qt::LeftButton) || !bDown) return;
  const bool horizontal = FOrientation == TvtrOrientation::vtrHorizontal;
  // Strictly inside the track along its own axis: the pointer beyond either
  // end leaves the thumb where it was until the pointer comes back.
  const int along = horizontal ? X : Y;
  const int lo = horizontal ? FTrackRect.Left : FTrackRect.Top;
  const int hi = horizontal ? FTrackRect.Right : FTrackRect.Bottom;
  if (!(lo < along && along < hi)) return;
  FTumbPosition = along;
  PositionToValue();
  UpdateThumbRect();
  update();
  if (OnChangedValue) OnChangedValue(this, FValue);
}

void TVorskTracker::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  MouseMove(event->buttons(), p.x(), p.y());
}

void TVorskTracker::UpdatePositionOwner(Qt::MouseButtons buttons, Qt::KeyboardModifiers, int X, int Y) {
  MouseMove(buttons, X, Y);
}

void TVorskTracker::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (OnMouseUp) OnMouseUp(this, event->button(), event->modifiers(), p.x(), p.y());
  bDown = false;
}

void TVorskTracker::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  ValueToPosition();
}

// ---------------------------------------------------------------- painting

void TVorskTracker::paintEvent(QPaintEvent*) {
  UpdateGeometry();
  const int W = width(), H = height();
  const bool horizontal = FOrientation == TvtrOrientation::vtrHorizontal;
  const auto [L, T, R, B] = FTrackRect;
  QPainter p(this);

  // Background: the tile repeated from the top-left corner, or the colour.
  if (FBackBitmap.width() > 0 && FBackBitmap.height() > 0) {
    const int bw = FBackBitmap.width(), bh = FBackBitmap.height();
    for (int row = 0; row <= H / bh; ++row)
      for (int col = 0; col <= W / bw; ++col) p.drawImage(col * bw, row * bh, FBackBitmap);
  } else {
    p.fillRect(0, 0, W, H, ToQColor(FBackColor));
    if (FBackBorder) {
      p.setPen(Qt::black);
      p.setBrush(Qt::NoBrush);
      p.drawRect(0, 0, W - 1, H - 1);
    }
  }

  // Track: the picture stretched onto the track, or a rounded colour bar.
  if (FTrackBitmap.width() > 0 && FTrackBitmap.height() > 0) {
    p.drawImage(Bounds(L, T, R, B), FTrackBitmap);
  } else if (FTrackBorder && R > L && B > T) {
    p.setPen(Qt::black);
    p.setBrush(ToQColor(FTrackColor));
    p.drawRoundedRect(QRectF(L, T, R - L - 1, B - T - 1), 2.5, 2.5);
  }

  // The played part, from the control's edge up to the value.
  if (FDrawStream) {
    const QColor c = ToQColor(kStreamColor);
    if (horizontal)
      p.fillRect(Bounds(0, T, Round(Fraction(FValue) * R), B), c);
    else
      p.fillRect(Bounds(L, 0, R, Round(Fraction(FValue) * B)), c);
  }

  // Selection band; an open end runs to the control's edge or the track's end.
  if (FSelEnable) {
    const int lo = horizontal ? L : T;
    const int hi = horizontal ? R : B;
    int from = 0, to = 0;
    bool band = true;
    if (FSelStart >= 0 && FSelEnd == -1) {
      from = Round(Fraction(FSelStart) * hi);
      to = hi;
    } else if (FSelStart == -1 && FSelEnd >= 0) {
      from = 0;
      to = Round(Fraction(FSelEnd) * hi);
    } else if (FSelStart >= 0 && FSelEnd >= 0) {
      from = lo + Round((hi - lo) * Fraction(FSelStart));
      to = lo + Round((hi - lo) * Fraction(FSelEnd));
      // A range entered end first still marks the same stretch.
      if (from > to) std::swap(from, to);
    } else {
      band = false;
    }
    if (band) {
      const QColor c = ToQColor(FSelColor);
      if (horizontal)
        p.fillRect(Bounds(from, kSelTop, to, B), c);
      else
        p.fillRect(Bounds(kSelTop, from, R, to), c);
    }
  }

  // Thumb: the picture at its own size, or a colour ellipse.
  const QRect thumb = Bounds(FTumbRect.Left, FTumbRect.Top, FTumbRect.Right, FTumbRect.Bottom);
  if (FThumBitmap.width() > 0 && FThumBitmap.height() > 0) {
    p.drawImage(thumb.topLeft(), FThumBitmap);
  } else if (thumb.width() > 0 && thumb.height() > 0) {
    p.setPen(Qt::black);
    p.setBrush(ToQColor(FTumbColor));
    p.drawEllipse(thumb.adjusted(0, 0, -1, -1));
  }

  if (FShowCaption) {
    QFont font = p.font();
    font.setBold(FCaptionBold);
    p.setFont(font);
    p.setPen(ToQColor(FCaptionColor));
    const QString text = QString::number(FValue, 'g', QLocale::FloatingPointShortest);
    const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, thumb.width());
    p.drawText(thumb, Qt::AlignCenter | Qt::TextSingleLine, shown);
  }
}

}  // namespace veltra::player
