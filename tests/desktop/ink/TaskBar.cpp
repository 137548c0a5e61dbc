/*
 * Posts the close request as an X client message over a display connection of its own, opened and
 * closed within each call.
 */
#include "TaskBar.h"

#include <X11/Xlib.h>

namespace veltra::test {

bool AskWindowToClose(unsigned long window) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window.
  const Status sent = XSendEvent(display, window, False, NoEventMask, &e);
  XFlush(display);
  XCloseDisplay(display);
  // Nonzero tells only that the event could be encoded for sending, not that the window has closed
  // or even exists.
  return sent != 0;
}

}  // namespace veltra::test
