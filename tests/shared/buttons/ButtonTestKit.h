// What the button and region tests share: small pictures made in memory, the
// colour a widget shows at a point once it has painted, and mouse input
// delivered the way the window system hands it to a widget.
#pragma once

#include <QApplication>
#include <QColor>
#include <QEnterEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QWidget>
#include <QWindow>
#include <initializer_list>
#include <string>

// The window system's entry for mouse input (exported by Qt GUI): events fed
// through it take the whole road, double-click detection included.
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                      Qt::KeyboardModifiers mods, int timestamp);

namespace veltra::test {

// A picture of one colour.
inline QImage Solid(QColor color, int w = 20, int h = 10, QImage::Format format = QImage::Format_ARGB32) {
  QImage image(w, h, format);
  image.fill(color);
  return image;
}

// A picture drawn from rows of characters: '.' is the key (and top-left)
// colour, any other character the shape's colour.
inline QImage FromRows(std::initializer_list<const char*> rows, QColor key = Qt::white,
                       QColor shape = Qt::darkBlue) {
  const int h = static_cast<int>(rows.size());
  const int w = static_cast<int>(std::char_traits<char>::length(*rows.begin()));
  QImage image(w, h, QImage::Format_RGB32);
  int y = 0;
  for (const char* row : rows) {
    for (int x = 0; x < w; ++x) image.setPixelColor(x, y, row[x] == '.' ? key : shape);
    ++y;
  }
  return image;
}

// What the widget (and its children) paint at a point.
inline QColor Shown(QWidget& widget, QPoint at) {
  return widget.grab().toImage().pixelColor(at);
}

// Mouse events sent straight to the widget, as to the widget under the
// pointer (or the one holding the grab).
inline void SendMouse(QWidget& widget, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held,
                      QPoint pos) {
  QMouseEvent event(type, QPointF(pos), QPointF(widget.mapToGlobal(pos)), button, held, Qt::NoModifier);
  QApplication::sendEvent(&widget, &event);
}
inline void Press(QWidget& w, QPoint pos, Qt::MouseButton button = Qt::LeftButton) {
  SendMouse(w, QEvent::MouseButtonPress, button, button, pos);
}
inline void Release(QWidget& w, QPoint pos, Qt::MouseButton button = Qt::LeftButton) {
  SendMouse(w, QEvent::MouseButtonRelease, button, Qt::NoButton, pos);
}
inline void MoveHeld(QWidget& w, QPoint pos) {
  SendMouse(w, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, pos);
}
inline void Click(QWidget& w, QPoint pos) {
  Press(w, pos);
  Release(w, pos);
}
inline void Enter(QWidget& w, QPoint pos = {1, 1}) {
  const QPointF local(pos);
  QEnterEvent event(local, local, QPointF(w.mapToGlobal(pos)));
  QApplication::sendEvent(&w, &event);
}
inline void Leave(QWidget& w) {
  QEvent event(QEvent::Leave);
  QApplication::sendEvent(&w, &event);
}

// A left double click on a shown top-level widget through the window
// system: press, release, press, release in quick succession.
inline void DoubleClickThroughWindow(QWidget& topLevel, QPoint pos) {
  static int timestamp = 1000;
  timestamp += 10000;  // far from any earlier press: no accidental chain
  QWindow* window = topLevel.windowHandle();
  const QPointF local(pos), global(topLevel.mapToGlobal(pos));
  for (int i = 0; i < 2; ++i) {
    qt_handleMouseEvent(window, local, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress,
                        Qt::NoModifier, ++timestamp);
    qt_handleMouseEvent(window, local, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease,
                        Qt::NoModifier, ++timestamp);
  }
  QApplication::processEvents();
}

}  // namespace veltra::test
