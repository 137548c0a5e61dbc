// SelectionMath: the geometry of picking objects up from the page and
// editing them, free of the window. Where an object is hit, where the frame
// and its handles stand, which angle a drag of the rotate handle means, how
// a dragged corner reshapes the outline and which rectangle an object gets
// from it, and which objects a rubber band touches. The board's selection
// code (Selection.cpp, SelectionFrame.cpp, SelectionEdit.cpp) calls these
// with the page bitmap's size; tests and benchmarks call them directly.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "platform/GPTypes.h"
#include "shared/uEvent_43.h"
#include "shared/uTypes.h"

namespace veltra::sel {

// The frame stands this many bitmap pixels outside the object on every side.
constexpr int kFrameMargin = 5;
// Handles are boxes of this size centred on their points.
constexpr int kHandleSize = 20;
// One object: the rotate handle stands this far above the frame's top edge,
// the menu handle this far to the right of the rotate handle.
constexpr int kRotateRise = 20;
constexpr int kMenuStep = 30;
// Several objects: the handles stand this far above the objects' top (the
// frame's top edge lies kFrameMargin higher), the menu handle this far to the
// right of the rotate handle; once the group is turned, kRotateRise above
// its turned top edge and kTurnedMenuStep to the right.
constexpr int kGroupRise = 30;
constexpr int kGroupMenuStep = 35;
constexpr int kTurnedMenuStep = 15;
// A move or rotation whose pointer stays within this many pixels of its
// press point in both directions changes nothing.
constexpr int kDragThreshold = 10;
// How far from its line a stroke, line or arrow is hit (half of a 20-pixel
// pen), and a hollow rectangle or ellipse (half of a 10-pixel pen).
constexpr double kLineReach = 10;
constexpr double kOutlineReach = 5;

// The handle numbers a hit test reports (trNum).
constexpr int kTrackTopLeft = 1, kTrackTopRight = 3, kTrackBottomRight = 5, kTrackBottomLeft = 7;
constexpr int kTrackRotate = 9, kTrackInside = 10, kTrackMenu = 11;

// Nearest integer, halves to even.
[[nodiscard]] int Rnd(double v);

// Between an object's note coordinates (its NoteWidth x NoteHeight) and the
// page bitmap (BW x BH). A note size of 0 (only damaged files have one)
// counts as the bitmap's, so that nothing divides by it.
struct TNoteScale {
  int BW = 0, BH = 0, NW = 0, NH = 0;
  TNoteScale(int bw, int bh, int nw, int nh) : BW(bw), BH(bh), NW(nw ? nw : bw), NH(nh ? nh : bh) {}
  TNoteScale(int bw, int bh, const TEventDetail& D) : TNoteScale(bw, bh, D.NoteWidth, D.NoteHeight) {}
  // Note to bitmap, not rounded, and rounded.
  [[nodiscard]] TGPPointF InF(TGPPointF p) const;
  [[nodiscard]] TPoint In(TPoint p) const;
  // Bitmap to note, rounded, and not rounded.
  [[nodiscard]] TPoint Out(TPoint p) const;
  [[nodiscard]] TGPPointF OutF(TGPPointF p) const;
};

// The 20 x 20 box of a handle at p.
[[nodiscard]] TGPRectF HandleBox(TPoint p);
// p lies in the box, its edges included.
[[nodiscard]] bool PtInTracker(const TGPRectF& box, int X, int Y);

// The direction from the centre to the pointer in degrees, clockwise from
// straight up: 0 above, 90 to the right, 180 below, 270 to the left.
[[nodiscard]] float RotationAngle(double cx, double cy, int X, int Y);
// Within 5 degrees of 0, 90, 180 or 270 the angle snaps to it.
[[nodiscard]] float SnapAngle(float angle);
[[nodiscard]] inline float SnappedRotationAngle(double cx, double cy, int X, int Y) {
  return SnapAngle(RotationAngle(cx, cy, X, Y));
}

// The object's rectangle on the bitmap, and its frame (grown by kFrameMargin).
[[nodiscard]] TGPRectF ObjectRect(const TEventDetail& D, int BW, int BH);
[[nodiscard]] TGPRectF ObjectFrame(const TEventDetail& D, int BW, int BH);
// The rounded centre and corners (top-left, top-right, bottom-right,
// bottom-left) of a rectangle.
[[nodiscard]] TPoint RectCentre(const TGPRectF& R);
[[nodiscard]] std::array<TPoint, 4> RectCorners(const TGPRectF& R);
// The frame's corners turned by the object's angle about the frame's centre:
// the outline a selection shows and a drag starts from.
[[nodiscard]] std::array<TPoint, 4> TurnedFrame(const TEventDetail& D, int BW, int BH);
// The object's corners in note coordinates turned by its angle about the
// centre of its rectangle.
[[nodiscard]] std::array<TGPPointF, 4> TurnedCorners(const TMyRect& R, float angle);
// The group frame is measured from the objects' frame corners (mRPts);
// objects read from a file, and brush strokes, keep none: they get the
// corners of their rectangle turned by their angle.
void EnsureFrameCorners(TEventDetail& D);

// The handles of one selected object: the four corner boxes (entries 0, 2,
// 4, 6), the rotate box (8) and the menu box (10), each at its point turned
// with the object; the other entries are left as they are.
void SingleTrackers(const TEventDetail& D, int BW, int BH, std::array<TGPRectF, 11>& trackers);
// The unturned points those boxes are drawn at: corners, rotate, menu.
struct TSingleHandlePoints {
  std::array<TPoint, 4> Corners;
  TPoint Rotate, Menu;
};
[[nodiscard]] TSingleHandlePoints SingleHandlePoints(const TGPRectF& frame);

// The rotate and menu boxes of several objects whose bounds on the bitmap
// run from TL to BR, unturned.
struct TGroupHandles {
  TGPRectF Rotate, Menu;
};
[[nodiscard]] TGroupHandles GroupHandles(TPoint TL, TPoint BR);
// The same for the group frame Q (top-left, top-right, bottom-right,
// bottom-left) turned by angle.
[[nodiscard]] TGroupHandles TurnedGroupHandles(const std::array<TPoint, 4>& Q, float angle);
// The four corners of a rectangle given by two corners.
[[nodiscard]] std::array<TPoint, 4> BoxCorners(TPoint TL, TPoint BR);

// p lies inside the polygon (even-odd rule).
[[nodiscard]] bool PointInPolygon(std::span<const TPoint> polygon, double X, double Y);

// A dragged corner of a frame turned by angle: the corner follows p, its two
// neighbours follow along the frame's own axes and the opposite corner stays.
// Refused (false, nothing changed) when p would cross the opposite edges.
bool ResizeOutline(std::array<TPoint, 4>& outline, int trNum, TPoint p, float angle);

// The object's new rectangle (note coordinates) from a resized frame outline
// turned by angle: the outline turned back about its centre, less the frame
// margin on every side, so that the sides that were not dragged stay where
// the object's sides were.
[[nodiscard]] TMyRect ResizedBound(const std::array<TPoint, 4>& outline, float angle,
                                   const TNoteScale& scale);

// v taken from the old extent (pos, size) to the new one; an old size of 0
// counts as 1.
[[nodiscard]] int32_t RescaleAxis(int32_t v, int32_t oldPos, int32_t oldSize, int32_t newPos,
                                  int32_t newSize);

// ---- hit tests in bitmap coordinates

// The point taken back through a turn by angle about (cx, cy).
[[nodiscard]] TGPPointF Unturn(double X, double Y, double cx, double cy, float angle);
// The point turned by angle about (cx, cy), rounded.
[[nodiscard]] TPoint Turn(double X, double Y, double cx, double cy, float angle);

// Distance from p to the segment a-b.
[[nodiscard]] double SegmentDistance(double px, double py, double ax, double ay, double bx, double by);
// p lies within reach of the polyline (of a single point: of that point).
[[nodiscard]] bool NearPolyline(std::span<const TPoint> points, double X, double Y, double reach);

// Whether the object's shape on the bitmap holds (X, Y): pictures and filled
// shapes anywhere in their turned area, hollow rectangles and ellipses near
// their outline, strokes, lines and arrows near their line. Stroke points
// (only a finished stroke is hit) and line ends are given already on the
// bitmap and turned.
[[nodiscard]] bool ShapeHit(TEventKind kind, const TGPRectF& R, float angle, std::span<const TPoint> line,
                            int X, int Y);
// Quick refusal: (X, Y) lies too far from the turned rectangle for any part
// of the object to be hit.
[[nodiscard]] bool MayHit(const TGPRectF& R, float angle, int X, int Y, double reach);

// The region of a picture, rectangle or ellipse (filled, whatever its
// outline) holds (X, Y).
[[nodiscard]] bool ShapeRegionHolds(TEventKind kind, const TGPRectF& R, float angle, double X, double Y);
// That region touches the band [L, Rt) x [T, Bm).
[[nodiscard]] bool ShapeRegionTouches(TEventKind kind, const TGPRectF& R, float angle, int L, int T, int Rt,
                                      int Bm);
// The segment crosses the band [L, Rt] x [T, Bm].
[[nodiscard]] bool SegmentCrossesBand(TPoint a, TPoint b, int L, int T, int Rt, int Bm);

// The points of each stroke of the slots' point lists, looked up once per
// slot on first use, so that an edit of many strokes reads every list once.
// It borrows the lists, which must not gain or lose points while it lives.
class TStrokePoints {
 public:
  explicit TStrokePoints(TPenPointSlots& lists) : FLists(lists) {}
  // The points of stroke id of the slot, in list order.
  [[nodiscard]] std::span<TFreePenPoints* const> Of(int slot, uint16_t id);

 private:
  TPenPointSlots& FLists;
  std::array<std::optional<std::unordered_map<uint16_t, std::vector<TFreePenPoints*>>>, kSlotCount> FSlots;
};

}  // namespace veltra::sel
