// ObjectInk: where a drawn object left ink on the page bitmap, for the free
// eraser, which must know every object whose pixels it rubbed out so that a
// redraw, a reopened project and a replay cut the same parts away. Pure
// geometry over an object's master, detail and stroke points; no window.
//
// Everything is in bitmap coordinates (pixels of the page bitmap of
// BW x BH, each centred on its integer coordinates), the object's note
// coordinates scaled to that size and turned by its angle about the centre
// of its frame, as the page painter draws it.
#pragma once

#include <span>
#include <vector>

#include "board/canvas/PointsView.h"
#include "shared/uEvent_43.h"
#include "shared/uTypes.h"

namespace veltra {

struct TShapePoint {
  double X = 0, Y = 0;
};

// A box of pixels: Left <= x < Right, Top <= y < Bottom.
struct TPixelBox {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  [[nodiscard]] bool Empty() const { return Right <= Left || Bottom <= Top; }
};

class TObjectInk {
 public:
  // The ink of the object of EM with detail D, whose stroke points (free
  // pen and brush only) are given in list order.
  TObjectInk(const TEventMaster& EM, const TEventDetail& D, TPointsView points, int BW, int BH);

  // Some of the object's ink lies in the box: the stroke, line or outline
  // widened by half its pen width (and the pixels anti-aliasing and the
  // smoothing pen's curve add), or a filled shape's area. Pictures have no
  // ink an eraser cuts, and a stroke still being drawn is never touched.
  [[nodiscard]] bool Under(const TPixelBox& box) const;

 private:
  TEventKind FKind;
  // Strokes: the points; lines and arrows: the two ends; rectangles and
  // ellipses: the turned outline, closed.
  std::vector<TShapePoint> FPath;
  // Arrow heads: pairs of points, each a segment of a head.
  std::vector<TShapePoint> FHeads;
  bool FFinished = true;
  double FReach = 0;                                    // how far ink reaches from the path
  double FLeft = 0, FTop = 0, FRight = 0, FBottom = 0;  // the ink's bounds
};

// The geometry the ink test is made of, open to its tests.
namespace ink {
// Distance from the point to the segment from a to b.
[[nodiscard]] double PointSegment(TShapePoint p, TShapePoint a, TShapePoint b);
// Distance from the segment to the closed rectangle [left, right] x
// [top, bottom]; 0 when they meet.
[[nodiscard]] double SegmentBox(TShapePoint a, TShapePoint b, double left, double top, double right,
                                double bottom);
// The point lies inside the closed polygon (even-odd rule).
[[nodiscard]] bool InPolygon(std::span<const TShapePoint> polygon, TShapePoint p);
}  // namespace ink

}  // namespace veltra
