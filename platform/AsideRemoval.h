// AsideRemoval: work folders that have served their save, taken out of the
// next save's way at once and removed on a thread of their own. The board
// assembles a project's members in a work folder of the temporary folder;
// once the archive is in place that folder (gigabytes for a project of many
// pages) is only waste, and deleting it file by file took longer than the
// save itself. It is renamed aside instead, which is one atomic step, and a
// worker thread deletes it while the board goes on.
//
// An aside is named after its folder: "$tmp_name.aside-" and six letters or
// digits, beside it. Its removal goes as the save journal's sweep of a
// staging folder (RemoveStagingFolder): only the regular files of this user
// in a folder of this user named "$tmp_..." inside a private folder, never
// a link or what it points to. A removal cut short (the program ends, the
// power goes) leaves a folder that no save uses, found by its name and
// removed the next time the program sweeps the temporary folder.
#pragma once

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <thread>

namespace veltra::platform {

// True when `name` is an aside of the folder named `folderName`.
[[nodiscard]] bool IsAsideOf(std::string_view name, std::string_view folderName);

class TAsideRemoval {
 public:
  TAsideRemoval() = default;
  // Stops after the file being removed and waits for the thread; what is
  // left stays for the next sweep.
  ~TAsideRemoval();
  TAsideRemoval(const TAsideRemoval&) = delete;
  TAsideRemoval& operator=(const TAsideRemoval&) = delete;

  // Renames the work folder `folder` (a "$tmp_..." folder in a private
  // folder) to a fresh aside beside it and queues the aside for removal.
  // True when nothing is left at `folder` (none was there, or it is aside
  // now); false when it could not be moved and is still there.
  [[nodiscard]] bool PutAside(const std::filesystem::path& folder);

  // Queues the asides of `folderName` that lie in `base` (left by a removal
  // an earlier run did not finish); how many were found that were not
  // queued already.
  std::size_t SweepAsides(const std::filesystem::path& base, std::string_view folderName);

  // Blocks until every queued aside has been dealt with.
  void Wait();

 private:
  void Queue(std::filesystem::path aside);
  void Run();

  // Guards queue_, current_, stop_; idle_ is told when both are empty.
  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::deque<std::filesystem::path> queue_;
  std::filesystem::path current_;  // being removed by the thread
  bool stop_ = false;
  std::thread worker_;  // started by the first aside queued
};

}  // namespace veltra::platform
