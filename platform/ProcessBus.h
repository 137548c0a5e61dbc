// The process bus: messages to the windows of this user's other processes
// (a second start handing its file to the running board, the player telling
// the board it closed), and the single-instance lock of a program.
//
// Each process that has windows others must reach listens on a local socket
// named after its process id in the user's private bus folder; a handle's
// high 32 bits name the process, so a message finds its socket directly.
// Requests are length-prefixed frames; the receiver handles them on its
// window thread. The folder is private to the user, so no one else can
// connect.
#pragma once

#include "platform/Messages.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace veltra::platform {

// The user's private folder of bus sockets and instance locks (created).
std::optional<std::filesystem::path> BusFolder();

class TProcessBus {
 public:
  // Starts answering other processes; call once the application object
  // exists. False when the socket cannot be made (the process then cannot be
  // reached, but works otherwise).
  static bool Start();
  static void Stop();

  static HWND FindRemoteWindow(std::u16string_view className, std::u16string_view title);
  // The handler's Result, or nothing when the process cannot be reached or
  // does not answer in time.
  static std::optional<std::int64_t> SendRemote(HWND window, std::uint32_t msg, std::uint64_t wParam,
                                                std::int64_t lParam, const COPYDATASTRUCT* copyData);
  static bool PostRemote(HWND window, std::uint32_t msg, std::uint64_t wParam, std::int64_t lParam);
  static bool ActivateRemote(HWND window);
  static bool IsRemoteWindow(HWND window);
};

// One request frame of the bus, as the receiver reads it.
struct TBusRequest {
  enum class Op : std::uint8_t { Find = 1, Send = 2, Post = 3, Activate = 4, Exists = 5 };
  Op op = Op::Find;
  QString className, title;          // Find
  HWND window = 0;                   // Send, Post, Activate, Exists
  std::uint32_t msg = 0;             // Send, Post
  std::uint64_t wParam = 0;          // Send, Post
  std::int64_t lParam = 0;           // Send, Post (not with copy data)
  bool hasCopyData = false;          // Send of WM_COPYDATA
  std::uint64_t dwData = 0;
  QByteArray data;
};

constexpr int kMaxBusFrame = 16 * 1024 * 1024;

QByteArray EncodeBusRequest(const TBusRequest& request);
// Nothing when the bytes are not one well-formed request.
std::optional<TBusRequest> DecodeBusRequest(const QByteArray& payload);

// A lock held by at most one process of this user at a time, released by the
// kernel when the holder ends, however it ends.
class TInstanceLock {
 public:
  explicit TInstanceLock(std::string_view name);
  ~TInstanceLock();
  TInstanceLock(const TInstanceLock&) = delete;
  TInstanceLock& operator=(const TInstanceLock&) = delete;
  bool Acquired() const { return fd_ >= 0; }
  // Another process holds the lock. False when the lock could not be tried
  // at all (no private folder for it): then no other instance is known.
  bool HeldElsewhere() const { return heldElsewhere_; }

 private:
  int fd_ = -1;
  bool heldElsewhere_ = false;
};

}  // namespace veltra::platform
