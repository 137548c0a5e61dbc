// The shape of a top-level window on the X server: the part of the window
// that is drawn (the rest shows what lies below, with or without a
// compositing manager) and the part that takes the pointer (elsewhere the
// pointer reaches the windows below). The desktop mode's overlay is shaped
// to its panels and its ink so that the desktop stays in sight and in use.
#pragma once

#include <QRegion>

class QWidget;

namespace veltra::platform {

// True when shapes reach the X server (Qt's xcb platform with the SHAPE
// extension). Elsewhere the calls below fall back to the widget's mask,
// which only clips painting.
[[nodiscard]] bool HasWindowShapes();

// Sets both shapes of the window, in window coordinates. The window gets
// its native window first when it has none yet.
void SetWindowShape(QWidget* window, const QRegion& drawn, const QRegion& input);

// Adds a rectangle to the drawn shape, or takes one away from it: cheap
// steps for each piece of ink drawn or wiped, whatever was drawn before.
// Without the X server's shapes nothing is drawn around the ink anyway, so
// these do nothing there.
void AddToDrawnShape(QWidget* window, const QRegion& region);
void SubtractFromDrawnShape(QWidget* window, const QRect& rect);

}  // namespace veltra::platform
