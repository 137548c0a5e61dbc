/*
 * Computes cover and shade rectangles from the values passed in and keeps no state. PlaceCover
 * cuts the bar's strip off the base area, and CentredSpot centres a square. LimitShade corrects
 * the size before the position.
 */
#include "board/spot/CoverGeometry.h"

namespace veltra::cover {

TCoverPlacement PlaceCover(TToolPosition Position, const QRect& Base, int VerticalBarLeft,
                           int VerticalBarWidth) {
  const int W = Base.width();
  QRect r = Base;
  // Measured from the base width, not the narrowed one: for a width of 1920 it is 1870, and 1820
  // beside a vertical bar.
  int closeLeft = W - 2 * kButtonSide;
  switch (Position) {
    case TToolPosition::fpBottom:
    // The multi-user bar stands where the bottom bar does.
    case TToolPosition::fpMulti:
      r.setHeight(Base.height() - kHorizontalBarHeight);
      break;
    case TToolPosition::fpTop:
      r.setTop(Base.top() + kHorizontalBarHeight);
      break;
    case TToolPosition::fpFloating:
    case TToolPosition::fpNone:
      break;
    case TToolPosition::fpLeft:
      r.setLeft(Base.left() + VerticalBarWidth);
      closeLeft = W - 4 * kButtonSide;
      break;
    case TToolPosition::fpRight:
      r.setWidth(VerticalBarLeft - Base.left());
      closeLeft = W - 4 * kButtonSide;
      break;
  }
  return {r, closeLeft};
}

QRect CentredSpot(QSize Cover, int SpotSize) {
  return QRect((Cover.width() - SpotSize) / 2, (Cover.height() - SpotSize) / 2, SpotSize, SpotSize);
}

QRect LimitShade(const QRect& Wanted, QSize Screen, TToolPosition Position) {
  QRect r = Wanted;
  if (r.width() < kShadeMinimum) r.setWidth(kShadeMinimum);
  if (r.height() < kShadeMinimum) r.setHeight(kShadeMinimum);
  const int keep = kShadeMinimum - 1;
  // moveLeft shifts without resizing. On a 1920-pixel screen a left edge of 1900 goes back to
  // 1851, leaving columns 1851 to 1919.
  if (r.left() >= Screen.width() - keep) r.moveLeft(Screen.width() - kShadeKeptOnScreen);
  int floor = Screen.height();
  switch (Position) {
    case TToolPosition::fpBottom:
      floor -= kHorizontalBarHeight;
      break;
    case TToolPosition::fpTop:
    case TToolPosition::fpFloating:
      break;
    // At the other positions the top edge is not limited.
    default:
      return r;
  }
  if (r.top() >= floor - keep) r.moveTop(floor - kShadeKeptOnScreen);
  return r;
}

}  // namespace veltra::cover
