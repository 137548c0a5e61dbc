// The screens as the programs lay themselves out on them: the primary
// screen's size, the virtual desktop that spans every monitor and the
// number of monitors; and the notice a window gets when any of it changes.
#pragma once

#include <QPoint>
#include <QRect>
#include <memory>

#include "platform/Messages.h"

class QObject;

namespace veltra::platform {

struct TScreenMetrics {
  int Width = 0, Height = 0;                                                 // the primary screen
  int DesktopLeft = 0, DesktopTop = 0, DesktopWidth = 0, DesktopHeight = 0;  // every monitor together
  int MonitorCount = 0;
  friend bool operator==(const TScreenMetrics&, const TScreenMetrics&) = default;
};

// The screens now; all zero when the program has no screen.
[[nodiscard]] TScreenMetrics CurrentScreenMetrics();

// The whole area of the monitor that holds the point, or of the primary
// monitor when none does; empty when the program has no screen.
[[nodiscard]] QRect ScreenAreaAt(const QPoint& point);

// The rectangle moved by as little as it takes to lie wholly inside the
// area; one larger than the area keeps its left and top edges inside. An
// empty area leaves the rectangle where it is.
[[nodiscard]] QRect KeptInside(const QRect& wanted, const QRect& area);

// Posts WM_DISPLAYCHANGE to the window whenever a screen is added or removed
// or the primary screen or the desktop changes its size, once per new
// arrangement. The watch ends with the returned object.
[[nodiscard]] std::unique_ptr<QObject> WatchDisplayChanges(HWND window);

}  // namespace veltra::platform
