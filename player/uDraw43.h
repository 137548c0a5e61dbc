// uDraw43: painting of recorded 4.3 objects into a bitmap, whole: at their
// recorded geometry or their current one, or at the place of a later move,
// resize or rotation with the parts erasers cut from them. Strokes go through
// the shared smoothing pen and spline, as the board draws them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Bitmap32.h"
#include "platform/FixedRaster.h"
#include "platform/GPTypes.h"
#include "player/uContents43.h"
#include "shared/uEvent_43.h"

namespace veltra::platform {
class TGPGraphics;
class TGPGraphicsPath;
}  // namespace veltra::platform

namespace veltra::player43 {

// Arrow heads: length along the line and full width across it, in pixels.
constexpr float kArrowLength = 20.0f;
constexpr float kArrowWidth = 30.0f;
// A tablet brush's pressure width is held to this many pen widths.
constexpr double kBrushPressLimit = 2.1;

// Rounds half to even, as the recorder did.
[[nodiscard]] int Round43(double v);

// The ARGB colour of a detail's pen at the detail's alpha.
[[nodiscard]] platform::TColor32 DetailColor43(const TEventDetail& D);

// The side points of an arrow head whose tip is End (AtEnd) or Start.
void CalcArrow43(TGPPointF Start, TGPPointF End, bool AtEnd, TGPPointF& Pt1, TGPPointF& Pt2);

// A dot of the pen's size centred on (X, Y).
void DrawDot43(platform::TBitmap32& Bmp, int X, int Y, const TEventDetail& D);

// One eraser segment from the point in Slot to (X, Y): every pixel of the
// line gets the W x H square around it copied from Source to Dest, or, with
// a path, added to the path as a rectangle. Only squares that can reach Area
// (Dest's rectangle when none is given) are visited, and a copy changes no
// pixel of Dest outside Area; with a path and no area nothing is visited.
// Slot ends at (X, Y).
void EraseLineTo43(int X, int Y, int W, int H, const platform::TBitmap32* Source, platform::TBitmap32* Dest,
                   TPoint& Slot, platform::TGPGraphicsPath* Path = nullptr, const TRect* Area = nullptr);

// The master's object whole into Bmp. BackBmp is the eraser's source that
// goes with Bmp: erasers copy from it and an image refreshes it; null when Bmp
// has none (erasers then draw nothing). Within, when given, is the only part
// of Bmp that may change (a tile of a kept note picture); the pixels inside
// it are those of the whole drawing.
void DrawEvent43(const TContents43& Doc, platform::TBitmap32& Bmp, const TEventMaster& M, bool UseOrigin,
                 platform::TBitmap32* BackBmp, const platform::TPixelBox* Within = nullptr);

// The master's object (no image) into the pixels of band alone, drawn under
// a clip to it: no pixel of Bmp or BackBmp outside band is read or written,
// and the pixels inside are those of the whole drawing. Several threads may
// so paint the bands of one picture at once, each through bitmaps of its
// own over the picture's memory (TBitmap32::ShareMemoryOf). An image draws
// nothing here.
void DrawEventInBand43(const TContents43& Doc, platform::TBitmap32& Bmp, const TEventMaster& M,
                       platform::TBitmap32* BackBmp, platform::TPixelBox band);

// The fills a pen stroke or a shape (no image, no eraser) of D at its
// recorded geometry makes on a W x H note, kept in G, a recording graphics
// object, instead of painted. Points: the stroke's pen points. It reads
// nothing of the document but the detail and the points, so that several
// objects can be recorded at once on other threads.
void RecordEvent43(platform::TGPGraphics& G, int W, int H, TEventKind Kind, const TEventDetail& D,
                   const std::vector<TPenPoint43*>& Points);

// The pixels of a W x H note that drawing the master's object (kind Kind,
// detail D, pen points Points, eraser points ErasePoints) at its recorded
// geometry can change; empty when it draws nothing. For strokes and shapes
// it holds the pen's whole reach, the smoothing and arrow heads included.
[[nodiscard]] platform::TPixelBox EventArea43(int W, int H, TEventKind Kind, const TEventDetail& D,
                                              const std::vector<TPenPoint43*>& Points,
                                              const std::vector<TErasePoint43*>& ErasePoints);

// The pixels of a W x H note that DrawModifiedObject43 with the
// modification E of D can change; empty when none.
[[nodiscard]] platform::TPixelBox ModifiedArea43(int W, int H, const TEventDetail& D, const TModifyEvent& E);

// Image, line, arrow, rectangle and ellipse kinds.
[[nodiscard]] bool IsShapeKind43(TEventKind Kind);
// A shape of D at its recorded (UseOrigin) or current geometry, scaled to a
// W x H note, into G; G's world transform places the note (the view uses it).
void DrawShape43(const TContents43& Doc, platform::TGPGraphics& G, const TEventDetail& D, TEventKind Kind,
                 uint16_t StrData, int W, int H, bool UseOrigin);

// The object of D at the rectangle, points and angle of the modification E,
// keeping what erasers cut from it. Within as for DrawEvent43; no pixel of
// Bmp outside it is read either, so bands of one picture may be drawn so on
// several threads (as for DrawEventInBand43).
void DrawModifiedObject43(const TContents43& Doc, platform::TBitmap32& Bmp, TEventKind Kind, const TEventDetail& D,
                          const TModifyEvent& E, const TEventMaster& M, platform::TBitmap32* BackBmp,
                          const platform::TPixelBox* Within = nullptr);

// The pen points of a detail in its track, in list order.
[[nodiscard]] std::vector<const TPenPoint43*> StrokePoints43(const TContents43& Doc, int Track, uint16_t EventID);

}  // namespace veltra::player43
