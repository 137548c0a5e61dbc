// uDownloadFolder: where the player keeps a lesson it downloads while it
// opens it. The lessons live below one folder of the player's own in the
// private temporary folder, never beside the work folders both programs
// keep there, so that no name a web page chooses can take the place of one
// of them. Each running player has a folder of its own below it, with a
// lock file beside it that the player holds (flock) for as long as it
// runs:
//
//   <temp>/$tmp_VeltraPlayer4Downloads/<id>.lock   held while the player runs
//                                      <id>/       its downloads
//
// A folder whose lock nobody holds belongs to a player that ended without
// clearing it (killed, crashed): the next start removes it. A folder whose
// lock is held is left alone, so two players never clear each other's
// downloads.
//
// Widget-free; used by the main window's web launch.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace veltra::player {

inline constexpr std::string_view kDownloadsFolder = "$tmp_VeltraPlayer4Downloads";

// The folder every player's downloads live below, in the temporary folder.
[[nodiscard]] std::filesystem::path DownloadsRoot(const std::filesystem::path& temp);

class TDownloadFolder {
 public:
  TDownloadFolder() = default;
  ~TDownloadFolder();  // removes the folder with what is in it, then its lock
  TDownloadFolder(const TDownloadFolder&) = delete;
  TDownloadFolder& operator=(const TDownloadFolder&) = delete;

  // Makes this player's folder below the temporary folder `temp`, once;
  // false, with the reason, when it cannot.
  [[nodiscard]] bool Open(const std::filesystem::path& temp, std::string& error);
  [[nodiscard]] bool IsOpen() const { return FLock >= 0; }
  // Empty until Open succeeded.
  [[nodiscard]] const std::filesystem::path& Path() const { return FPath; }
  // Removes what the folder holds; the folder stays.
  void Clear();

 private:
  void Close();
  std::filesystem::path FPath, FLockPath;
  int FLock = -1;
};

// Removes the download folders below the temporary folder `temp` whose
// player has ended; those of running players stay.
void ClearStaleDownloads(const std::filesystem::path& temp);

}  // namespace veltra::player
