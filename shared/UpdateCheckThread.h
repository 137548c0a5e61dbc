// TUpdateCheckThread: the thread each program runs its update check on
// (shared/uUpdateCheck), so that the downloads never hold the window up. It
// asks the server for the server list or for the newest version, tells the
// window of a stored list by a message, and hands a newer version to the
// program; Stop cancels the download running and waits for the thread, and
// a stopped thread tells nothing. The board's (board/net) and the player's
// (player/) threads say only what their check fetches and what a newer
// version makes them do.
#pragma once

#include <QThread>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/Messages.h"
#include "shared/uUpdateCheck.h"

namespace veltra {

class TUpdateCheckThread : public QThread {
 public:
  ~TUpdateCheckThread() override;

  bool isGetList = false;       // fetch the server list only
  std::u16string UpdateServer;  // base address, ending so that a file name can be appended

  // Ends the running download and waits for the thread. A program's thread
  // calls it in its own destructor, before its fields go.
  void Stop();

 protected:
  // Made stopped; the caller sets the fields, then starts it. The list
  // message goes to Owner when a list-only run stored the list.
  TUpdateCheckThread(platform::HWND Owner, QObject* receiver, std::uint32_t listMessage);

  // On the thread: the program's files, section and folders for this run.
  [[nodiscard]] virtual TUpdateCheckJob MakeJob() const = 0;
  // On the thread: the server offers a version above the program's.
  virtual void NewVersionOffered(const std::u16string& version) = 0;
  // Counts the bytes of the download running, where the program shows them.
  virtual std::atomic<std::int32_t>* Progress() { return nullptr; }

  void run() final;

  platform::HWND FOwner;
  QObject* FReceiver;

 private:
  std::uint32_t FListMessage;
  std::mutex FLock;  // guards FHttp and FStopped, reached by Stop from the window's thread
  platform::THttpClient* FHttp = nullptr;
  bool FStopped = false;
};

}  // namespace veltra
