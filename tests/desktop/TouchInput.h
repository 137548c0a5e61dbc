// The inputs of a touch board, sent as the user's would come: a finger
// through Qt's touch-device test API, and a stylus whose reports are queued
// through the window system interface as a tablet's are, so that the
// toolkit makes of each what it makes of a real one (a mouse press for a
// control that takes no touch or tablet events). Points are the screen's.
#pragma once

#include <qpa/qwindowsysteminterface.h>

#include <QColor>
#include <QPointingDevice>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace veltra::test {

inline QPoint Centre(const QWidget* w) {
  return w->mapToGlobal(QPoint(w->width() / 2, w->height() / 2));
}

inline bool Near(QColor a, QColor b, int tolerance = 6) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

// A pointer that presses, moves and lifts at screen points.
class TPointer {
 public:
  virtual ~TPointer() = default;
  virtual void Down(QPoint at) = 0;
  virtual void Move(QPoint at) = 0;
  virtual void Up(QPoint at) = 0;
  void Tap(QPoint at) {
    Down(at);
    Up(at);
  }
  void Stroke(const std::vector<QPoint>& path) {
    Down(path.front());
    for (std::size_t i = 1; i < path.size(); ++i) Move(path[i]);
    Up(path.back());
  }
};

// One finger on the touch screen, over one window.
class TFinger : public TPointer {
 public:
  explicit TFinger(QWindow* window) : FWindow(window), FDevice(QTest::createTouchDevice()) {}
  ~TFinger() override { delete FDevice; }
  TFinger(const TFinger&) = delete;
  TFinger& operator=(const TFinger&) = delete;
  void Down(QPoint at) override { QTest::touchEvent(FWindow, FDevice).press(0, Local(at), FWindow).commit(); }
  void Move(QPoint at) override { QTest::touchEvent(FWindow, FDevice).move(0, Local(at), FWindow).commit(); }
  void Up(QPoint at) override { QTest::touchEvent(FWindow, FDevice).release(0, Local(at), FWindow).commit(); }

 private:
  QPoint Local(QPoint at) const { return FWindow->mapFromGlobal(at); }
  QWindow* FWindow;
  QPointingDevice* FDevice;
};

// A tablet's stylus: each report queued as the platform queues a tablet's,
// then handed out.
class TStylus : public TPointer {
 public:
  explicit TStylus(QWindow* window)
      : FWindow(window),
        FDevice(new QPointingDevice(
            "test stylus", 4713, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
            QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3)) {
    QWindowSystemInterface::registerInputDevice(FDevice);
  }
  ~TStylus() override { delete FDevice; }
  TStylus(const TStylus&) = delete;
  TStylus& operator=(const TStylus&) = delete;
  void Down(QPoint at) override { Report(at, Qt::LeftButton, 0.7); }
  void Move(QPoint at) override { Report(at, Qt::LeftButton, 0.7); }
  void Up(QPoint at) override { Report(at, Qt::NoButton, 0); }

 private:
  void Report(QPoint at, Qt::MouseButtons buttons, qreal pressure) {
    QWindowSystemInterface::handleTabletEvent(FWindow, FDevice, FWindow->mapFromGlobal(QPointF(at)),
                                              QPointF(at), buttons, pressure, 0, 0, 0, 0, 0);
    QWindowSystemInterface::flushWindowSystemEvents();
  }
  QWindow* FWindow;
  QPointingDevice* FDevice;
};

// A finger or a stylus over a window, for tables of both.
using TMakePointer = std::function<std::unique_ptr<TPointer>(QWindow*)>;
inline std::unique_ptr<TPointer> MakeFinger(QWindow* window) {
  return std::make_unique<TFinger>(window);
}
inline std::unique_ptr<TPointer> MakeStylus(QWindow* window) {
  return std::make_unique<TStylus>(window);
}

}  // namespace veltra::test
