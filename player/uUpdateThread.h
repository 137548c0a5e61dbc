// uUpdateThread of the player: the player's update check, built like the
// board's on the shared check (shared/uUpdateCheck): the server list and the
// upgrade file "VeltraPlayer4Server.inf" and "VeltraPlayerUpgrade.inf", the
// section from the system's language, WM_USER+108 after a list-only run and
// WM_USER+105 when the teacher accepts. The player never starts a check at
// its start: the thread is made only for a server list that arrived.
#pragma once

#include "platform/Messages.h"
#include "shared/uUpdateCheck.h"

#include <QThread>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>

namespace veltra::player {

class TUpdateThread : public QThread {
 public:
  TUpdateThread(platform::HWND Owner, QObject* receiver);
  ~TUpdateThread() override;

  bool isGetList = false;
  std::u16string UpdateServer;  // base address, ending so that a file name can be appended
  bool isRun = false;           // ask the teacher when a newer version is found
  std::filesystem::path ProgramFolder;  // where "ServerList.dat" and the updater lie
  std::filesystem::path TempFolder;
  platform::THttpOptions Http{10000, 10000, 64 * 1024};

  // The section of the server-list file for the system's language.
  [[nodiscard]] static std::u16string GetLangCode();
  // Ends the running download and waits for the thread.
  void Stop();

 protected:
  void run() override;

 private:
  // On the window's thread: a version above ours was offered.
  static void AskUpdate(platform::HWND Owner, const std::u16string& Server, const std::filesystem::path& Program,
                        const std::u16string& Version);

  platform::HWND FOwner;
  QObject* FReceiver;
  std::mutex FLock;  // guards FHttp and FStopped, reached by Stop from the window's thread
  platform::THttpClient* FHttp = nullptr;
  bool FStopped = false;
};

}  // namespace veltra::player
