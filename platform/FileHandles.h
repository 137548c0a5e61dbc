// Owners of the POSIX file descriptors and temporary files that the archive
// writers use: each closes or removes what it holds when it goes.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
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

// A new archive written beside the one it replaces, under a hidden temporary
// name: it takes the target's place only through Replace, and is removed in
// every other case.
class TReplacementFile {
 public:
  // Makes the empty temporary file; an empty result, or what failed.
  std::string Create(const std::filesystem::path& target) {
    target_ = target;
    parent_ = target.parent_path();
    if (parent_.empty()) parent_ = ".";
    parentFd_ = UniqueFd(open(parent_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parentFd_) return "Cannot open folder " + Quoted(parent_.string()) + ": " + SystemText(errno);
    const std::string base = target.filename().string().substr(0, 200);
    std::string temp = (parent_ / ("." + base + ".XXXXXX")).string();
    {
      UniqueFd made(mkostemp(temp.data(), O_CLOEXEC));
      if (!made) return "Cannot create a temporary file in " + Quoted(parent_.string()) + ": " + SystemText(errno);
    }
    path_ = temp;
    guard_ = std::make_unique<TempFileGuard>(parentFd_.Get(), std::filesystem::path(temp).filename().string());
    return {};
  }
  const std::string& Path() const { return path_; }

  // Flushes the written file with the given mode before it takes the
  // target's place, so that a crash leaves either the old file or the whole
  // new one. Check, when given, runs just before the rename and refuses it
  // with a message. An empty result, or what failed.
  std::string Replace(mode_t mode, const std::function<std::string()>& check = {}) {
    UniqueFd done(openat(parentFd_.Get(), guard_->Name().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!done || fchmod(done.Get(), mode) != 0 || fsync(done.Get()) != 0 || !done.Close())
      return "Cannot write archive " + Quoted(path_) + ": " + SystemText(errno);
    if (check) {
      if (std::string refused = check(); !refused.empty()) return refused;
    }
    if (std::rename(path_.c_str(), target_.c_str()) != 0)
      return "Cannot replace " + Quoted(target_.string()) + ": " + SystemText(errno);
    guard_->Commit();
    SyncFolder(parent_);
    return {};
  }

 private:
  static std::string Quoted(const std::string& text) { return "\"" + text + "\""; }
  static std::string SystemText(int err) { return std::error_code(err, std::generic_category()).message(); }

  std::filesystem::path target_, parent_;
  UniqueFd parentFd_;
  std::string path_;
  std::unique_ptr<TempFileGuard> guard_;
};

// An archive being written that is thrown away unless it was closed.
struct ZipDiscard {
  void operator()(zip_t* za) const { zip_discard(za); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipDiscard>;

}  // namespace veltra::platform
