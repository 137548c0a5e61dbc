// Owners of the POSIX file descriptors and temporary files that the archive
// writers use: each closes or removes what it holds when it goes.
#pragma once

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>

namespace veltra::platform {

class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  int Get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  void Reset() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  // Closes and reports whether the close succeeded (a late write error).
  bool Close() {
    const int fd = std::exchange(fd_, -1);
    return fd < 0 || close(fd) == 0;
  }

 private:
  int fd_;
};

// Makes a folder's entries (a rename into it) durable.
inline void SyncFolder(const std::filesystem::path& folder) {
  UniqueFd fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd) fsync(fd.Get());
}

// A temporary file that is removed unless it was committed.
class TempFileGuard {
 public:
  TempFileGuard(int dirFd, std::string name) : dirFd_(dirFd), name_(std::move(name)) {}
  ~TempFileGuard() {
    if (!committed_) unlinkat(dirFd_, name_.c_str(), 0);
  }
  TempFileGuard(const TempFileGuard&) = delete;
  TempFileGuard& operator=(const TempFileGuard&) = delete;
  const std::string& Name() const { return name_; }
  void Commit() { committed_ = true; }

 private:
  int dirFd_;
  std::string name_;
  bool committed_ = false;
};

// An archive being written that is thrown away unless it was closed.
struct ZipDiscard {
  void operator()(zip_t* za) const { zip_discard(za); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipDiscard>;

}  // namespace veltra::platform
