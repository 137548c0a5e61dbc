// uUpdateThread: the board's update check. At start the board asks its
// update server for the server list ("ServerList.dat" beside the program)
// and the newest version; a newer version is offered to the teacher, and an
// accepted one makes the board close and start the updater. The thread
// (shared/UpdateCheckThread) does the downloads and files; the window hears
// of the list by WM_USER+113 and of a newer version through OnNewVersion,
// run on its own thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/Messages.h"
#include "shared/UpdateCheckThread.h"

namespace veltra {

constexpr std::uint32_t WM_UPDATE_SERVERLIST = platform::WM_USER + 113;  // the server list is stored
constexpr std::uint32_t WM_UPDATE_ACCEPTED = platform::WM_USER + 110;    // the teacher accepted the upgrade

class TUpdateThread final : public TUpdateCheckThread {
 public:
  // Made stopped; the caller sets the fields, then starts it.
  TUpdateThread(platform::HWND Owner, QObject* receiver);
  ~TUpdateThread() override;

  // Bytes of the download running.
  std::atomic<std::int32_t> BytesRead{0};
  // Where the files go and what is compared; set by the board.
  TUpdateCheckJob Job;
  // A version above the program's was offered (run on the receiver's thread).
  std::function<void(const std::u16string&)> OnNewVersion;

 protected:
  TUpdateCheckJob MakeJob() const override { return Job; }
  void NewVersionOffered(const std::u16string& version) override;
  std::atomic<std::int32_t>* Progress() override { return &BytesRead; }
};

}  // namespace veltra
