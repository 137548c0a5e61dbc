// Changing a top-level window's flags makes Qt recreate it hidden: these
// helpers put a window on or off the top of the others and leave it as
// visible as it was.
#pragma once

#include <QWidget>

namespace veltra {

inline void SetStaysOnTop(QWidget* window, bool onTop) {
  if (!window || window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop) return;
  const bool visible = window->isVisible();
  window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
  if (visible) window->show();
}

}  // namespace veltra
