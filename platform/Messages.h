// Window messages: a handle per form, Windows-shaped messages (number,
// WParam, LParam) delivered through handler tables, posted or sent within a
// thread, across threads and, through the process bus, to the windows of
// another process of this user. Forms find each other by class name or title.
//
// A form mixes in TMessageWindow and registers its handlers with OnMessage.
// PostMessage queues the message on the window's thread and returns at once;
// SendMessage runs the handler and returns its Result: directly on the
// window's own thread, as a blocking call from another thread, or over the
// bus from another process (the sender waits, as it does on Windows).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

class QWidget;
class QObject;

namespace veltra::platform {

using HWND = std::uint64_t;  // 0: no window. The high 32 bits hold the owning process id.

constexpr std::uint32_t WM_ACTIVATE = 0x0006;
constexpr std::uint32_t WM_CLOSE = 0x0010;
constexpr std::uint32_t WM_ACTIVATEAPP = 0x001C;
constexpr std::uint32_t WM_COPYDATA = 0x004A;
// The screens changed: WParam bits per pixel, LParam the primary screen's
// width (low 16 bits) and height (high 16 bits).
constexpr std::uint32_t WM_DISPLAYCHANGE = 0x007E;
constexpr std::uint32_t WM_TIMER = 0x0113;
constexpr std::uint32_t WM_USER = 0x0400;

struct TMessage {
  std::uint32_t Msg = 0;
  std::uint64_t WParam = 0;
  std::int64_t LParam = 0;
  std::int64_t Result = 0;
};

// The payload of WM_COPYDATA; LParam of the message points to it. Across
// processes the bytes travel with the message and the receiver gets its own
// copy, valid while its handler runs.
struct COPYDATASTRUCT {
  std::uint64_t dwData = 0;
  std::uint32_t cbData = 0;
  const void* lpData = nullptr;
};

using TMessageHandler = std::function<void(TMessage&)>;

class TMessageWindow {
 public:
  // className: the class name other windows find it by ("TfrmCanvas").
  // widget: the form, whose window title is the title FindWindow matches and
  // which SetForegroundWindow raises; may be null for windowless receivers.
  // The window receives messages on the thread that constructs it.
  TMessageWindow(std::u16string className, QWidget* widget);
  virtual ~TMessageWindow();
  TMessageWindow(const TMessageWindow&) = delete;
  TMessageWindow& operator=(const TMessageWindow&) = delete;

  HWND Handle() const { return handle_; }
  const std::u16string& ClassName() const { return className_; }

  // The handler of one message number; a later registration replaces it.
  void OnMessage(std::uint32_t msg, TMessageHandler handler);

  // Runs the handler of the message, if any. Messages without a handler
  // leave Result 0.
  void Dispatch(TMessage& message);

 private:
  friend class MessageRegistry;
  std::u16string className_;
  QWidget* widget_;
  HWND handle_ = 0;
  std::unique_ptr<QObject> receiver_;
  std::unordered_map<std::uint32_t, TMessageHandler> handlers_;
};

bool PostMessage(HWND window, std::uint32_t msg, std::uint64_t wParam, std::int64_t lParam);
std::int64_t SendMessage(HWND window, std::uint32_t msg, std::uint64_t wParam, std::int64_t lParam);

// WM_COPYDATA with its payload: to a window of this process LParam points to
// `data`; to another process the bytes travel with the message.
std::int64_t SendCopyData(HWND window, std::uint64_t wParam, const COPYDATASTRUCT& data);

// The first top-level window of this process, then of this user's other
// processes, whose class name equals className (when not empty) and whose
// title equals title (when not empty); 0 when none.
HWND FindWindow(std::u16string_view className, std::u16string_view title);

// The same, among this process's windows only.
HWND FindLocalWindow(std::u16string_view className, std::u16string_view title);

// True while the handle names a live window (of any process).
bool IsWindow(HWND window);

// Shows the window and brings it to the front.
bool SetForegroundWindow(HWND window);

// The process part of a handle.
inline std::uint32_t WindowProcessId(HWND window) { return static_cast<std::uint32_t>(window >> 32); }

}  // namespace veltra::platform
