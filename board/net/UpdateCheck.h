// TUpdateCheck: the update check from the board's side. It owns the check's
// thread (TUpdateThread, net/uUpdateThread.h), started at the first show and
// from the settings dialog, the server list's answer, the question when a
// newer version is offered (or the notice when no updater can fetch it
// safely) and the close that hands over to the updater.
#pragma once

#include <memory>
#include <string>

namespace veltra {

namespace platform {
struct TMessage;
}

class TfrmCanvas;
class TUpdateThread;

class TUpdateCheck {
 public:
  explicit TUpdateCheck(TfrmCanvas& Board);
  // Ends a running check and waits for its thread.
  ~TUpdateCheck();
  TUpdateCheck(const TUpdateCheck&) = delete;
  TUpdateCheck& operator=(const TUpdateCheck&) = delete;

  // Asks the built-in server, or the server list first when the settings
  // say so; nothing when the build names no server.
  void StartUpdateCheck();
  // Ends a running check and waits for its thread.
  void StopUpdateCheck();
  void WMUpdateServerList(platform::TMessage& Message);
  void WMUpdateAccepted(platform::TMessage& Message);
  // A newer version was offered: asked about, or told when no updater can
  // fetch it safely.
  void UpdateFound(const std::u16string& Version);
  [[nodiscard]] std::u16string BuiltInUpdateServer() const;

  struct TUpdateThreadStop {
    void operator()(TUpdateThread* Thread) const;
  };
  // The running or last check (null before the first).
  std::unique_ptr<TUpdateThread, TUpdateThreadStop> FUpdateThread;

 private:
  TfrmCanvas& Board;
};

}  // namespace veltra
