// StrokeMath: the arithmetic of live strokes that needs no window: the
// simulated pressure of a brush drawn without a tablet, the recording
// throttle of stroke points, the refresh rectangle of a stroke, and the
// recognition of a smart-figure stroke as a line, rectangle or ellipse.
// The board's input engine uses them; tests check them directly.
#pragma once

#include <span>

#include "shared/uEvent_43.h"
#include "shared/uTypes.h"

namespace veltra {

// The brush width after one more move of a brush without a tablet.
// MoveCount is the number of moves before this one, Step the length of the
// last drawn segment, MaxWidth the stroke's upper bound (pen width + 2).
[[nodiscard]] float NextBrushWidth(float Width, int MoveCount, long double Step, float MaxWidth);

// While recording, a move point is not stored when it falls in the same
// millisecond of media time as the slot's newest stored point.
[[nodiscard]] bool SameMediaMillisecond(float NewestPointPos, double CurrentPos);

// The rectangle (page coordinates at 100 %) that shows a stroke whose
// points span Min..Max on a page zoomed by Scale: 20 pixels around them.
[[nodiscard]] TRect StrokeRefreshRect(TPoint Min, TPoint Max, double Scale);

// What a smart-figure stroke becomes. Points are the stroke's down point
// followed by its move points; Min and Max its bounding box.
enum class TSmartShape { None, Line, Rectangle, Ellipse };
[[nodiscard]] TSmartShape RecogniseShape(std::span<const TPoint> Points, TPoint Min, TPoint Max);

}  // namespace veltra
