/*
 * Draws a slider and translates between its value and the pixel position of its thumb. Size,
 * orientation and thumb size give the limits of the thumb's travel, and from these come the track
 * and the area that accepts the pointer; so CalcTumbLimits runs before CalcTrack and
 * PositionFromValue. Setters go from value to position, while dragging goes from position to value
 * and is the only path that calls OnChangedValue. Selection marks and bands are kept as pixel
 * positions beside their values.
 */
#include "shared/KeltTracker.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

#include <cmath>

namespace veltra {

namespace {

// The button-highlight colour of the classic raised and sunken frames.
const QColor kHighlight(255, 255, 255);

// A rectangle given by its left, top and exclusive right and bottom edges.
QRect Edges(int l, int t, int r, int b) {
  // QRect's own right() and bottom() lie inside the rectangle: edges 5 and 15 give a width of 10
  // and a right() of 14.
  return QRect(QPoint(l, t), QSize(r - l, b - t));
}

// A one-pixel frame inside the rectangle: top and left in one colour, bottom
// and right in the other (which wins at the two shared corners).
void Frame3D(QPainter& p, const QRect& r, QColor topLeft, QColor bottomRight) {
  if (r.width() <= 0 || r.height() <= 0) return;
  p.fillRect(QRect(r.left(), r.top(), r.width(), 1), topLeft);
  p.fillRect(QRect(r.left(), r.top(), 1, r.height()), topLeft);
  p.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
  p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
}

// Under the default rounding mode, ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int RoundHalfEven(double v) {
  return static_cast<int>(std::nearbyint(v));
}

}  // namespace

QString FloatToStr(double value) {
  if (std::isnan(value)) return QStringLiteral("NAN");
  if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
  // Fifteen significant digits hide binary noise, so 0.1 + 0.2 reads 0.3.
  QString text = QString::number(value, 'g', 15);
  // Qt writes "1e+20" and "1.5e-07"; the platform's form is "1E20" and "1.5E-7".
  const qsizetype e = text.indexOf(QLatin1Char('e'));
  if (e < 0) return text;
  QString mantissa = text.left(e);
  QString exponent = text.mid(e + 1);
  QString sign;
  // The sign is set aside so that leading zeros can be stripped: "-07" becomes "-" and "7", while
  // the plus of "+20" is dropped.
  if (exponent.startsWith(QLatin1Char('-'))) sign = QStringLiteral("-");
  if (exponent.startsWith(QLatin1Char('-')) || exponent.startsWith(QLatin1Char('+'))) exponent.remove(0, 1);
  while (exponent.size() > 1 && exponent.startsWith(QLatin1Char('0'))) exponent.remove(0, 1);
  return mantissa + QLatin1Char('E') + sign + exponent;
}

TKeltTracker::TKeltTracker(QWidget* parent) : QWidget(parent) {
  resize(150, 24);
  // Qt holds back the resize event of a hidden widget until it is shown, so the geometry is worked
  // out here as well.
  CalcTumbLimits();
  CalcTrack();
  PositionFromValue();
}

// A minimum not below the maximum is refused, since PositionFromValue divides by their difference.
// A value left below the new minimum is pulled up to it.
void TKeltTracker::SetMinimum(int value) {
  if (!(value < FMaximum)) return;
  FMinimum = value;
  if (FValue < FMinimum) FValue = FMinimum;
  PositionFromValue();
}

void TKeltTracker::SetMaximum(double value) {
  if (!(value > FMinimum)) return;
  FMaximum = value;
  if (FValue > FMaximum) FValue = FMaximum;
  PositionFromValue();
}

void TKeltTracker::SetValue(double value) {
  // A value out of range is ignored rather than clamped. NaN needs its own test because both
  // comparisons are false for it.
  if (value < FMinimum || value > FMaximum || std::isnan(value)) return;
  FValue = value;
  PositionFromValue();
}

void TKeltTracker::SetOrientation(TkthOrientation value) {
  FOrientation = value;
  // The thumb's position is along the other axis now.
  CalcTumbLimits();
  CalcTrack();
  PositionFromValue();
}

void TKeltTracker::SetBackBitmap(const QImage& picture) {
  FBackBitmap = picture.copy();
  update();
}

void TKeltTracker::SetBackColor(QColor c) {
  FBackColor = c;
  update();
}
void TKeltTracker::SetBackBorder(bool value) {
  FBackBorder = value;
  update();
}
void TKeltTracker::SetTrackColor(QColor c) {
  FTrackColor = c;
  update();
}
void TKeltTracker::SetTrackBorder(bool value) {
  FTrackBorder = value;
  update();
}
void TKeltTracker::SetTumbColor(QColor c) {
  FTumbColor = c;
  update();
}
void TKeltTracker::SetTumbBorder(bool value) {
  FTumbBorder = value;
  update();
}

void TKeltTracker::SetTumbWidth(int value) {
  FTumbWidth = value;
  // The limits move with the thumb's size, and the thumb with them.
  CalcTumbLimits();
  CalcTrack();
  PositionFromValue();
}

void TKeltTracker::SetTumbHeight(int value) {
  if (!(value < height())) return;
  FTumbHeight = value;
  CalcTumbLimits();
  CalcTrack();
  PositionFromValue();
}

void TKeltTracker::SetTrackHeight(int value) {
  // The track height is its thickness across the direction of travel, so a vertical tracker checks
  // it against the width.
  const int across = FOrientation == TkthOrientation::kthHorizontal ? height() : width();
  if (!(value < across)) return;
  FTrackHeight = value;
  CalcTrack();
  update();
}

void TKeltTracker::SetShowCaption(bool value) {
  FShowCaption = value;
  update();
}
void TKeltTracker::SetCaptionColor(QColor c) {
  FCaptionColor = c;
  update();
}
void TKeltTracker::SetCaptionBold(bool value) {
  FCaptionBold = value;
  update();
}

void TKeltTracker::SetSelStart(double value) {
  if (!FSelEnable) return;
  FSelStart = value;
  // The mark is placed where the thumb stands now, not worked out from the value, so the thumb has
  // to be moved there first. A thumb 10 wide with its left edge at 40 gives 40 + 5 - 2 = 43.
  FSelStartXPos = FTumbRect.left() + FTumbWidth / 2 - 2;
  update();
}

void TKeltTracker::SetSelEnd(double value) {
  if (!FSelEnable) return;
  FSelEnd = value;
  FSelEndXPos = FTumbRect.left() + FTumbWidth / 2 - 2;
  update();
}

void TKeltTracker::SetSelColor(QColor c) {
  if (!FSelEnable) return;
  FSelColor = c;
  update();
}

void TKeltTracker::SetSelsColor(QColor c) {
  if (!FSelEnable) return;
  FSelsColor = c;
  update();
}

void TKeltTracker::SetSelEnable(bool value) {
  FSelEnable = value;
  // Only the current selection is reset. The ranges in FSels stay, undrawn, and show again once
  // selection is enabled.
  if (!value) {
    FSelStart = -1;
    FSelEnd = -1;
  }
  update();
}

void TKeltTracker::SelClear() {
  if (!FSelEnable) return;
  SetSelStart(-1);
  SetSelEnd(-1);
}

void TKeltTracker::SelsAdd() {
  // -1 marks an end that is not set; a range is stored only when both ends are, together with
  // their pixel positions.
  if (FSelStart == -1 || FSelEnd == -1) return;
  FSels.push_back({FSelStart, FSelEnd, FSelStartXPos, FSelEndXPos});
  update();
}

void TKeltTracker::SelsClear() {
  FSels.clear();
  update();
}

QString TKeltTracker::Caption() const {
  if (FOrientation == TkthOrientation::kthHorizontal) return FloatToStr(FValue);
  // A vertical tracker counts from the other end: with a maximum of 10, value 1 reads 10 and value
  // 10 reads 1.
  return FloatToStr(FMaximum - RoundHalfEven(FValue) + 1);
}

// Half the thumb plus 5 pixels is kept free at both ends, so the thumb stays inside the control. A
// thumb 10 long in a control 150 long travels from 10 to 140.
void TKeltTracker::CalcTumbLimits() {
  const bool horizontal = FOrientation == TkthOrientation::kthHorizontal;
  const int a = (horizontal ? FTumbWidth : FTumbHeight) / 2 + 5;
  FTumbMin = a;
  FTumbmax = (horizontal ? width() : height()) - a;
}

void TKeltTracker::CalcTrack() {
  const int w = width();
  const int h = height();
  if (FOrientation == TkthOrientation::kthHorizontal) {
    const int a = (h - FTrackHeight) / 2;
    FTrackRect = Edges(FTumbMin, a, FTumbmax, h - a);
    // The hit area is the track widened to the thumb's size across it. With height 24, track 4 and
    // thumb 16, the track starts at row 10 and the hit area, grown by 6, at row 4.
    const int grow = (FTumbHeight - FTrackHeight) / 2;
    FHitRect = Edges(FTumbMin, a - grow, FTumbmax, h - a + grow);
  } else {
    const int a = (w - FTrackHeight) / 2;
    FTrackRect = Edges(a, FTumbMin, w - a, FTumbmax);
    const int grow = (FTumbWidth - FTrackHeight) / 2;
    FHitRect = Edges(a - grow, FTumbMin, w - a + grow, FTumbmax);
  }
}

// The thumb is centred on FTumbPosition. Halves are whole pixels, so an odd length of 11 is drawn
// as 10.
void TKeltTracker::CalcTumbRect() {
  const int w = width();
  const int h = height();
  if (FOrientation == TkthOrientation::kthHorizontal) {
    const int top = (h - FTumbHeight) / 2;
    FTumbRect = Edges(FTumbPosition - FTumbWidth / 2, top, FTumbPosition + FTumbWidth / 2, h - top);
  } else {
    const int left = (w - FTumbWidth) / 2;
    FTumbRect = Edges(left, FTumbPosition - FTumbHeight / 2, w - left, FTumbPosition + FTumbHeight / 2);
  }
}

// Scales the value's share of the range onto the thumb's travel. With range 0 to 100, travel 10 to
// 140 and value 25, the share is 32.5 pixels, rounded to 32, and the position is 42.
void TKeltTracker::PositionFromValue() {
  FTumbPosition =
      FTumbMin + RoundHalfEven((FValue - FMinimum) / (FMaximum - FMinimum) * (FTumbmax - FTumbMin));
  CalcTumbRect();
  update();
}

void TKeltTracker::ValueFromPosition() {
  // An empty track (a control smaller than its thumb) leaves the value alone.
  if (FTumbmax == FTumbMin) return;
  // The cast keeps the division from being done in whole numbers. Pixels are coarser than values:
  // position 42 in a travel of 10 to 140 gives about 24.6 of 100, not the 25 that led there.
  FValue = static_cast<double>(FTumbPosition - FTumbMin) / (FTumbmax - FTumbMin) * (FMaximum - FMinimum) +
           FMinimum;
}

void TKeltTracker::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  CalcTumbLimits();
  CalcTrack();
  PositionFromValue();
}

void TKeltTracker::DragTo(QPoint at) {
  // The hit area ends at the travel limits, so an accepted point cannot give a value outside the
  // range. Once the pointer leaves the area the thumb stays put until it returns.
  if (!FHitRect.contains(at)) return;
  FTumbPosition = FOrientation == TkthOrientation::kthHorizontal ? at.x() : at.y();
  ValueFromPosition();
  CalcTumbRect();
  update();
  // Called last, when value, position and thumb rectangle agree, so a handler may read them or set
  // a new value.
  if (OnChangedValue) OnChangedValue(this, FValue);
}

void TKeltTracker::mousePressEvent(QMouseEvent* event) {
  // The handler runs before the thumb moves and still sees the old value. It is called for any
  // button, but only the left one drags.
  if (OnMouseDown) OnMouseDown(this, event);
  if (event->buttons() & Qt::LeftButton) DragTo(event->position().toPoint());
}

void TKeltTracker::mouseMoveEvent(QMouseEvent* event) {
  // A move event names no button of its own, so the set of held buttons is tested.
  if (event->buttons() & Qt::LeftButton) DragTo(event->position().toPoint());
}

void TKeltTracker::mouseReleaseEvent(QMouseEvent* event) {
  if (OnMouseUp) OnMouseUp(this, event);
}

void TKeltTracker::paintEvent(QPaintEvent*) {
  CalcTumbLimits();
  CalcTumbRect();
  CalcTrack();

  QPainter p(this);
  const QRect client = rect();
  // Both sizes must be above zero, or the tiling loops would never advance. A picture replaces
  // both the back colour and the border.
  if (FBackBitmap.width() > 0 && FBackBitmap.height() > 0) {
    for (int y = 0; y < client.height(); y += FBackBitmap.height())
      for (int x = 0; x < client.width(); x += FBackBitmap.width()) p.drawImage(x, y, FBackBitmap);
  } else {
    p.fillRect(client, FBackColor);
    if (FBackBorder) {
      p.setPen(QPen(Qt::black, 1));
      p.setBrush(Qt::NoBrush);
      // A one-pixel pen draws the right and bottom lines one pixel past the rectangle's size,
      // hence the reduction.
      p.drawRect(client.adjusted(0, 0, -1, -1));
    }
  }

  p.fillRect(FTrackRect, FTrackColor);
  if (FTrackBorder) Frame3D(p, FTrackRect, Qt::black, kHighlight);

  if (FSelEnable) {
    p.setPen(QPen(FSelColor, 1));
    p.setBrush(FSelColor);
    const int markTip = FTumbRect.top() - 1;
    // A mark is a narrow triangle from the control's top edge down to just above the thumb.
    auto mark = [&](int at) { p.drawPolygon(QPolygon({QPoint(at - 1, 0), QPoint(at + 1, 0), QPoint(at, markTip)})); };
    if (FSelStart >= 0) mark(FSelStartXPos);
    if (FSelEnd > 0 && FSelEnd > FSelStart) {
      mark(FSelEndXPos);
      // With the end mark at 80 and a thumb 10 wide standing over it, the band stops at 75.
      int bandEnd = FSelEndXPos;
      // The band stops short of a thumb that stands on the end mark.
      if (FTumbRect.contains(QPoint(FSelEndXPos, height() / 2))) bandEnd = FSelEndXPos - FTumbWidth / 2;
      // bottom() is the last row inside the track, so 1 is added to give the exclusive edge that
      // Edges takes.
      if (bandEnd > FSelStartXPos)
        p.fillRect(Edges(FSelStartXPos, FTrackRect.top(), bandEnd, FTrackRect.bottom() + 1), FSelColor);
    }
    // Stored ranges are painted over the current band; one whose end is not right of its start is
    // skipped.
    for (const TSelRange& range : FSels)
      if (range.EndPos > range.StartPos)
        p.fillRect(Edges(range.StartPos, FTrackRect.top(), range.EndPos, FTrackRect.bottom() + 1), FSelsColor);
  }

  // The thumb is painted after the bands so that it covers them.
  p.fillRect(FTumbRect, FTumbColor);
  Frame3D(p, FTumbRect, kHighlight, Qt::black);

  if (FShowCaption) {
    QFont f = font();
    f.setBold(FCaptionBold);
    p.setFont(f);
    p.setPen(FCaptionColor);
    // The caption has only the thumb's width, so longer text is cut with an ellipsis.
    const QString text = p.fontMetrics().elidedText(Caption(), Qt::ElideRight, FTumbRect.width());
    p.drawText(FTumbRect, Qt::AlignCenter | Qt::TextSingleLine, text);
  }
}

}  // namespace veltra
