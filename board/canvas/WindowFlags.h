// Putting a tool window on or off the top of the others. Changing a shown
// top-level widget's flags the ordinary way makes Qt recreate its window,
// hidden, and the window manager then forgets what it knew of it (its place
// above the board among others); a window that exists has the new flag
// handed to its platform window instead, and stays as it is.
#pragma once

#include <QWidget>
#include <QWindow>

namespace veltra {

inline void SetStaysOnTop(QWidget* window, bool onTop) {
  if (!window || window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop) return;
  const Qt::WindowFlags flags = window->windowFlags().setFlag(Qt::WindowStaysOnTopHint, onTop);
  if (QWindow* handle = window->windowHandle()) {
    window->overrideWindowFlags(flags);
    handle->setFlags(flags);
    return;
  }
  window->setWindowFlags(flags);
}

}  // namespace veltra
