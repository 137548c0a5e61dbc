// uUpdateThread of the player: the player's update check, on the thread the
// board's runs on too (shared/UpdateCheckThread): the server list and the
// upgrade file "VeltraPlayer4Server.inf" and "VeltraPlayerUpgrade.inf", the
// section from the system's language, WM_USER+108 after a list-only run and
// WM_USER+105 when the teacher accepts. The player never starts a check at
// its start: the thread is made only for a server list that arrived.
#pragma once

#include <filesystem>
#include <string>

#include "platform/Messages.h"
#include "shared/UpdateCheckThread.h"

namespace veltra::player {

class TUpdateThread final : public TUpdateCheckThread {
 public:
  TUpdateThread(platform::HWND Owner, QObject* receiver);
  ~TUpdateThread() override;

  bool isRun = false;                   // ask the teacher when a newer version is found
  std::filesystem::path ProgramFolder;  // where "ServerList.dat" and the updater lie
  std::filesystem::path TempFolder;
  platform::THttpOptions Http{10000, 10000, 64 * 1024};

  // The section of the server-list file for the system's language.
  [[nodiscard]] static std::u16string GetLangCode();

 protected:
  TUpdateCheckJob MakeJob() const override;
  void NewVersionOffered(const std::u16string& version) override;

 private:
  // On the window's thread: a version above ours was offered.
  static void AskUpdate(platform::HWND Owner, const std::u16string& Server,
                        const std::filesystem::path& Program, const std::u16string& Version);
};

}  // namespace veltra::player
