#include "platform/WindowOrder.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <vector>

namespace veltra::platform {

namespace {

bool HasWindowStack() {
  static const bool stack = QGuiApplication::platformName() != QLatin1String("offscreen") &&
                            QGuiApplication::platformName() != QLatin1String("minimal");
  return stack;
}

bool OnX11() {
  return QGuiApplication::platformName() == QLatin1String("xcb");
}

// Windows in the order they were last shown, oldest first; the window
// thread's only.
std::vector<QPointer<QWidget>>& ShowOrder() {
  static std::vector<QPointer<QWidget>> order;
  return order;
}

// Pairs (front, back) of KeepInFront; the window thread's only.
struct TInFront {
  QPointer<QWidget> Front, Back;
};
std::vector<TInFront>& InFront() {
  static std::vector<TInFront> ties;
  return ties;
}

void NoteShown(QWidget* w) {
  auto& order = ShowOrder();
  std::erase_if(order, [w](const QPointer<QWidget>& p) { return p.isNull() || p == w; });
  order.emplace_back(w);
}

// Windows the X server or the window manager keeps on top by themselves,
// and windows that are no top-level windows at all.
bool TakesPart(const QWidget* w) {
  if (!w || !w->isWindow()) return false;
  switch (w->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::Desktop:
      return false;
    default:
      return !w->windowFlags().testFlag(Qt::WindowStaysOnBottomHint);
  }
}

// The window stands above `main`: transient for it, directly or through
// another window.
bool BelongsAbove(const QWidget* w, const QWidget* main) {
  const QWindow* top = main->windowHandle();
  if (!top || w == main) return false;
  const QWindow* window = w->windowHandle();
  for (int depth = 0; window && depth < 16; ++depth) {
    window = window->transientParent();
    if (window == top) return true;
  }
  return false;
}

class TWindowKeeper : public QObject {
 public:
  explicit TWindowKeeper(QWidget* main) : main_(main) { qApp->installEventFilter(this); }
  ~TWindowKeeper() override { qApp->removeEventFilter(this); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!main_) return false;
    if (event->type() == QEvent::Expose && watched == main_->windowHandle() &&
        main_->windowHandle()->isExposed()) {
      MapEarlyWindowsAgain();
      return false;
    }
    if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(watched);
    if (!w->isWindow()) return false;
    if (w == main_) {
      // The main window maps where it last stood in the stack; what belongs
      // above it goes back up once it is there.
      QMetaObject::invokeMethod(
          this,
          [this] {
            if (main_) RaiseOwnedWindows(main_);
          },
          Qt::QueuedConnection);
      return false;
    }
    if (!TakesPart(w)) return false;
    // The show event comes before the window maps: the window manager
    // reads the transient parent when it takes the window on.
    QWindow* window = w->windowHandle();
    QWindow* top = main_->windowHandle();
    if (window && top && window != top && !window->transientParent()) window->setTransientParent(top);
    // An X window manager knows a window as transient only for a window it
    // already manages: one that maps before the main window (the floating
    // disc, shown while the board itself is being shown) maps again after.
    if (top && !top->isExposed() && OnX11() && BelongsAbove(w, main_)) early_.emplace_back(w);
    NoteShown(w);
    RaiseWindow(w);
    return false;
  }

 private:
  void MapEarlyWindowsAgain() {
    const std::vector<QPointer<QWidget>> early = std::move(early_);
    early_.clear();
    for (const QPointer<QWidget>& w : early)
      if (w && w->isVisible()) {
        // Mapped again, not activated again: the board keeps the focus.
        const bool quiet = w->testAttribute(Qt::WA_ShowWithoutActivating);
        w->setAttribute(Qt::WA_ShowWithoutActivating, true);
        w->hide();
        w->show();
        w->setAttribute(Qt::WA_ShowWithoutActivating, quiet);
      }
  }

  QPointer<QWidget> main_;
  std::vector<QPointer<QWidget>> early_;
};

}  // namespace

std::unique_ptr<QObject> KeepWindowsAbove(QWidget* main) {
  return std::make_unique<TWindowKeeper>(main);
}

void RaiseOwnedWindows(QWidget* main) {
  if (!main) return;
  std::vector<QWidget*> tools, dialogs;
  auto take = [&](QWidget* w) {
    if (!w || !w->isVisible() || !TakesPart(w) || !BelongsAbove(w, main)) return;
    auto& list = w->windowType() == Qt::Dialog || w->windowType() == Qt::Sheet ? dialogs : tools;
    if (std::find(list.begin(), list.end(), w) == list.end()) list.push_back(w);
  };
  for (const QPointer<QWidget>& w : ShowOrder()) take(w.data());
  // Windows shown before anyone watched follow those whose order is known.
  for (QWidget* w : QApplication::topLevelWidgets()) take(w);
  QWidget* modal = QApplication::activeModalWidget();
  for (QWidget* w : tools)
    if (w != modal) RaiseWindow(w);
  for (QWidget* w : dialogs)
    if (w != modal) RaiseWindow(w);
  if (modal && modal != main && modal->isVisible()) RaiseWindow(modal);
}

namespace {

// Raises the window and, after it, the windows kept in front of it, once
// each however the ties chain.
void RaiseWithFront(QWidget* window, std::vector<QWidget*>& raised) {
  if (!window || std::find(raised.begin(), raised.end(), window) != raised.end()) return;
  raised.push_back(window);
  window->raise();
  auto& ties = InFront();
  std::erase_if(ties, [](const TInFront& t) { return t.Front.isNull() || t.Back.isNull(); });
  std::vector<QWidget*> fronts;
  for (const TInFront& t : ties)
    if (t.Back == window && t.Front->isVisible()) fronts.push_back(t.Front);
  for (QWidget* front : fronts) RaiseWithFront(front, raised);
}

}  // namespace

namespace {

// A modal window owned by the active modal one (a question asked from a
// dialog) is raised as it shows, before the application counts it as the
// active modal window: the dialog it was asked from must not go over it.
bool ModalOwnedBy(const QWidget* window, const QWidget* modal) {
  if (window->windowModality() == Qt::NonModal) return false;
  for (const QWidget* owner = window->parentWidget(); owner; owner = owner->parentWidget())
    if (owner == modal) return true;
  return false;
}

}  // namespace

void RaiseWindow(QWidget* window) {
  if (!window || !HasWindowStack()) return;
  std::vector<QWidget*> raised;
  RaiseWithFront(window, raised);
  // What the user must answer or is choosing from stays on top of it all.
  QWidget* modal = QApplication::activeModalWidget();
  if (modal && modal->isVisible() && std::find(raised.begin(), raised.end(), modal) == raised.end() &&
      !ModalOwnedBy(window, modal))
    modal->raise();
  if (QWidget* menu = QApplication::activePopupWidget(); menu && menu->isVisible()) menu->raise();
}

void KeepInFront(QWidget* front, QWidget* back) {
  if (!front || !back || front == back) return;
  auto& ties = InFront();
  for (const TInFront& t : ties)
    if (t.Front == front && t.Back == back) return;
  ties.push_back({front, back});
}

void RaiseWindowGroup(QWidget* main) {
  if (!main) return;
  RaiseWindow(main);
  RaiseOwnedWindows(main);
}

}  // namespace veltra::platform
