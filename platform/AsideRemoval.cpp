// The aside is made by one rename in the same folder, which either happens
// whole or not at all: at any moment the work folder is either at its name
// (and the journal of the save that uses it lists it) or at its aside's.
#include "platform/AsideRemoval.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <random>
#include <vector>

#include "platform/Folders.h"
#include "platform/SaveJournal.h"

namespace veltra::platform {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kAsideMark = ".aside-";
constexpr std::size_t kRandomPart = 6;

bool IsAsciiAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::string RandomPart() {
  static constexpr std::string_view kLetters =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, kLetters.size() - 1);
  std::string part(kRandomPart, ' ');
  for (char& c : part) c = kLetters[pick(random)];
  return part;
}

// Renames without replacing anything at `to`: a folder there, even an
// empty one, is never taken over.
bool RenameNoReplace(const fs::path& from, const fs::path& to) {
  return renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

}  // namespace

bool IsAsideOf(std::string_view name, std::string_view folderName) {
  if (name.size() != folderName.size() + kAsideMark.size() + kRandomPart) return false;
  if (name.substr(0, folderName.size()) != folderName) return false;
  if (name.substr(folderName.size(), kAsideMark.size()) != kAsideMark) return false;
  const std::string_view random = name.substr(folderName.size() + kAsideMark.size());
  return std::all_of(random.begin(), random.end(), IsAsciiAlnum);
}

TAsideRemoval::~TAsideRemoval() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

bool TAsideRemoval::PutAside(const fs::path& folder) {
  struct stat st {};
  if (lstat(folder.c_str(), &st) != 0) return errno == ENOENT;
  const std::string name = folder.filename().string();
  if (!S_ISDIR(st.st_mode) || !folder.is_absolute() || !IsStagingFolderName(name) ||
      !IsPrivateFolder(folder.parent_path()))
    return false;
  for (int attempt = 0; attempt < 16; ++attempt) {
    fs::path aside = folder.parent_path() / (name + std::string(kAsideMark) + RandomPart());
    if (RenameNoReplace(folder, aside)) {
      Queue(std::move(aside));
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

std::size_t TAsideRemoval::SweepAsides(const fs::path& base, std::string_view folderName) {
  if (!IsPrivateFolder(base)) return 0;
  std::vector<fs::path> found;
  {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(base.c_str()), closedir);
    if (!dir) return 0;
    while (const dirent* item = readdir(dir.get()))
      if (IsAsideOf(item->d_name, folderName)) found.push_back(base / item->d_name);
  }
  std::size_t queued = 0;
  for (fs::path& aside : found) {
    {
      std::lock_guard lock(mutex_);
      if (aside == current_ || std::find(queue_.begin(), queue_.end(), aside) != queue_.end()) continue;
    }
    Queue(std::move(aside));
    ++queued;
  }
  return queued;
}

void TAsideRemoval::Wait() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return (queue_.empty() && current_.empty()) || stop_; });
}

void TAsideRemoval::Queue(fs::path aside) {
  {
    std::lock_guard lock(mutex_);
    if (stop_) return;
    queue_.push_back(std::move(aside));
    if (!worker_.joinable()) worker_ = std::thread([this] { Run(); });
  }
  wake_.notify_one();
}

void TAsideRemoval::Run() {
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    if (stop_) break;
    current_ = std::move(queue_.front());
    queue_.pop_front();
    const fs::path aside = current_;
    lock.unlock();
    // Whether it went or not, it is no longer this thread's: an aside that
    // would not go (something not ours in it) is left for the next sweep.
    (void)RemoveStagingFolder(aside, [this] {
      std::lock_guard stopLock(mutex_);
      return stop_;
    });
    lock.lock();
    current_.clear();
    if (queue_.empty()) idle_.notify_all();
  }
  current_.clear();
  idle_.notify_all();
}

}  // namespace veltra::platform
