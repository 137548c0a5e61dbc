/*
 * Turns a handle into a running handler. The upper half of the handle decides the route: a foreign
 * process id sends the call to TProcessBus, while a local one is looked up in the registry, which
 * yields the window and its receiver object. Posted messages travel as Qt events to that receiver,
 * sent ones run Dispatch directly or through a blocking queued call, and both end in the window's
 * handler table. Constructing a TMessageWindow enters it in the registry and destroying it takes
 * it out, so a handle resolves only between the two.
 */
#include "platform/Messages.h"

#include "platform/ProcessBus.h"
#include "platform/WindowOrder.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QWidget>

#include <map>
#include <mutex>
#include <unistd.h>

namespace veltra::platform {

namespace {

// Registered once with Qt, so the number differs from other registered event types and event() can
// rely on it for its static_cast.
const QEvent::Type kMessageEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class MessageEvent : public QEvent {
 public:
  explicit MessageEvent(const TMessage& m) : QEvent(kMessageEvent), message(m) {}
  TMessage message;
};

// Lives on the window's thread and receives its posted messages and the
// blocking calls of other threads.
class MessageReceiver : public QObject {
 public:
  explicit MessageReceiver(TMessageWindow* owner) : owner_(owner) {}
  bool event(QEvent* e) override {
    if (e->type() == kMessageEvent) {
      owner_->Dispatch(static_cast<MessageEvent*>(e)->message);
      return true;
    }
    return QObject::event(e);
  }

 private:
  TMessageWindow* owner_;
};

// Process id in the high half, window number in the low half: process 0x1234 and window 3 give
// 0x0000123400000003. WindowProcessId undoes this with a shift by 32.
HWND MakeHandle(std::uint32_t localId) {
  return (static_cast<HWND>(static_cast<std::uint32_t>(::getpid())) << 32) | localId;
}

bool IsLocal(HWND window) { return WindowProcessId(window) == static_cast<std::uint32_t>(::getpid()); }

}  // namespace

// Every live window of this process by handle, in creation order. The mutex
// guards the map; handlers always run without it held.
class MessageRegistry {
 public:
  static MessageRegistry& Instance() {
    static MessageRegistry registry;
    return registry;
  }

  // The counter is raised before use, so the first window gets number 1. Since the process half is
  // the same for all entries, rising numbers keep the map in creation order, which Find depends
  // on.
  HWND Add(TMessageWindow* window) {
    std::lock_guard lock(mutex_);
    const HWND handle = MakeHandle(++lastId_);
    windows_[handle] = window;
    return handle;
  }

  void Remove(HWND handle) {
    std::lock_guard lock(mutex_);
    windows_.erase(handle);
  }

  // The window and its receiver, for a call that must not outlive it.
  bool Resolve(HWND handle, TMessageWindow*& window, QPointer<QObject>& receiver) {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(handle);
    if (it == windows_.end()) return false;
    window = it->second;
    // A QPointer turns null when the receiver is destroyed, so callers can test it again after the
    // lock is released.
    receiver = window->receiver_.get();
    return true;
  }

  // An empty argument matches everything, so two empty ones return the oldest window. A window
  // without a widget cannot match a title that is not empty.
  HWND Find(std::u16string_view className, std::u16string_view title) {
    std::lock_guard lock(mutex_);
    for (const auto& [handle, window] : windows_) {
      if (!className.empty() && window->className_ != className) continue;
      if (!title.empty()) {
        if (!window->widget_ || window->widget_->windowTitle().toStdU16String() != title) continue;
      }
      return handle;
    }
    return 0;
  }

  QWidget* WidgetOf(HWND handle) {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(handle);
    return it == windows_.end() ? nullptr : it->second->widget_;
  }

 private:
  std::mutex mutex_;
  std::uint32_t lastId_ = 0;
  std::map<HWND, TMessageWindow*> windows_;
};

TMessageWindow::TMessageWindow(std::u16string className, QWidget* widget)
    : className_(std::move(className)), widget_(widget), receiver_(std::make_unique<MessageReceiver>(this)) {
  // Registered last, once receiver_ exists, because other threads can resolve the handle from here
  // on.
  handle_ = MessageRegistry::Instance().Add(this);
}

TMessageWindow::~TMessageWindow() { MessageRegistry::Instance().Remove(handle_); }

void TMessageWindow::OnMessage(std::uint32_t msg, TMessageHandler handler) { handlers_[msg] = std::move(handler); }

void TMessageWindow::Dispatch(TMessage& message) {
  auto it = handlers_.find(message.Msg);
  // An empty std::function would throw when called, so registering one has the same effect as
  // having no handler.
  if (it != handlers_.end() && it->second) it->second(message);
}

// True means queued, not handled. The event carries its own copy of the message, so a Result set
// by the handler reaches nobody.
bool PostMessage(HWND window, std::uint32_t msg, std::uint64_t wParam, std::int64_t lParam) {
  if (window == 0) return false;
  if (!IsLocal(window)) return TProcessBus::PostRemote(window, msg, wParam, lParam);
  TMessageWindow* target = nullptr;
  QPointer<QObject> receiver;
  if (!MessageRegistry::Instance().Resolve(window, target, receiver) || !receiver) return false;
  QCoreApplication::postEvent(receiver.data(), new MessageEvent(TMessage{msg, wParam, lParam, 0}));
  return true;
}

std::int64_t SendMessage(HWND window, std::uint32_t msg, std::uint64_t wParam, std::int64_t lParam) {
  if (window == 0) return 0;
  // A missing reply becomes 0, which the caller cannot tell from a handler that returned 0.
  if (!IsLocal(window)) return TProcessBus::SendRemote(window, msg, wParam, lParam, nullptr).value_or(0);
  TMessageWindow* target = nullptr;
  QPointer<QObject> receiver;
  if (!MessageRegistry::Instance().Resolve(window, target, receiver) || !receiver) return 0;
  TMessage message{msg, wParam, lParam, 0};
  // A blocking queued call to the current thread would deadlock, hence the direct call.
  if (receiver->thread() == QThread::currentThread()) {
    target->Dispatch(message);
  } else {
    // Capturing message by reference works because this thread waits until the lambda has run, and
    // that is how Result comes back. The wait lasts until the window's thread processes its
    // events.
    QMetaObject::invokeMethod(
        receiver.data(),
        [&message, receiver, target] {
          if (receiver) target->Dispatch(message);
        },
        Qt::BlockingQueuedConnection);
  }
  return message.Result;
}

// WM_COPYDATA needs its bytes carried to another process; within the process
// the pointer is enough.
std::int64_t SendCopyData(HWND window, std::uint64_t wParam, const COPYDATASTRUCT& data) {
  if (window != 0 && !IsLocal(window)) return TProcessBus::SendRemote(window, WM_COPYDATA, wParam, 0, &data).value_or(0);
  return SendMessage(window, WM_COPYDATA, wParam, reinterpret_cast<std::int64_t>(&data));
}

HWND FindLocalWindow(std::u16string_view className, std::u16string_view title) {
  return MessageRegistry::Instance().Find(className, title);
}

HWND FindWindow(std::u16string_view className, std::u16string_view title) {
  // A local match wins, and the bus is asked only when there is none.
  if (HWND local = FindLocalWindow(className, title)) return local;
  return TProcessBus::FindRemoteWindow(className, title);
}

bool IsWindow(HWND window) {
  if (window == 0) return false;
  if (!IsLocal(window)) return TProcessBus::IsRemoteWindow(window);
  TMessageWindow* target = nullptr;
  QPointer<QObject> receiver;
  return MessageRegistry::Instance().Resolve(window, target, receiver);
}

bool SetForegroundWindow(HWND window) {
  if (window == 0) return false;
  if (!IsLocal(window)) return TProcessBus::ActivateRemote(window);
  QWidget* widget = MessageRegistry::Instance().WidgetOf(window);
  if (!widget) return false;
  // Runs at once on the widget's own thread and is queued from another, so true can be returned
  // before the window is raised.
  QMetaObject::invokeMethod(widget, [widget] {
    widget->show();
    // The window's own tool windows and dialogs stay above it; a modal
    // dialog keeps the input, or the window would come up unable to take any.
    RaiseWindowGroup(widget);
    QWidget* modal = QApplication::activeModalWidget();
    (modal && modal->isVisible() ? modal : widget)->activateWindow();
  });
  return true;
}

}  // namespace veltra::platform
