#include "XStacking.h"

// Xlib's names (None, Bool, Status, ...) stay in this file.
#include <X11/Xlib.h>

namespace veltra::test {

namespace {

Display* Connection() {
  static Display* display = XOpenDisplay(nullptr);
  return display;
}

}  // namespace

int StackIndex(std::uint64_t window) {
  Display* display = Connection();
  if (!display || window == 0) return -1;
  XSync(display, False);
  const Window root = DefaultRootWindow(display);
  // Up to the window that is a child of the root: the window itself, or
  // the frame a window manager put round it.
  Window top = static_cast<Window>(window);
  for (int depth = 0; depth < 32; ++depth) {
    Window rootReturn = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, top, &rootReturn, &parent, &children, &count)) return -1;
    if (children) XFree(children);
    if (parent == root) break;
    top = parent;
  }
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, top, &attributes) || attributes.map_state != IsViewable) return -1;
  Window rootReturn = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, root, &rootReturn, &parent, &children, &count)) return -1;
  int index = -1;
  for (unsigned i = 0; i < count; ++i)
    if (children[i] == top) index = static_cast<int>(i);
  if (children) XFree(children);
  return index;
}

}  // namespace veltra::test
