// The screens as the programs lay themselves out on them: the primary
// screen's size, the virtual desktop that spans every monitor and the
// number of monitors; and the notice a window gets when any of it changes.
#pragma once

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

// Posts WM_DISPLAYCHANGE to the window whenever a screen is added or removed
// or the primary screen or the desktop changes its size, once per new
// arrangement. The watch ends with the returned object.
[[nodiscard]] std::unique_ptr<QObject> WatchDisplayChanges(HWND window);

}  // namespace veltra::platform
