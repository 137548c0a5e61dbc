// Coordinates of the page: an object keeps its geometry in note coordinates
// (relative to the page size it was drawn on, NoteWidth x NoteHeight of its
// detail), the screen shows the page bitmap at the zoom factor. GetZoomInR
// maps note to bitmap coordinates, GetZoomOutR back; the small rectangle and
// angle routines below are what the selection frame and its handles are
// measured with. Pure functions: no board, no widgets.
#pragma once

#include "platform/GPTypes.h"
#include "shared/uTypes.h"

namespace veltra {

namespace platform {
class TBitmap32;
}

// Note to bitmap: (BW * X / oW, BH * Y / oH) with BW x BH the bitmap's size.
// The float forms are not rounded; the integer form rounds halves to even.
// A note size of 0 (damaged files only) leaves that axis unscaled.
[[nodiscard]] TGPPointF GetZoomInR(int BW, int BH, TGPPointF P, int oW, int oH);
[[nodiscard]] TGPRectF GetZoomInR(int BW, int BH, const TGPRectF& R, int oW, int oH);
[[nodiscard]] TPoint GetZoomInR(int BW, int BH, TPoint P, int oW, int oH);
// Bitmap to note: (oW * X / BW, oH * Y / BH), the inverse of GetZoomInR.
[[nodiscard]] TPoint GetZoomOutR(int BW, int BH, TPoint P, int oW, int oH);
[[nodiscard]] TGPPointF GetZoomOutR(int BW, int BH, TGPPointF P, int oW, int oH);

// The same with the bitmap itself (normally the page bitmap).
[[nodiscard]] TGPPointF GetZoomInR(const platform::TBitmap32& Bmp, TGPPointF P, int oW, int oH);
[[nodiscard]] TGPRectF GetZoomInR(const platform::TBitmap32& Bmp, const TGPRectF& R, int oW, int oH);
[[nodiscard]] TPoint GetZoomInR(const platform::TBitmap32& Bmp, TPoint P, int oW, int oH);
[[nodiscard]] TPoint GetZoomOutR(const platform::TBitmap32& Bmp, TPoint P, int oW, int oH);
[[nodiscard]] TGPPointF GetZoomOutR(const platform::TBitmap32& Bmp, TGPPointF P, int oW, int oH);

[[nodiscard]] TGPPointF RectCenter(const TGPRectF& R);
[[nodiscard]] float RectRight(const TGPRectF& R);
[[nodiscard]] float RectBottom(const TGPRectF& R);
// Integer midpoint, each coordinate's half truncated towards zero.
[[nodiscard]] TPoint PointsMidpoint(TPoint A, TPoint B);
// P lies in R, its edges included.
[[nodiscard]] bool PtInTracker(const TGPRectF& R, TPoint P);
// Degrees clockwise from straight up of the point (X, Y) seen from C:
// above 0, right 90, below 180, left 270.
[[nodiscard]] float GetRotateAngle(TGPPointF C, int X, int Y);
// The 20 x 20 box around a handle of the frame R: 1..8 the corners and edge
// middles clockwise from the top-left corner, 9 the rotate point 30 pixels
// above the top middle, 11 that point 35 pixels to the right. Any other kind
// has no handle: an empty box.
[[nodiscard]] TRect GetGroupHandleRect(int Kind, const TGPRectF& R);

}  // namespace veltra
