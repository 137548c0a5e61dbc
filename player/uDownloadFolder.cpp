#include "player/uDownloadFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace veltra::player {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kLockSuffix = ".lock";

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() > end.size() && text.substr(text.size() - end.size()) == end;
}

// The open file is still the one the path names: a lock taken on a file
// that a sweep removed meanwhile guards nothing.
bool SameFile(int fd, const fs::path& path) {
  struct stat held {
  }, named{};
  return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

bool IsRealFolder(const fs::path& path) {
  struct stat s {};
  return ::lstat(path.c_str(), &s) == 0 && S_ISDIR(s.st_mode);
}

// The root below the temporary folder: made when missing, and only ever a
// real folder of this user.
bool MakeRoot(const fs::path& root, std::string& error) {
  if (::mkdir(root.c_str(), 0700) != 0 && errno != EEXIST) {
    error = "Cannot make the download folder " + root.string() + ": " + std::strerror(errno);
    return false;
  }
  struct stat s {};
  if (::lstat(root.c_str(), &s) != 0 || !S_ISDIR(s.st_mode) || s.st_uid != ::geteuid()) {
    error = "Cannot make the download folder " + root.string() + ": something else stands in its place";
    return false;
  }
  return true;
}

void RemoveAll(const fs::path& path) {
  std::error_code ec;
  fs::remove_all(path, ec);  // a link is removed, never followed
}

}  // namespace

fs::path DownloadsRoot(const fs::path& temp) {
  return temp / std::string(kDownloadsFolder);
}

TDownloadFolder::~TDownloadFolder() {
  Close();
}

bool TDownloadFolder::Open(const fs::path& temp, std::string& error) {
  if (IsOpen()) return true;
  const fs::path root = DownloadsRoot(temp);
  if (!MakeRoot(root, error)) return false;
  // A sweep by another player may take a lock file the moment it is made,
  // before this one holds it: then another name is drawn.
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string pattern = (root / ("XXXXXX" + std::string(kLockSuffix))).string();
    const int fd = ::mkostemps(pattern.data(), static_cast<int>(kLockSuffix.size()), O_CLOEXEC);
    if (fd < 0) {
      error = "Cannot make a lock file in " + root.string() + ": " + std::strerror(errno);
      return false;
    }
    const fs::path lock(pattern);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !SameFile(fd, lock)) {
      ::close(fd);
      continue;
    }
    const fs::path folder = root / lock.stem();
    if (::mkdir(folder.c_str(), 0700) != 0) {
      error = "Cannot make the download folder " + folder.string() + ": " + std::strerror(errno);
      ::unlink(lock.c_str());
      ::close(fd);
      return false;
    }
    FLock = fd;
    FLockPath = lock;
    FPath = folder;
    return true;
  }
  error = "No lock could be held in " + root.string();
  return false;
}

void TDownloadFolder::Clear() {
  if (!IsOpen()) return;
  std::error_code ec;
  std::vector<fs::path> items;
  for (const auto& entry : fs::directory_iterator(FPath, ec)) items.push_back(entry.path());
  for (const fs::path& item : items) RemoveAll(item);
}

void TDownloadFolder::Close() {
  if (!IsOpen()) return;
  // The folder goes while the lock is held, so that no sweep sees it half
  // removed; then the lock.
  RemoveAll(FPath);
  ::unlink(FLockPath.c_str());
  ::close(FLock);
  FLock = -1;
  FPath.clear();
  FLockPath.clear();
}

void ClearStaleDownloads(const fs::path& temp) {
  const fs::path root = DownloadsRoot(temp);
  if (temp.empty() || !IsRealFolder(root)) return;
  std::error_code ec;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(root, ec))
    names.push_back(entry.path().filename().string());
  for (const std::string& name : names) {
    const fs::path item = root / name;
    if (EndsWith(name, kLockSuffix)) {
      const int fd = ::open(item.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
      if (fd < 0) continue;
      struct stat s {};
      // Held: a player that runs now.
      if (::fstat(fd, &s) != 0 || !S_ISREG(s.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0 ||
          !SameFile(fd, item)) {
        ::close(fd);
        continue;
      }
      const fs::path folder = root / name.substr(0, name.size() - kLockSuffix.size());
      if (fs::exists(fs::symlink_status(folder, ec))) RemoveAll(folder);
      ::unlink(item.c_str());
      ::close(fd);
    } else if (IsRealFolder(item) &&
               !fs::exists(fs::symlink_status(root / (name + std::string(kLockSuffix)), ec))) {
      // A player makes its lock before its folder and removes it after:
      // a folder without one is left over from a sweep cut short.
      RemoveAll(item);
    }
  }
}

}  // namespace veltra::player
