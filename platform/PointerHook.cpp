/*
 * Grabs the pointer and fakes motion and left-button input through Qt's own xcb connection. Since
 * xcb only queues requests, the senders flush, while GrabPointer waits for its reply. Handing on a
 * click means ungrabbing first, then moving, pressing and releasing, with FlushPointerInput to
 * wait for the server.
 */
#include "platform/PointerHook.h"

#include <QGuiApplication>
#include <QWidget>

#include <cstdlib>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace veltra::platform {

namespace {

// Null without an application object or on a platform other than X11, which turns the calls below
// into no-ops. Qt owns the connection.
xcb_connection_t* Connection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

xcb_window_t Root(xcb_connection_t* c) {
  const xcb_setup_t* setup = xcb_get_setup(c);
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
  return it.data ? it.data->root : XCB_NONE;
}

}  // namespace

bool GrabPointer(QWidget* window) {
  xcb_connection_t* c = Connection();
  if (!c || !window) return false;
  const uint16_t mask = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                        XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_ENTER_WINDOW |
                        XCB_EVENT_MASK_LEAVE_WINDOW;
  auto cookie = xcb_grab_pointer(c, 1, static_cast<xcb_window_t>(window->winId()), mask, XCB_GRAB_MODE_ASYNC,
                                 XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME);
  xcb_grab_pointer_reply_t* reply = xcb_grab_pointer_reply(c, cookie, nullptr);
  const bool ok = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
  std::free(reply);
  return ok;
}

void UngrabPointer() {
  if (xcb_connection_t* c = Connection()) {
    xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
    xcb_flush(c);
  }
}

void MovePointer(QPoint global) {
  xcb_connection_t* c = Connection();
  if (!c) return;
  // Detail 0 makes the motion absolute, in coordinates of the root window.
  xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, Root(c), static_cast<int16_t>(global.x()),
                      static_cast<int16_t>(global.y()), 0);
  xcb_flush(c);
}

// True means only that the request was sent.
bool SendLeftButton(bool down) {
  xcb_connection_t* c = Connection();
  if (!c) return false;
  xcb_test_fake_input(c, down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  xcb_flush(c);
  return true;
}

// The server handles one connection's requests in order, so this reply arrives only after the
// input sent before it was processed.
void FlushPointerInput() {
  if (xcb_connection_t* c = Connection()) std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

}  // namespace veltra::platform
