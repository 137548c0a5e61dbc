/*
 * Turns Qt regions into rectangle lists and sends them to the X server as a window's bounding and
 * input shapes. The setter replaces both shapes, while the add and subtract calls send just the
 * changed area and so build on what the server already holds. Each call looks up the connection
 * and the SHAPE extension first; without them the setter uses a widget mask and the other two
 * return.
 */
#include "platform/WindowShape.h"

#include <QGuiApplication>
#include <QWidget>

#include <vector>

#include <xcb/shape.h>
#include <xcb/xcb.h>

namespace veltra::platform {

namespace {

xcb_connection_t* Connection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

// The answer is kept per connection, so repeated shape changes don't query again; the reply
// belongs to xcb and must not be freed.
bool ShapeExtensionPresent(xcb_connection_t* c) {
  static xcb_connection_t* checked = nullptr;
  static bool present = false;
  if (c != checked) {
    checked = c;
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_shape_id);
    present = ext && ext->present;
  }
  return present;
}

std::vector<xcb_rectangle_t> Rectangles(const QRegion& region) {
  std::vector<xcb_rectangle_t> out;
  out.reserve(static_cast<std::size_t>(region.rectCount()));
  for (const QRect& r : region)
    out.push_back({static_cast<int16_t>(r.x()), static_cast<int16_t>(r.y()), static_cast<uint16_t>(r.width()),
                   static_cast<uint16_t>(r.height())});
  return out;
}

void Send(xcb_connection_t* c, xcb_shape_op_t op, xcb_shape_kind_t kind, xcb_window_t w,
          const std::vector<xcb_rectangle_t>& rects) {
  xcb_shape_rectangles(c, op, kind, XCB_CLIP_ORDERING_UNSORTED, w, 0, 0, static_cast<uint32_t>(rects.size()),
                       rects.data());
}

}  // namespace

bool HasWindowShapes() {
  xcb_connection_t* c = Connection();
  return c && ShapeExtensionPresent(c);
}

void SetWindowShape(QWidget* window, const QRegion& drawn, const QRegion& input) {
  if (!window) return;
  xcb_connection_t* c = Connection();
  if (!c || !ShapeExtensionPresent(c)) {
    // An empty mask would unmask the whole widget, so one pixel stands for "nothing drawn"; the
    // input region is not used here.
    window->setMask(drawn.isEmpty() ? QRegion(0, 0, 1, 1) : drawn);
    return;
  }
  const auto w = static_cast<xcb_window_t>(window->winId());
  Send(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, w, Rectangles(drawn));
  Send(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, w, Rectangles(input));
  // xcb buffers requests, so without the flush the new shape could wait unsent.
  xcb_flush(c);
}

namespace {

void ChangeDrawnShape(QWidget* window, const QRegion& region, xcb_shape_op_t op) {
  if (!window || region.isEmpty()) return;
  xcb_connection_t* c = Connection();
  if (!c || !ShapeExtensionPresent(c)) return;
  Send(c, op, XCB_SHAPE_SK_BOUNDING, static_cast<xcb_window_t>(window->winId()), Rectangles(region));
  xcb_flush(c);
}

}  // namespace

void AddToDrawnShape(QWidget* window, const QRegion& region) {
  ChangeDrawnShape(window, region, XCB_SHAPE_SO_UNION);
}

void SubtractFromDrawnShape(QWidget* window, const QRect& rect) {
  // An empty rectangle becomes an empty region, which the helper drops.
  ChangeDrawnShape(window, QRegion(rect), XCB_SHAPE_SO_SUBTRACT);
}

}  // namespace veltra::platform
