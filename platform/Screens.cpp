/*
 * Reads the screen layout from Qt into plain numbers, fits rectangles into an area and turns Qt's
 * screen signals into a posted window message. The free functions ask Qt afresh on each call and
 * keep nothing. Only the watch has state: it takes a new reading on each signal and compares it
 * with the last one, so the fields of TScreenMetrics decide what counts as a change.
 */
#include "platform/Screens.h"

#include <QGuiApplication>
#include <QObject>
#include <QScreen>

namespace veltra::platform {

TScreenMetrics CurrentScreenMetrics() {
  TScreenMetrics m;
  const QScreen* primary = QGuiApplication::primaryScreen();
  if (!primary) return m;
  const QRect screen = primary->geometry();
  const QRect desktop = primary->virtualGeometry();
  m.Width = screen.width();
  m.Height = screen.height();
  m.DesktopLeft = desktop.left();
  m.DesktopTop = desktop.top();
  m.DesktopWidth = desktop.width();
  m.DesktopHeight = desktop.height();
  m.MonitorCount = static_cast<int>(QGuiApplication::screens().size());
  return m;
}

QRect ScreenAreaAt(const QPoint& point) {
  const QScreen* screen = QGuiApplication::screenAt(point);
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry() : QRect();
}

QRect KeptInside(const QRect& wanted, const QRect& area) {
  if (area.isEmpty()) return wanted;
  QRect kept = wanted;
  if (kept.right() > area.right()) kept.moveRight(area.right());
  if (kept.bottom() > area.bottom()) kept.moveBottom(area.bottom());
  // Left and top are corrected last so that they win when the rectangle is too large. In an area
  // from 0 to 99, one at 50 with width 120 first moves to -20, then back to 0.
  if (kept.left() < area.left()) kept.moveLeft(area.left());
  if (kept.top() < area.top()) kept.moveTop(area.top());
  return kept;
}

namespace {

// Follows every screen's signals; a change that leaves the arrangement as
// it was last reported posts nothing, so one change of the display that Qt
// reports through several signals reaches the window once.
class TDisplayWatch : public QObject {
 public:
  // The starting arrangement goes into last_ before any signal is connected, so it is not itself
  // reported.
  explicit TDisplayWatch(HWND window) : window_(window), last_(CurrentScreenMetrics()) {
    connect(qApp, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
      Follow(screen);
      Check();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, [this] { Check(); });
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, [this] { Check(); });
    for (QScreen* screen : QGuiApplication::screens()) Follow(screen);
  }

 private:
  void Follow(QScreen* screen) {
    connect(screen, &QScreen::geometryChanged, this, [this] { Check(); });
    connect(screen, &QScreen::virtualGeometryChanged, this, [this] { Check(); });
  }
  void Check() {
    const TScreenMetrics now = CurrentScreenMetrics();
    if (now == last_) return;
    last_ = now;
    const QScreen* primary = QGuiApplication::primaryScreen();
    const int depth = primary ? primary->depth() : 0;
    // Height in the upper 16 bits, width in the lower: 1920 by 1080 gives 0x04380780. Both are the
    // primary screen's, even when only the desktop changed.
    const std::int64_t size = (static_cast<std::int64_t>(now.Height & 0xFFFF) << 16) | (now.Width & 0xFFFF);
    PostMessage(window_, WM_DISPLAYCHANGE, static_cast<std::uint64_t>(depth), size);
  }

  HWND window_;
  TScreenMetrics last_;
};

}  // namespace

std::unique_ptr<QObject> WatchDisplayChanges(HWND window) {
  return std::make_unique<TDisplayWatch>(window);
}

}  // namespace veltra::platform
