/*
 * Converts points and rectangles between the size they were recorded at (oW, oH) and a bitmap's
 * size (BW, BH), and works out the geometry of the selection frame. Zooming in scales each axis on
 * its own, so the proportions may change; zooming out calls the same scaling with the sizes
 * swapped. The bitmap overloads only supply the width and height.
 */
#include "board/canvas/Coordinates.h"

#include <cmath>
#include <numbers>

#include "platform/Bitmap32.h"
#include "shared/uEvent_43.h"
#include "shared/uMath.h"

namespace veltra {

namespace {

// to * v / from, or v itself when there is no size to scale from.
double ScaleAxis(int to, double v, int from) {
  // The product is formed in double, so it cannot overflow an int: 100 on a 1920 axis becomes 50
  // on a 960 one.
  return from == 0 ? v : static_cast<double>(to) * v / from;
}

}  // namespace

TGPPointF GetZoomInR(int BW, int BH, TGPPointF P, int oW, int oH) {
  return {static_cast<float>(ScaleAxis(BW, P.X, oW)), static_cast<float>(ScaleAxis(BH, P.Y, oH))};
}

TGPRectF GetZoomInR(int BW, int BH, const TGPRectF& R, int oW, int oH) {
  return {static_cast<float>(ScaleAxis(BW, R.X, oW)), static_cast<float>(ScaleAxis(BH, R.Y, oH)),
          static_cast<float>(ScaleAxis(BW, R.Width, oW)), static_cast<float>(ScaleAxis(BH, R.Height, oH))};
}

TPoint GetZoomInR(int BW, int BH, TPoint P, int oW, int oH) {
  return ScalePoint(BW, BH, P, oW, oH);
}

// Going back is the same scaling with the two sizes exchanged.
TPoint GetZoomOutR(int BW, int BH, TPoint P, int oW, int oH) {
  return ScalePoint(oW, oH, P, BW, BH);
}

TGPPointF GetZoomOutR(int BW, int BH, TGPPointF P, int oW, int oH) {
  return GetZoomInR(oW, oH, P, BW, BH);
}

TGPPointF GetZoomInR(const platform::TBitmap32& Bmp, TGPPointF P, int oW, int oH) {
  return GetZoomInR(Bmp.Width(), Bmp.Height(), P, oW, oH);
}
TGPRectF GetZoomInR(const platform::TBitmap32& Bmp, const TGPRectF& R, int oW, int oH) {
  return GetZoomInR(Bmp.Width(), Bmp.Height(), R, oW, oH);
}
TPoint GetZoomInR(const platform::TBitmap32& Bmp, TPoint P, int oW, int oH) {
  return GetZoomInR(Bmp.Width(), Bmp.Height(), P, oW, oH);
}
TPoint GetZoomOutR(const platform::TBitmap32& Bmp, TPoint P, int oW, int oH) {
  return GetZoomOutR(Bmp.Width(), Bmp.Height(), P, oW, oH);
}
TGPPointF GetZoomOutR(const platform::TBitmap32& Bmp, TGPPointF P, int oW, int oH) {
  return GetZoomOutR(Bmp.Width(), Bmp.Height(), P, oW, oH);
}

TGPPointF RectCenter(const TGPRectF& R) {
  return {R.X + R.Width / 2, R.Y + R.Height / 2};
}

float RectRight(const TGPRectF& R) {
  return R.X + R.Width;
}

float RectBottom(const TGPRectF& R) {
  return R.Y + R.Height;
}

TPoint PointsMidpoint(TPoint A, TPoint B) {
  // Summed in 64 bits because two large ints could overflow. The halving truncates toward zero, so
  // -3 and 0 give -1.
  return {static_cast<int>((static_cast<int64_t>(A.X) + B.X) / 2),
          static_cast<int>((static_cast<int64_t>(A.Y) + B.Y) / 2)};
}

// All four edges count as inside; a rectangle of negative width or height contains no point.
bool PtInTracker(const TGPRectF& R, TPoint P) {
  return R.X <= P.X && P.X <= RectRight(R) && R.Y <= P.Y && P.Y <= RectBottom(R);
}

float GetRotateAngle(TGPPointF C, int X, int Y) {
  // Turns the arctangent into degrees clockwise from straight up, with y growing downward. A point
  // above C gives 90 and returns 0, to the right 180 and 90, below -90 and 180, to the left 0 and
  // 270. A point on C itself also returns 270.
  const double a =
      std::atan2(static_cast<double>(C.Y) - Y, static_cast<double>(C.X) - X) * 180.0 / std::numbers::pi;
  if (a < 0) return static_cast<float>(270.0 - std::abs(a));
  if (a < 90) return static_cast<float>(a + 270.0);
  return static_cast<float>(a - 90.0);
}

TRect GetGroupHandleRect(int Kind, const TGPRectF& R) {
  // Each handle coordinate is the rounded double of the edge or middle,
  // halved with truncation, so that the middle of an odd width lies on a pixel.
  const auto half = [](double twice) { return static_cast<int>(Round(twice) / 2); };
  // With X = 10 and Width = 5 the doubled middle is 25, which halves to 12.
  const int left = half(2.0 * R.X), middle = half(2.0 * R.X + R.Width), right = half(2.0 * (R.X + R.Width));
  const int top = half(2.0 * R.Y), centre = half(2.0 * R.Y + R.Height), bottom = half(2.0 * (R.Y + R.Height));
  TPoint p;
  // 1 to 8 run clockwise from the top left corner; 9 and 11 float 30 above the top edge, 35 apart,
  // so their boxes do not overlap. Other kinds, 10 included, have no handle.
  switch (Kind) {
    case 1:
      p = {left, top};
      break;
    case 2:
      p = {middle, top};
      break;
    case 3:
      p = {right, top};
      break;
    case 4:
      p = {right, centre};
      break;
    case 5:
      p = {right, bottom};
      break;
    case 6:
      p = {middle, bottom};
      break;
    case 7:
      p = {left, bottom};
      break;
    case 8:
      p = {left, centre};
      break;
    case 9:
      p = {middle, top - 30};
      break;
    case 11:
      p = {middle + 35, top - 30};
      break;
    default:
      return {};
  }
  // The box is 20 by 20 whatever the size of R, so handles of a small frame can overlap.
  return {p.X - 10, p.Y - 10, p.X + 10, p.Y + 10};
}

}  // namespace veltra
