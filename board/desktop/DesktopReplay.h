// The strokes drawn over the desktop, replayed onto the captured page: pen
// strokes through the smoothing spline with round pens, eraser strokes as
// boxes copied back from the screenshot. Strokes are taken in the order
// they were drawn, so an eraser removes only what was drawn before it.
// Widget-free: the capture and its tests and benchmark call it alike.
#pragma once

#include "platform/Bitmap32.h"
#include "shared/uEvent_43.h"

namespace veltra {

struct TDesktopDrawing {
  const TObjectList<TEventMaster>& Masters;
  const TObjectList<TEventDetail>& Details;
  const TObjectList<TFreePenPoints>& PenPoints;
  const TObjectList<TFreePenPoints>& EraserPoints;
};

// Draws every pen stroke whose detail is not Deleted onto page and runs
// every eraser stroke, which restores boxes of its width from back (the
// framed screenshot). An eraser's first point wipes a box too, as it did
// on the screen.
void ReplayDesktopDrawing(platform::TBitmap32& page, const platform::TBitmap32& back,
                          const TDesktopDrawing& drawing);

}  // namespace veltra
